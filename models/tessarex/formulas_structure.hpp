// The formulas of the structure group of statement routines: the purchase values
// by agent (NVFA, NVPA, NVGA), the basic-value and tax structure tables with
// their tables by origin and totals, and the region slices of the structure
// tables and of the purchase values, each family with a base copy of its
// table over the slice set.
#pragma once

#include <vector>

#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/slice_engine.hpp"
#include "models/tessarex/slice_families.hpp"
#include "program/model_exports.hpp"

namespace kv::tessarex {

// Every formula row of the group (the single formulas and the base copies).
std::vector<FormulaRow> group_rows_structure();
// The group's slice families (their selectors read each family's base).
std::vector<SliceFamily> group_families_structure();
// The chains of subsets these formulas apply, from the set of an index to
// the set of the array it indexes.
std::vector<ExportedChain> subset_chains_structure();
// The group's base copies, in routine order.
const std::vector<SliceBase>& slice_bases_structure();

// The kernels of the group's rows.
void structure_kernel(Run& run, const FormulaRow& row, char doig, Status& st);
void base_kernel(Run& run, const FormulaRow& row, char doig, Status& st);

}  // namespace kv::tessarex
