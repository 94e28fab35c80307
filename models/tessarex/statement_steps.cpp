/*
 * Turns the model description into a list of steps for each statement routine, once on the first
 * call, and hands out the list of routine m, or an empty one when m is out of range.
 */
#include "models/tessarex/statement_steps.hpp"

#include "models/description_steps.hpp"
#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex {

const std::vector<Step>& routine_steps(int m) {
  static const std::vector<std::vector<Step>> steps = description_steps(
      desc::kStatements, desc::kRoutines, desc::kSubsets, kNumCoefficients, &allocating_set,
      [](int r) -> const std::vector<int>& {
        // Static because the lambda returns a reference, which must outlive the call.
        static const std::vector<int> no_reads;
        const FormulaRow* row = formula_row(r);
        return row != nullptr ? row->reads : no_reads;
      },
      [](int c) {
        for (const desc::Mapping& map : desc::kMappings)
          if (map.coefficient == c) return true;
        return false;
      });
  static const std::vector<Step> none;
  return m >= 1 && m <= kNumRoutines ? steps[static_cast<size_t>(m - 1)] : none;
}

}  // namespace kv::tessarex
