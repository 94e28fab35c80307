// The steps of statement routines M00016 to M00023.
#include "models/tessarex/formulas_m16_m23.hpp"
#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

namespace {

void formulas(std::vector<Step>& v, int from, int to) {
  for (int r = from; r <= to; ++r) v.push_back({StepKind::Formula, r});
}

}  // namespace

void steps_m16_m23(RoutineSteps& m) {
  if (!kRegistered_m16_m23) return;
  // M00016: the last self-sufficiency slices and the purchase values; the
  // two mappings, each checked just before the first formula that uses
  // it; then the four single columns of the structure tables, each a
  // one-element set and its subset followed by the two formulas of its
  // column; then the rest of the value table and the first tax formulas.
  std::vector<Step>& s = m[15];
  formulas(s, 652, 670);
  s.push_back({StepKind::Check, 2});  // COMDCOM
  formulas(s, 671, 671);
  s.push_back({StepKind::Check, 1});  // COMMCOM
  formulas(s, 672, 672);
  for (int k = 0; k < 4; ++k) {
    s.push_back({StepKind::Set});
    s.push_back({StepKind::Subset, 35 + k, 43 + k});
    formulas(s, 673 + 2 * k, 674 + 2 * k);
  }
  formulas(s, 681, 693);
  // M00017 to M00023: fifty formulas each, the slice pairs running on
  // across the routines' borders.
  for (int r = 17; r <= 23; ++r)
    formulas(m[static_cast<size_t>(r - 1)], 694 + 50 * (r - 17), 743 + 50 * (r - 17));
}

}  // namespace kv::tessarex
