// The values of an array that follow the "how much data" statement on a
// text file, or that the user types at the terminal.
//
//   R7RVTX   a real array of up to 7 dimensions, stored first index fastest
//            from rarray(istart)
//   R2IATX   an integer array of 1 or 2 dimensions into a rectangular part
//            of a two-dimensional integer array
//
// Orders: "row" and "col" read line lists (comments dropped, each read
// ending at a line end, re-prompting at the terminal); "sso" on a file is
// a plain free-form read per row. hmdok: 1 when the values were read; 0
// after a failed read from a file (the status stays blank) or when the
// terminal input ended.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void R7RVTX(Run& run, int unit, Text dftopt, const int rdsz[7], int ndim, float* rarray, int ntot,
            int istart, int& hmdok, Status& st);

void R2IATX(Run& run, int unit, int ld1, int ld2, int* iarray, int ist1, int ist2, int nrow,
            int ncol, int ndim, int flsz1, int flsz2, Text dftopt, int& hmdok, Status& st);

}  // namespace kv
