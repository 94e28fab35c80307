// The steps a model's statement routines take from a small description:
// where each array is allocated, and which mapping checks come before a
// formula.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "models/description_steps.hpp"

namespace {

using kv::Step;
using kv::StepKind;

// The number says which set, subset, formula or range the statement is about; it is 0 where none
// is needed.
struct Stmt {
  char kind;
  int of;
};
// Statement numbers, counted from 1 with both ends included: {1, 4} and {5, 9} cover the nine
// statements below.
struct Routine {
  int first, last;
};
struct Subset {
  int small;
};

// The sizes are compared first so that want[i] stays in range. Fields left out of an expected step
// are compared by their defaults.
bool same(const std::vector<Step>& got, const std::vector<Step>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].kind != want[i].kind || got[i].a != want[i].a || got[i].b != want[i].b) return false;
  return true;
}

TEST(DescriptionSteps, ArraysComeWithTheirHighestSetAndMappingsAreCheckedOnce) {
  // Coefficients 1..6: their highest sets 2, 0, 1, 2, 0, 3 (set 3 has no
  // SET statement here); 4 and 5 are mappings.
  const std::array<int, 7> top = {0, 2, 0, 1, 2, 0, 3};
  const std::array<Stmt, 9> stmts = {
      {{'S', 1}, {'S', 2}, {'s', 1}, {'r', 0}, {'F', 1}, {'d', 0}, {'F', 2}, {'k', 3}, {'x', 0}}};
  const std::array<Routine, 2> routines = {{{1, 4}, {5, 9}}};
  const std::array<Subset, 1> subsets = {{{1}}};
  // Formula 1 reads 4 twice but gets one check for it; 3 and 9 are not mappings and get none.
  // Formula 2 reads 5 and 4 again, already checked in the same routine, so no check precedes it.
  const std::vector<int> reads1 = {4, 3, 5, 9, 4};
  const std::vector<int> reads2 = {5, 4, 1};
  const auto steps = kv::description_steps(
      stmts, routines, subsets, 6, [&](int c) { return top[static_cast<size_t>(c)]; },
      [&](int r) -> const std::vector<int>& { return r == 1 ? reads1 : reads2; },
      [](int c) { return c == 4 || c == 5; });
  ASSERT_EQ(steps.size(), 2u);
  // Arrays 2 and 5 depend on no set and come first, 3 follows set 1, and 1 and 4 follow set 2.
  // Array 6 waits for set 3 and is never allocated.
  EXPECT_TRUE(same(steps[0], {{StepKind::Alloc, 2},
                              {StepKind::Alloc, 5},
                              {StepKind::Set},
                              {StepKind::Alloc, 3},
                              {StepKind::Set},
                              {StepKind::Alloc, 1},
                              {StepKind::Alloc, 4},
                              {StepKind::Subset, 1, 1},
                              {StepKind::Io}}));
  EXPECT_TRUE(same(steps[1], {{StepKind::Check, 4},
                              {StepKind::Check, 5},
                              {StepKind::Formula, 1},
                              {StepKind::Io},
                              {StepKind::Formula, 2},
                              {StepKind::Range, 3}}));
}

}  // namespace
