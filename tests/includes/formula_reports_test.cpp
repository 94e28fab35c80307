// Formula fault reports and zero-divide counts: every fault code's lines
// and status, the context line by action type, and the two count reports.
#include "includes/formula_reports.hpp"

#include <gtest/gtest.h>

#include <string>

#include "frame/program_state.hpp"
#include "modules/model_tables.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kvtest::FrameRun;

// One expected report. `line` already starts with a space and the comparison adds another, so the
// shown text has two spaces before the percent signs.
struct FaultCase {
  int ier;
  const char* line;  // the fault line as shown
  const char* status;
};

// The codes 11 and 21, 12 and 22, and 13 and 23 pair up with the same text and status, but 14 and
// 24 differ from each other. Code 1 is not in the table because its report has no context line,
// which the fixed ending built below would demand.
TEST(FormulaFaults, EveryCodeGivesItsLineContextAndStatus) {
  const FaultCase cases[] = {
      {2, " %% Division by zero (when this is not allowed).", "E-Division by zero"},
      {3, " %% Division of zero by zero when this is not allowed.",
       "E-Unexpected division of zero by zero"},
      {4, " %% Division of a nonzero by zero when this is not allowed.",
       "E-Unexpected division of nonzero by zero"},
      {11, " %% Zero raised to the power zero.", "E-Zero raised to power zero"},
      {21, " %% Zero raised to the power zero.", "E-Zero raised to power zero"},
      {12, " %% Zero raised to a negative power.", "E-Zero raised to negative power"},
      {22, " %% Zero raised to a negative power.", "E-Zero raised to negative power"},
      {13, " %% Negative number raised to the power zero.",
       "E-Negative number raised to power zero"},
      {23, " %% Negative number raised to the power zero.",
       "E-Negative number raised to power zero"},
      {14, " %% Negative number raised to non-integer power.",
       "E-Negative raised to non-integer power"},
      {24, " %% Integer raised to negative power in an integer expression.",
       "E-integer raised to negative power in int expression"},
      {31, " %% Attempt to take square root of a negative number.",
       "E-square root of a negative number"},
      {32, " %% Attempt to take log of zero or of a negative number.",
       "E-log of zero or of a negative number"},
  };
  for (const FaultCase& c : cases) {
    // A new frame and status for each case keep one report's text or status from satisfying the
    // next case.
    FrameRun f;
    kv::Status st;
    kv::QGIER(f.run, "fm", c.ier, st);
    EXPECT_EQ(st.trim(), c.status) << c.ier;
    // The whole output is compared, so a missing closing blank line or an extra line fails as
    // surely as a wrong message.
    EXPECT_EQ(f.take(),
              std::string("  \n ") + c.line + "\n    (This occurred while doing a formula.)\n  \n")
        << c.ier;
  }
}

// The type also decides the ending: a blank type drops the closing blank line along with the
// context, while code 1 under "fm" loses only the context. Trailing blanks in the type do not
// matter, as "bs   " still gives the backsolve line.
TEST(FormulaFaults, ContextLineFollowsTheActionType) {
  struct {
    const char* type;
    int ier;
    const char* out;
    const char* status;
  } cases[] = {
      // No action named: no context line.
      {"  ", 2, "  \n  %% Division by zero (when this is not allowed).\n", "E-Division by zero"},
      // The disk fault never gets one.
      {"fm", 1, "  \n  %% Error writing to disk.  Is the disk full?\n  \n", "E=Write error"},
      {"ud", 22,
       "  \n  %% Zero raised to a negative power.\n    (This occurred while doing an update.)\n  "
       "\n",
       "E-Zero raised to negative power"},
      {"eq", 3,
       "  \n  %% Division of zero by zero when this is not allowed.\n"
       "    (This occurred while doing a submatrix.)\n  \n",
       "E-Unexpected division of zero by zero"},
      {"bs   ", 4,
       "  \n  %% Division of a nonzero by zero when this is not allowed.\n"
       "    (This occurred while doing a backsolve.)\n  \n",
       "E-Unexpected division of nonzero by zero"},
  };
  for (const auto& c : cases) {
    FrameRun f;
    kv::Status st;
    kv::QGIER(f.run, c.type, c.ier, st);
    EXPECT_EQ(st.trim(), c.status) << c.type;
    EXPECT_EQ(f.take(), c.out) << c.type;
  }
}

// The codes tried lie just outside the known ranges: 0 below 1, 5 after 4 and 25 after 24. Zero
// means no fault to formula_end, yet it is an error when handed to QGIER directly.
TEST(FormulaFaults, UnknownCodeOrTypeIsAnInternalError) {
  for (int ier : {0, 5, 25}) {
    FrameRun f;
    kv::Status st;
    kv::QGIER(f.run, "fm", ier, st);
    EXPECT_EQ(st.trim(), "E-Unexpected IER");
    const std::string out = f.take();
    EXPECT_NE(out.find("A fatal error has occurred"), std::string::npos);
    EXPECT_EQ(out.find("Division"), std::string::npos);
    // The trace names QGIER itself, padded to six characters, with the status on the line beneath.
    EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: QGIER )\n   (E-Unexpected IER)"),
              std::string::npos);
  }
  FrameRun f;
  kv::Status st;
  // Code 2 is valid, so only the type can cause this error. Its line would contain "Division", so
  // the absence of that word below shows that a bad type stops the report before the fault line is
  // written.
  kv::QGIER(f.run, "xx", 2, st);
  EXPECT_EQ(st.trim(), "E-Unexpected IGTYPE");
  EXPECT_EQ(f.take().find("Division"), std::string::npos);
}

// Zero and negative counts print nothing, and each kind is reported independently of the other.
// Type "fm" gives the plain notes, "ud" the warnings. With "ud" the nonzero case names the fixed
// replacement 0.00001, so the 9.0 passed as its default never appears.
TEST(ZeroDivides, CountsAreReportedWithTheirDefaults) {
  struct {
    int nzz;
    float dzz;
    int nnz;
    float dnz;
    const char* type;
    const char* out;
  } cases[] = {
      {0, 1.0f, 0, 2.0f, "fm", ""},
      {-1, 1.0f, 0, 2.0f, "fm", ""},
      {3, 1.0f, 0, 0.0f, "fm",
       "  (Number of ZERO DIVIDED BY ZERO operations was 3.)\n    ( Default value used was "
       "1.0000000. )\n"},
      {0, 1.0f, 2, 0.5f, "fm",
       "   < Number of NONZERO DIVIDED BY ZERO operations was 2. >\n"
       "    < Default value used was 0.50000000. >\n"},
      {4, 0.0f, 7, 9.0f, "ud",
       " %%WARNING. Number of ZERO DIVIDED BY ZERO operations was 4.\n"
       "    ( Default value used was 0.0000000. )\n"
       " %%WARNING. Number of NONZERO DIVIDED BY ZERO operations was 7.\n"
       "    < Zero value replaced by 0.00001 >\n"},
  };
  for (const auto& c : cases) {
    FrameRun f;
    kv::Status st;
    kv::QBEDZ(f.run, c.nzz, c.dzz, c.nnz, c.dnz, c.type, st);
    // Counts are information only: even the warning form leaves the status blank.
    EXPECT_TRUE(st.blank()) << st.trim();
    EXPECT_EQ(f.take(), c.out) << c.nzz << " " << c.nnz;
  }
}

TEST(ZeroDivides, FormulaReportsTheCountsOnlyWithTheEcho) {
  for (bool echo : {false, true}) {
    FrameRun f;
    kv::Status st;
    f.run.mod<kv::RVINC1>().ECHO1 = echo;
    // The first element is the default quoted for zero divided by zero, hence the 1.0000000
    // expected below.
    f.run.mod<kv::QGPROGM>().ZERODIVDEF[0] = 1.0f;
    // Fault code 0 with 50 zero-by-zero divisions and no nonzero ones: the call is the same in
    // both passes, so the echo flag alone decides whether text appears.
    kv::formula_end(f.run, "S00001", 0, 50, 0, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(f.take(), echo ? "  (Number of ZERO DIVIDED BY ZERO operations was 50.)\n"
                               "    ( Default value used was 1.0000000. )\n"
                             : "");
  }
  // A fault: its report and the formula routine's trace, never the counts.
  FrameRun f;
  kv::Status st;
  f.run.mod<kv::RVINC1>().ECHO1 = true;
  // The echo is on and the count is 3, so the counts would be printed if the fault code 4 did not
  // take precedence.
  kv::formula_end(f.run, "S00001", 4, 3, 0, st);
  EXPECT_EQ(st.trim(), "E-Unexpected division of nonzero by zero");
  const std::string out = f.take();
  EXPECT_EQ(out.find("ZERO DIVIDED"), std::string::npos);
  // Matching across the line breaks fixes the order too: context line, closing blank line, then
  // the trace under the name passed in, not QGIER's.
  EXPECT_NE(
      out.find(
          "(This occurred while doing a formula.)\n  \n   (ERROR RETURN FROM ROUTINE: S00001)"),
      std::string::npos)
      << out;
}

}  // namespace
