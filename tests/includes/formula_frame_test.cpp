// The frame of a formula routine: the checks before and after its loops,
// the statement flag of the pass, a fault of the formula's own tests, and
// the zero-divide defaults with their report.
#include "includes/formula_frame.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <string>

#include "frame/kvbas1.hpp"
#include "modules/model_tables.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

struct FormulaFrame : ::testing::Test {
  void SetUp() override { std::feclearexcept(FE_ALL_EXCEPT); }
  // Runs the frame with loops that count their runs and do `work`.
  template <class Work>
  void run(char doig, const kv::ZeroDivide* zd, Work work) {
    ran = 0;
    kv::formula_frame(
        f.run, {"S00007", "VDGM", doig}, zd, out,
        [&] {
          ++ran;
          work();
        },
        st);
    text = f.take();
  }
  kvtest::FrameRun f;
  kv::Status st;
  kv::FormulaOutcome out;
  int ran = 0;
  std::string text;
};

// Raises the overflow flag as a computation would.
void overflow() {
  volatile float big = 3e38f;
  volatile float r = big * 10.0f;
  (void)r;
}

TEST_F(FormulaFrame, AProblemLeftByEarlierWorkIsChargedBeforeTheFormula) {
  overflow();
  run('n', nullptr, [] {});
  EXPECT_EQ(st.trim(), "E-Arithmetic problem -  arithmetic overflow");
  EXPECT_NE(text.find("before calculating formula for coefficient \"VDGM\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("(ERROR RETURN FROM ROUTINE: S00007)"), std::string::npos) << text;
  EXPECT_EQ(ran, 0);
}

TEST_F(FormulaFrame, TheStatementFlagDecidesWhetherTheLoopsRun) {
  for (char doig : {'n', 'y', ' '}) {
    run(doig, nullptr, [] {});
    EXPECT_EQ(ran, doig == 'n' ? 0 : 1) << doig;
    EXPECT_FALSE(st.error());
    EXPECT_EQ(text, "");
  }
}

// Warned, not fatal: the values stay, the status is a warning, no trace.
TEST_F(FormulaFrame, AnOverflowInTheLoopsIsReportedAfterThem) {
  for (bool fatal : {true, false}) {
    f.run.mod<kv::KVBAS1>().ARITHMETICPROBLEMFATAL = fatal;
    st.clear();
    run('y', nullptr, overflow);
    EXPECT_EQ(ran, 1);
    EXPECT_NE(text.find("while calculating formula for coefficient \"VDGM\""), std::string::npos)
        << text;
    EXPECT_EQ(st.trim(),
              std::string(fatal ? "E" : "W") + "-Arithmetic problem -  arithmetic overflow");
    EXPECT_EQ(text.find("ERROR RETURN") != std::string::npos, fatal) << text;
  }
}

TEST_F(FormulaFrame, DivisionsByZeroTakeTheDefaultsAndAreCountedInTheEcho) {
  kv::ZeroDivide zd;
  zd.zz_default = true;
  zd.zz = 0.0f;
  zd.nz_default = true;
  zd.nz = 1.5f;
  f.run.mod<kv::RVINC1>().ECHO1 = true;
  long double q[4] = {};
  run('y', &zd, [&] {
    q[0] = kv::divide(0.0L, 0.0L, zd, out);
    q[1] = kv::divide(3.0L, 0.0L, zd, out);
    q[2] = kv::divide(-0.0L, 0.0L, zd, out);
    q[3] = kv::divide(1.0L, 3.0L, zd, out);
  });
  EXPECT_EQ(q[0], 0.0L);
  EXPECT_EQ(q[1], 1.5L);
  EXPECT_EQ(q[2], 0.0L);
  EXPECT_EQ(q[3], 1.0L / 3.0L);
  EXPECT_EQ(out.nzz, 2);
  EXPECT_EQ(out.nnz, 1);
  EXPECT_FALSE(st.error()) << st.trim();
  EXPECT_NE(text.find("(Number of ZERO DIVIDED BY ZERO operations was 2.)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("< Number of NONZERO DIVIDED BY ZERO operations was 1. >"), std::string::npos)
      << text;

  // Without the echo nothing is said.
  f.run.mod<kv::RVINC1>().ECHO1 = false;
  run('y', &zd, [&] { kv::divide(0.0L, 0.0L, zd, out); });
  EXPECT_EQ(text, "");
}

// A kind without a default is the formula's own fault: reported, traced
// once, and the check after the loops is not made.
TEST_F(FormulaFrame, ADivisionWithoutItsDefaultIsAFault) {
  kv::ZeroDivide zd;
  zd.nz_default = true;
  run('y', &zd, [&] {
    kv::divide(2.0L, 0.0L, zd, out);
    kv::divide(0.0L, 0.0L, zd, out);
    overflow();
  });
  EXPECT_EQ(out.ier, 3);
  EXPECT_EQ(st.trim(), "E-Unexpected division of zero by zero");
  EXPECT_NE(text.find("Division of zero by zero when this is not allowed."), std::string::npos)
      << text;
  EXPECT_EQ(text.find("while calculating"), std::string::npos) << text;
  const size_t first = text.find("(ERROR RETURN FROM ROUTINE: S00007)");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("(ERROR RETURN FROM ROUTINE: S00007)", first + 1), std::string::npos);
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
