// M4828I: the first solution, corrections accepted while the residuals
// fall and up to the limit, the NBAD rule, the ill-conditioning warnings,
// MA48C's own refinement, and the refinement limit of the second solver.
//
// Several cases keep a matrix beside the factors that differs from the one
// factorised (the identity): each correction then shrinks or fails by a
// factor known in advance, as a poor factorisation would.
#include <gtest/gtest.h>

#include <cfenv>
#include <limits>
#include <string>
#include <vector>

#include "frame/warning_counter.hpp"
#include "simulation/refinement.hpp"
#include "tests/simulation/solve_fixture.hpp"

namespace {

using solvetest::Entry;
using solvetest::Matrix;
using solvetest::Step;

Matrix identity(int n) {
  Matrix m;
  m.n = n;
  for (int i = 1; i <= n; ++i) m.e.push_back({i, i, 1.0f});
  return m;
}

class Refinement : public hatest::HaFile {
 protected:
  // Factors of the identity of order n, the kept matrix `kept` times it.
  void poor_factors(Step& s, int n, float kept) {
    ASSERT_TRUE(s.ma48(identity(n)));
    for (float& v : s.A) v = kept;
    s.c.refine = true;
  }
  std::vector<float> solve(Step& s, const std::vector<float>& b) {
    std::copy(b.begin(), b.end(), s.rhs_copy.begin());
    std::vector<float> x(b.size(), -99.0f);
    kv::M4828I(run, s.c, s.rhs_copy, x, "LIW ", "Subtotal number 3", st);
    return x;
  }
  int warnings() {
    int w = 0;
    kv::KVWRN(run, "hm", w);
    return w;
  }
};

TEST(RefinementBadness, CountsTheMeasuresThatDoNotFall) {
  struct Case {
    double sum, sum0, max, max0;
    int bad;
  } cases[] = {
      {1, 2, 1, 2, 0},                   // both fall
      {1, 2, 2, 2, 0},                   // the sum falls, the largest stays
      {2, 2, 1, 2, 0},                   // the largest falls, the sum stays
      {1, 2, 3, 2, 1},                   // one falls, the other rises
      {3, 2, 1, 2, 1}, {2, 2, 2, 2, 2},  // neither falls
      {3, 2, 3, 2, 2}, {2, 2, 3, 2, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kv::refinement_badness(c.sum, c.sum0, c.max, c.max0), c.bad)
        << c.sum << " " << c.sum0 << " " << c.max << " " << c.max0;
  // Residuals that are not numbers fall and rise by no measure, quietly.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(kv::refinement_badness(nan, 2, nan, 2), 0);
  EXPECT_EQ(kv::refinement_badness(1, nan, 3, 2), 1);
  EXPECT_EQ(std::fetestexcept(FE_INVALID), 0);
}

TEST_F(Refinement, AnExactFirstSolutionIsNotCorrected) {
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::dense(3, {2, 1, 0, 0, 3, 1, 1, 0, 4})));
  s.c.refine = s.c.check = true;
  const long long before = s.lu.solves();
  EXPECT_EQ(solve(s, {4, 9, 13}), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(s.lu.solves() - before, 1);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(out.str(), "");
}

TEST_F(Refinement, CorrectionsAcceptedUpToTheLimit) {
  // Kept 1.25 I against factors of I: each correction leaves a quarter of
  // the error: b, 0.75 b, 0.8125 b, 0.796875 b ...
  const std::vector<std::vector<float>> after = {{8}, {6}, {6.5f}, {6.375f}};
  for (int limit = 1; limit <= 3; ++limit) {
    SCOPED_TRACE(limit);
    Step s;
    poor_factors(s, 1, 1.25f);
    s.ICNTL[8] = limit;
    const long long before = s.lu.solves();
    EXPECT_EQ(solve(s, {8}), after[static_cast<size_t>(limit)]);
    EXPECT_EQ(s.lu.solves() - before, 1 + limit);
  }
  // Refinement off: the first solution of one solve.
  Step s;
  poor_factors(s, 1, 1.25f);
  s.c.refine = false;
  EXPECT_EQ(solve(s, {8}), after[0]);
  EXPECT_EQ(s.lu.solves(), 1);
}

TEST_F(Refinement, ResidualsThatDoNotFallKeepTheFirstSolutionAndWarn) {
  // Kept 2 I against factors of I: the first correction takes every value
  // to zero, and the residuals after it are no smaller.
  Step s;
  poor_factors(s, 12, 2.0f);
  s.c.check = true;
  s.debg[42] = s.debg[10] = s.debg[7] = 1;
  std::vector<float> b(12);
  for (int i = 0; i < 12; ++i) b[static_cast<size_t>(i)] = static_cast<float>(i + 1);
  EXPECT_EQ(solve(s, b), b);
  EXPECT_EQ(s.lu.solves(), 2);
  EXPECT_EQ(st.trim(), "W-Possible ill-conditioned matrix");
  EXPECT_EQ(warnings(), 10);
  const std::string o = out.str();
  const std::string first =
      "  \n"
      "  Subtotal number 3\n"
      "  %%WARNING. Possible ill-conditioned LHS matrix.\n"
      "  Endogenous variable 1 result is 1.0000000 and correction is -1.0000000.\n";
  EXPECT_EQ(o.substr(0, first.size()), first);
  EXPECT_NE(o.find("Endogenous variable 10 result is 10.000000 and correction is -10.000000."),
            std::string::npos);
  EXPECT_EQ(o.find("Endogenous variable 11 "), std::string::npos);
  const std::string tail =
      " ITERATION number 2. NBAD = 2.SUMRES = 78.000000, SUMRS0 = 78.000000.\n"
      " MAXRES = 12.000000, MAXRS0 = 12.000000.\n"
      " (\"Condition\" estimate = 1.0000000.)\n"
      "  (%% Another 2 possible ill-condition warnings\n"
      "   for this RHS have been suppressed.)\n";
  ASSERT_GE(o.size(), tail.size());
  EXPECT_EQ(o.substr(o.size() - tail.size()), tail) << o;
}

TEST_F(Refinement, SuspectVariablesNeedTheCheckAndTheDebugFlag) {
  for (int which = 0; which < 2; ++which) {
    Step s;
    poor_factors(s, 12, 2.0f);
    s.c.check = which == 0;
    s.debg[42] = which == 1;
    solve(s, std::vector<float>(12, 1.0f));
    EXPECT_TRUE(st.blank());
  }
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(warnings(), 0);
}

TEST_F(Refinement, Ma48cRefinesItselfWithDebugFlag77) {
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::ill_conditioned()));
  s.c.refine = true;
  s.debg[77] = 1;
  std::fill(s.resid.begin(), s.resid.end(), 5.0f);
  solve(s, {0.3f, 0.7f});
  EXPECT_EQ(st.trim(), "W-Iterative refinement in MA48C did not converge");
  EXPECT_EQ(warnings(), 1);
  EXPECT_EQ(s.resid, (std::vector<float>{5.0f, 5.0f}));  // no residual of this routine
  EXPECT_EQ(out.str(),
            "  \n"
            "  %%WARNING. Iterative refinement in MA48C has not converged.\n"
            "    The LHS matrix may be very ill-conditioned.\n");
}

TEST_F(Refinement, TheSecondSolverTakesTheLimitOfTheFirst) {
  const Matrix m = solvetest::random_sparse(40, 3, 11);
  std::vector<float> x(40);
  for (int i = 0; i < 40; ++i) x[static_cast<size_t>(i)] = 0.1f * static_cast<float>(i) - 1.3f;
  const std::vector<float> b = m.times_f(x);
  const std::string said =
      "  \n"
      "  [No iterative refinement is done: its limit is taken from MA48's\n"
      "   controls, and MA48 has not been used in this run.]\n";
  for (int k = 0; k < 2; ++k) {
    Step t;
    ASSERT_TRUE(t.ma28(m));
    t.c.refine = true;
    EXPECT_LT(solvetest::rel_err(solve(t, b), x), 1e-5);
    EXPECT_EQ(t.lu.solves(), 1);
  }
  EXPECT_EQ(out.str(), said);  // once in the run
  // A solve with MA48 sets the limit; MA28 then refines.
  Step s;
  ASSERT_TRUE(s.ma48(m));
  s.c.refine = true;
  solve(s, b);
  Step t;
  ASSERT_TRUE(t.ma28(m));
  t.c.refine = true;
  solve(t, b);
  EXPECT_GT(t.lu.solves(), 1);
  EXPECT_EQ(out.str(), said);
}

TEST_F(Refinement, AnAnswerOrResidualThatIsNotFiniteIsAnError) {
  // MA28C has no flag: the routine itself refuses what MA48C refuses with
  // its own. A NaN or infinite right-hand side, an answer that overflows
  // single precision, and a finite answer whose residual overflows.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string ma28c = "After call to MA28C, the solution is not finite.";
  const std::string ma48c = "After call to MA48C, the solution is not finite.";
  const std::string resid = "The residual of the solution is not finite.";
  struct Case {
    bool ma48, refine;
    float diag, kept, b;
    std::string line, status;
  } cases[] = {
      {false, false, 1, 1, nan, ma28c, "E--Problem detected in MA28C"},
      {false, false, 1, 1, inf, ma28c, "E--Problem detected in MA28C"},
      {false, false, 1, 1, -inf, ma28c, "E--Problem detected in MA28C"},
      {false, true, 1e-30f, 1e-30f, 1e30f, ma28c, "E--Problem detected in MA28C"},
      {false, true, 1, 3e38f, 10, resid, "E-Residual of the solution not finite"},
      {true, false, 1, 1, nan, ma48c, "E--Problem detected in MA48C"},
      {true, true, 1e-30f, 1e-30f, 1e30f, ma48c, "E--Problem detected in MA48C"},
      {true, true, 1, 3e38f, 10, resid, "E-Residual of the solution not finite"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.ma48) + " " + std::to_string(k.b) + " " + std::to_string(k.kept));
    out.str("");
    st.clear();
    kv::M4828IS& kept = run.mod<kv::M4828IS>();
    kept.LIMIT = 10;  // as a call with MA48 leaves it
    kept.MA48SEEN = true;
    Step s;
    const solvetest::Matrix m = solvetest::dense(2, {k.diag, 0, 0, k.diag});
    ASSERT_TRUE(k.ma48 ? s.ma48(m) : s.ma28(m));
    for (size_t q = k.ma48 ? 0 : 2; q < s.A.size(); ++q) s.A[q] = k.kept;
    s.c.refine = k.refine;
    solve(s, {k.b, 1});
    EXPECT_EQ(st.trim(), k.status);
    EXPECT_NE(out.str().find(k.line), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("(ERROR RETURN FROM ROUTINE: M4828I)"), std::string::npos);
  }
  std::feclearexcept(FE_ALL_EXCEPT);  // the overflows raised their flags
}

TEST_F(Refinement, ANegativeLimitIsAnInternalError) {
  Step s;
  poor_factors(s, 2, 1.0f);
  s.ICNTL[8] = -1;
  solve(s, {1, 2});
  EXPECT_EQ(st.trim(), "E-Should not reach here");
  EXPECT_NE(out.str().find("A fatal error has occurred"), std::string::npos);
  EXPECT_NE(out.str().find("(ERROR RETURN FROM ROUTINE: M4828I)"), std::string::npos);
}

}  // namespace
