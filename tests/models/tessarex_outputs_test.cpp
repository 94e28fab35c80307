// The steps of TESSAREX's last statement routines against the model's
// description: the formulas of M00024 and M00025 at their statements, then
// the READ, WRITE and DISPLAY statements (after M00025's formulas, all of
// M00026 to M00034, around the rates in M00035) and the range check of the
// margin services at the very end.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "generated/tessarex_description.hpp"
#include "models/tessarex/formulas_rates.hpp"
#include "models/tessarex/statement_steps.hpp"

namespace {

namespace tx = kv::tessarex;
namespace desc = kv::tessarex::desc;
using kv::StepKind;

// The statement of formula routine r of the group.
int statement_of(int r) {
  for (const tx::FormulaRow& row : tx::rows_rates())
    if (row.routine == r) return tx::formula_row(r)->statement;
  const std::vector<tx::SliceFamily> fam = tx::families_rates();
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

// The formulas of statement routine m as (routine, statement) and its runs
// of step kinds, as the description gives them: each FORMULA, READ, WRITE,
// DISPLAY and range check is a step.
Shape described(int m) {
  Shape s;
  for (int k = 1; k <= static_cast<int>(desc::kStatements.size()); ++k) {
    if (k < desc::kRoutines[static_cast<size_t>(m - 1)].first ||
        k > desc::kRoutines[static_cast<size_t>(m - 1)].last)
      continue;
    const desc::Statement& st = desc::kStatements[static_cast<size_t>(k - 1)];
    std::optional<StepKind> kind;
    if (st.kind == 'F') kind = StepKind::Formula;
    if (st.kind == 'r' || st.kind == 'w' || st.kind == 'd') kind = StepKind::Io;
    if (st.kind == 'k') kind = StepKind::Range;
    if (!kind) continue;
    if (*kind == StepKind::Formula) s.formulas.push_back({st.of, k});
    if (s.runs.empty() || s.runs.back().first != *kind) s.runs.push_back({*kind, 0});
    ++s.runs.back().second;
  }
  return s;
}

// Whether the routines of the formulas follow each other.
bool consecutive(const std::vector<std::pair<int, int>>& formulas) {
  for (size_t k = 1; k < formulas.size(); ++k)
    if (formulas[k].first != formulas[k - 1].first + 1) return false;
  return true;
}

TEST(TxOutputSteps, TheLastRoutinesCarryOutTheirFormulasThenTheirOutputs) {
  std::vector<std::vector<kv::Step>> m;
  for (int k = 1; k <= tx::kNumRoutines; ++k) m.push_back(tx::routine_steps(k));
  ASSERT_EQ(m.size(), 35u);

  const Shape m24 = shape(m[23]);
  EXPECT_EQ(m24.formulas, described(24).formulas);
  EXPECT_TRUE(consecutive(m24.formulas));
  EXPECT_EQ(m24.runs.size(), 1u);

  const Shape m25 = shape(m[24]);
  EXPECT_EQ(m25.formulas, described(25).formulas);
  EXPECT_TRUE(consecutive(m25.formulas));
  EXPECT_EQ(m25.runs, described(25).runs);
  ASSERT_EQ(m25.runs.size(), 2u);
  EXPECT_EQ(m25.runs[0].first, StepKind::Formula);
  EXPECT_EQ(m25.runs[1].first, StepKind::Io);
  for (size_t k = 25; k <= 33; ++k) {
    EXPECT_EQ(shape(m[k]).runs, described(static_cast<int>(k) + 1).runs) << "M000" << k + 1;
    EXPECT_EQ(shape(m[k]).runs.size(), 1u) << "M000" << k + 1;
  }

  const Shape m35 = shape(m[34]);
  EXPECT_EQ(m35.formulas, described(35).formulas);
  EXPECT_TRUE(consecutive(m35.formulas));
  EXPECT_EQ(m35.runs, described(35).runs);
  std::vector<StepKind> kinds;
  for (const auto& run : m35.runs) kinds.push_back(run.first);
  EXPECT_EQ(kinds, (std::vector<StepKind>{StepKind::Io, StepKind::Formula, StepKind::Io,
                                          StepKind::Range}));
  EXPECT_EQ(m[34].back().a, kv::tessarex::coef::MARGSERVICE);

  int outputs = 0, described_outputs = 0;
  for (size_t k = 24; k <= 34; ++k) {
    for (const kv::Step& s : m[k]) outputs += s.kind == StepKind::Io;
    for (const auto& run : described(static_cast<int>(k) + 1).runs)
      described_outputs += run.first == StepKind::Io ? run.second : 0;
  }
  EXPECT_EQ(outputs, described_outputs);
}

}  // namespace
