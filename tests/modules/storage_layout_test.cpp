// Storage layout figures and positions.
#include <gtest/gtest.h>

#include <vector>

#include "modules/allocators.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/storage_layout.hpp"
#include "program/main_program.hpp"
#include "program/program_words.hpp"
#include "tables_fixture.hpp"

namespace {

// One set per size given; coefficient k (type, has a place, updated values,
// post-simulation) ranges over set k; variable j over set j.
struct Coef {
  char tp;
  int wkst;
  char iufm;
  char postsim;
  // The number of a set, counted from 1 in the sizes given to load; that set's size is the
  // coefficient's number of values.
  int set;
};
struct Var {
  char stat;
  int set;
};

// Each coefficient and variable gets exactly one index, so the k-th one's list of sets starts at
// place k and holds a single number. More than one index would need start places that add up the
// counts before them.
void load(kv::Run& run, const std::vector<int>& sizes, const std::vector<Coef>& cs,
          const std::vector<Var>& vs) {
  kv::Status st;
  const int ns = static_cast<int>(sizes.size());
  kv::ALLST(run, 'p', ns, st);
  auto& t = run.mod<kv::RVINC5>();
  t.NUMST = ns;
  for (int s = 1; s <= ns; ++s) t.SSZ(s) = sizes[static_cast<size_t>(s - 1)];
  const int nc = static_cast<int>(cs.size()), nv = static_cast<int>(vs.size());
  kv::ALLCS(run, nc, st);
  kv::ALLCSS(run, nc, st);
  kv::ALLVC(run, nv, st);
  kv::ALLVCS(run, nv, st);
  auto& m = run.mod<kv::RVINC1>();
  m.NUMCS = nc;
  for (int k = 1; k <= nc; ++k) {
    const auto& c = cs[static_cast<size_t>(k - 1)];
    m.CSTP(k) = c.tp;
    m.CSWKST(k) = c.wkst;
    m.CSIUFM(k) = c.iufm;
    m.CSPOSTSIM(k) = c.postsim;
    m.CSNIND(k) = 1;
    m.CSSTNP(k) = k;
    m.CSSTN(k) = c.set;
  }
  m.NUMVC = nv;
  for (int j = 1; j <= nv; ++j) {
    m.VCSTAT(j) = vs[static_cast<size_t>(j - 1)].stat;
    m.VCNIND(j) = 1;
    m.VCSTNP(j) = j;
    m.VCSTN(j) = vs[static_cast<size_t>(j - 1)].set;
  }
  ASSERT_TRUE(st.ok());
}

TEST(StorageLayout, DataOnlyRunGetsNothing) {
  tablestest::Quiet q;
  load(q.run, {6}, {{'r', 1, 'y', 'n', 1}}, {});
  kv::LayoutInput in;
  kv::LayoutFigures f;
  // A figure left from earlier use: QGAPR3 must set it to 0 even though it lays nothing out.
  f.RES = 9;
  kv::Status st;
  kv::QGAPR3(q.run, in, f, st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(f.UPD + f.RES + f.COL + f.ROWX + f.BIG, 0);
  EXPECT_EQ(q.out.str(), "");
}

// The sizes all differ, so a wrong choice of coefficient shows in the sums: 6 for the placed real
// one, 4 for the integer one, 5 + 3 = 8 for the updated values and 9 for variable 2, 27 together.
// The post-simulation coefficient's 10 is left out.
TEST(StorageLayout, FiguresAndPositions) {
  tablestest::Quiet q;
  // Sets of sizes 6, 4, 10, 5, 7, 3, 9, 2.
  load(q.run, {6, 4, 10, 5, 7, 3, 9, 2},
       {{'r', 1, 'n', 'n', 1},
        {'i', 1, 'n', 'n', 2},
        {'r', 1, 'n', 'y', 3},
        {'r', 0, 'y', 'n', 4},
        {'r', 0, 'n', 'n', 5},
        {'r', 0, 'y', 'n', 6}},
       {{'c', 2}, {'x', 7}, {'B', 8}, {'b', 6}});
  kv::LayoutInput in;
  in.caller = "rv";  // the interpreter's layout also places the updated values
  // The program kind must agree with the caller "rv", or the call is refused as in the last test.
  q.run.mod<kv::QGPROGM>().PGKIND = "RUNVEK";
  in.SIMF = true;
  in.DIDPRE = true;
  in.NROWS = 10;
  q.run.mod<kv::QGDEBG>().DEBG[97] = 1;
  kv::LayoutFigures f;
  kv::Status st;
  kv::QGAPR3(q.run, in, f, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_NE(q.out.str().find("DRCMEM=6, DICMEM=4"), std::string::npos);
  EXPECT_NE(q.out.str().find("DUCMEM=8, DSMRES=9"), std::string::npos);
  EXPECT_NE(q.out.str().find("TMEM=27"), std::string::npos);
  auto& m = q.run.mod<kv::RVINC1>();
  std::vector<int> uc, vc, dw;
  // The loop goes one past the six coefficients, since the entry after the last is filled too.
  for (int k = 1; k <= 7; ++k) uc.push_back(m.UCWKST(k));
  for (int j = 1; j <= 5; ++j) vc.push_back(m.VCWKST(j));
  for (int k = 1; k <= 6; ++k) dw.push_back(m.DWKPOS(k));
  // Coefficient 4 starts at 1 and takes 5 places, so coefficient 6 starts at 6; the last entry is
  // the total, 5 + 3 = 8.
  EXPECT_EQ(uc, (std::vector<int>{0, 0, 0, 1, 0, 6, 8}));
  // Variable 1 takes 4 places, variable 3 starts at 5 and takes 2, and variable 4 starts at 7 and
  // takes 3. Variable 2 has no place here. The last entry is the next free position, 10, not the
  // total.
  EXPECT_EQ(vc, (std::vector<int>{1, 0, 5, 7, 10}));
  EXPECT_EQ(dw, (std::vector<int>{0, 0, 0, 1, 0, 3}));
  EXPECT_EQ(f.UPD, 8);
  EXPECT_EQ(f.RES, 9);
  EXPECT_EQ(f.COL, 7);
  EXPECT_EQ(f.ROWX, 13);
  EXPECT_EQ(f.BIG, 5);
}

TEST(StorageLayout, Refusals) {
  tablestest::Quiet q;
  load(q.run, {2}, {{'r', 0, 'y', 'n', 1}}, {});
  kv::LayoutInput in;
  in.SIMF = true;
  in.UCSHM = true;
  kv::LayoutFigures f;
  kv::Status st;
  // DIDPRE is unset in this call as well, so the result also shows that UCSHM is checked first.
  kv::QGAPR3(q.run, in, f, st);
  EXPECT_EQ(st.trim(), "E-Expect UCSHM to be false");
  // The refusal would otherwise still stand in st at the second call.
  st.clear();
  in.UCSHM = false;
  kv::QGAPR3(q.run, in, f, st);
  EXPECT_EQ(st.trim(), "E-Expect DIDPRE to be true here");
}

TEST(StorageLayout, ChunksOfACoefficient) {
  tablestest::Quiet q;
  load(q.run, {100, 500}, {{'r', 0, 'n', 'n', 1}, {'r', 0, 'n', 'n', 2}}, {});
  EXPECT_EQ(kv::coefficient_chunks(q.run, 1, 200), 2);  // 100 values fit
  // 500 / 180 rounds up to 3 pieces and the result is one more, 4; in the same way the single
  // piece above gives 2.
  EXPECT_EQ(kv::coefficient_chunks(q.run, 2, 200), 4);  // 500 in chunks of 180
}

}  // namespace

namespace {

TEST(StorageLayout, ProgramKindMustFitTheCaller) {
  tablestest::Quiet q;
  load(q.run, {2}, {{'r', 0, 'n', 'n', 1}}, {});
  kv::LayoutInput in;
  in.caller = "rv";
  in.SIMF = true;
  // SIMF and DIDPRE are set so that the call gets past the earlier refusal and reaches the check
  // of the program kind, which is left at its starting value.
  in.DIDPRE = true;
  kv::LayoutFigures f;
  kv::Status st;
  kv::QGAPR3(q.run, in, f, st);
  EXPECT_EQ(st.trim(), "E-Unexpected PRNAME QGPROG");
}

}  // namespace
