/*
 * Turns the description's statements into the list of callable routines that the model program
 * hands to the main program. The steps of each routine are derived once from the description and
 * the formula table, then kept for the whole run. Every callable passes its routine number and
 * name to one common runner, which works from a single shared step model.
 */
#include "models/parvose8/statement_routines.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "models/description_steps.hpp"
#include "models/parvose8/coefficient_store.hpp"
#include "models/parvose8/formula_kernels.hpp"
#include "models/parvose8/formula_table.hpp"
#include "models/parvose8/model_sets.hpp"

namespace kv::parvose8 {

namespace {

using namespace set;

bool is_mapping(int c) {
  for (const desc::Mapping& m : desc::kMappings)
    if (m.coefficient == c) return true;
  return false;
}

// The largest set number among the arguments of c, or 0 when it has none.
int highest_set(int c) {
  const CoefShape& s = coefficient(c);
  int top = 0;
  for (int k = 0; k < s.nargs; ++k) top = std::max(top, s.sets[static_cast<size_t>(k)]);
  return top;
}

}  // namespace

const std::vector<Step>& routine_steps(int m) {
  static const std::vector<std::vector<Step>> steps = description_steps(
      desc::kStatements, desc::kRoutines, desc::kSubsets, kNumCoefficients, &highest_set,
      [](int r) {
        // An unknown r yields the empty definition, whose routine is 0, so the comparison fails
        // and the step reads nothing.
        return formula(r).routine == r ? formula_reads(formula(r)) : std::vector<int>{};
      },
      &is_mapping);
  static const std::vector<Step> none;
  return m >= 1 && m <= static_cast<int>(steps.size()) ? steps[static_cast<size_t>(m - 1)] : none;
}

std::string_view held_set_name(int s) {
  struct Held {
    int set;
    std::string_view name;
  };
  static constexpr Held held[] = {{REG, "REG"},
                                  {TRAD_COMM, "TRAD_COMM"},
                                  {MARG_COMM, "MARG_COMM"},
                                  {ENDW_COMM, "ENDW_COMM"},
                                  {MCOM, "MCOM"},
                                  {DCOM, "DCOM"},
                                  {MARG_DCOM, "MARG_DCOM"},
                                  {ACT, "ACT"},
                                  {TMM, "TMM"},
                                  {TEE, "TEE"},
                                  {TSSM, "TSSM"},
                                  {TSSD, "TSSD"},
                                  {TFF, "TFF"},
                                  {TRMM, "TRMM"},
                                  {TRXM, "TRXM"},
                                  {WW, "WW"},
                                  {AMARG, "AMARG"}};
  // A set not listed gives an empty name, which the export of held names tests for and skips.
  for (const Held& h : held)
    if (h.set == s) return h.name;
  return {};
}

namespace {

// The upper bound matters: rows without a FORMULA in the description are numbered from
// kNumFormulas + 1, so the lookup alone would accept them. On false, f is left unchanged.
bool formula_of(int r, StepFormula& f) {
  if (r < 1 || r > kNumFormulas || formula(r).routine != r) return false;
  f = {formula(r).statement, coefficient(formula(r).target).name};
  return true;
}

const StepModel& step_model() {
  static const StepModel m = step_model_of<Store, &coefficient, desc::kMappings, desc::kFamilies>(
      {&routine_steps, &formula_of, &run_formula, &held_set_name});
  return m;
}

void run_routine(Run& run, int m, Text name, Status& st) {
  run_statement_routine(run, step_model(), m, name, st);
}

}  // namespace

namespace {

template <size_t... M>
std::vector<StatementRoutine> routines(std::index_sequence<M...>) {
  // The pack makes one captureless lambda per index. M counts from 0 and routines from 1, so M = 0
  // runs routine 1 under the name in kRoutines[0].
  return {[](Run& run, Status& st) {
    run_routine(run, static_cast<int>(M) + 1, desc::kRoutines[M].name, st);
  }...};
}

}  // namespace

std::vector<StatementRoutine> statement_routines() {
  return routines(std::make_index_sequence<kNumRoutines>{});
}

}  // namespace kv::parvose8
