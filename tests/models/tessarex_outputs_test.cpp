// The steps of TESSAREX's last statement routines against the model's list:
// the formulas of M00024 and M00025 at their statements, then the 509
// READ, WRITE and DISPLAY statements (27 in M00025, fifty in each of
// M00026 to M00034, 22 and 10 around the rates in M00035) and the range
// check of the margin services at the very end.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "models/tessarex/formulas_m24_m35.hpp"
#include "models/tessarex/statement_steps.hpp"

namespace {

namespace tx = kv::tessarex;
using kv::StepKind;

// The statement of formula routine r of the group.
int statement_of(int r) {
  for (const tx::FormulaRow& row : tx::rows_m24_m35())
    if (row.routine == r) return tx::formula_row(r)->statement;
  const std::vector<tx::SliceFamily> fam = tx::families_m24_m35();
  for (const tx::SliceFamily& f : fam)
    for (int n = f.first; n <= f.last; ++n)
      for (bool temporary : {true, false}) {
        const tx::SliceMember m{&f, n, temporary};
        if (f.holds(n, temporary) && m.routine() == r) return m.statement();
      }
  return 0;
}

// The formulas of a routine's steps as (routine, statement), and the run of
// step kinds in order, each with its length.
struct Shape {
  std::vector<std::pair<int, int>> formulas;
  std::vector<std::pair<StepKind, int>> runs;
};
Shape shape(const std::vector<kv::Step>& steps) {
  Shape s;
  for (const kv::Step& st : steps) {
    if (st.kind == StepKind::Formula) s.formulas.push_back({st.a, statement_of(st.a)});
    if (s.runs.empty() || s.runs.back().first != st.kind) s.runs.push_back({st.kind, 0});
    ++s.runs.back().second;
  }
  return s;
}

std::vector<std::pair<int, int>> numbered(int routine,
                                          const std::vector<std::pair<int, int>>& stmts) {
  std::vector<std::pair<int, int>> v;
  for (auto [from, to] : stmts)
    for (int k = from; k <= to; ++k) v.push_back({routine++, k});
  return v;
}

TEST(TxOutputSteps, TheLastRoutinesCarryOutTheirFormulasThenThe509Statements) {
  std::vector<std::vector<kv::Step>> m;
  for (int k = 1; k <= tx::kNumRoutines; ++k) m.push_back(tx::routine_steps(k));
  ASSERT_EQ(m.size(), 35u);

  const Shape m24 = shape(m[23]);
  EXPECT_EQ(m24.formulas, numbered(1044, {{1736, 1767}, {1769, 1769}, {1791, 1807}}));
  EXPECT_EQ(m24.runs.size(), 1u);

  const Shape m25 = shape(m[24]);
  EXPECT_EQ(m25.formulas, numbered(1094, {{1808, 1830}}));
  EXPECT_EQ(m25.runs,
            (std::vector<std::pair<StepKind, int>>{{StepKind::Formula, 23}, {StepKind::Io, 27}}));
  for (size_t k = 25; k <= 33; ++k)
    EXPECT_EQ(shape(m[k]).runs, (std::vector<std::pair<StepKind, int>>{{StepKind::Io, 50}}))
        << "M000" << k + 1;

  const Shape m35 = shape(m[34]);
  EXPECT_EQ(m35.formulas, numbered(1117, {{2341, 2350}}));
  EXPECT_EQ(
      m35.runs,
      (std::vector<std::pair<StepKind, int>>{
          {StepKind::Io, 22}, {StepKind::Formula, 10}, {StepKind::Io, 10}, {StepKind::Range, 1}}));
  EXPECT_EQ(m[34].back().a, 15);  // MARGSERVICE

  int outputs = 0;
  for (size_t k = 24; k <= 34; ++k)
    for (const kv::Step& s : m[k]) outputs += s.kind == StepKind::Io;
  EXPECT_EQ(outputs, 509);
}

}  // namespace
