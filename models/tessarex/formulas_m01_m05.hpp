// The national-accounts formulas S00001 to S00043:
// their rows of the formula table, and the flow each row runs.
#pragma once

#include <vector>

#include "models/tessarex/formula_flows.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex {

// The rows of S00001 to S00043, in routine order.
std::vector<FormulaRow> national_accounts_formulas();

// The chains of subsets these formulas apply.
std::vector<ExportedChain> national_accounts_chains();

// The flow of routine S0000n among them, or nullptr.
const flows::Flow* national_accounts_flow(int routine);

}  // namespace kv::tessarex
