#include "models/parvose8/statement_routines.hpp"

#include <algorithm>
#include <array>

#include "models/parvose8/coefficient_store.hpp"
#include "models/parvose8/formula_kernels.hpp"
#include "models/parvose8/formula_table.hpp"
#include "models/parvose8/model_sets.hpp"

namespace kv::parvose8 {

namespace {

using namespace set;

// The set whose elements a subset's map lists (its own, smaller set).
int subset_small(int j) { return desc::kSubsets[static_cast<size_t>(j - 1)].small; }

// The SUBSET statements that follow the SET statement of set n.
std::vector<int> subsets_after(int n) {
  const desc::Set& s = desc::kSets[static_cast<size_t>(n - 1)];
  std::vector<int> v;
  for (int k = 0; k < s.subsets; ++k) v.push_back(s.first_subset + k);
  return v;
}

int highest_set(int c) {
  const CoefShape& s = coefficient(c);
  return *std::max_element(s.sets.begin(), s.sets.begin() + s.nargs);
}

std::vector<Step> formulas(int from, int to) {
  std::vector<Step> v;
  for (int r = from; r <= to; ++r) v.push_back({StepKind::Formula, r});
  return v;
}

void append(std::vector<Step>& v, const std::vector<Step>& w) {
  v.insert(v.end(), w.begin(), w.end());
}

Step check(int coef) { return {StepKind::Check, coef}; }

std::array<std::vector<Step>, kNumRoutines> build() {
  // The declarations: the SET statements in order, each followed by the
  // allocations of the arrays whose highest set it is (in coefficient
  // order), then by the SUBSET statements that follow it.
  std::vector<Step> decl;
  for (int n = 1; n <= kNumSets; ++n) {
    decl.push_back({StepKind::Set});
    for (int c = 1; c <= kNumCoefficients; ++c)
      if (highest_set(c) == n) decl.push_back({StepKind::Alloc, c});
    for (int j : subsets_after(n)) decl.push_back({StepKind::Subset, j, subset_small(j)});
  }
  // M00001 ends with the subsets of ACCOUNTS42; M00002 ends with the
  // subset of SAMACC58 in SAM_ACC, M00003 begins with the next.
  const auto at_set = [&](int n) {
    int seen = 0;
    for (size_t i = 0; i < decl.size(); ++i)
      if (decl[i].kind == StepKind::Set && ++seen == n) return decl.begin() + i;
    return decl.end();
  };
  const auto at_subset = [&](int j) {
    return std::find_if(decl.begin(), decl.end(),
                        [&](const Step& s) { return s.kind == StepKind::Subset && s.a == j; });
  };
  std::array<std::vector<Step>, kNumRoutines> m;
  m[0].assign(decl.begin(), at_set(ACCOUNTS43));
  m[1].assign(at_set(ACCOUNTS43), at_subset(subset::INVG_COMM_in_SAM_ACC));
  m[2].assign(at_subset(subset::INVG_COMM_in_SAM_ACC), decl.end());
  for (int i = 0; i < 14; ++i) m[2].push_back({StepKind::Mapping});
  for (int i = 0; i < 4; ++i) m[2].push_back({StepKind::Io});

  // M00004: the other 19 READs, then the flows, each mapping checked just
  // before the first formula that uses it.
  using namespace coef;
  for (int i = 0; i < 19; ++i) m[3].push_back({StepKind::Io});
  append(m[3], {check(COMMCOM), check(ACTCOM)});
  append(m[3], formulas(1, 4));
  m[3].push_back(check(COMDCOM));
  append(m[3], formulas(5, 10));
  append(m[3], {check(MARGCOM), check(MARGTRXM)});
  append(m[3], formulas(11, 11));
  m[3].push_back(check(REGWW));
  append(m[3], formulas(12, 18));
  m[3].push_back(check(REGTMM));
  append(m[3], formulas(19, 20));
  m[3].push_back(check(REGTEE));
  append(m[3], formulas(21, 22));
  m[3].push_back(check(COMTSSM));
  append(m[3], formulas(23, 26));
  m[3].push_back(check(COMTSSD));
  append(m[3], formulas(27, 30));
  m[3].push_back(check(FACTTFF));
  append(m[3], formulas(31, 31));

  // M00005: the margins, totals and balances, and the first formulas of
  // ASAM.
  append(m[4], formulas(32, 32));
  append(m[4], {check(MARGTRMM), check(REGTRMM)});
  append(m[4], formulas(33, 33));
  m[4].push_back(check(MARGAMARG));
  append(m[4], formulas(34, 81));

  // M00006 to M00008: the rest of ASAM, SAM, the single-region matrices,
  // then the 22 output statements.
  m[5] = formulas(82, 131);
  m[6] = formulas(132, 181);
  m[7] = formulas(182, 190);
  for (int i = 0; i < 22; ++i) m[7].push_back({StepKind::Io});
  return m;
}

}  // namespace

const std::vector<Step>& routine_steps(int m) {
  static const std::array<std::vector<Step>, kNumRoutines> steps = build();
  return steps[static_cast<size_t>(m - 1)];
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
