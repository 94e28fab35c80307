// QGS3C and QGS1C: a step's right-hand sides solved against known
// solutions (3x3, 6x6 and a few thousand rows, transposed too), the columns
// in order with their names, scaling, the CPU lines, the second and third
// solutions, one report of a non-convergence, and a failing column.
#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <vector>

#include "frame/warning_counter.hpp"
#include "simulation/step_solve.hpp"
#include "startup/date_time.hpp"
#include "tests/simulation/solve_fixture.hpp"

namespace {

using solvetest::Entry;
using solvetest::Matrix;
using solvetest::Step;

class StepSolve : public hatest::HaFile {
 protected:
  // The clock stands still on the run's start day: every CPU time is 0.
  void SetUp() override {
    hatest::HaFile::SetUp();
    run.mod<kv::KVCLOCK>().fixed = true;
    auto& ir = run.mod<kv::KVRCONM>().KVIRCON;
    ir[49] = kv::KVDNO(1, 1, 0);
    ir[50] = kv::KVYNO(0);
  }
  // Columns of -b (the step hands its right-hand sides negated).
  static std::vector<float> negated(const std::vector<std::vector<float>>& cols, int ld) {
    std::vector<float> a(cols.size() * static_cast<size_t>(ld), 0.0f);
    for (size_t c = 0; c < cols.size(); ++c)
      for (size_t i = 0; i < cols[c].size(); ++i) a[c * static_cast<size_t>(ld) + i] = -cols[c][i];
    return a;
  }
  static std::vector<float> column(const std::vector<float>& a, int ld, int col, int n) {
    return {a.begin() + static_cast<long>(col - 1) * ld,
            a.begin() + static_cast<long>(col - 1) * ld + n};
  }
  void step(Step& s, std::vector<float>& rhs, int ld, int nsub, std::vector<float> multi = {},
            int ld2 = 0, int msub = 0, int stepno = 1, int multi_switch = 0, int nsol = 1) {
    kv::QGS3C(run, s.c, rhs, ld, multi, ld2, msub, nsub, stepno, multi_switch, nsol, st);
    multi_ = std::move(multi);
  }
  int warnings() {
    int w = 0;
    kv::KVWRN(run, "hm", w);
    return w;
  }
  std::vector<float> multi_;
};

TEST_F(StepSolve, KnownSolutionsTransposedToo) {
  struct Known {
    const char* name;
    Matrix m;
  } known[] = {
      {"3x3", solvetest::dense(3, {0.001f, 1, 2, 3, 0.001f, 1, 1, 5, 0.001f})},
      {"6x6", solvetest::six()},
      {"2500 rows", solvetest::random_sparse(2500, 5, 3)},
  };
  for (const Known& k : known) {
    const int n = k.m.n;
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<float>((i * 7) % 11) - 4.5f;
    for (int form = 0; form < 3; ++form) {  // MA48, MA48 transposed, MA28
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(form));
      Step s;
      ASSERT_TRUE(form < 2 ? s.ma48(k.m) : s.ma28(k.m));
      s.c.trans = form == 1;
      s.c.refine = s.c.check = true;
      std::vector<float> rhs = negated({k.m.times_f(x, s.c.trans)}, n + 3);
      st.clear();
      out.str("");
      step(s, rhs, n + 3, 0);
      EXPECT_TRUE(st.blank()) << st.str();
      EXPECT_LT(solvetest::rel_err(column(rhs, n + 3, 1, n), x), 2e-6);
      EXPECT_EQ(out.str(), "  (Cumulative solution obtained.)\n");
    }
  }
}

TEST_F(StepSolve, ColumnsInOrderWithTheirNamesAndCpuLines) {
  // Kept 2 I against factors of I: every column's check finds all its
  // equations badly satisfied, under the column's name.
  auto run_set = [&](int nsub) {
    Step s;
    EXPECT_TRUE(s.ma48(solvetest::Matrix{1, {{1, 1, 1.0f}}}));
    s.A[0] = 2.0f;
    s.c.check = s.c.cpu = true;
    std::vector<std::vector<float>> cols;
    for (int c = 0; c <= nsub; ++c) cols.push_back({static_cast<float>(c + 1)});
    std::vector<float> rhs = negated(cols, 1);
    out.str("");
    step(s, rhs, 1, nsub);
    return rhs;
  };
  EXPECT_EQ(run_set(2), (std::vector<float>{1, 2, 3}));
  std::string o = out.str();
  const size_t p1 = o.find("Subtotal number 1\n"), p2 = o.find("Subtotal number 2\n"),
               p3 = o.find("Cumulative solution\n");
  ASSERT_NE(p1, std::string::npos);
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
  EXPECT_NE(p3, std::string::npos);
  EXPECT_EQ(o.find("[CPU time for MA48C"), std::string::npos);
  EXPECT_EQ(o.find("[CPU time for solution accuracy"), std::string::npos);
  EXPECT_NE(o.find("  [CPU time for solving all RH sides is 0.0000000 seconds.]\n"),
            std::string::npos)
      << o;
  run_set(0);
  o = out.str();
  EXPECT_NE(o.find("  [CPU time for MA48C/MA28I is 0.0000000 seconds.]\n"), std::string::npos);
  EXPECT_NE(o.find("  [CPU time for solution accuracy check is 0.0000000 seconds.]\n"),
            std::string::npos);
  EXPECT_EQ(o.find("solving all RH sides"), std::string::npos);
  EXPECT_EQ(o.find("Subtotal"), std::string::npos);
  // NSUB below 0: nothing is solved.
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::Matrix{1, {{1, 1, 1.0f}}}));
  s.c.cpu = true;
  std::vector<float> rhs = {5.0f};
  out.str("");
  step(s, rhs, 1, -1);
  EXPECT_EQ(rhs, std::vector<float>{5.0f});
  EXPECT_EQ(s.lu.solves(), 0);
  EXPECT_EQ(out.str(), "  (Cumulative solution obtained.)\n");
}

TEST_F(StepSolve, ScaledSystemsAreUnscaled) {
  // The step factorises D_R A D_C; the right-hand sides are scaled by the
  // row factors and the solutions by the column factors, giving A's.
  const Matrix a = solvetest::six();
  const std::vector<float> R = {0.5f, 4, 2, 0.25f, 1, 8}, C = {2, 0.125f, 1, 4, 0.5f, 16};
  Matrix scaled = a;
  for (Entry& e : scaled.e)
    e.v *= R[static_cast<size_t>(e.row - 1)] * C[static_cast<size_t>(e.col - 1)];
  const std::vector<float> x = {1, -2, 3, 0.5f, -1.5f, 2};
  Step s;
  s.rowf = R;
  s.colf = C;
  ASSERT_TRUE(s.ma28(scaled));
  s.c.scale = s.c.check = true;
  s.debg[10] = 1;
  std::vector<float> rhs = negated({a.times_f(x), a.times_f(x)}, 6);
  step(s, rhs, 6, 1);
  EXPECT_LT(solvetest::rel_err(column(rhs, 6, 1, 6), x), 1e-6);
  EXPECT_LT(solvetest::rel_err(column(rhs, 6, 2, 6), x), 1e-6);
  // The check of the unscaled problem follows that of the scaled one.
  EXPECT_NE(out.str().find("[Above relates to scaled problem, below to original.]"),
            std::string::npos);
  // Without scaling, the same factors give the scaled problem's solution.
  Step t;
  ASSERT_TRUE(t.ma28(scaled));
  std::vector<float> same = negated({scaled.times_f(x)}, 6);
  step(t, same, 6, 0);
  EXPECT_LT(solvetest::rel_err(column(same, 6, 1, 6), x), 1e-6);
}

TEST_F(StepSolve, AnAnswerThatOverflowsOnceUnscaledIsAnError) {
  Step s;
  s.colf = {1e30f, 1};
  ASSERT_TRUE(s.ma28(solvetest::dense(2, {1, 0, 0, 1})));
  s.c.scale = true;
  std::vector<float> rhs = {-1e10f, -1};
  step(s, rhs, 2, 0);
  EXPECT_EQ(st.trim(), "E-Unscaled solution not finite");
  const std::string o = out.str();
  EXPECT_NE(o.find("The unscaled solution is not finite."), std::string::npos);
  EXPECT_NE(o.find("ROUTINE: QGS1C )"), std::string::npos);
  EXPECT_EQ(o.find("obtained"), std::string::npos);
  std::feclearexcept(FE_ALL_EXCEPT);  // the overflow raised its flag
}

TEST_F(StepSolve, SecondAndThirdSolutionsOnTheFirstStep) {
  const Matrix m = solvetest::dense(2, {2, 0, 0, 4});
  struct Case {
    int step, multi, nsol;
    std::vector<float> second, third;
    const char* out;
  } cases[] = {
      {1,
       1,
       2,
       {1, 1},
       {-8, -8},
       "  (Cumulative solution obtained.)\n  (Second cumulative solution obtained.)\n"},
      {1,
       1,
       3,
       {1, 1},
       {2, 2},
       "  (Cumulative solution obtained.)\n  (Second cumulative solution obtained.)\n"
       "  (Third cumulative solution obtained.)\n"},
      {2, 1, 3, {-2, -4}, {-8, -8}, "  (Cumulative solution obtained.)\n"},
      {1, 0, 3, {-2, -4}, {-8, -8}, "  (Cumulative solution obtained.)\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.step * 100 + k.multi * 10 + k.nsol);
    Step s;
    ASSERT_TRUE(s.ma48(m));
    std::vector<float> rhs = {-2, -4};
    // Slices of 2 x (MSUB+1 = 2) values; the second column of each slice is
    // beyond NSUB and is left alone.
    std::vector<float> multi = {9, 9, 9, 9, -2, -4, 7, 7, -8, -8, 7, 7};
    if (k.nsol == 3 && k.step == 1 && k.multi == 1) multi[8] = -4, multi[9] = -8;
    out.str("");
    step(s, rhs, 2, 0, multi, 2, 1, k.step, k.multi, k.nsol);
    EXPECT_EQ(rhs, (std::vector<float>{1, 1}));
    EXPECT_EQ(std::vector<float>(multi_.begin(), multi_.begin() + 4), std::vector<float>(4, 9));
    EXPECT_EQ(std::vector<float>(multi_.begin() + 4, multi_.begin() + 6), k.second);
    EXPECT_EQ(std::vector<float>(multi_.begin() + 8, multi_.begin() + 10), k.third);
    EXPECT_EQ(multi_[6], 7);
    EXPECT_EQ(out.str(), k.out);
  }
}

TEST_F(StepSolve, NonConvergenceIsReportedAndCountedOnce) {
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::ill_conditioned()));
  s.c.refine = true;
  s.debg[77] = 1;
  std::vector<float> rhs = negated({{0.3f, 0.7f}}, 2);
  step(s, rhs, 2, 0);
  EXPECT_EQ(st.trim(), "W-Iterative refinement in MA48C did not converge");
  EXPECT_EQ(warnings(), 1);
  const std::string o = out.str();
  EXPECT_EQ(o.find("Iterative refinement in MA48C has not converged"),
            o.rfind("Iterative refinement in MA48C has not converged"));
}

TEST_F(StepSolve, AFailingColumnStopsTheStep) {
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::dense(2, {2, 0, 0, 4})));
  s.c.refine = true;
  s.debg[77] = 1;
  s.c.LA = 1;  // too short for the kept entries, which MA48C's refinement reads
  std::vector<float> rhs = {-2, -4, -6, -8};
  step(s, rhs, 2, 1);
  EXPECT_EQ(st.trim(), "E--Problem detected in MA48C");
  EXPECT_EQ(std::vector<float>(rhs.begin() + 2, rhs.end()), (std::vector<float>{-6, -8}));
  const std::string o = out.str();
  EXPECT_NE(o.find("After call to MA48C, INFO(1) = -3."), std::string::npos);
  const char* trace[] = {"ROUTINE: VOIFLG)", "ROUTINE: M4828I)", "ROUTINE: QGS1C )",
                         "ROUTINE: QGS3C )"};
  size_t at = 0;
  for (const char* t : trace) {
    const size_t p = o.find(t, at);
    ASSERT_NE(p, std::string::npos) << t;
    at = p;
  }
  EXPECT_EQ(o.find("obtained"), std::string::npos);
}

}  // namespace
