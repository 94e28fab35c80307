// Run actions from the option settings and the model's counts, and the
// list of possible actions.
#include <gtest/gtest.h>

#include "cmdfile/run_actions.hpp"
#include "cmdfile_fixture.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace {

// Each row gives the option settings and the counts held in the model tables, then the status and
// action flags QGPOP must leave. A new CmRun per row keeps the module values of one case from
// reaching the next.
TEST(RunActions, ActionsFollowTheOptions) {
  struct Case {
    int nwr, nds, nud, pgdsim, complementarity;
    char eaa;
    int numwr, numtr;
    const char* status;
    int writes, displays, echo;
  };
  // Writes stay on if either count is nonzero: the third row has numwr 0 and numtr 1 and still
  // expects writes 1. A blank eaa leaves echo to the run, 1 in the blank rows with pgdsim 0 and 0
  // in the one with pgdsim 1, while 'y' and 'n' settle it outright.
  const Case cases[] = {
      {0, 0, 0, 0, 0, ' ', 3, 0, "", 1, 1, 1},
      {1, 0, 0, 0, 0, 'n', 3, 1, "", 0, 1, 0},
      {0, 1, 0, 0, 0, ' ', 0, 1, "", 1, 0, 1},
      {0, 0, 0, 1, 0, ' ', 0, 0, "", 0, 1, 0},
      {0, 0, 1, 1, 1, 'y', 0, 0, "E-Must do final updates when are complementarities", 0, 1, 1},
  };
  for (const auto& c : cases) {
    cmtest::CmRun r;
    kv::RunOptions o;
    o.noWrites = c.nwr;
    o.noDisplays = c.nds;
    o.noFinalUpdates = c.nud;
    o.echoAll = c.eaa;
    auto& t5 = r.run.mod<kv::RVINC5>();
    t5.NUMWR = c.numwr;
    t5.NUMTR = c.numtr;
    r.run.mod<kv::RVINC1>().PGDSIM = c.pgdsim;
    kv::RunActions a;
    a.equations = c.pgdsim;
    a.secondSim = c.pgdsim;
    a.complementarity = c.complementarity;
    a.displayCount = 2;
    kv::QGPOP(r.run, o, a, r.st);
    EXPECT_EQ(r.st.trim(), c.status);
    EXPECT_EQ(a.writes, c.writes);
    // The count covers WRITEs alone, so the third row expects writes 1 together with writeCount 0.
    EXPECT_EQ(a.writeCount, c.nwr ? 0 : c.numwr);
    EXPECT_EQ(a.displays, c.displays);
    EXPECT_EQ(a.echo, c.echo);
  }
}

TEST(RunActions, ListOfPossibleActions) {
  {
    cmtest::CmRun r;
    // Counts of zero must print no line, hence the comparison with the whole output.
    kv::QBCDPD(r.run, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, r.st);
    EXPECT_TRUE(r.st.ok());
    EXPECT_EQ(r.out.str(), "      o can carry out 3 WRITEs\n");
  }
  {
    cmtest::CmRun r;
    kv::QBCDPD(r.run, 0, 0, 0, 0, 2, 0, 1, 4, 0, 0, 1, r.st);
    EXPECT_EQ(r.out.str(),
              "      o can produce 2 DISPLAYs\n      o can check 1 ASSERTIONs\n"
              "      o can carry out 4 TRANSFERs\n");
  }
  {
    cmtest::CmRun r;
    kv::QBCDPD(r.run, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, r.st);
    EXPECT_EQ(r.st.trim(), "E-No actions to carry out");
    EXPECT_NE(r.out.str().find("o can carry out no actions (as yet)"), std::string::npos);
  }
  {
    cmtest::CmRun r;
    // With the last number 0 instead of 1, the same empty list of actions is no error.
    kv::QBCDPD(r.run, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, r.st);
    EXPECT_TRUE(r.st.ok());
  }
}

}  // namespace
