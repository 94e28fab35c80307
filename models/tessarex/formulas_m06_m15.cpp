// The formulas of statement routines M00006 to M00015 (their kernels and rows).
#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/slice_families.hpp"

namespace kv::tessarex {

std::vector<FormulaRow> formula_rows_m06_m15() { return {}; }

std::vector<SliceFamily> slice_families_m06_m15() { return {}; }

}  // namespace kv::tessarex
