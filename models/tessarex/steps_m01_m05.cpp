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

// The SUBSET statements that follow the SET statement of set n: their
// numbers and the sets whose elements they list. Subset 24, the subset of
// set 27 that M00002 opens with, is listed apart.
struct SubsetAfter {
  int set;
  int subset, small;
};
constexpr SubsetAfter kSubsets[] = {
    {2, 1, 2},    {4, 2, 4},    {5, 3, 5},    {9, 4, 3},    {9, 5, 6},    {10, 6, 7},
    {10, 7, 3},   {11, 8, 10},  {11, 9, 6},   {11, 10, 9},  {11, 11, 8},  {13, 12, 7},
    {13, 13, 12}, {14, 14, 3},  {14, 15, 12}, {17, 16, 15}, {17, 17, 16}, {24, 18, 22},
    {24, 19, 23}, {25, 20, 25}, {26, 21, 3},  {26, 22, 25}, {27, 23, 26}, {38, 25, 7},
    {38, 26, 37}, {39, 27, 38}, {39, 28, 36}, {40, 29, 39}, {40, 30, 35}, {41, 31, 3},
    {41, 32, 25}, {42, 33, 41}, {42, 34, 23},
};

// SET n, the allocations it makes possible and the SUBSET statements after it.
void declare_set(std::vector<Step>& v, int n) {
  v.push_back({StepKind::Set});
  for (int c = 1; c <= kNumCoefficients; ++c)
    if (allocating_set(c) == n) v.push_back({StepKind::Alloc, c});
  for (const SubsetAfter& s : kSubsets)
    if (s.set == n) v.push_back({StepKind::Subset, s.subset, s.small});
}

}  // namespace

void steps_m01_m05(RoutineSteps& m) {
  // M00001: the arrays without a set first, then sets 1 to 27.
  std::vector<Step>& m1 = m[0];
  for (int c = 1; c <= kNumCoefficients; ++c)
    if (allocating_set(c) == 0) m1.push_back({StepKind::Alloc, c});
  for (int n = 1; n <= 27; ++n) declare_set(m1, n);

  // M00002: subset 24, sets 28 to 42, the two projection mappings, the 23
  // reads of the base data and the first formula (VPA), once its routine
  // is in the formula table.
  std::vector<Step>& m2 = m[1];
  m2.push_back({StepKind::Subset, 24, 23});
  for (int n = 28; n <= 42; ++n) declare_set(m2, n);
  m2.push_back({StepKind::Mapping});
  m2.push_back({StepKind::Mapping});
  for (int c = coef::FIRST_READ; c <= coef::LAST_READ; ++c) m2.push_back({StepKind::Io});
  if (formula_row(1) != nullptr) m2.push_back({StepKind::Formula, 1});

  steps_m03_m05(m);
}

}  // namespace kv::tessarex
