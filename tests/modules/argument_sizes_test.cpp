// Argument sizes, places in the generic coefficient memory, object sizes.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "modules/allocators.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tables_fixture.hpp"

namespace {

// Sets 1..3 of sizes 2, 0 and 3; coefficients given by type, places flag and
// argument sets.
struct Coef {
  // 'r' for real and 'i' for integer; the type decides which generic memory is used, and QGAPR1
  // refuses other letters such as 'x'.
  char tp;
  // With 'n' the coefficient gets no place on the preliminary pass, and its CSWKST ends as 0.
  char smch;
  // Set numbers, one for each argument; an empty list makes a scalar, which has size 1.
  std::vector<int> sets;
  // Defaults to 'n' so that most cases can leave it out. A 'y' keeps the coefficient out of the
  // generic memory.
  char postsim = 'n';
};

// Builds the set and coefficient tables that the size routines read. The argument sets of all
// coefficients lie one after another in CSSTN, where CSSTNP gives the first entry of each and
// CSNIND the number of entries.
void load(kv::Run& run, const std::vector<Coef>& cs) {
  kv::Status st;
  kv::ALLST(run, 'p', 3, st);
  kv::ALLSS(run, 'p', 1, st);
  auto& t = run.mod<kv::RVINC5>();
  t.NUMST = 3;
  t.SSZ(1) = 2;
  t.SSZ(2) = 0;
  t.SSZ(3) = 3;
  t.NUMSS = 1;
  int total = 0;
  // The shared list needs room for the arguments of all coefficients together, so they are added
  // up before ALLCSS.
  for (const auto& c : cs) total += static_cast<int>(c.sets.size());
  kv::ALLCS(run, static_cast<int>(cs.size()), st);
  kv::ALLCSS(run, total, st);
  auto& m = run.mod<kv::RVINC1>();
  m.NUMCS = static_cast<int>(cs.size());
  int p = 1;
  for (int k = 1; k <= m.NUMCS; ++k) {
    const auto& c = cs[static_cast<size_t>(k - 1)];
    m.CSTP(k) = c.tp;
    m.CSSMCH(k) = c.smch;
    m.CSPOSTSIM(k) = c.postsim;
    m.CSNIND(k) = static_cast<int>(c.sets.size());
    // Taken before the inner loop moves p on. For the seven coefficients of the first test the
    // starts are 1, 3, 3, 4, 5, 6 and 7; the scalar shares its start with the next one and reads
    // nothing there.
    m.CSSTNP(k) = p;
    for (int s : c.sets) m.CSSTN(p++) = s;
  }
  ASSERT_TRUE(st.ok());
}

TEST(ArgumentSizes, PlacesInTheGenericMemory) {
  tablestest::Quiet q;
  // 1: real 2x3, 2: real scalar, 3: real over the empty set, 4: real 3,
  // 5: integer 2, 6: real without a place on the preliminary pass,
  // 7: post-simulation real.
  load(q.run, {{'r', 'y', {1, 3}},
               {'r', 'y', {}},
               {'r', 'y', {2}},
               {'r', 'y', {3}},
               {'i', 'y', {1}},
               {'r', 'n', {1}},
               {'r', 'y', {3}, 'y'}});
  kv::Status st;
  kv::QGBPRE(q.run, true, false, st);
  auto& m = q.run.mod<kv::RVINC1>();
  // After QGBPRE an argument in use is marked -1, its size not yet known, while positions past the
  // last argument are already 1. QGAPR1 then replaces the marks by set sizes.
  EXPECT_EQ(m.CSDIM(1, 2), -1);
  EXPECT_EQ(m.CSDIM(1, 3), 1);
  EXPECT_EQ(m.CSWKST(6), -1);
  kv::QGAPR1(q.run, "qg", true, st);
  ASSERT_TRUE(st.ok());
  const auto& p = q.run.mod<kv::QGPASS>();
  EXPECT_EQ(p.ARGSZK, 1);
  EXPECT_EQ(m.CSDIM(1, 1), 2);
  EXPECT_EQ(m.CSDIM(1, 2), 3);
  // The empty coefficient takes position U + 1 without moving the counter.
  std::vector<int> wkst;
  for (int k = 1; k <= 7; ++k) wkst.push_back(m.CSWKST(k));
  // Coefficient 1 takes places 1 to 6 and the scalar 7. The empty one is given 8 without using it,
  // so coefficient 4 takes 8 to 10. The integer one starts at 1 in its own memory, and the last
  // two have no place.
  EXPECT_EQ(wkst, (std::vector<int>{1, 7, 8, 8, 1, 0, 0}));
  EXPECT_EQ(p.TPRCM, 10);
  EXPECT_EQ(p.TPICM, 2);
  EXPECT_EQ(q.run.mod<kv::RVINC5>().SSMPST(2), 1);
}

// Places beyond the 32-bit range are refused, whether the total or a single
// coefficient's product of set sizes (which must not wrap) is too large.
TEST(ArgumentSizes, CoefficientMemoryBeyond32Bits) {
  struct Case {
    const char* what;
    std::vector<Coef> cs;
    int size3;
  };
  // Each case passes a different limit: two times 2^30 is one more than the largest 32-bit
  // integer, 2^21 cubed is one more than the largest 64-bit one, and the seven-fold product is far
  // beyond both.
  const std::vector<Case> cases = {
      {"two coefficients of 2^30 places", {{'r', 'y', {3}}, {'r', 'y', {3}}}, 1 << 30},
      {"one coefficient of 2^63 places", {{'r', 'y', {3, 3, 3}}}, 1 << 21},
      {"seven arguments of 2^31 - 1", {{'i', 'y', {3, 3, 3, 3, 3, 3, 3}}}, INT32_MAX},
  };
  for (const auto& c : cases) {
    tablestest::Quiet q;
    load(q.run, c.cs);
    // Set after load, which writes its own size 3 for this set, and before the routines that read
    // it.
    q.run.mod<kv::RVINC5>().SSZ(3) = c.size3;
    kv::Status st;
    kv::QGBPRE(q.run, true, false, st);
    kv::QGAPR1(q.run, "qg", true, st);
    EXPECT_EQ(st.trim(), "E-Coefficient memory too large") << c.what;
  }
}

TEST(ArgumentSizes, SizesOfCoefficientsAndVariables) {
  tablestest::Quiet q;
  load(q.run, {{'r', 'y', {1, 3}}, {'x', 'y', {}}});
  kv::Status st;
  int64_t n = 0;
  // Works from the set sizes alone, 2 * 3 = 6, without QGBPRE having run. The bad type of
  // coefficient 2 matters only once QGAPR1 goes through all of them.
  kv::QGCVSIZ(q.run, "cs", 1, n, st);
  EXPECT_EQ(n, 6);
  kv::QGAPR1(q.run, "qg", true, st);
  EXPECT_EQ(st.trim(), "E-Unexpected CSTP");
  st.clear();
  kv::ALLVC(q.run, 3, st);
  kv::ALLVCS(q.run, 2, st);
  kv::ALLEQ(q.run, 1, st);
  auto& m = q.run.mod<kv::RVINC1>();
  m.NUMVC = 3;
  // Of these status letters 'c' and 'B' are accepted for a size, while 'x' is refused with a
  // message naming the variable.
  const char stat[] = {'c', 'x', 'B'};
  for (int v = 1; v <= 3; ++v) {
    m.VCSTAT(v) = stat[v - 1];
    // Only variable 1 has arguments, over sets 1 and 3. The others are scalars, so their start in
    // VCSTN is never used.
    m.VCNIND(v) = v == 1 ? 2 : 0;
    m.VCSTNP(v) = 1;
    m.VCNAM(v) = v == 2 ? "xv" : "v";
  }
  m.VCSTN(1) = 1;
  m.VCSTN(2) = 3;
  kv::QGCVSIZ(q.run, "vc", 3, n, st);
  EXPECT_EQ(n, 1);
  kv::QGCVSIZ(q.run, "vc", 2, n, st);
  EXPECT_EQ(st.trim(), "E-Bad variable number");
  EXPECT_NE(q.out.str().find("Variable xv number 2 not in condensed model or backsolved for"),
            std::string::npos);
  st.clear();
  kv::QGCVSIZ(q.run, "cs", 3, n, st);
  EXPECT_EQ(st.trim(), "E - csno out of range");
  st.clear();
  kv::QGCVSIZ(q.run, "eq", 1, n, st);
  EXPECT_EQ(st.trim(), "E-bad csvctp (cs/vc)");
  st.clear();
  // Started at -1 so that the expected 0 for eq shows it was really written.
  int64_t eq = -1, vc = -1, big = -1;
  kv::QGAPR2(q.run, "qg", 1, eq, vc, big, st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(m.VCDIM(1, 2), 3);
  EXPECT_EQ(m.VCDIM(1, 3), 1);
  EXPECT_EQ(eq, 0);
  // Variable 1 alone gives 2 * 3 = 6; adding the scalar variable 3 would make 7.
  EXPECT_EQ(vc, 6);
  EXPECT_EQ(big, 6);
}

TEST(ArgumentSizes, ObjectSizes) {
  tablestest::Quiet q;
  load(q.run, {});
  kv::Status st;
  // Object 1 has two arguments, sets 1 and 3, so its size is 2 * 3 = 6. Object 2 is left out by
  // its 'n' and gets 0, and object 3 has no arguments and gets 1.
  const int32_t counts[] = {2, 1, 0};
  const int32_t stn[] = {1, 3, 1};
  const char yes[] = {'y', 'n', 'y'};
  int64_t sizes[3] = {-1, -1, -1};
  kv::QGOBSZ(q.run, 3, counts, 3, stn, yes, sizes, st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(sizes[0], 6);
  EXPECT_EQ(sizes[1], 0);
  EXPECT_EQ(sizes[2], 1);
  const char bad[] = {'y', '?', 'y'};
  kv::QGOBSZ(q.run, 3, counts, 3, stn, bad, sizes, st);
  EXPECT_EQ(st.trim(), "E-Unexpected OBINCH");
}

}  // namespace

namespace {

// A set number outside the set table (a damaged table file) is refused,
// never looked up.
TEST(ArgumentSizes, SetNumberOutsideTheTable) {
  tablestest::Quiet q;
  load(q.run, {{'r', 'y', {1}}});
  // Changed after load, since the tables are built for 3 sets. Both routines must notice it, and
  // they report it with the message for a negative size.
  q.run.mod<kv::RVINC1>().CSSTN(1) = 99;
  kv::Status st;
  int64_t n = 0;
  kv::QGCVSIZ(q.run, "cs", 1, n, st);
  EXPECT_EQ(st.trim(), "E-Set size should not be negative");
  st.clear();
  kv::QGAPR1(q.run, "qg", true, st);
  EXPECT_EQ(st.trim(), "E-Set size should not be negative");
}

}  // namespace
