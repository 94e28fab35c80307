// The steps of statement routines M00006 to M00015: formulas only, fifty
// each, in routine order (S00152 to S00651); each routine's formula
// routines follow one another in number.
#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

void steps_m06_m15(RoutineSteps& m) {
  for (int k = 6; k <= 15; ++k) {
    std::vector<Step>& v = m[static_cast<size_t>(k - 1)];
    const int first = 152 + 50 * (k - 6);
    for (int r = first; r < first + 50; ++r) v.push_back({StepKind::Formula, r});
  }
}

}  // namespace kv::tessarex
