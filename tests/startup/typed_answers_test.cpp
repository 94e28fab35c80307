// Typed answers: choices, yes/no, integer lists with repeats and their
// complaints, bounds, and the recovery/batch rule.
#include <gtest/gtest.h>

#include "frame/run_control.hpp"
#include "startup/typed_answers.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace {

using kv::Status;
using startuptest::Startup;

// Feeds prepared input lines to the typed-answer routines and checks both the values they store
// and the text they show. A test hands its lines to answers(), calls a routine on the fixture's
// run, and looks for prompts and complaints in take(). While recovery is on, a refused answer is
// asked for again from the next line and the status stays blank. After KVSREC with false the same
// mistake ends the call with an error status.
TEST_F(Startup, ChoiceAcceptsOtherCaseAndAsksAgain) {
  answers("Y\nx\nn\n");
  Status st;
  kv::FixedStr<1> a;
  kv::ANSCK(run, a, "yn", st);
  EXPECT_EQ(a[1], 'y');
  // Reads two lines: x is refused, then n is accepted. The refusal leaves the status blank,
  // because asking again settles it.
  kv::ANSCK(run, a, "yn", st);
  EXPECT_EQ(a[1], 'n');
  EXPECT_TRUE(st.blank());
  const std::string shown = take();
  EXPECT_NE(shown.find("  Your choice 'x' is not one of those expected.\n  Your choice must be one "
                       "of the following:\n"
                       "   y  n\n Please enter your choice again."),
            std::string::npos)
      << shown;
}

TEST_F(Startup, ChoiceInBatchIsAnError) {
  Status st;
  kv::KVSREC(run, false, st);
  answers("z\n");
  kv::FixedStr<1> a;
  kv::ANSCK(run, a, "abcdefghijklmnopqrstu", st);  // 21 choices: no list
  EXPECT_EQ(st.trim(), "E-Unexpected choice in batch");
  EXPECT_EQ(take().find("must be one of the following"), std::string::npos);
  // The first status already holds an error, so only a fresh one can show that this call failed
  // too.
  Status st2;
  kv::FixedStr<2> two;
  kv::ANSCK(run, two, "ab", st2);
  EXPECT_TRUE(st2.error());  // the answer must be one character long
}

TEST_F(Startup, DifferentFileName) {
  answers("N\n\n");
  Status st;
  // Starts as true so that the false expected after the answer N must have been stored by the
  // call.
  bool yes = true;
  kv::KVDFNM(run, yes, st);
  EXPECT_FALSE(yes);
  EXPECT_NE(take().find("  (Not attempting again to open the file.)"), std::string::npos);
  kv::KVDFNM(run, yes, st);
  EXPECT_TRUE(yes);  // an empty line is the blank choice
  kv::KVSREC(run, false, st);
  kv::KVDFNM(run, yes, st);
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
}

TEST_F(Startup, IntegerListsFromSeveralLines) {
  struct Case {
    const char* input;
    std::vector<int> want;
  };
  // A repeat count writes its value that many times, so 2*7 3*0 gives 7 7 0 0 0. In the last case
  // 0*9 adds nothing, the empty line is passed over and the text from the ! on is not read as
  // numbers.
  const Case cases[] = {{"1 2,3\n4 5\n", {1, 2, 3, 4, 5}},
                        {"2*7 3*0\n", {7, 7, 0, 0, 0}},
                        {"-4 0*9 1\n\n2 3 4 ! done\n", {-4, 1, 2, 3, 4}}};
  for (const Case& c : cases) {
    answers(c.input);
    Status st;
    // No expected list contains a 9, so an element the call failed to fill shows up in the
    // comparison.
    int arr[5] = {9, 9, 9, 9, 9};
    kv::KVINIA(run, 5, arr, 1, 5, 1, st);
    EXPECT_TRUE(st.blank()) << c.input << st.trim();
    EXPECT_EQ(std::vector<int>(arr, arr + 5), c.want) << c.input;
  }
  // A stride fills every other element.
  answers("1 2 3\n");
  Status st;
  int arr[6] = {};
  // Starting at element 2 with a stride of 2, the three values go to elements 2, 4 and 6, counted
  // from 1; the zeros between them must survive.
  kv::KVINIA(run, 6, arr, 2, 3, 2, st);
  EXPECT_EQ(std::vector<int>(arr, arr + 6), (std::vector<int>{0, 1, 0, 2, 0, 3}));
  int none = 5;
  kv::KVINIA(run, 1, &none, 1, 0, 1, st);  // a count of 0 reads nothing
  EXPECT_EQ(none, 5);
}

TEST_F(Startup, IntegerComplaintsInBatch) {
  struct Case {
    const char* input;
    int count;
    const char* message;
    // For "1,,2" the mark is three blanks and a ?: one leading blank, then two columns, which puts
    // it under the second comma.
    const char* marker;
  };
  // marker: the "?" line as shown, behind the terminal's leading blank
  const Case cases[] = {
      {"1,,2\n", 5, "Expecting an integer.", "   ?"},
      {"3*\n", 5, "Expecting an integer.", "  ?"},
      {"*3\n", 5, "Expecting a (positive) integer.", " ?"},
      {"x*3\n", 5, "Expecting a (positive) integer.", " ?"},
      {"1 2 3 4 5 6\n", 5, "Expecting 5 integers but found (at least) 6.", "           ?"},
      {"5*1\n", 3, "Expecting 3 integers but found (at least) 5.", "   ?"},
      // Repeat counts whose sum passes the integer range are counted in 64
      // bits and reported; nothing is written outside the array.
      {"2147483647*1 2147483647*1 3*7\n", 3,
       "Expecting 3 integers but found (at least) 4294967297.", "                             ?"}};
  for (const Case& c : cases) {
    // Each case has its own run and streams, so the output searched below can hold only that
    // case's complaint.
    kv::Run r;
    std::ostringstream o;
    std::istringstream i(c.input);
    r.out = &o;
    r.in = &i;
    kv::kvrcon_defaults(r);
    Status st;
    kv::KVSREC(r, false, st);
    int arr[5] = {};
    bool done = true;
    kv::KVINI2(r, 0, "gp", 5, arr, 1, c.count, 1, done, st);
    EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode") << c.input;
    // The newline in front pins the mark to its exact column; without it a short mark such as " ?"
    // would also match the end of a longer one.
    EXPECT_NE(o.str().find("\n" + std::string(c.marker) + "\n " + c.message + "\n"),
              std::string::npos)
        << c.input << o.str();
    // Both cases that ask for three integers begin with a repeat of at least three 1s, so the
    // places asked for are filled even though the surplus is then reported.
    if (c.count == 3) {
      EXPECT_EQ(std::vector<int>(arr, arr + 3), (std::vector<int>{1, 1, 1}));
    }
  }
}

TEST_F(Startup, OneIntegerAskedAgainInRecovery) {
  answers("12 13\n12\n");
  Status st;
  int v = 0;
  kv::KVINNT(run, v, st);
  // The refused line also begins with 12, so this value alone does not prove a second reading; the
  // two messages below do.
  EXPECT_EQ(v, 12);
  const std::string shown = take();
  EXPECT_NE(shown.find("Expecting 1 integers but found (at least) 2."), std::string::npos);
  EXPECT_NE(shown.find(" Please input the integer again."), std::string::npos);
}

TEST_F(Startup, BoundsAndMinimum) {
  // One set of lines serves two calls: KVBET refuses 0 and takes 5, then KVINIM refuses 2 and
  // takes 3, which equals its minimum and so is allowed.
  answers("0\n5\n2\n3\n");
  Status st;
  int v = 0;
  kv::KVBET(run, 1, 10, v, st);
  EXPECT_EQ(v, 5);
  const std::string shown = take();
  EXPECT_NE(shown.find(" Your input 0 is lower than expected.\n   It must be at least 1."),
            std::string::npos)
      << shown;
  kv::KVINIM(run, v, 3, st);
  EXPECT_EQ(v, 3);
  EXPECT_NE(take().find(" Your response must be greater than or equal to 3."), std::string::npos);
  kv::KVSREC(run, false, st);
  answers("11\n");
  kv::KVBET(run, 1, 10, v, st);
  EXPECT_EQ(st.trim(), "E-INVALID INPUT IN NON-RECOVERY MODE");
  Status st2;
  kv::KVBET(run, 3, 2, v, st2);
  EXPECT_TRUE(st2.error());  // low above high
}

TEST_F(Startup, IntegersFromAFileLeaveTheDecisionToTheCaller) {
  put_text("ints.txt", "1 2\nx\n" + std::string(505, '1') + "\n");
  kv::FlOpenSpec sp;
  ASSERT_EQ(kv::fl_open(run, 70, "ints.txt", sp), 0);
  Status st;
  int arr[3] = {};
  bool done = true;
  // Three integers are wanted, but the file gives 1 and 2 and then x. The values already read stay
  // in the array, and the failure is told through done alone, with the status left blank.
  kv::KVINI2(run, 70, "gp", 3, arr, 1, 3, 1, done, st);
  EXPECT_FALSE(done);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(arr[0], 1);
  EXPECT_EQ(arr[1], 2);
  take();
  // Reading goes on behind the x line, at the 505 digits, which break the limit of 500 characters
  // for a line.
  kv::KVINI2(run, 70, "gp", 3, arr, 1, 1, 1, done, st);
  EXPECT_FALSE(done);
  const std::string shown = take();
  EXPECT_NE(shown.find("Line is too long. Line length should not exceed 500."), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Positions 460 to 510 in this line are"), std::string::npos);
  Status st3;
  // Unit 0 reads from the terminal, where the style "ft" is refused with an error status rather
  // than through done.
  kv::KVINI2(run, 0, "ft", 3, arr, 1, 1, 1, done, st3);
  EXPECT_EQ(st3.trim(), "E-Bad terminal STYLE");
}

TEST(TypedAnswers, CaseSwap) {
  kv::Run run;
  Status st;
  std::string out(4, ' ');
  // Letters change case in both directions and the digit passes through unchanged.
  kv::CHCS(run, "aB1z", out, st);
  EXPECT_EQ(out, "Ab1Z");
}

}  // namespace
