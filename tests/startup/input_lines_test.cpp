// The input-line engine: comments, blank answers, tabs, control characters,
// length limits, the end of each kind of input, and the copy of every line
// to the file storing inputs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <streambuf>

#include "core/file_layer.hpp"
#include "frame/run_control.hpp"
#include "startup/input_lines.hpp"
#include "startup/typed_answers.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace {

using kv::Status;
using startuptest::Startup;

class InputLines : public Startup {
 protected:
  // Opens name on unit for reading (or reading and writing) and makes it the
  // Stored-input file in the given state.
  void stored(const std::string& name, const std::string& content, char state, int unit = 60) {
    put_text(name, content);
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::Old;
    // In state 'u' the file is only read. In state 'a' it must be writable too, because answers
    // typed after its end are added to it.
    sp.readonly = state == 'u';
    ASSERT_EQ(kv::fl_open(run, unit, name, sp), 0);
    Status st;
    kv::KVSSTI(run, state, unit, st);
  }
  void storing(const std::string& name, int unit = 61) {
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::New;
    ASSERT_EQ(kv::fl_open(run, unit, name, sp), 0);
    Status st;
    kv::KVSSIF(run, true, unit, st);
  }
  std::string answer(Status& st, int len = 20) {
    // Filled with # so that a place KVINCS fails to set shows up in the comparison; a short answer
    // must be padded with blanks to the full length.
    std::string a(static_cast<size_t>(len), '#');
    kv::KVINCS(run, a, st);
    return a;
  }
  // Asks KVSTIL how many lines were read in the given state; the other values it returns are
  // ignored.
  int line_count(char state) {
    Status st;
    char c = ' ';
    int l = 0, p = 0, n = 0;
    kv::KVSTIL(run, 'L', state, c, l, p, n, st);
    return n;
  }
};

TEST(InputLineComments, RemovedAndDoubledMarks) {
  struct Case {
    const char* in;
    const char* out;
    int n;
  };
  // The text keeps its length and is filled with blanks, while n counts what precedes the comment,
  // blanks included: "abc  ! note" gives 5. A doubled mark becomes one and counts once, so "a!!b"
  // gives 3. Pairs are taken from the left: in "!!!x" the first two make a mark and the third
  // starts a comment.
  const Case cases[] = {{"abc  ! note", "abc        ", 5},
                        {"   ! note", "         ", 3},
                        {"! note", "      ", 0},
                        {"a!!b", "a!b ", 3},
                        {"a!!", "a! ", 2},
                        {"a!b!!", "a    ", 1},
                        {"!!!x", "!   ", 1},
                        {"plain", "plain", 5}};
  for (const Case& c : cases) {
    std::string s = c.in;
    int n = -1;
    Status st;
    kv::KVISEX(s, n, st);
    EXPECT_EQ(s, c.out) << c.in;
    EXPECT_EQ(n, c.n) << c.in;
  }
}

TEST_F(InputLines, StoredAnswersCommentsBlanksAndTabs) {
  // A line with its mark in the first column is skipped, whereas one with blanks before the mark
  // is a blank answer. That is the difference between n = 0 and n = 3 in the cases above.
  stored("run.sti", "! first comment\nfirst\n\n\t\n   ! blank answer\na!!b\nx\ty ! note\n", 'u');
  storing("copy.sti");
  Status st;
  EXPECT_EQ(answer(st, 8), "first   ");
  EXPECT_EQ(answer(st, 3), "   ");  // an empty line is a blank answer
  EXPECT_EQ(answer(st, 3), "   ");  // a tab is a blank
  EXPECT_EQ(answer(st, 3), "   ");  // blanks before a comment
  EXPECT_EQ(answer(st, 4), "a!b ");
  EXPECT_EQ(answer(st, 6), "x y   ");
  EXPECT_TRUE(st.blank()) << st.trim();
  // Seven lines were read for six answers.
  EXPECT_EQ(line_count('u'), 7);  // the skipped comment line counts
  EXPECT_EQ(line_count('n'), 0);
  // Every line read, comments included, is echoed and stored.
  const std::string shown = take();
  // The echo has a blank in front and shows the tab already replaced, but it keeps the comment
  // that the answer has lost.
  EXPECT_NE(shown.find(" ! first comment\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" x y ! note\n"), std::string::npos) << shown;
  // Closed first, so that the copy is complete when it is read.
  kv::fl_close(run, 61);
  // (a blank line is stored as one blank, as the line writer writes it)
  EXPECT_EQ(read("copy.sti"),
            "! first comment\nfirst\n \n \n   ! blank answer\na!!b\nx y ! note\n");
}

TEST_F(InputLines, MissingStoredAnswerEndsTheRun) {
  stored("short.sti", "only\n", 'u');
  Status st;
  answer(st);
  // The file holds one answer and the second request runs past it. In state 'u' there is no
  // falling back on the terminal, unlike state 'a' in
  // IncompleteStoredInputContinuesAtTerminalAndGrows.
  answer(st);
  EXPECT_EQ(st.trim(), "E--END OF FILE DURING READ");
  const std::string shown = take();
  EXPECT_NE(shown.find(" ** END OF FILE reached during a read from\n     the Stored-input file on "
                       "unit number 60."),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("(ERROR RETURN FROM ROUTINE: KVINC2)"), std::string::npos);
}

TEST_F(InputLines, TerminalEndOfInput) {
  answers("");
  Status st;
  answer(st);
  EXPECT_EQ(st.trim(), "E--END OF FILE DURING READ");
  EXPECT_NE(take().find("**STOP since end of file reached during\n     a read statement from "
                        "default input unit *."),
            std::string::npos);
}

// A terminal that cannot be read is asked again a few times, then the run
// ends instead of waiting forever.
TEST_F(InputLines, TerminalThatKeepsFailing) {
  struct Broken : std::streambuf {
    // The stream catches this exception and sets its bad bit, so the reader sees a failure that is
    // not an end of file. That is what leads to asking again.
    int_type underflow() override { throw std::runtime_error("device error"); }
  } broken;
  std::istream bad(&broken);
  // The run keeps a plain pointer, so bad and its buffer must live until the last read.
  run.in = &bad;
  Status st;
  answer(st);
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
  const std::string shown = take();
  EXPECT_NE(shown.find(" Error reading your input."), std::string::npos);
  EXPECT_NE(shown.find(" Please input it again."), std::string::npos);
}

TEST_F(InputLines, ControlCharacterRefusedEvenInRecovery) {
  stored("cc.sti", "a\nb\nc\nxy\fz\n", 'u');
  Status st;
  for (int i = 0; i < 4; ++i) answer(st);
  EXPECT_EQ(st.trim(), "E-Control character in Stored-input file/terminal input");
  const std::string shown = take();
  EXPECT_NE(shown.find("Found a Control Character in the Stored-input file\n    at character "
                       "position 3 in line 4\n"
                       " xy z\n    Please remove this character and try again."),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("[The offending character has ICHAR value 12.]"), std::string::npos);
}

TEST_F(InputLines, FinalControlZThenOnlyBlankLines) {
  stored("z.sti", "one\x1a\n\nnext\n", 'u');
  Status st;
  EXPECT_EQ(answer(st, 4), "one ");
  EXPECT_EQ(answer(st, 4), "    ");
  EXPECT_TRUE(st.blank());
  answer(st);
  EXPECT_EQ(st.trim(), "E-Control character in Stored-input file/terminal input");
  const std::string shown = take();
  EXPECT_NE(shown.find("Found a Control-Z character in the Stored-input file\n    at character "
                       "position 4 in line 1."),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("confuse some compilers and editors.]"), std::string::npos);
}

TEST_F(InputLines, LongAnswerRefusedButLongFileLineDelivered) {
  // One character over the limit of 500 for typed answers.
  const std::string longline(501, 'q');
  answers(longline + "\n");
  Status st;
  answer(st);
  EXPECT_EQ(st.trim(), "E-Terminal input too long");
  EXPECT_NE(
      take().find(
          "Maximum number of characters accepted is 500 but\n    input line has at least 501"),
      std::string::npos);

  // The same line is no error when it comes from a unit the caller names: all 501 characters
  // arrive in the longer field.
  put_text("data.txt", longline + "\n");
  kv::FlOpenSpec sp;
  ASSERT_EQ(kv::fl_open(run, 70, "data.txt", sp), 0);
  Status st2;
  std::string got(600, ' ');
  bool obtained = false;
  kv::KVINC2(run, 70, got, obtained, st2);
  EXPECT_TRUE(obtained);
  EXPECT_EQ(got.substr(0, 501), longline);
  EXPECT_EQ(take(), "");  // no prompt, no echo for a given unit
}

TEST_F(InputLines, EndOfAGivenUnit) {
  put_text("empty.txt", "");
  kv::FlOpenSpec sp;
  ASSERT_EQ(kv::fl_open(run, 70, "empty.txt", sp), 0);
  Status st;
  std::string got(10, ' ');
  // Starts as true, so the false expected below has to come from the call.
  bool obtained = true;
  kv::KVINC2(run, 70, got, obtained, st);
  EXPECT_FALSE(obtained);
  EXPECT_TRUE(st.blank());
  // With recovery allowed, the end of a given unit is told through obtained alone and the status
  // stays blank. Switched off, the same read becomes an error.
  kv::KVSREC(run, false, st);
  kv::KVINC2(run, 70, got, obtained, st);
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
}

TEST_F(InputLines, IncompleteStoredInputContinuesAtTerminalAndGrows) {
  stored("part.sti", "first\n", 'a');
  // These are reached only after the file has given its one line; the switch happens inside the
  // second request, without an error.
  answers("second\nthird\n");
  Status st;
  EXPECT_EQ(answer(st, 6), "first ");
  EXPECT_EQ(answer(st, 6), "second");
  EXPECT_EQ(answer(st, 6), "third ");
  ASSERT_TRUE(st.blank()) << st.trim();
  const std::string shown = masked(take());
  EXPECT_NE(shown.find(" (Finished reading incomplete Stored-input file\n  '<dir>/part.sti'.)"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Your answers will be added to this Stored-input file."), std::string::npos);
  kv::fl_close(run, 60);
  // The typed answers were added behind the stored one, so the file now holds the whole dialogue.
  EXPECT_EQ(read("part.sti"), "first\nsecond\nthird\n");

  // The completed file answers a later run without the terminal.
  kv::Run again;
  std::ostringstream o;
  std::istringstream none;
  again.out = &o;
  again.in = &none;
  kv::kvrcon_defaults(again);
  kv::FlOpenSpec sp;
  sp.readonly = true;
  ASSERT_EQ(kv::fl_open(again, 60, "part.sti", sp), 0);
  kv::KVSSTI(again, 'u', 60, st);
  for (const char* want : {"first ", "second", "third "}) {
    std::string a(6, ' ');
    kv::KVINCS(again, a, st);
    EXPECT_EQ(a, want);
  }
  EXPECT_TRUE(st.blank());
}

}  // namespace
