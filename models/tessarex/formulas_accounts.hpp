// The national-accounts formulas: their rows of the formula table.
#pragma once

#include <vector>

#include "models/tessarex/formula_table.hpp"
#include "program/model_exports.hpp"

namespace kv::tessarex {

// The rows of the national-accounts formulas, in routine order.
std::vector<FormulaRow> national_accounts_formulas();

// The chains of subsets these formulas apply.
std::vector<ExportedChain> national_accounts_chains();

}  // namespace kv::tessarex
