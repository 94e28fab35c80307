// Arithmetic-problem checks on flags raised by real float operations.
#include <gtest/gtest.h>

#include <cfenv>

#include "frame/arithmetic_checks.hpp"
#include "frame/kvbas1.hpp"
#include "frame/warning_counter.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kv::Status;
using kvtest::FrameRun;

// The operands are volatile so that each operation below runs when its function is called. With
// plain constants the compiler could work out the result beforehand and no floating-point flag
// would be raised.
volatile float g_zero = 0.0f;
// Just under the largest float, about 3.4e38, so multiplying by 10 gives 3e39 and overflows.
volatile float g_big = 3.0e38f;
// Squared this is 1e-60, far below the smallest subnormal float of about 1.4e-45, so the product
// becomes zero and raises underflow.
volatile float g_tiny = 1.0e-30f;
volatile float g_sink = 0.0f;

void divide_by_zero() { g_sink = 1.0f / g_zero; }
void overflow() { g_sink = g_big * 10.0f; }
// Zero over zero raises the invalid flag and not the division-by-zero flag, which needs a nonzero
// numerator.
void invalid() { g_sink = g_zero / g_zero; }
void underflow() { g_sink = g_tiny * g_tiny; }
// Extended precision runs on the x87 unit, whose flags are separate.
volatile long double g_lzero = 0.0L;
volatile long double g_lsink = 0.0L;
// Float arithmetic on x86-64 normally sets its flags in the SSE unit, so a check that read one
// unit alone would miss either this case or the float ones.
void x87_divide_by_zero() { g_lsink = 1.0L / g_lzero; }
volatile float g_three = 3.0f;
void inexact() { g_sink = 1.0f / g_three; }

const char* kBefore = " while calculating formula for coefficient \"VPA\"";

TEST(ArithmeticChecks, DescriptionListsProblemsInOrder) {
  FrameRun f;
  Status st;
  struct Case {
    void (*raise[3])();
    int found;
    const char* desc;
  };
  // The text follows a fixed order of overflow, division, invalid, whatever order the flags were
  // raised in. Underflow alone gives found 0 but a text of one blank, while inexact or no flag
  // gives an empty text.
  const Case cases[] = {
      {{invalid, divide_by_zero, overflow},
       1,
       " arithmetic overflow, division by zero, invalid operation"},
      {{invalid, overflow, nullptr}, 1, " arithmetic overflow, invalid operation"},
      {{divide_by_zero, nullptr, nullptr}, 1, " division by zero"},
      {{x87_divide_by_zero, nullptr, nullptr}, 1, " division by zero"},
      {{x87_divide_by_zero, overflow, nullptr}, 1, " arithmetic overflow, division by zero"},
      {{underflow, nullptr, nullptr}, 0, " "},
      // A flag that is not reported is cleared as well.
      {{inexact, nullptr, nullptr}, 0, ""},
      {{nullptr, nullptr, nullptr}, 0, ""},
  };
  for (const Case& c : cases) {
    // The flags are sticky and shared by the whole thread, so one left from the previous case
    // would appear in this description.
    std::feclearexcept(FE_ALL_EXCEPT);
    for (auto* r : c.raise)
      if (r) r();
    // Both outputs start with values no case expects, which shows that KVAPRB writes them even
    // when it finds nothing.
    int found = -1;
    std::string desc = "junk";
    kv::KVAPRB(f.run, 1, found, desc, st);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(desc, c.desc);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  }
  // clear 0 leaves the flags as they are.
  divide_by_zero();
  int found = 0;
  std::string desc;
  kv::KVAPRB(f.run, 0, found, desc, st);
  EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0);
  // The call with 0 left the flag raised; it is cleared here so that it cannot reach a later test.
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(ArithmeticChecks, FatalDivisionByZeroStopsTheFormula) {
  FrameRun f;
  std::feclearexcept(FE_ALL_EXCEPT);
  divide_by_zero();
  Status st;
  kv::KVAPRW(f.run, kBefore, " ", st);
  // The two blanks after the dash come from joining the message to a description that itself
  // begins with a blank.
  EXPECT_EQ(st.trim(), "E-Arithmetic problem -  division by zero");
  EXPECT_EQ(f.take(),
            "  \n"
            "  %% Have encountered the following arithmetic problem(s)\n"
            "     division by zero\n"
            "  This problem occurred   while calculating formula for coefficient \"VPA\"\n"
            "   [See section 15.3 of KVD-3 about arithmetic problems.]\n"
            "  \n"
            "   (ERROR RETURN FROM ROUTINE: KVAPW2)\n"
            "   (E-Arithmetic problem -  division by zero)\n"
            "   (ERROR RETURN FROM ROUTINE: KVAPRW)\n");
  EXPECT_EQ(f.run.mod<kv::KVBAS1>().NUMBERARITHMETICPROBLEMSFOUND, 1);
}

TEST(ArithmeticChecks, WarningsAreCountedAndOnlyTheFirstTwentyReported) {
  FrameRun f;
  f.run.mod<kv::KVBAS1>().ARITHMETICPROBLEMFATAL = false;
  // Sets the warning counter to zero, so the 25 read back at the end comes from the loop alone.
  kv::KVWRN(f.run, "st", 0);
  int reports = 0;
  for (int i = 1; i <= 25; ++i) {
    std::feclearexcept(FE_ALL_EXCEPT);
    overflow();
    Status st;
    kv::KVAPRW(f.run, kBefore, "second context", st);
    EXPECT_EQ(st.trim(), "W-Arithmetic problem -  arithmetic overflow");
    const std::string out = f.take();
    // Every call sets the W- status, but after 20 reports the output stays empty. Both counters
    // still go up, to 25.
    if (!out.empty()) {
      ++reports;
      EXPECT_EQ(out,
                "  \n"
                "  %%WARNING. Have encountered the following arithmetic problem(s)\n"
                "     arithmetic overflow\n"
                "  This problem occurred   while calculating formula for coefficient \"VPA\"\n"
                "  second context\n"
                "   [See section 15.3 of KVD-3 about arithmetic problems.]\n");
    }
  }
  EXPECT_EQ(reports, 20);
  EXPECT_EQ(f.run.mod<kv::KVBAS1>().NUMBERARITHMETICPROBLEMSFOUND, 25);
  int n = 0;
  kv::KVWRN(f.run, "hm", n);
  EXPECT_EQ(n, 25);
}

TEST(ArithmeticChecks, UnderflowAloneIsIgnoredAndCleared) {
  FrameRun f;
  std::feclearexcept(FE_ALL_EXCEPT);
  underflow();
  // Without this precondition the test would pass for the wrong reason if the flag had never been
  // raised.
  ASSERT_NE(std::fetestexcept(FE_UNDERFLOW), 0);
  Status st;
  kv::KVAPRW(f.run, kBefore, " ", st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(f.take(), "");
  EXPECT_EQ(f.run.mod<kv::KVBAS1>().NUMBERARITHMETICPROBLEMSFOUND, 0);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(ArithmeticChecks, FatalWithoutFailFlagLeavesTheStatus) {
  FrameRun f;
  std::feclearexcept(FE_ALL_EXCEPT);
  invalid();
  Status st;
  bool fatal = false;
  // With the fail argument false, KVAPW2 reports the problem and sets fatal but leaves the status
  // blank, so the caller must act on fatal itself.
  kv::KVAPW2(f.run, kBefore, " ", false, fatal, st);
  EXPECT_TRUE(fatal);
  EXPECT_TRUE(st.blank());
  EXPECT_NE(f.take().find("     invalid operation\n"), std::string::npos);
}

}  // namespace
