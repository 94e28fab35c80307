// The formulas of statement routines M00016 to M00023 (their kernels and rows).
#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/slice_families.hpp"

namespace kv::tessarex {

std::vector<FormulaRow> formula_rows_m16_m23() { return {}; }

std::vector<SliceFamily> slice_families_m16_m23() { return {}; }

}  // namespace kv::tessarex
