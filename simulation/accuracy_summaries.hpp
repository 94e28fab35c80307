// The two text summaries of a simulation's accuracy (of the variables and
// of the updated data), held as lines in a small store and written to a
// model file at the headers ACSV and ACSD.
//
//   KVWIACS(run, "i", 0, 0, st)       clears the store
//   KVWIACS(run, "w", out, 0, st)     writes the summaries that have lines
//   KVWIACS(run, "rw", out, in, st)   copies ACSV and ACSD that the input
//                                     file holds to the output file
//
// The headers are header-array arrays whatever the file's write type; the
// header-array echo is off while they are written.
#pragma once

#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Module KVACCSUM. Types: "1" (one solution) or "o" (overall) choose the
// long names; blank after clearing.
struct KVACCSUM {
  int NUMVARSUMSTRINGS = 0;                     // lines of the variable summary
  std::vector<FixedStr<132>> VARACCSUMSTRINGS;  // its lines (at least that many)
  char VARACCSUMTYPE = ' ';                     // its type
  int NUMDATASUMSTRINGS = 0;                    // lines of the updated-data summary
  std::vector<FixedStr<132>> DATAACCSUMSTRINGS;
  char DATAACCSUMTYPE = ' ';
};

void KVWIACS(Run& run, Text action, int outunit, int inunit, Status& st);

}  // namespace kv
