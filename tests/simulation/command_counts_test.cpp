// The subtotal statements counted from the Command-file store, and the end
// report of convergence problems of a run that has none.
#include <gtest/gtest.h>

#include "frame/program_state.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "simulation/convergence_report.hpp"
#include "simulation/subtotal_statements.hpp"
#include "tests/cmdfile/cmdfile_fixture.hpp"

namespace {

TEST(Subtotals, CountedOnlyWithACommandFileInAProgramThatSimulates) {
  const std::vector<std::string> lines = {
      "subtotal p_x = shock ;",
      "subtotal p_y = other ;",  // given a capital S below
      "subtotal p_z = third ;",
      "method = euler ;",
  };
  struct Case {
    bool cmf, pgdsim;
    bool take_first;  // a reader took the first statement already
    int count;
  };
  for (const Case c : {Case{true, true, false, 2}, Case{true, true, true, 1},
                       Case{false, true, false, 0}, Case{true, false, false, 0}}) {
    cmtest::CmRun r;
    r.read(lines);
    ASSERT_FALSE(r.st.error()) << r.st.trim() << r.take();
    // The reader lower-cases a statement's first word; a store holding a
    // capital S (another reader's) does not count it.
    r.cm().CMCH(r.cm().CMST(2)) = 'S';
    if (c.take_first) r.cm().CMST(1) = -r.cm().CMST(1);
    const auto before = r.stored();
    int n = -1;
    kv::Status st;
    kv::QGCSBT(r.run, c.cmf, c.pgdsim, r.cm(), n, st);
    EXPECT_TRUE(st.blank()) << st.trim();
    EXPECT_EQ(n, c.count) << c.cmf << c.pgdsim << c.take_first;
    EXPECT_EQ(r.stored(), before);  // the store is left as found
  }
}

TEST(Subtotals, DebugFlagShowsTheCount) {
  cmtest::CmRun r;
  r.read({"subtotal a = b ;"});
  r.take();
  r.run.mod<kv::QGDEBG>().DEBG[81] = 1;
  int n = 0;
  kv::Status st;
  kv::QGCSBT(r.run, true, true, r.cm(), n, st);
  EXPECT_EQ(n, 1);
  EXPECT_NE(r.take().find("NSUBTO=1"), std::string::npos);
}

TEST(ConvergenceReport, NothingWhenNoColumnHasAProblem) {
  cmtest::CmRun r;
  kv::Status st;
  kv::ALLMV(r.run, 1, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  auto& t = r.run.mod<kv::RVINC5>();
  t.QBCOL = 1;
  kv::QGWMVE(r.run, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(r.take(), "");
  // A problem in a column beyond the (empty) backsolved list is an internal
  // error, never a read outside the list.
  t.MVSINT(1) = 2;
  kv::QGWMVE(r.run, st);
  EXPECT_EQ(st.trim(), "E-I,BVC problem");
}

}  // namespace
