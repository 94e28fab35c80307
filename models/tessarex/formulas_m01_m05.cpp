// The formulas of statement routines M00001 to M00005 (their kernels and rows).
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex {

std::vector<FormulaRow> formula_rows_m01_m05() { return {}; }

}  // namespace kv::tessarex
