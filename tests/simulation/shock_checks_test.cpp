// The part of each shock for a stretch of the simulation, and the checks
// that a solution honours the closure and the shocks, at the tolerances'
// boundaries.
#include <cfenv>
#include <cmath>
#include <limits>

#include "frame/trace.hpp"
#include "hafile/ha_payload.hpp"
#include "modules/simulation_allocators.hpp"
#include "sim_fixture.hpp"
#include "simulation/convergence_report.hpp"
#include "simulation/pointer_lists.hpp"
#include "simulation/shock_checks.hpp"

namespace {

class Shocks : public simtest::Sim {
 protected:
  static constexpr int kSwk = 40;
  void SetUp() override {
    Sim::SetUp();
    small_model();
    // p (COM x REG, columns 1..6) all exogenous, components 2 and 5
    // shocked; x (COM, columns 8..9: z takes column 7) all exogenous,
    // component 2 shocked.
    auto& v = run.mod<kv::RVINC1>();
    auto& s = run.mod<kv::RVINC5>();
    v.EXCMP(1) = 6;
    v.EXCMP(2) = 2;
    v.SHCOMP(1) = 2;
    v.SHCOMP(2) = 1;
    s.MMLIST = 10;
    for (auto* l : {&s.EXLST, &s.ENDLST, &s.SHLST}) l->allocate({10});
    s.SHLST(1) = 2;
    s.SHLST(2) = 5;
    s.SHLST(3) = 2;
    s.TSHLST = 3;
    s.MMSHK = 10;
    s.QBCOL = s.MBNCOL = 9;
    s.ENDSOL.allocate({9}, 0.0f);
  }
  // The SWK file with the whole shocks at "SHOC".
  void swk(const std::vector<float>& shocks) {
    close(kSwk);
    open_new(kSwk, "run.swk");
    kv::Trace tr(run, "TEST  ", st);
    kv::PayloadOut o;
    o.text("SHOC", 4);
    ASSERT_EQ(kv::rl_write(run, kSwk, o.data(), o.size(), true), 0);
    kv::WR1R1B(run, kSwk, static_cast<int>(shocks.size()), shocks.data(), 1,
               static_cast<int>(shocks.size()), 100, "    ", st);
    ASSERT_FALSE(st.error());
  }
  void results(float p2, float p5, float p3, float x2) {
    auto& e = run.mod<kv::RVINC5>().ENDSOL;
    e.fill(0.0f);
    e(2) = p2;
    e(5) = p5;
    e(3) = p3;
    e(9) = x2;
  }
  kv::QGSHCK& rec() { return run.mod<kv::QGSHCK>(); }
  void check_end() { kv::QGCSHS(run, "end", kSwk, 1, 2, false, false, 0.5, 0.5, st); }
};

TEST_F(Shocks, PartsOfShocksOverSubintervals) {
  swk({10.0f, 10.0f});
  const int32_t counts[2] = {1, 1};
  const char types[2] = {'p', 'c'};
  float v[10];
  int n = 0;
  // Two equal halves of a percentage shock of 10 compound to 10; a change
  // of 10 over four quarters is 2.5 each.
  kv::QGCPSI(run, kSwk, 2, counts, types, 10, n, v, 0.0, 0.5, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(n, 2);
  EXPECT_EQ(v[0], 5.0f);
  EXPECT_EQ(v[1], 5.0f);
  kv::QGCPSI(run, kSwk, 2, counts, types, 10, n, v, 0.5, 0.5, st);
  EXPECT_EQ(v[0], static_cast<float>(500.0 / 105.0));
  EXPECT_NEAR(v[0], 4.7619, 1e-4);
  kv::QGCPSI(run, kSwk, 2, counts, types, 10, n, v, 0.25, 0.25, st);
  EXPECT_EQ(v[1], 2.5f);
  ASSERT_FALSE(st.error()) << out.str();
  // A level taken to zero before the subinterval.
  swk({-200.0f, 1.0f});
  kv::QGCPSI(run, kSwk, 2, counts, types, 10, n, v, 0.5, 0.5, st);
  EXPECT_EQ(st.trim(), "E-Partition shock error");
  EXPECT_NE(out.str().find("Levels value is zero before this subinterval."), std::string::npos);
  // More or fewer values than shocked components.
  st.clear();
  swk({1.0f});
  kv::QGCPSI(run, kSwk, 2, counts, types, 10, n, v, 0.0, 1.0, st);
  EXPECT_EQ(st.trim(), "E--TYPE: 1  POSITION: 150");
  st.clear();
  const char bad[2] = {'p', 'q'};
  swk({1.0f, 1.0f});
  kv::QGCPSI(run, kSwk, 2, counts, bad, 10, n, v, 0.0, 1.0, st);
  EXPECT_EQ(st.trim(), "E-Cannot shock this type of variable");
}

TEST_F(Shocks, TolerancesAtTheirBoundaries) {
  // Shocks of p2 = 1, p5 = 1.0E-4, x2 = 2.0E-4 (the switch: a ratio).
  const float sw = 2.0E-4f;
  swk({1.0f, 1.0E-4f, sw});
  struct Case {
    float p2, p5, p3, x2;
    int breaches;
  };
  const float below = std::nextafter(0.99f, 0.0f), above = std::nextafter(1.01f, 2.0f);
  const std::vector<Case> cases = {
      {1.005f, 2.5E-4f, -0.0f, sw, 0},
      {0.99f, 1.0E-4f + 2.0E-4f, 0.0f, 1.01f * sw, 0},
      {1.01f, 1.0E-4f, 0.0f, 0.99f * sw, 0},
      {below, 1.0E-4f, 0.0f, sw, 1},
      {above, 1.0E-4f, 0.0f, sw, 1},
      {1.02f, 4.0E-4f, 0.0f, sw, 2},        // a ratio of 0.02 and a difference of 3.0E-4
      {1.0f, 1.0E-4f, 1.0E-30f, sw, 1},     // an unshocked exogenous result not zero
      {1.0f, 1.0E-4f, 0.0f, 1.5f * sw, 1},  // at the switch the ratio is tested
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p2 << " " << c.p5 << " " << c.p3 << " " << c.x2);
    rec() = kv::QGSHCK{};
    results(c.p2, c.p5, c.p3, c.x2);
    check_end();
    ASSERT_FALSE(st.error()) << out.str();
    EXPECT_EQ(rec().count, c.breaches);
    EXPECT_EQ(rec().problem, c.breaches > 0);
  }
  // Just below the switch the difference is tested: 1.0E-4 passes.
  swk({1.0f, 1.0E-4f, std::nextafter(sw, 0.0f)});
  rec() = kv::QGSHCK{};
  results(1.0f, 1.0E-4f, 0.0f, 1.5f * std::nextafter(sw, 0.0f));
  check_end();
  EXPECT_EQ(rec().count, 0);
}

// Results that are not numbers, infinite or a negative zero are compared with
// their shocks without raising a flag; a NaN compares false, so it is no
// breach, and an infinite result is one.
TEST_F(Shocks, SpecialResultsRaiseNoFlag) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  swk({1.0f, 1.0E-4f, 2.0E-4f});
  struct Case {
    float p2, p5, p3, x2;
    int breaches;
  };
  const std::vector<Case> cases = {
      {nan, 1.0E-4f, 0.0f, 2.0E-4f, 0},
      {1.0f, nan, -0.0f, nan, 0},
      {inf, 1.0E-4f, 0.0f, -inf, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p2 << " " << c.p5 << " " << c.p3 << " " << c.x2);
    rec() = kv::QGSHCK{};
    results(c.p2, c.p5, c.p3, c.x2);
    std::feclearexcept(FE_ALL_EXCEPT);
    check_end();
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW), 0);
    ASSERT_FALSE(st.error()) << out.str();
    EXPECT_EQ(rec().count, c.breaches);
  }
}

TEST_F(Shocks, FirstBreachDescribedAndShocksTakenAtTheEnd) {
  swk({1.0f, 1.0E-4f, 3.0f});
  results(1.02f, 1.0E-4f, 1.0E-30f, 3.0f);
  check_end();
  ASSERT_FALSE(st.error()) << out.str();
  const kv::QGSHCK& r = rec();
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.lines[0].trim(), " %%  There was a problem accumulating the results for");
  EXPECT_EQ(r.lines[1].trim(), " p(c2,r1) (which is a shocked component).");
  EXPECT_EQ(r.lines[2].trim(), " This happened in subinterval number 2.");
  EXPECT_EQ(r.lines[3].trim(), " [Error reported is a ratio.]");
  EXPECT_TRUE(r.lines[4].is_blank());
  EXPECT_EQ(r.errsize, std::fabs(1.0f - 1.02f / 1.0f));
  EXPECT_NE(out.str().find("Found 2 new fatal errors in routine QGCSHS."), std::string::npos);
  EXPECT_NE(out.str().find("WhenCalled=end, KMSTSL=1.]"), std::string::npos);
  // The shocked components now hold their shocks.
  EXPECT_EQ(run.mod<kv::RVINC5>().ENDSOL(2), 1.0f);
  // A second call adds to the count and keeps the first description.
  results(1.0f, 1.0E-4f, 5.0f, 3.0f);
  check_end();
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.lines[1].trim(), " p(c2,r1) (which is a shocked component).");
}

TEST_F(Shocks, ClosureFromTheWorkFile) {
  // The work file's closure leaves x endogenous: its result is not looked at.
  swk({1.0f, 1.0E-4f, 3.0f});
  kv::PointerStore exo(2, 10), shk(2, 10);
  exo.counts = {6, 0};
  shk.counts = {2, 0};
  shk.entries[0] = 2;
  shk.entries[1] = 5;
  shk.total = 2;
  kv::WRPTR(run, kSwk, "OREX", "4b", " ", 2, 2, exo.view(), st);
  kv::WRPTR(run, kSwk, "SHCK", "4b", " ", 2, 2, shk.view(), st);
  ASSERT_FALSE(st.error()) << out.str();
  results(1.0f, 1.0E-4f, 0.0f, 7.0f);
  kv::QGCSHS(run, "end", kSwk, 1, 1, true, false, 0.0, 1.0, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(rec().count, 0);
  results(1.0f, 1.0E-4f, 0.0f, 7.0f);
  kv::QGCSHS(run, "end", kSwk, 1, 1, false, false, 0.0, 1.0, st);
  EXPECT_EQ(rec().count, 1);
}

TEST_F(Shocks, AfterAMultiStepSolution) {
  // The kept results of solution 2; the shocks' part for the second half.
  auto& s = run.mod<kv::RVINC5>();
  s.MSTSOL.allocate({9, 1, 3}, 0.0f);
  swk({10.0f, 1.0E-4f, 10.0f});
  s.MSTSOL(2, 1, 2) = static_cast<float>(500.0 / 105.0);
  s.MSTSOL(5, 1, 2) = 1.0f;  // not the half of 1.0E-4
  s.MSTSOL(9, 1, 2) = 5.0f;
  kv::QGCSHS(run, "endmstsl", kSwk, 2, 2, false, false, 0.5, 0.5, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(rec().count, 1);
  EXPECT_EQ(rec().lines[1].trim(), " p(c1,r3) (which is a shocked component).");
  EXPECT_EQ(rec().lines[2].trim(), " This happened in subinterval number 2");
  EXPECT_EQ(rec().lines[3].trim(), "    at the end of multi-step solution number 2.");
  EXPECT_EQ(rec().lines[4].trim(), " [Error reported is a difference.]");
  // The Newton variable is never reported, and its shocks still come first.
  run.mod<kv::RVINC1>().CVCNAM(1) = "$del_Newton";
  rec() = kv::QGSHCK{};
  kv::QGCSHS(run, "endmstsl", kSwk, 2, 2, false, false, 0.5, 0.5, st);
  EXPECT_EQ(rec().count, 0);
  s.MSTSOL(9, 1, 2) = 4.0f;
  kv::QGCSHS(run, "endmstsl", kSwk, 2, 2, false, false, 0.5, 0.5, st);
  EXPECT_EQ(rec().count, 1);
  EXPECT_NE(rec().lines[1].trim().find("x(c2)"), std::string::npos);
  kv::QGCSHS(run, "later", kSwk, 2, 2, false, false, 0.5, 0.5, st);
  EXPECT_EQ(st.trim(), "E-Unexpected WhenCalled:later");
}

// The convergence report names a component as the shock checks do, its
// elements unquoted.
TEST_F(Shocks, ConvergenceReportNamesComponentsUnquoted) {
  kv::ALLMV(run, 9, st);
  ASSERT_FALSE(st.error());
  auto& v = run.mod<kv::RVINC1>();
  v.BVCNIN(1) = 2;
  v.BVCNIN(2) = 0;
  v.BVCNIN(3) = 1;
  v.BVCSTN(1) = 1;
  v.BVCSTN(2) = 2;
  v.BVCSTN(3) = 1;
  auto& t = run.mod<kv::RVINC5>();
  t.MVSINT(2) = 2;
  t.MVSINT(9) = 3;
  out.str("");
  kv::QGWMVE(run, st);
  EXPECT_EQ(st.trim(), "W-Convergence problems");
  EXPECT_NE(out.str().find(" %% p(c2,r1) in subinterval number 2."), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find(" %% x(c2) in subinterval number 3."), std::string::npos);
  EXPECT_EQ(out.str().find('"'), std::string::npos);
}

}  // namespace
