// Comment lines of text data files: the block that introduces an array
// (QGHWCT) and the heading of each two-dimensional submatrix, with the
// coefficient expression of a spreadsheet's corner cell (TXSMHD).
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"
#include "output/set_labels.hpp"

namespace kv {

// " ! Values of NAME(REG,COM) - an array of size 3x4", its underline, the
// long name in square brackets. narg <= 0: a single number.
void QGHWCT(Run& run, int unit, Text name, int narg, const int sizes[7], Text sepch, Text longname,
            const int setno[7], const int eltno[7], const SetTables& sets, Status& st);

// setno and eltno hold positions 0 to 7 (0 a spare for a dimension number
// of 0); eltno(d1) and eltno(d2) are changed. heading nonzero writes the
// heading line; labels nonzero gives it in its element-name form and builds
// csexp, zero in its position-number form.
void TXSMHD(Run& run, int heading, int unit, int narg, int labels, Text name, Text sepch,
            const int setno[8], int eltno[8], int d1, int d2, int size1, int size2,
            const SetTables& sets, MutText csexp, int& lcsexp, Status& st);

}  // namespace kv
