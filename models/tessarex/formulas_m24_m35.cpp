// The formulas of statement routines M00024 to M00035 (their kernels and rows).
#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/slice_families.hpp"

namespace kv::tessarex {

std::vector<FormulaRow> formula_rows_m24_m35() { return {}; }

std::vector<SliceFamily> slice_families_m24_m35() { return {}; }

}  // namespace kv::tessarex
