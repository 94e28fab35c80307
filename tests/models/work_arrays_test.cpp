// The work array of every slice pair is written by that pair's temporaries
// only: the formula engine relies on it when it takes a slice that follows
// its temporary as the temporary's plane (no other formula can have written
// the array between them, and no READ statement names one).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "models/parvose8/coefficient_table.hpp"
#include "models/parvose8/formula_table.hpp"
#include "models/parvose8/model_program.hpp"
#include "models/tessarex/model_program.hpp"
#include "models/tessarex/slice_families.hpp"
#include "program/model_exports.hpp"

namespace {

TEST(WorkArrays, OnlyTheirTemporariesWriteThem) {
  namespace tx = kv::tessarex;
  std::set<int> works;
  for (const tx::SliceFamily& f : tx::slice_families()) works.insert(f.temp);
  ASSERT_FALSE(works.empty());
  int temporaries = 0;
  for (const kv::ExportedFormula& f : tx::model_exports().formulas) {
    if (works.count(f.writes) == 0) continue;
    const int routine = std::stoi(f.routine.substr(1));
    const auto m = tx::slice_member(routine);
    ASSERT_TRUE(m.has_value()) << f.routine;
    EXPECT_TRUE(m->temporary) << f.routine;
    EXPECT_EQ(m->family->temp, f.writes) << f.routine;
    ++temporaries;
  }
  EXPECT_GT(temporaries, 0);
  namespace pv = kv::parvose8;
  for (const pv::FormulaDef& d : pv::formula_table())
    EXPECT_EQ(d.target == pv::coef::SAM_T, d.kernel == pv::Kernel::SliceT) << d.routine;
}

}  // namespace
