// The formulas of the trade and disposition statement routines: the
// endowment and capital slices, the export, import and cif tables with
// their commodity slices, the cif composition, the output and sales
// disposition tables, the value of output and the self-sufficiency ratio,
// with their region slices.
#pragma once

#include <vector>

#include "includes/formula_types.hpp"
#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/slice_families.hpp"
#include "program/model_exports.hpp"

namespace kv::tessarex {

// The rows of the single formulas of these routines (the members of their
// slice families come from the family table), in routine order, and the
// formulas themselves.
const std::vector<FormulaRow>& trade_disposition_formulas();
const std::vector<formula::Formula>& trade_disposition_singles();
// Their slice families.
const std::vector<SliceFamily>& trade_disposition_families();
// The chains of subsets these formulas apply, from the set of an index to
// the set of the array it indexes, as their formulas have them.
std::vector<ExportedChain> subset_chains_trade_disposition();

}  // namespace kv::tessarex
