// The run-file flags, the warning counters and the closing warnings.
#include "includes/run_flags.hpp"

#include <gtest/gtest.h>

#include "frame/run_options.hpp"
#include "modules/run_file_flags.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kvtest::FrameRun;

// Checks the start-of-run resets and the closing warnings, each on a fresh FrameRun. A test plants
// values in the module structs that the run owns, calls one routine, and then compares the
// structs, the status or the text collected by take(). Because the routines read their counts from
// those structs, the values must be planted before the call.
TEST(RunFlags, StartOfRunClearsFlagsAndCounters) {
  FrameRun f;
  kv::Status st;
  auto& fl = f.run.mod<kv::QGRFLG>();
  fl[kv::RunFile::DisplayOpen] = true;
  fl[kv::RunFile::Spare6] = true;
  kv::QGIPFL(f.run);
  for (bool b : fl.flag) EXPECT_FALSE(b);
  auto& w = f.run.mod<kv::QGRGWN>();
  // The planted values differ from the expected ones, so a counter or limit left alone would fail
  // the test: 3 must become 0, and 99 must become 5.
  w.NRGWNI = 3;
  w.MXRGWU = 99;
  f.run.mod<kv::QGBAS1>().NASWN = 2;
  f.run.mod<kv::QGBAS1>().MXASWN = 0;
  kv::QGIRWA(f.run, st);
  EXPECT_EQ(w.NRGWNI, 0);
  EXPECT_EQ(w.MXRGWU, 5);
  EXPECT_EQ(f.run.mod<kv::QGBAS1>().NASWN, 0);
  EXPECT_EQ(f.run.mod<kv::QGBAS1>().MXASWN, 5);
  EXPECT_TRUE(st.blank());
}

TEST(RunFlags, ClosingWarningsSumTheCounts) {
  const char* head =
      "  \n  %%WARNING. There have been 2 range-check warnings.\n"
      "   [Search for '%% Test that ' in your log\n"
      "     file to see the first few of each type of these warnings.]\n";
  // The three counts go into NRGWNI, NRGWNU and NRGWNE. The heading gives their sum, while the
  // last line names just the kinds whose count is not zero: 0, 1, 1 gives 2 warnings and "Updated
  // Extrapolated".
  struct {
    int i, u, e;
    std::string out;
  } cases[] = {
      {0, 0, 0, ""},
      {2, 0, 0,
       std::string(head) + "   These warnings relate to the following types of values:\n"
                           "  Initial\n"},
      {0, 1, 1,
       std::string(head) + "   These warnings relate to the following types of values:\n"
                           "  Updated Extrapolated\n"},
  };
  for (const auto& c : cases) {
    FrameRun f;
    kv::Status st;
    auto& w = f.run.mod<kv::QGRGWN>();
    w.NRGWNI = c.i;
    w.NRGWNU = c.u;
    w.NRGWNE = c.e;
    kv::QGERWA(f.run, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(f.take(), c.out);
  }
}

TEST(RunFlags, AssertionWarningNamesTheFile) {
  FrameRun f;
  kv::Status st;
  auto& a = f.run.mod<kv::QGBAS1>();
  // The comparison below covers the whole text, so range-check wording printed alongside the
  // assertion warning would fail it.
  a.NASWN = 3;
  a.ASSERTFAILFILENAME = "run-assert-fail.har";
  kv::QGERWA(f.run, st);
  EXPECT_EQ(f.take(),
            "  \n  %%WARNING. There have been 3 warnings that an assertion failed.\n"
            "   [Search for \"%% Assertion \" or \"%% This assertion\"\n"
            "  in your log file to see the first few of these warnings.]\n"
            "  The values of the Coefficients and Variables involved in\n"
            "   these assertion failures are in Header Array file\n   \"run-assert-fail.har\".\n");
}

}  // namespace
