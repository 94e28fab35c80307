// Error-return trace, fatal banner, forbidden calls and capacity checks.
#include <gtest/gtest.h>

#include "frame/messages.hpp"
#include "frame/statement_stubs.hpp"
#include "frame/trace.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kv::Status;
using kvtest::FrameRun;

// One bar of the banner, newline included, used below to find where the banner starts and ends.
const std::string kPct = "   " + std::string(56, '%') + "\n";

TEST(ErrorTrace, TraceLinesKeepTheNameAsPassed) {
  FrameRun f;
  kv::PERET(f.run, "KVTO  ");
  EXPECT_EQ(f.take(), "   (ERROR RETURN FROM ROUTINE: KVTO  )\n");
  kv::PERETM(f.run, "QGPMP", "E-Bad mapping                ");
  EXPECT_EQ(f.take(), "  \n   (ERROR RETURN FROM ROUTINE: QGPMP)\n   (E-Bad mapping)\n");
  // PERETM trims the message, but a blank one still shows as a single blank between the
  // parentheses.
  kv::PERETM(f.run, "X", "      ");
  EXPECT_EQ(f.take(), "  \n   (ERROR RETURN FROM ROUTINE: X)\n   ( )\n");
  // A name too long for the 79-character line.
  kv::PERET(f.run, std::string(60, 'N'));
  // The fixed text before the name takes 31 characters, so with 60 letters and the closing
  // parenthesis the line would need 92. The notice replaces the whole line; it is not cut short.
  EXPECT_EQ(f.take(), "  **ERROR during internal write in PERET.\n");
  kv::PERETM(f.run, std::string(60, 'N'), "E-x");
  EXPECT_EQ(f.take(), "  **ERROR during internal write in PERETM.\n");
}

TEST(ErrorTrace, BannerHasFourteenLinesAndLeavesTheStatus) {
  FrameRun f;
  kv::KVPGER(f.run, 0);
  const std::string out = f.take();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 14);
  // The 3 is the length of the first line, two blanks and a newline, which comes before the
  // opening bar.
  EXPECT_EQ(out.substr(0, 3 + kPct.size()), "  \n" + kPct);
  EXPECT_NE(out.find("\n   A fatal error has occurred while running this program.\n"
                     "  This is probably the result of an internal program error.\n"),
            std::string::npos);
  EXPECT_NE(out.find("  Please keep a copy of all relevant files EXACTLY as they\n"
                     "   are now in case they are needed to reproduce the error.\n"
                     "   (Ideally ZIP them into a single ZIP file now.)\n" +
                     kPct + "  \n"),
            std::string::npos);
}

TEST(ErrorTrace, StubReportsItselfAsNotToBeCalled) {
  FrameRun f;
  Status st;
  kv::QBSEL(f.run, st);
  EXPECT_EQ(st.trim(), "E-Routine should not be called");
  const std::string out = f.take();
  // Searching backwards from position 0 can only match at the very start, so this tests that the
  // output begins with the message.
  EXPECT_EQ(out.rfind("  \n  Subroutine 'QBSEL' should not be called in this setting.\n", 0), 0u)
      << out;
  // KVNCAL sets the status and traces first, with the message; the stub then adds its own line,
  // where its name is padded to six characters.
  EXPECT_NE(
      out.find(
          kPct +
          "  \n  \n   (ERROR RETURN FROM ROUTINE: KVNCAL)\n   (E-Routine should not be called)\n"
          "   (ERROR RETURN FROM ROUTINE: QBSEL )\n"),
      std::string::npos)
      << out;
}

TEST(ErrorTrace, CapacityCheck) {
  FrameRun f;
  Status st;
  kv::INCPAR(f.run, 10, 10, "MMNST", st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(f.take(), "");
  // The needed size comes before the available one: 12 are needed and 10 are there. Equal values
  // pass, as above.
  kv::INCPAR(f.run, 12, 10, "MMNST", st);
  EXPECT_EQ(st.trim(), "E-Parameter value problem");
  const std::string out = f.take();
  EXPECT_EQ(out.rfind("  \n  (Parameter problem with 'MMNST'.)\n  (Current value is 10 but should "
                      "be at least 12.)\n  \n",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("   (ERROR RETURN FROM ROUTINE: INCPAR)\n   (E-Parameter value problem)\n"),
            std::string::npos);
}

}  // namespace

namespace {

// A routine that fails in its callee, fails itself, or passes an error on.
void callee_fails(kv::Run& run, Status& st) {
  // The guard holds on to the status and, when the routine returns, decides whether a trace line
  // is still owed.
  kv::Trace tr(run, "CALLEE", st);
  return tr.fail("E-Callee failed");
}

// The value of how selects the way out; 3 matches no branch and returns normally.
void caller(kv::Run& run, int how, Status& st) {
  kv::Trace tr(run, "CALLER", st);
  if (how == 0) {
    callee_fails(run, st);
    // A plain return is enough: the status became an error after the guard was made, so the guard
    // adds the CALLER line itself.
    if (st.error()) return;
  }
  if (how == 1) return tr.internal("E-Internal");
  if (how == 2) {
    st.set("E-Quiet");
    // Marks the error as already traced, so the guard stays silent although the status is an
    // error.
    tr.traced();
    return;
  }
  if (how == 4) {
    st.set("E-Set by a check");  // as TSTLEI leaves it, untraced
    return tr.fail();
  }
  if (how == 5) {
    callee_fails(run, st);
    // Writes the CALLER line at once so that it comes before the clean-up message. The guard must
    // then not write it a second time on return.
    tr.trace_now();
    kv::KVTOWE(run, 't', 0, 'x', "clean-up");
  }
}

TEST(ErrorTrace, TraceGuardWritesEachRoutinesLineOnce) {
  struct Case {
    int how;
    bool error_at_entry;
    std::string want;
  };
  // The innermost routine comes first and carries the message; each caller above adds just its
  // name.
  const std::string callee =
      "  \n   (ERROR RETURN FROM ROUTINE: CALLEE)\n   (E-Callee failed)\n"
      "   (ERROR RETURN FROM ROUTINE: CALLER)\n";
  // Case 1 is left out because its output starts with the long banner; it is checked by its tail
  // after the loop.
  const Case cases[] = {
      {0, false, callee},
      {2, false, ""},
      {4, false, "  \n   (ERROR RETURN FROM ROUTINE: CALLER)\n   (E-Set by a check)\n"},
      {5, false, callee + " clean-up\n"},
      {3, false, ""},
      // An error the routine was handed is not its own.
      {3, true, ""},
  };
  for (const Case& c : cases) {
    FrameRun f;
    Status st;
    if (c.error_at_entry) st.set("E-Earlier");
    caller(f.run, c.how, st);
    EXPECT_EQ(f.take(), c.want) << c.how;
  }
  FrameRun f;
  Status st;
  caller(f.run, 1, st);
  const std::string out = f.take();
  EXPECT_NE(out.find("A fatal error has occurred"), std::string::npos);
  const std::string tail = "  \n   (ERROR RETURN FROM ROUTINE: CALLER)\n   (E-Internal)\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(st.trim(), "E-Internal");
}

TEST(ErrorTrace, TraceGuardIsSilentWhileTheRunEnds) {
  FrameRun f;
  try {
    // The status is declared before the guard and so outlives it, which the guard needs when it
    // looks at the status on destruction. Both sit inside the try block, so the guard is destroyed
    // by the unwinding exception before the output is taken.
    Status st;
    kv::Trace tr(f.run, "ENDING", st);
    st.set("E-Stop");
    throw kv::RunEnd{1};
  } catch (const kv::RunEnd&) {
  }
  // The status was an error when the guard went, but leaving through an exception is not an error
  // return and adds no trace line.
  EXPECT_EQ(f.take(), "");
}

}  // namespace
