// The Display file: one coefficient, or the part of it that a DISPLAY
// statement asks for, as paged labelled tables under a page heading that
// names it, gives its size and its label; an empty part gets a page that
// says so.
#pragma once

#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "output/submatrix_display.hpp"

namespace kv {

struct DisplayRequest {
  Text CALLER = "qg";                     // "qg" (or "lk", the listing program)
  int IUNIT = 0;                          // the Display file's unit
  DisplayArray values;                    // the values, the part and its labels
  int FULSZ[7] = {1, 1, 1, 1, 1, 1, 1};   // the coefficient's full sizes
  int CSETNO[7] = {0, 0, 0, 0, 0, 0, 0};  // its own argument sets
  std::vector<FixedStr<80>> LABLIN;       // label lines
  int NEWPG = 0;                          // each coefficient on its own pages
  int OMITID = 0;                         // every row shown (no identical-row lines)
  int PAGENO = 0, NUSED = 0;              // running page and lines used (NEWPG 0)
  int DSPWID = 80, DSPLPG = 58;           // page width and length
  int DSPDEC = 2;                         // decimals, kept within 0..10
};

void QGDSP(Run& run, DisplayRequest& d, const SetTables& sets, Status& st);

}  // namespace kv
