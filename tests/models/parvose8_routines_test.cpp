// PARVOSE8's statement routines as tables of steps: what each routine
// carries out, where the allocations and subsets stand, the statement
// numbers of the formulas, and the echo of the formula statements.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "models/parvose8/coefficient_table.hpp"
#include "models/parvose8/formula_table.hpp"
#include "models/parvose8/statement_routines.hpp"
#include "modules/simulation_allocators.hpp"
#include "tests/models/parvose8_fixture.hpp"

namespace pv8test {
namespace {

// The statement routine of the description's routine line `name`.
kv::StatementRoutine routine(std::string_view name) {
  const std::vector<kv::StatementRoutine> all = pv::statement_routines();
  for (size_t k = 0; k < all.size(); ++k)
    if (pv::desc::kRoutines[k].name == name) return all[k];
  return nullptr;
}

using pv::StepKind;

std::map<StepKind, int> counts(int m) {
  std::map<StepKind, int> c;
  for (const pv::Step& s : pv::routine_steps(m)) ++c[s.kind];
  return c;
}

TEST(Pv8Routines, EachRoutineCarriesOutItsBlockOfStatements) {
  struct Case {
    int m, sets, subsets, allocs, mappings, io, checks, formulas;
  };
  const Case cases[] = {{1, 42, 8, 94, 0, 0, 0, 0},   {2, 17, 33, 1, 0, 0, 0, 0},
                        {3, 15, 31, 22, 14, 4, 0, 0}, {4, 0, 0, 0, 0, 19, 11, 31},
                        {5, 0, 0, 0, 0, 0, 3, 50},    {6, 0, 0, 0, 0, 0, 0, 50},
                        {7, 0, 0, 0, 0, 0, 0, 50},    {8, 0, 0, 0, 0, 22, 0, 9}};
  for (const Case& k : cases) {
    std::map<StepKind, int> c = counts(k.m);
    EXPECT_EQ(c[StepKind::Set], k.sets) << k.m;
    EXPECT_EQ(c[StepKind::Subset], k.subsets) << k.m;
    EXPECT_EQ(c[StepKind::Alloc], k.allocs) << k.m;
    EXPECT_EQ(c[StepKind::Mapping], k.mappings) << k.m;
    EXPECT_EQ(c[StepKind::Io], k.io) << k.m;
    EXPECT_EQ(c[StepKind::Check], k.checks) << k.m;
    EXPECT_EQ(c[StepKind::Formula], k.formulas) << k.m;
  }
}

// What follows a SET statement, up to the next one: "a" for each
// allocation, "s" for each subset (with its number and size set).
std::string after_set(int n) {
  int seen = 0;
  std::string out;
  for (int m = 1; m <= 3; ++m)
    for (const pv::Step& s : pv::routine_steps(m)) {
      if (s.kind == StepKind::Set) {
        ++seen;
        continue;
      }
      if (seen != n) continue;
      if (s.kind == StepKind::Alloc) out += " a" + std::to_string(s.a);
      if (s.kind == StepKind::Subset) out += " s" + std::to_string(s.a) + "/" + std::to_string(s.b);
    }
  return out;
}

TEST(Pv8Routines, ArraysAreAllocatedRightAfterTheSetOfTheirHighestSet) {
  EXPECT_EQ(after_set(1), "");
  EXPECT_EQ(after_set(2), " s1/2");
  EXPECT_EQ(after_set(3), " a16 a17 a19 a20 a22 a23 a25 a26 a28 a29 a34 a35 a50 a51");
  EXPECT_EQ(after_set(7), " a15 a18 a21 a27 a30 a31 s3/3 s4/6");
  EXPECT_EQ(after_set(36), " a8 a47 a70 a71 a79");
  EXPECT_EQ(after_set(42), " s7/26 s8/27");
  EXPECT_EQ(after_set(45), " s13/44 s14/30");
  EXPECT_EQ(after_set(55), " s33/54 s34/11");
  EXPECT_EQ(after_set(59), " a96 s41/58 s42/6");
  EXPECT_EQ(after_set(60), " s43/44 s44/38");
  EXPECT_EQ(after_set(65), " s53/64 s54/41");
  std::string last = " a95 a97";
  for (int c = 98; c <= 117; ++c) last += " a" + std::to_string(c);
  EXPECT_EQ(after_set(74), last + " s71/73 s72/6");
  // M00003 opens with subset 42; M00002 ends with subset 41.
  EXPECT_EQ(pv::routine_steps(3).front().a, 42);
  EXPECT_EQ(pv::routine_steps(2).back().a, 41);
}

TEST(Pv8Routines, FormulasHaveTheirStatementNumbers) {
  ASSERT_EQ(pv::formula_table().size(), desc::kFormulas.size());
  for (int r = 1; r <= desc::kNumFormulas; ++r) {
    EXPECT_EQ(pv::formula(r).statement, desc::kFormulas[static_cast<size_t>(r - 1)].statement) << r;
    EXPECT_EQ(pv::formula(r).target, desc::kFormulas[static_cast<size_t>(r - 1)].writes) << r;
  }
  EXPECT_EQ(pv::routine_name(7), "S00007");
  EXPECT_EQ(pv::coefficient(pv::formula(desc::formula_routine(coef::SAM01, 1)).target).name,
            "SAM01");
  EXPECT_EQ(pv::coefficient(pv::formula(desc::kNumFormulas).target).name, "SAM20");
}

// The chains of subsets through which the block formulas reach the
// accounts, as the position tables give them.
TEST(Pv8Routines, AccountChainsFollowTheNests) {
  using V = std::vector<int>;
  EXPECT_EQ(pv::account_chain(95, 33), (V{50, 51, 53, 55, 57, 59, 61, 63, 65, 67, 69, 71}));
  EXPECT_EQ(pv::account_chain(95, 6), (V{72}));
  EXPECT_EQ(pv::account_chain(95, 9), (V{60, 61, 63, 65, 67, 69, 71}));
  EXPECT_EQ(pv::account_chain(96, 26),
            (V{7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41}));
  EXPECT_EQ(pv::account_chain(96, 9), (V{30, 31, 33, 35, 37, 39, 41}));
  EXPECT_EQ(pv::account_chain(96, 38), V{});  // set 38 is an account of ASAM only
}

// With the echo on, a formula statement marked "y" is announced by the
// name of its coefficient; any other mark computes silently, "n" not at all.
TEST_F(Pv8, FormulaStatementsAreEchoedWhenCarriedOut) {
  build({{2, 2}});
  run().mod<kv::RVINC1>().ECHO1 = true;
  kv::Status st;
  routine("M00006")(run(), st);
  ASSERT_FALSE(st.error()) << st.trim();
  std::string out = take();
  int asam = 0, sam = 0;
  for (size_t p = out.find(" Formula for '"); p != std::string::npos;
       p = out.find(" Formula for '", p + 1)) {
    const std::string name = out.substr(p + 14, out.find('\'', p + 14) - p - 14);
    asam += name == "ASAM";
    sam += name == "SAM";
  }
  EXPECT_EQ(asam, 25);
  EXPECT_EQ(sam, 25);

  // SAM01's statement marked blank: computed, not announced; the statement
  // after it (the SAM_t of pair 2) marked "n": not computed.
  auto& t = sets();
  const int sam01 = desc::kFormulas[desc::formula_routine(coef::SAM01, 1) - 1].statement;
  const desc::Statement& next = desc::kStatements[static_cast<size_t>(sam01)];
  ASSERT_EQ(next.kind, 'F');
  ASSERT_EQ(desc::kFormulas[static_cast<size_t>(next.of - 1)].writes, coef::SAM_T);
  t.DOIG(sam01) = ' ';
  t.DOIG(sam01 + 1) = 'n';
  R(kv::parvose8::coef::SAM01).fill(5.0f);
  R(kv::parvose8::coef::SAM_T).fill(-1.0f);
  routine("M00007")(run(), st);
  ASSERT_FALSE(st.error()) << st.trim();
  out = take();
  EXPECT_EQ(out.find("Formula for 'SAM01'"), std::string::npos);
  EXPECT_NE(out.find("Formula for 'SAM02'"), std::string::npos);
  EXPECT_EQ(R(kv::parvose8::coef::SAM01).flat(0), R(kv::parvose8::coef::ASAM).flat(0));
  EXPECT_EQ(R(kv::parvose8::coef::SAM01 + 1).vec(), R(kv::parvose8::coef::SAM01).vec());
}

}  // namespace
}  // namespace pv8test

namespace pv8test {
namespace {

// A mapping that misses an element of its codomain, on the first pass:
// the check reports it and M00005 stops before the formula that uses it.
TEST_F(Pv8, AMappingThatIsNotOntoStopsItsRoutine) {
  build({{1, 2}, {35, 2}});
  kv::Status st;
  kv::ALLSMV(run(), 'p', 10, st);
  kv::ALL_SMVLST(run(), 120, st);
  ASSERT_FALSE(st.error());
  run().mod<kv::QGPROGM>().FIRSTPASS = 1;
  for (int c = 1; c <= 14; ++c) I(c).fill(1);
  I(kv::parvose8::coef::MARGTRMM).vec() = {1, 1};
  I(kv::parvose8::coef::REGTRMM).vec() = {1, 1};  // region 2 supplies no margin
  R(kv::parvose8::coef::VTWR).fill(5.0f);
  routine("M00005")(run(), st);
  EXPECT_EQ(st.trim(), "E-Mapping REGTRMM      is not onto");
  const std::string out = take();
  EXPECT_NE(out.find("Set mapping \"REGTRMM\" is not onto since nothing from"), std::string::npos)
      << out;
  EXPECT_NE(out.find("maps onto element number 2 of set \"REG\"."), std::string::npos) << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: M00005)"), std::string::npos) << out;
  for (float v : R(kv::parvose8::coef::VTWR).vec()) EXPECT_EQ(v, 5.0f);
}

}  // namespace
}  // namespace pv8test
