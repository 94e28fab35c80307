// Real lists on text lines: separators, repeats, the words refused (with
// the marker under the fault), counts, recovery, and the part texts.
#include <gtest/gtest.h>

#include <vector>

#include "output/number_lists.hpp"
#include "tests/output/output_fixture.hpp"

namespace {

using kv::Status;
using outtest::Out;

// Feeds short texts to kv::KVINRA and checks the values stored, the ok flag, the status and the
// text shown to the user. The read helper puts a text on a fresh unit and returns the vector, so
// the list tests differ just in their tables. A fault has two outcomes, chosen by recovery: when
// it is on, ok becomes 0 and the status stays blank; when it is off, the status carries an error.
// The terminal is unit 0, where a faulty list is asked for again. The final test covers
// kv::KVCPSZ, which words the part of an array being read.
class Lists : public Out {
 protected:
  // Reads nval values from a file holding text.
  std::vector<float> read(const std::string& text, int nval, int& ok, Status& st) {
    // The units stay open after a read, so a new name for each call keeps one text from
    // overwriting another still in use.
    static int n = 0;
    const int u = open_text("l" + std::to_string(++n) + ".txt", text);
    // At least one place keeps data() usable when nval is 0 or negative; -9 shows up places that
    // were not filled.
    std::vector<float> v(static_cast<size_t>(nval > 0 ? nval : 1), -9.0f);
    kv::KVINRA(run, u, "kv", static_cast<int>(v.size()), v.data(), 1, nval, 1, ok, st);
    return v;
  }
};

TEST_F(Lists, GoodLists) {
  struct Case {
    const char* text;
    std::vector<float> want;
  };
  // A repeat count of 0 adds nothing: 2*0.5 0*7.5 2*1.0 and then 1.0 make 2 + 0 + 2 + 1 = 5
  // values. D is taken as an exponent letter like E.
  const Case cases[] = {
      {"1 2 3 4\n", {1, 2, 3, 4}},
      {"1 2\n\n! comment\n3 4 ! the rest\n", {1, 2, 3, 4}},
      {"1,2,3,4\n", {1, 2, 3, 4}},
      {"1 , 2 ,3,4\n", {1, 2, 3, 4}},
      {"2*0.5 0*7.5 2*1.0\n1.0\n", {0.5f, 0.5f, 1.0f, 1.0f, 1.0f}},
      {"-1.5 +.5 2. 1.0D-3 7e2 12\n", {-1.5f, 0.5f, 2.0f, 1.0e-3f, 700.0f, 12.0f}},
      {"1\t2\t3\n", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Status st;
    int ok = 0;
    const std::vector<float> v = read(c.text, static_cast<int>(c.want.size()), ok, st);
    EXPECT_TRUE(st.blank()) << c.text << st.trim();
    EXPECT_EQ(ok, 1) << c.text;
    EXPECT_EQ(v, c.want) << c.text;
  }
}

TEST_F(Lists, FaultyWordsAreMarked) {
  recovery(true);
  struct Case {
    const char* line;
    int nval;
    const char* marker;  // the line shown under the faulty line
    const char* reason;
  };
  // The line is shown after one blank, so a marker in column 4 points at character 3: in "1,,2 3
  // 4" that is the second comma. For 5*1.0 the whole repeat is counted, which gives "at least 5".
  const Case cases[] = {
      {",1 2 3 4", 4, " ?", "Expecting one or more real numbers."},
      {"1,,2 3 4", 4, "   ?", "Expecting one or more real numbers."},
      {"1 2 3 4", 3, "       ?", "Expecting 3 real numbers but found (at least) 4."},
      {"5*1.0", 3, "     ?", "Expecting 3 real numbers but found (at least) 5."},
      {"1 *2", 2, "   ?", "Expecting one or more real numbers."},
      {"1 3*", 2, "    ?", "Expecting one or more real numbers."},
      {"1 x*2", 2, "   ?", "Expecting one or more real numbers."},
      {"1 2*x", 2, "     ?", "Expecting one or more real numbers."},
      {"1 2*3*4", 2, "     ?", "Expecting one or more real numbers."},
      {"1 99999999999*1", 2, "   ?", "Expecting one or more real numbers."},
  };
  for (const Case& c : cases) {
    Status st;
    // Starting from 1 proves that the reader itself clears the flag.
    int ok = 1;
    read(std::string(c.line) + "\n", c.nval, ok, st);
    EXPECT_TRUE(st.blank()) << c.line;
    EXPECT_EQ(ok, 0) << c.line;
    const std::string shown = take();
    EXPECT_TRUE(has(shown, std::string("  \n ") + c.line + "\n" + c.marker + "\n " + c.reason))
        << c.line << "\n"
        << shown;
  }
}

TEST_F(Lists, WordsThatAreNoNumbers) {
  recovery(true);
  // The C library's own conversion takes inf, nan and 0x1p3, so these words guard against a plain
  // call to it. 1e99 is beyond the largest float, and 1,5 is two values where one is wanted.
  for (const char* w : {"1.2.3", "1E", "1E5E2", "+", "1e+05x", "1e+", ".", "+.", "inf", "nan",
                        "0x1p3", "1,5", "1,5e", "1e99", "--1", "1d", "e5"}) {
    Status st;
    int ok = 1;
    read(std::string(w) + "\n", 1, ok, st);
    EXPECT_EQ(ok, 0) << w;
    EXPECT_TRUE(st.blank()) << w << st.trim();
    EXPECT_FALSE(has(take(), "fatal error")) << w;
  }
  float v = 0;
  EXPECT_TRUE(kv::text_to_real("1e-60", v));  // below the range of a real: zero
  EXPECT_EQ(v, 0.0f);
}

TEST_F(Lists, LongFaultyLineShowsOnlyTheWord) {
  recovery(true);
  Status st;
  int ok = 1;
  // The line has 97 characters, and the word is shown without the 90 blanks and the good values
  // before it. The marker stands under its last letter.
  read(std::string(90, ' ') + "1 2 abc\n", 3, ok, st);
  EXPECT_EQ(ok, 0);
  const std::string shown = take();
  EXPECT_TRUE(has(shown, " abc\n   ?\n Expecting one or more real numbers.\n")) << shown;
}

TEST_F(Lists, TooLongLine) {
  recovery(true);
  Status st;
  int ok = 1;
  // 500 blanks and one digit make 501 characters, one over the limit.
  read(std::string(500, ' ') + "1\n", 1, ok, st);
  EXPECT_EQ(ok, 0);
  const std::string shown = take();
  EXPECT_TRUE(has(shown, " (Reading real data from a text file.)"));
  EXPECT_TRUE(has(shown, " %% Line is too long. Line length should not exceed 500."));
}

TEST_F(Lists, OutsideRecoveryAFaultStopsTheRun) {
  recovery(false);
  Status st;
  int ok = 1;
  read("1 x\n", 2, ok, st);
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
}

TEST_F(Lists, PlacesAndChecks) {
  const int u = open_text("p.txt", "1 2 3\n");
  std::vector<float> v(8, 0.0f);
  Status st;
  int ok = 0;
  // Start 2, count 3 and step 3 fill places 2, 5 and 8; the last, 2 + 2*3, is exactly the
  // capacity.
  kv::KVINRA(run, u, "kv", 8, v.data(), 2, 3, 3, ok, st);
  EXPECT_EQ(v, (std::vector<float>{0, 1, 0, 0, 2, 0, 0, 3}));
  kv::KVINRA(run, u, "kv", 8, v.data(), 1, 0, 1, ok, st);  // nothing to read: no line
  EXPECT_EQ(ok, 1);
  kv::KVINRA(run, u, "kv", 8, v.data(), 1, 1, 1, ok, st);  // the file has ended
  EXPECT_EQ(ok, 0);
  struct Case {
    const char* style;
    int start, n, step;
    const char* status;
  };
  // Position 130 is the capacity check: 5 + 4*1 and 1 + 2*4 both give place 9 of 8.
  const Case bad[] = {{"ft", 1, 1, 1, "E-Unexpected STYLE"},
                      {"kv", 0, 1, 1, "E--TYPE: 1  POSITION: 110"},
                      {"kv", 1, -1, 1, "E--TYPE: 1  POSITION: 120"},
                      {"kv", 5, 5, 1, "E--TYPE: 1  POSITION: 130"},
                      {"kv", 1, 3, 4, "E--TYPE: 1  POSITION: 130"}};
  for (const Case& c : bad) {
    Status s2;
    kv::KVINRA(run, u, c.style, 8, v.data(), c.start, c.n, c.step, ok, s2);
    EXPECT_EQ(s2.trim(), c.status);
  }
}

TEST_F(Lists, TerminalAsksForTheWholeListAgain) {
  recovery(true);
  // The x discards the 1 and 2 before it, so the list starts afresh and may spread over two lines.
  answers("1 2 x\n4 5\n6\n");
  std::vector<float> v(3, 0.0f);
  Status st;
  int ok = 0;
  kv::KVINRA(run, 0, "kv", 3, v.data(), 1, 3, 1, ok, st);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(v, (std::vector<float>{4, 5, 6}));
  const std::string shown = take();
  EXPECT_TRUE(has(shown, " 1 2 x\n     ?\n Expecting one or more real numbers.\n"));
  EXPECT_TRUE(has(shown, " Please input the 3 numbers again."));
}

TEST_F(Lists, PartTexts) {
  struct Case {
    int acdim;
    int pos[7];
    int n[7];
    const char* want;
  };
  // Negative positions become %1, %2 in order of appearance, whatever their count. Position 1 with
  // count 5 gives 1-5, and a count of 0 gives 0 whatever the position.
  const Case cases[] = {{3, {-1, -1, 3}, {1, 1, 1}, "(%1, %2, 3)"},
                        {2, {1, 2}, {5, 1}, "(1-5, 2)"},
                        {1, {7}, {1}, "(7)"},
                        {1, {7}, {0}, "(0)"},
                        {1, {-4}, {9}, "(%1)"}};
  for (const Case& c : cases) {
    Status st;
    kv::FixedStr<40> t;
    int len = 0;
    kv::KVCPSZ(run, c.acdim, c.pos, c.n, t, len, st);
    EXPECT_EQ(std::string(t.c, static_cast<size_t>(len)), c.want);
  }
  Status st;
  kv::FixedStr<5> small;
  int len = 0;
  // The text would be (10, 20), 8 characters for a room of 5.
  const int pos[7] = {10, 20}, n[7] = {1, 1};
  kv::KVCPSZ(run, 2, pos, n, small, len, st);
  EXPECT_EQ(st.trim(), "E-CHAR not long enough");
  Status s2;
  const int neg[7] = {1};
  // Despite its name the array holds 1, so this call is a legal "(1)"; the count of -1 in the next
  // one is what gets refused.
  kv::KVCPSZ(run, 1, neg, neg, small, len, s2);
  const int badn[7] = {-1};
  kv::KVCPSZ(run, 1, neg, badn, small, len, s2);
  EXPECT_EQ(s2.trim(), "E-Unexpected N value");
}

}  // namespace
