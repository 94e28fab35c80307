#include "models/parvose8/statement_routines.hpp"

#include <algorithm>
#include <array>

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
        return r >= 1 && r <= kNumFormulas ? formula_reads(formula(r)) : std::vector<int>{};
      },
      &is_mapping);
  static const std::vector<Step> none;
  return m >= 1 && m <= static_cast<int>(steps.size()) ? steps[static_cast<size_t>(m - 1)] : none;
}

int mapping_codomain(int c) {
  for (const desc::Mapping& m : desc::kMappings)
    if (m.coefficient == c) return m.to;
  return 0;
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
  for (const Held& h : held)
    if (h.set == s) return h.name;
  return {};
}

namespace {

bool formula_of(int r, StepFormula& f) {
  if (r < 1 || r > kNumFormulas) return false;
  f = {formula(r).statement, coefficient(formula(r).target).name};
  return true;
}

const StepModel& step_model() {
  static const StepModel m{
      &routine_steps,
      &coefficient_shape,
      [](Run& run, int c, Status& st) { SSAL1C(run, c, st); },
      &formula_of,
      &run_formula,
      [](int c) { return coefficient(c).name; },
      [](int c) { return coefficient(c).sets[0]; },
      &mapping_codomain,
      [](Run& run, int c) -> const IArray& { return integer_coefficient(run, c); },
      [](Run& run, int c) -> const RArray& { return real_coefficient(run, c); },
      &held_set_name};
  return m;
}

void run_routine(Run& run, int m, Text name, Status& st) {
  run_statement_routine(run, step_model(), m, name, st);
}

}  // namespace

void M00001(Run& run, Status& st) { run_routine(run, 1, "M00001", st); }
void M00002(Run& run, Status& st) { run_routine(run, 2, "M00002", st); }
void M00003(Run& run, Status& st) { run_routine(run, 3, "M00003", st); }
void M00004(Run& run, Status& st) { run_routine(run, 4, "M00004", st); }
void M00005(Run& run, Status& st) { run_routine(run, 5, "M00005", st); }
void M00006(Run& run, Status& st) { run_routine(run, 6, "M00006", st); }
void M00007(Run& run, Status& st) { run_routine(run, 7, "M00007", st); }
void M00008(Run& run, Status& st) { run_routine(run, 8, "M00008", st); }

}  // namespace kv::parvose8
