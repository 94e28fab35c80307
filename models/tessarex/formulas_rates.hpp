// The formulas of the tax-rate group of statement routines: the last slices
// of the government purchase values (the NVGAMKT slices the structure group
// leaves and the whole NVGACOMTAX family with its base copy) and the
// percentage tax rates, one for each row of the rate table
//
//   rate = 100 x (A / B - 1)
//
// with zero over zero taking the zero/zero default (counted) and a nonzero
// over zero a fault that stops the run once the whole array is written.
#pragma once

#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "includes/formula_types.hpp"
#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/slice_families.hpp"
#include "models/tessarex/statement_steps.hpp"
#include "program/model_exports.hpp"

namespace kv::tessarex {

// The rows and families of the group.
std::vector<FormulaRow> rows_rates();
std::vector<SliceFamily> families_rates();
// The rates' formulas, one for each row of the rate table (kRates).
const std::vector<formula::Formula>& rate_formulas();
// The chains of subsets the rates and the base copy apply, as their
// formulas have them.
std::vector<ExportedChain> subset_chains_rates();

// NVGACOMTAX_(c, i, t) = NVGA(c, region of slot t, i, 2): the base array of
// the government purchase slices with taxes, copied bit for bit; the region
// of slot t is element t of the slice set taken through SLICE_REG_in_REG.
void base_copy_kernel(Run& run, const FormulaRow& row, char doig, Status& st);

// One of the rates; row.param is its row of the rate table (kRates).
void rate_kernel(Run& run, const FormulaRow& row, char doig, Status& st);

}  // namespace kv::tessarex
