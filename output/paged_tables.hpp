// Paged two-dimensional tables of the Display file: column blocks that fit
// the line width, row numbers and element labels, row totals, column totals
// and matrix totals (layout codes 1 to 5), and runs of identical rows
// written once with a "NEXT n ROWS ARE IDENTICAL WITH ROW m." line.
//
//   WR2DMT   one table
//   WR2DRS   the 17 columns at the left of a row (number and label)
//   WR2D1R   formats and writes one row
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"
#include "output/page_control.hpp"
#include "output/set_labels.hpp"

namespace kv {

// What travels with the page from the Display-file writer to the table and
// back: the settings and the three template arrays.
struct DisplayPage {
  // Page length, line width, last page number, page mode (1, 3 begin a new
  // page; 2, 3 close the last page), lines used, rows kept together.
  int PAGSET[6] = {58, 80, 0, 0, 0, 9};
  // Totals layout code, numbers shown for the first row and column, 1.
  int LAYSET[4] = {1, 1, 1, 1};
  // Smallest value width, decimals, 1 or 2, identical-row threshold, 0 or 1.
  int NUMSET[5] = {9, 2, 1, 1, 1};
  int ISET1 = 1;
  std::vector<Line200> HEADLN, FOOTLN, THEDLN;  // declared sizes: their sizes
  int NHEAD = 0, NFOOT = 0, NTHEAD = 0;
  int IUNIT = 0;
  FixedStr<70> MSGOUT;
  int PAUSE = 0;
  char ANSWER = 'c';
  int NSKIPH = 0;
  int LABELS = 1;
};

// rmat/imat: element (1,1) of arrays of mr1 x mr2 / mi1 x mi2 (by columns).
void WR2DMT(Run& run, char dtype, const float* rmat, const int* imat, int mr1, int mr2, int mi1,
            int mi2, int nrows, int ncols, int irow1, int jcol1, DisplayPage& pg, int fulhed,
            int rowset, int colset, int rownol, int colnol, const SetTables& sets, Status& st);

void WR2DRS(Run& run, MutText rowtxt, int rownum, int rowset, int rownol, int labels,
            const SetTables& sets, Status& st);

// The values of one row: rvals (reals) or ivals (integers).
void WR2D1R(Run& run, char dtype, int unit, int ndec, int valwid, Text rowtxt, char rmode,
            const std::vector<float>& rvals, const std::vector<int>& ivals, Status& st);

// A value in a field of valwid columns as the tables show it (without the
// zero mark).
std::string table_value(float x, int valwid, int ndec);

}  // namespace kv
