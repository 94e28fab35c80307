// Set, coefficient and variable lookups, and subset relations found by
// walking the recorded relations.
#include <gtest/gtest.h>

#include "extras/checker_state.hpp"
#include "extras/lookups.hpp"
#include "extras_fixture.hpp"

namespace {

using xtest::Extras;
using Lookups = Extras;

TEST_F(Lookups, SetsByName) {
  // The lookup gets the name as an argument and the position separately for its report. Character
  // 10 is where the set name begins, and it serves for every case although the stored statement
  // says com.
  statement("xset x = com;");
  struct Case {
    std::string name;
    int number;
    bool error;
  };
  // Letter case does not matter, but the whole name has to match: "co" does not find COM.
  for (const Case& c : std::vector<Case>{
           {"com", 1, false}, {"COM2", 2, false}, {"COM3", 0, true}, {"co", 0, true}}) {
    SCOPED_TRACE(c.name);
    // The starting value 99 shows that both results are written even on failure, when the slot
    // becomes -1 and the number 0.
    int slot = 99, num = 99;
    begin(1);
    kv::QBSMST(run, c.name, at(10), &slot, num, st);
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(num, c.number);
    EXPECT_EQ(slot, c.error ? -1 : c.number);
    EXPECT_EQ(noerr(), !c.error);
    EXPECT_EQ(take().find("  Unknown set.\n") != std::string::npos, c.error);
  }
}

TEST_F(Lookups, PostSimulationSetOnlyInPostSimulationStatements) {
  statement("xset x = pset;");
  int num = 0;
  // The slot may be left out by passing a null pointer.
  kv::QBSMST(run, "pset", at(10), nullptr, num, st);
  // The set is found and its number given although its use here is refused.
  EXPECT_EQ(num, 7);
  EXPECT_FALSE(noerr());
  EXPECT_NE(take().find("  This set \"PSET\" is a Postsim one, so is  only allowed in Postsim "
                        "statements.\n"),
            std::string::npos);
  begin(1);
  run.mod<kv::QBSFLG>().CurrentPostsim = 'y';
  kv::QBSMST(run, "pset", at(10), nullptr, num, st);
  EXPECT_TRUE(noerr());
  run.mod<kv::QBSFLG>().CurrentPostsim = '?';
  kv::QBSMST(run, "pset", at(10), nullptr, num, st);
  // A flag value that is not recognised is an error of the program, so it comes back in the
  // status.
  EXPECT_EQ(st.trim(), "E-Unexpected value of CurrentPostsim:?");
}

TEST_F(Lookups, CoefficientBeforeVariable) {
  int found = 0, num = 0;
  char kind = '?', ps = '?';
  kv::QBSMCV(run, "v1", found, kind, num, ps, st);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(kind, 'v');
  EXPECT_EQ(ps, ' ');
  // Entry 12 of the coefficient table is renamed, so the same lookup now meets V1 in both tables.
  r1().CSNAM(12) = "V1";  // a coefficient of the same name wins
  r1().CSPOSTSIM(12) = 'y';
  kv::QBSMCV(run, "v1", found, kind, num, ps, st);
  EXPECT_EQ(kind, 'c');
  EXPECT_EQ(num, 12);
  EXPECT_EQ(ps, 'y');
  // A failed lookup overwrites the earlier results with no kind and number 0.
  kv::QBSMCV(run, "nosuch", found, kind, num, ps, st);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(kind, ' ');
  EXPECT_EQ(num, 0);
}

// These tests replace the relation table with small graphs and ask whether one set lies within
// another.
class Walk : public Extras {
 protected:
  // Relations among fresh sets A=1, B=2, C=3, D=4 (the model's own
  // relations are dropped).
  void relations(const std::vector<std::pair<int, int>>& rel) {
    r5().NUMSS = 0;
    for (auto [a, b] : rel) add_subset(a, b);
  }
  // The odd starting values show which results the walk writes; level keeps -7 when no chain is
  // found.
  int issub(int a, int b, int chk = 1) {
    int is = -1;
    level = -7;
    kv::QBSMIS(run, a, b, chk, r5().NUMSS, is, level, path, st);
    EXPECT_TRUE(st.ok()) << st.str();
    return is;
  }
  int level = 0;
  kv::SubsetPath path{30, "PATHCAP"};
};

TEST_F(Walk, ChainsCyclesAndNoRelations) {
  relations({});
  // A set counts as a subset of itself, at level 0, even with no relation recorded.
  EXPECT_EQ(issub(1, 1), 1);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(issub(1, 2), 0);
  EXPECT_EQ(level, -7);  // untouched

  relations({{1, 2}, {2, 3}});
  EXPECT_EQ(issub(1, 3), 1);
  EXPECT_EQ(level, 2);
  // The path holds relation numbers, starting at entry 1, and level tells how many there are.
  EXPECT_EQ(path.path[1], 1);
  EXPECT_EQ(path.path[2], 2);
  EXPECT_EQ(issub(3, 1), 0);

  relations({{1, 2}, {2, 1}, {1, 3}});  // a cycle before the way out
  // Relation 1 leads to set 2, from which relation 2 only returns to set 1. The walk backs out and
  // takes relation 3, so the level is 1 and the path holds just 3.
  EXPECT_EQ(issub(1, 3), 1);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(path.path[1], 3);
  relations({{1, 2}, {2, 1}, {2, 4}, {4, 2}});
  EXPECT_EQ(issub(1, 3), 0);  // ends although the relations go round
  EXPECT_EQ(issub(1, 4), 1);
  EXPECT_EQ(level, 2);
}

TEST_F(Walk, PostSimulationRelations) {
  relations({{1, 2}, {2, 3}});
  // Relation 2, from set 2 to set 3, is marked as post-simulation. With the check on it is passed
  // over and the chain breaks; with the check off it counts.
  r5().SSPOSTSIM(2) = 'y';
  EXPECT_EQ(issub(1, 3, 1), 0);
  EXPECT_EQ(issub(1, 3, 0), 1);
}

TEST_F(Walk, FirstChainDepthFirstAndThePathCapacity) {
  // 1 in 2, 2 in 4, 1 in 4: the walk finds 1-2-4 first (not the shorter one).
  relations({{1, 2}, {2, 4}, {1, 4}});
  // Relations are tried in the order recorded, so adding them in another order can change the path
  // and level found.
  EXPECT_EQ(issub(1, 4), 1);
  EXPECT_EQ(level, 2);
  relations({{1, 2}, {2, 3}, {3, 4}});
  // The chain from 1 to 4 needs three entries and this path has room for two. The text given here
  // is the name that the message quotes.
  kv::SubsetPath small(2, "MSSDEC declared locally in QBSST");
  int is = 0, lev = 0;
  // The call is made directly because issub expects a good status.
  kv::QBSMIS(run, 1, 4, 1, 3, is, lev, small, st);
  EXPECT_EQ(st.trim(), "E-Parameter value problem");
  EXPECT_NE(take().find("(Parameter problem with 'MSSDEC declared locally in QBSST'.)"),
            std::string::npos);
}

}  // namespace
