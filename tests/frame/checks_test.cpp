// Consistency checks and the warning counter.
#include <gtest/gtest.h>

#include "frame/consistency_checks.hpp"
#include "frame/warning_counter.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kv::Status;
using kvtest::FrameRun;

// Reads the counter through the "hm" action, which writes its third argument; "st" and "in" use
// that argument as input.
int warnings(kv::Run& run) {
  int n = 0;
  kv::KVWRN(run, "hm", n);
  return n;
}

TEST(ConsistencyChecks, DecodedCodeByLength) {
  struct Case {
    const char* code;
    const char* status;
  };
  // The length of the code picks the layout. The seven characters of "E 1 110" split into type 1
  // and position 110, two or three characters give only a type, and a lone "E" passes through
  // unchanged.
  const Case cases[] = {{"E 1 110", "E--TYPE: 1  POSITION: 110"},
                        {"E2", "E- TYPE:2"},
                        {"E", "E"},
                        {"E12", "E- TYPE:12"}};
  for (const Case& c : cases) {
    Status st;
    kv::DCDEV(c.code, st);
    EXPECT_EQ(st.trim(), c.status);
  }
  // An empty code must not wipe out a status that is already set.
  Status st("W-kept");
  kv::DCDEV(kv::Text("", 0), st);
  EXPECT_EQ(st.trim(), "W-kept");
}

TEST(ConsistencyChecks, IntegerChecksPassAndFail) {
  FrameRun f;
  Status st;
  // Equal values pass: TSTLEI fails only when the first number is greater than the second.
  kv::TSTLEI(f.run, 5, 5, "E 1 130", st);
  kv::TSTEQI(f.run, 3, 3, "E 1 110", st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(f.take(), "");
  kv::TSTLEI(f.run, 6, 5, "E 1 130", st);
  EXPECT_EQ(st.trim(), "E--TYPE: 1  POSITION: 130");
  EXPECT_EQ(f.take(),
            "   (ERROR RETURN FROM ROUTINE: TSTLEI)\n  \n  One integer with value 6  should not "
            "have been greater "
            "than 5.\n  \n");
  Status st2;
  kv::TSTEQI(f.run, 1, 2, "E2", st2);
  EXPECT_EQ(st2.trim(), "E- TYPE:2");
  EXPECT_EQ(
      f.take(),
      "   (ERROR RETURN FROM ROUTINE: TSTEQI)\n  Two unequal integers should have been equal.\n"
      "   Their values are 1 and 2.\n  \n");
}

// The compared values are equal in all three calls, so the error comes from the code alone, which
// does not start with E. A bad code is therefore noticed even when the check itself would pass.
TEST(ConsistencyChecks, FaultyCodeIsAWarningThatMakesAnError) {
  for (int which = 0; which < 3; ++which) {
    FrameRun f;
    Status st;
    if (which == 0) kv::TSTEQI(f.run, 1, 1, "X 1 110", st);
    if (which == 1) kv::TSTLEI(f.run, 1, 1, "X 1 110", st);
    if (which == 2) kv::TSTEQC(f.run, "a", "a", "X 1 110", st);
    EXPECT_TRUE(st.error());
    EXPECT_EQ(warnings(f.run), 1);
    const char* names[] = {"TSTEQI", "TSTLEI", "TSTEQC"};
    EXPECT_EQ(f.take(), std::string("  %%WARNING in subroutine '") + names[which] +
                            "'\n   ERRVAL is 'X 1 110'.\n");
  }
}

TEST(ConsistencyChecks, TextCheck) {
  FrameRun f;
  Status st;
  kv::TSTEQC(f.run, "abc", "abc", "E 1 110", st);
  EXPECT_TRUE(st.blank());
  // Different declared lengths, equal but for trailing blanks: a warning.
  kv::TSTEQC(f.run, "abc  ", "abc", "E 1 120", st);
  EXPECT_EQ(st.trim(), "W-Warning in TSTEQC");
  EXPECT_EQ(warnings(f.run), 1);
  EXPECT_EQ(f.take(), "  %%WARNING in subroutine 'TSTEQC'\n   Unequal lengths 5 and 3.\n");
  // The lengths now agree, so no length warning appears and the texts themselves differ. The
  // message shows them without their trailing blanks.
  Status st2;
  kv::TSTEQC(f.run, "abc  ", "abd  ", "E 1 130", st2);
  EXPECT_EQ(st2.trim(), "E--TYPE: 1  POSITION: 130");
  EXPECT_EQ(f.take(),
            "   (ERROR RETURN FROM ROUTINE: TSTEQC)\n  Unequal character variables should have "
            "been equal.\n"
            "   Their values are 'abc' and 'abd'.\n  \n");
}

TEST(WarningCounter, Actions) {
  FrameRun f;
  kv::KVWRN(f.run, "st", 0);
  for (int i = 0; i < 3; ++i) kv::KVWRN(f.run, "in", 1);
  EXPECT_EQ(warnings(f.run), 3);
  // The amount is added with its sign and there is no floor at zero: 3 - 5 gives -2.
  kv::KVWRN(f.run, "in", -5);
  EXPECT_EQ(warnings(f.run), -2);
  // Action names are case sensitive, and an unknown one changes nothing.
  kv::KVWRN(f.run, "ST", 9);
  kv::KVWRN(f.run, "xx", 9);
  int n = 77;
  // Trailing blanks in the action name are ignored, and the 77 shows that n is really overwritten.
  kv::KVWRN(f.run, "hm  ", n);
  EXPECT_EQ(n, -2);
}

}  // namespace
