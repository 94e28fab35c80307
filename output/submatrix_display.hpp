// A real or integer array of up to 7 dimensions (or a rectangular part of
// one) shown as a sequence of labelled two-dimensional submatrices: the
// first dimension of size 2 or more gives the rows, the second the columns,
// the others are stepped, each submatrix under two heading lines that say
// which numbers it holds.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "output/paged_tables.hpp"
#include "output/set_labels.hpp"

namespace kv {

// The values shown and where they come from.
struct DisplayArray {
  char DTYPE = 'r';                       // "r" real, "i" integer
  const float* RVALS = nullptr;           // element 1 of the real array
  const int* IVALS = nullptr;             // element 1 of the integer array
  int REXT[7] = {1, 1, 1, 1, 1, 1, 1};    // extents of RVALS
  int IEXT[7] = {1, 1, 1, 1, 1, 1, 1};    // extents of IVALS
  int NSIZE[7] = {1, 1, 1, 1, 1, 1, 1};   // size of the part
  int NSTART[7] = {1, 1, 1, 1, 1, 1, 1};  // first position of the part
  int NARG = 0;                           // argument positions of the array
  int USEWK = 0;                          // nonzero: submatrices copied to work arrays
  int* RCAP = nullptr;                    // real work capacity, its name, the array
  Text RCAPNM = " ";
  float* RWORK = nullptr;
  int* ICAP = nullptr;  // integer work capacity, its name, the array
  Text ICAPNM = " ";
  int* IWORK = nullptr;
  Text NAME = " ";                       // the array's name
  int SETNO[7] = {0, 0, 0, 0, 0, 0, 0};  // set of each position
  int ELTNO[7] = {0, 0, 0, 0, 0, 0, 0};  // element choice (0 the whole set)
  int MDO1 = 1;                          // one varying dimension shown as a row
};

void WR7DMT(Run& run, const DisplayArray& a, DisplayPage& pg, int fulhed, const SetTables& sets,
            Status& st);

}  // namespace kv
