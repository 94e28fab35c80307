// Message engine: items, escapes, wrapping, comment continuation, the
// destinations and each error of the engine.
#include <gtest/gtest.h>

#include "frame/messages.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kv::Status;
using kvtest::FrameRun;

// Feeds format texts and items through the message engine and checks the exact terminal lines and
// the status. Most tests enter KVTOG through tog or through the fronts KVTO and KVTO1; others call
// the line writers KVTOW and KVTOWE or the array writer KVTOAC directly. Normal lines carry one
// leading blank, which the expected strings include. The banner is matched as one block, so a
// changed character or line order in it fails the tests that search for it.
const std::string kBanner =
    "  \n"
    "   %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%\n"
    "   A fatal error has occurred while running this program.\n"
    "  This is probably the result of an internal program error.\n"
    "  We would be grateful if you would report this error to\n"
    "  the suppliers of this program.\n"
    "  To do this, please send email to either address\n"
    "       support@example.org\n"
    "       help@example.org\n"
    "  Please keep a copy of all relevant files EXACTLY as they\n"
    "   are now in case they are needed to reproduce the error.\n"
    "   (Ideally ZIP them into a single ZIP file now.)\n"
    "   %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%\n"
    "  \n";

// Terminal destination with unit 0 and the full set of items: three format texts, three character
// items, two integers and two reals. A fourth %t or a third %i or %r therefore has no item left
// and is an error.
void tog(FrameRun& f, kv::Text f1, kv::Text f2, kv::Text f3, kv::Text t1, kv::Text t2, kv::Text t3,
         int i1, int i2, float r1, float r2, Status& st) {
  kv::KVTOG(f.run, 't', 0, f1, f2, f3, t1, t2, t3, i1, i2, r1, r2, st);
}

TEST(MessageEngine, ItemsAndEscapesOnTheTerminal) {
  struct Case {
    const char* f1;
    const char* f2;
    const char* t1;
    const char* t2;
    int i1, i2;
    std::string expect;
  };
  // Doubled backslashes in the source reach the engine as single ones. %t drops trailing blanks
  // but keeps one for a blank item, while %s keeps them: "ab  " gives <ab> and "cd  " gives <cd
  // >. \x adds no text, so it fills unused format positions, yet a message made of nothing else
  // still writes a blank line. A lone \n ends one empty line and leaves another, hence two.
  const Case cases[] = {
      {"[DEBG(%i) set (from command line)]", "\\x", " ", " ", 7, 0,
       " [DEBG(7) set (from command line)]\n"},
      {"<%t>", "<%s>", "ab  ", "cd  ", 0, 0, " <ab><cd  >\n"},
      {"<%t>", "\\x", "    ", " ", 0, 0, " < >\n"},
      {"<%t>", "\\x", "", " ", 0, 0, " < >\n"},
      {"%i and %i", "\\x", " ", " ", -42, 2147483647, " -42 and 2147483647\n"},
      {"a\\\\b\\%c", "\\x", " ", " ", 0, 0, " a\\b%c\n"},
      {"\\nTitle", "\\x", " ", " ", 0, 0, "  \n Title\n"},
      {"Title\\n", "\\x", " ", " ", 0, 0, " Title\n  \n"},
      {"\\n", "\\x", " ", " ", 0, 0, "  \n  \n"},
      {"\\x", "\\x", " ", " ", 0, 0, "  \n"},
      {"one", "\\ntwo", " ", " ", 0, 0, " one\n two\n"},
      {"a\\tb", "\\x", " ", " ", 0, 0, " a\tb\n"},
      // Items are consumed in order across the format texts.
      {"%t=%i", "; %t=%i", "x", "y", 1, 2, " x=1; y=2\n"},
  };
  for (const Case& c : cases) {
    FrameRun f;
    Status st;
    tog(f, c.f1, c.f2, "\\x", c.t1, c.t2, " ", c.i1, c.i2, 0, 0, st);
    EXPECT_TRUE(st.blank()) << c.f1;
    EXPECT_EQ(f.take(), c.expect) << c.f1;
  }
}

TEST(MessageEngine, RealItems) {
  struct Case {
    float v;
    const char* expect;
  };
  // Fixed form shows eight significant digits, exponent form nine. The digits are those of the
  // nearest float, not of the literal: 0.01f lies just below 0.01 and prints as 9.99999978E-03.
  const Case cases[] = {
      {5.0f, "5.0000000"},     {123.456f, "123.45600"},           {12345678.f, "12345678."},
      {-0.25f, "-0.25000000"}, {1.23456789e9f, "1.23456794E+09"}, {0.01f, "9.99999978E-03"}};
  for (const Case& c : cases) {
    FrameRun f;
    Status st;
    tog(f, "[%r]", "\\x", "\\x", " ", " ", " ", 0, 0, c.v, 0, st);
    EXPECT_EQ(f.take(), std::string(" [") + c.expect + "]\n") << c.expect;
  }
}

TEST(MessageEngine, FormFeedEndsTheLineAndStandsAlone) {
  FrameRun f;
  Status st;
  kv::KVTO(f.run, "page\\fnext", st);
  EXPECT_EQ(f.take(), " page\n\f\n next\n");
}

TEST(MessageEngine, LongTextWithoutBlanksIsCutAtTheWidth) {
  FrameRun f;
  Status st;
  const std::string msg(100, 'a');
  kv::KVTO(f.run, msg, st);
  // The width of 79 does not include the leading blank: 100 characters split into 79 and 21.
  EXPECT_EQ(f.take(), " " + std::string(79, 'a') + "\n " + std::string(21, 'a') + "\n");
}

TEST(MessageEngine, LongFragmentBreaksAtABlankInTheSecondHalf) {
  FrameRun f;
  Status st;
  // A blank at position 60 (in the second half of 79) is the break.
  std::string msg = std::string(59, 'a') + " " + std::string(40, 'b');
  kv::KVTO(f.run, msg, st);
  // The blank used as the break is dropped, so the second line starts directly with the b's.
  EXPECT_EQ(f.take(), " " + std::string(59, 'a') + "\n " + std::string(40, 'b') + "\n");
  // A blank in the first half is not used.
  msg = std::string(20, 'a') + " " + std::string(80, 'b');
  kv::KVTO(f.run, msg, st);
  // The blank at position 21 comes too early, so the cut falls at 79: 20 + 1 + 58 characters,
  // which leaves 80 - 58 = 22 for the next line.
  EXPECT_EQ(f.take(), " " + std::string(20, 'a') + " " + std::string(58, 'b') + "\n " +
                          std::string(22, 'b') + "\n");
}

TEST(MessageEngine, BreakPointIsUsedWhenALaterFragmentOverflows) {
  FrameRun f;
  Status st;
  const std::string name(70, 'n');
  // Unbroken, the text would take 13 + 72 + 4 = 89 characters. The break goes back to the \b mark,
  // the blank before it is dropped, and the remaining 76 fit on one line.
  kv::KVTO1(f.run, "Reading file \\b'%t' now", name, 0, st);
  EXPECT_EQ(f.take(), " Reading file\n '" + name + "' now\n");
}

TEST(MessageEngine, CommentLineContinuesBehindCommentMark) {
  FrameRun f;
  Status st;
  const std::string name(70, 'c');
  // 18 + 70 characters exceed 79. The continuation gets its own '!', so a reader that skips
  // comment lines skips the second line too.
  kv::KVTO1(f.run, "! a comment about \\b%t", name, 0, st);
  EXPECT_EQ(f.take(), " ! a comment about\n  !" + name + "\n");
}

TEST(MessageEngine, OwnErrorsWritePartBuiltThenBannerAndTrace) {
  struct Case {
    const char* f1;
    const char* err;
  };
  const Case cases[] = {
      {"ints %i %i %i", "E - Too many integer strings"},
      {"bad % item", "E - Error in percent character"},
      {"trailing %", "E Missing percent character"},
      {"trailing \\", "E Missing escape character"},
      {"bad \\q escape", "E Error in escape character"},
      {"texts %t%t%t%t", "E -Too many character strings"},
      {"", "E - Error in format message"},
  };
  for (const Case& c : cases) {
    FrameRun f;
    Status st;
    tog(f, c.f1, "\\x", "\\x", "a", "b", "c", 1, 2, 1.0f, 2.0f, st);
    EXPECT_EQ(st.trim(), c.err) << c.f1;
    const std::string out = f.take();
    EXPECT_NE(out.find(kBanner), std::string::npos) << out;
    EXPECT_NE(
        out.find("  \n   (ERROR RETURN FROM ROUTINE: KVTOG )\n   (" + std::string(c.err) + ")\n"),
        std::string::npos)
        << out;
  }
  // The part already built comes first.
  FrameRun f;
  Status st;
  kv::KVTO(f.run, "value %i %i %i", st);
  // Eleven characters cover the leading blank, "value 0 0" and the line end. The two integers KVTO
  // passes on are used up before the third %i fails, and the text built so far is still written.
  EXPECT_EQ(f.take().substr(0, 11), " value 0 0\n");
  EXPECT_EQ(st.trim(), "E - Too many integer strings");
  FrameRun g;
  Status st2;
  tog(g, "reals %r %r %r", "\\x", "\\x", " ", " ", " ", 0, 0, 1.0f, 2.0f, st2);
  EXPECT_EQ(st2.trim(), "E - Too many real strings");
}

TEST(MessageEngine, FrontsAddTheirOwnTrace) {
  FrameRun f;
  Status st;
  kv::KVTO(f.run, "% x", st);
  const std::string out = f.take();
  // The inner routine reports first and its caller adds a line below. Routine names are padded to
  // six characters in the trace, so the blanks before the bracket are part of the match.
  EXPECT_NE(out.find("   (ERROR RETURN FROM ROUTINE: KVTOG )\n   (E - Error in percent character)\n"
                     "   (ERROR RETURN FROM ROUTINE: KVTO  )\n"),
            std::string::npos)
      << out;
}

TEST(MessageEngine, BothWithUnitZeroFailsInTheWidthQueryBeforeWriting) {
  FrameRun f;
  Status st;
  // Destination 'b' needs a width for unit 0, which does not exist. KVWIDE fails before the first
  // line goes out, so even the screen half of the message is missing.
  kv::KVTOG(f.run, 'b', 0, "hello", "\\x", "\\x", " ", " ", " ", 0, 0, 0, 0, st);
  EXPECT_EQ(st.trim(), "E - LUNIT does not exist");
  const std::string out = f.take();
  EXPECT_EQ(out.find("hello"), std::string::npos);
  EXPECT_NE(
      out.find("(ERROR RETURN FROM ROUTINE: KVWIDE)\n   (ERROR RETURN FROM ROUTINE: KVTOG )\n"),
      std::string::npos)
      << out;
}

TEST(MessageEngine, LogModeDecidesWhetherTheScreenSeesTerminalLines) {
  FrameRun f;
  Status st;
  f.run.mod<kv::KVRCONM>().set(19, 'l');
  f.run.mod<kv::KVRCONM>().KVIRCON[3] = 51;
  kv::KVTOWE(f.run, 't', 0, 'x', "only the log");
  EXPECT_EQ(f.take(), "");
  f.run.mod<kv::KVRCONM>().set(19, 'n');
  // Mode 'x' puts a blank in front and drops trailing ones, mode 'a' writes the text as it is, and
  // a blank text in mode 'x' becomes two blanks. The unknown mode 'q' writes nothing, and KVTOWE
  // has no status to report it through.
  kv::KVTOWE(f.run, 't', 0, 'x', "screen ");
  kv::KVTOWE(f.run, 't', 0, 'a', "no blank");
  kv::KVTOWE(f.run, 't', 0, 'x', "   ");
  kv::KVTOWE(f.run, 't', 0, 'q', "bad mode");
  EXPECT_EQ(f.take(), " screen\nno blank\n  \n");
}

// A message asked for in a fatal error situation ends the run through the
// end the run owns (start-up sets KVSTOP there), with code 1 even where that
// end returns or none is set.
TEST(MessageEngine, EnteringWithAnErrorEndsTheRun) {
  // Static because the lambda below captures nothing and can reach only a variable with static
  // storage. It outlives a pass of the loop, so it is reset in each one.
  static std::string stopped;
  for (const bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "end set" : "no end set");
    FrameRun f;
    stopped = "(not called)";
    // This end returns to its caller, so the RunEnd caught below has to come from the run's own
    // code.
    if (hooked) f.run.mod<kv::KVTOGM>().stop = [](kv::Run&, kv::Text s) { stopped = s.str(); };
    Status st("E-Something failed before");
    try {
      kv::KVTO(f.run, "never shown", st);
      FAIL() << "KVTO returned";
    } catch (const kv::RunEnd& e) {
      EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(f.take(),
              "  \n (Stopping because KVTOG called in a fatal error situation.)\n"
              " E-Something failed before\n");
    EXPECT_EQ(stopped, hooked ? "E-Fatal error at start of KVTOG" : "(not called)");
  }
}

TEST(MessageEngine, LineWriterRefusesBadDestinationAndMode) {
  FrameRun f;
  Status st;
  kv::KVTOW(f.run, 'z', 0, 'x', "x", st);
  EXPECT_EQ(st.trim(), "E-Unexpected ACT");
  // A second status is needed because the first now holds an error.
  Status st2;
  kv::KVTOW(f.run, 't', 0, 'q', "x", st2);
  EXPECT_EQ(st2.trim(), "E-Unexpected SPACE");
  EXPECT_NE(f.take().find(kBanner + "  \n   (ERROR RETURN FROM ROUTINE: KVTOW )\n"),
            std::string::npos);
}

TEST(MessageEngine, TextArrayOneElementPerLineWithRangeChecks) {
  FrameRun f;
  Status st;
  const kv::Text arr[] = {"alpha  ", "beta", "gamma"};
  // Start 2 and count 2 select elements 2 and 3. The later call with start 3 would need element 4
  // of 3 and is refused.
  kv::KVTOAC(f.run, 't', 0, 3, arr, 2, 2, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(f.take(), " beta\n gamma\n");
  kv::KVTOAC(f.run, 't', 0, 3, arr, 3, 2, st);
  EXPECT_EQ(st.trim(), "E--TYPE: 1  POSITION: 130");
  EXPECT_NE(
      f.take().find("   (ERROR RETURN FROM ROUTINE: KVTOAC)\n   (E--TYPE: 1  POSITION: 130)\n"),
      std::string::npos);
}

TEST(MessageEngine, FailureOfACalledRoutineEndsWithATraceOnly) {
  FrameRun f;
  Status st;
  // The lowest int, written as a difference because 2147483648 does not fit an int literal. It has
  // no positive counterpart. The line before \n is already out when the conversion fails, and the
  // started " value" is still written.
  kv::KVTO1(f.run, "before\\nvalue %i", " ", -2147483647 - 1, st);
  EXPECT_EQ(st.trim(), "E-Negative integer not allowed here");
  const std::string out = f.take();
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // output begins with " before".
  EXPECT_EQ(out.rfind(" before\n", 0), 0u) << out;
  EXPECT_NE(out.find(" value\n"), std::string::npos) << out;
  EXPECT_NE(
      out.find("   (ERROR RETURN FROM ROUTINE: KVTOG )\n   (ERROR RETURN FROM ROUTINE: KVTO1 )\n"),
      std::string::npos)
      << out;
}

}  // namespace
