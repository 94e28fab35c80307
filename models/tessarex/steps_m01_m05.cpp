// The steps of statement routines M00001 to M00005: here the declarations
// of M00001 and M00002 (the SET and SUBSET statements, each SET followed by
// the allocation of the arrays whose highest set it defines, in coefficient
// order), the two projection mappings and the reads of the base data.
#include <vector>

#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

namespace {

// SET n, the allocations it makes possible and the SUBSET statements after
// it (but for the last `keep` of them, which the next routine carries out).
void declare_set(std::vector<Step>& v, int n, int keep = 0) {
  v.push_back({StepKind::Set});
  for (int c = 1; c <= kNumCoefficients; ++c)
    if (allocating_set(c) == n) v.push_back({StepKind::Alloc, c});
  const desc::Set& s = desc::kSets[static_cast<size_t>(n - 1)];
  for (int j = s.first_subset; j < s.first_subset + s.subsets - keep; ++j)
    v.push_back({StepKind::Subset, j, desc::kSubsets[static_cast<size_t>(j - 1)].small});
}

}  // namespace

void steps_m01_m05(RoutineSteps& m) {
  // M00001: the arrays without a set first, then the sets up to PURCH_COLS,
  // whose last subset (TOTAL_COL in PURCH_COLS) opens M00002.
  using namespace set;
  std::vector<Step>& m1 = m[0];
  for (int c = 1; c <= kNumCoefficients; ++c)
    if (allocating_set(c) == 0) m1.push_back({StepKind::Alloc, c});
  for (int n = REG; n < PURCH_COLS; ++n) declare_set(m1, n);
  declare_set(m1, PURCH_COLS, 1);

  // M00002: that subset, the sets from PURCH_PARTS to STRUCT_COLS, the two
  // projection mappings, the 23 reads of the base data and the first
  // formula (VPA), once its routine is in the formula table.
  std::vector<Step>& m2 = m[1];
  const int last = subset::TOTAL_COL_in_PURCH_COLS;
  m2.push_back({StepKind::Subset, last, desc::kSubsets[static_cast<size_t>(last - 1)].small});
  for (int n = PURCH_PARTS; n <= STRUCT_COLS; ++n) declare_set(m2, n);
  m2.push_back({StepKind::Mapping});
  m2.push_back({StepKind::Mapping});
  for (int c = coef::ENDINCOME; c <= coef::IMPORT_CIF; ++c) m2.push_back({StepKind::Io});
  if (formula_row(1) != nullptr) m2.push_back({StepKind::Formula, 1});

  steps_m03_m05(m);
}

}  // namespace kv::tessarex
