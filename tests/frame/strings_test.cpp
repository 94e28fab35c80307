// Text routines: case, comparison, quotes and suffixes, control characters,
// the character store, the word splitter and the list searches.
#include "frame/strings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/frame/frame_fixture.hpp"

namespace {

using kvtest::FrameRun;

// Runs the text routines on short strings with known answers: case translation and comparison,
// removal of quotes and suffixes, control characters, the character store, the word splitter and
// the list searches. Results come back through reference arguments, positions count from 1, and a
// refused call sets the status. The tests clear the status or take a new one after such a refusal,
// so that the next check starts blank.
TEST(Strings, CaseTranslationAndComparison) {
  FrameRun f;
  kv::Status st;
  std::string t = "aB1-z";
  kv::QBTRCS(f.run, t, "UPPER   ", st);
  EXPECT_EQ(t, "AB1-Z");
  kv::QBTRCS(f.run, t, "lower", st);
  EXPECT_EQ(t, "ab1-z");
  EXPECT_TRUE(st.blank());
  kv::QBTRCS(f.run, t, "Upper", st);
  EXPECT_EQ(st.trim(), "E - Invalid TYPE of case translation");
  st.clear();
  kv::QBTRCS(f.run, t, "", st);
  EXPECT_EQ(st.trim(), "E - Empty TYPE");
  st.clear();
  std::string empty;
  kv::QBTRCS(f.run, empty, "", st);  // an empty text is not even looked at
  EXPECT_TRUE(st.blank());

  struct C {
    const char* a;
    const char* b;
    int eq;
    int eq2;
  };
  // eq comes from ICCHEQ, where the lengths must match, and eq2 from ICCEQ2, which ignores
  // trailing blanks. '[' and '{' are 32 apart in ASCII just like 'A' and 'a', so the last pair
  // fails if case folding is applied to more than letters.
  const C cases[] = {
      {"Abc", "aBC", 1, 1}, {"abc", "abc ", 0, 1}, {"   ", " ", 0, 1},
      {"a1", "A1", 1, 1},   {" ab", "ab", 0, 0},   {"a[", "A{", 0, 0},
  };
  for (const auto& c : cases) {
    int e = -1, e2 = -1;
    kv::ICCHEQ(c.a, c.b, e, st);
    kv::ICCEQ2(c.a, c.b, e2, st);
    EXPECT_EQ(e, c.eq) << c.a << "|" << c.b;
    EXPECT_EQ(e2, c.eq2) << c.a << "|" << c.b;
  }
  int d = -1, l = -1;
  // Only the first character counts: "7x" is a digit and not a letter.
  kv::KVISDG("7x", d, st);
  kv::KVISLT("7x", l, st);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(l, 0);
  kv::KVISLT("Q", l, st);
  EXPECT_EQ(l, 1);

  std::string fill(4, ' ');
  kv::INITCH(f.run, fill, "#", st);
  EXPECT_EQ(fill, "####");
  kv::INITCH(f.run, fill, "##", st);
  EXPECT_EQ(st.trim(), "E-LEN(CH) not 1");
}

TEST(Strings, QuotesAndSuffixes) {
  struct C {
    const char* in;
    const char* want;
  };
  // Quotes go only if the text starts with one and the closing one is its last nonblank character.
  // The text keeps its length: it moves left and is filled with blanks. An empty pair of quotes
  // stays.
  const C quotes[] = {
      {"\"a b\"", "a b  "}, {"\"a b\"x", "\"a b\"x"}, {"\"\"  ", "\"\"  "},
      {"\"abc", "\"abc"},   {"\"x\"   ", "x     "},   {"ab\"c\"", "ab\"c\""},
  };
  for (const auto& c : quotes) {
    FrameRun f;
    kv::Status st;
    std::string t = c.in;
    kv::KVOMQ(f.run, t, st);
    EXPECT_EQ(t, c.want) << c.in;
  }
  struct S {
    const char* in;
    const char* suf;
    const char* want;
  };
  // The suffix matches in either case and must end the text, so "x.harx" is kept. A text that is
  // nothing but the suffix stays as well. Quotes come off first: "x.har" in quotes has 7
  // characters and becomes x and six blanks.
  const S sufs[] = {
      {"model.HAR ", ".har", "model     "},
      {".har", ".har", ".har"},
      {"\"x.har\"", ".har", "x      "},
      {"x.harx", ".har", "x.harx"},
  };
  for (const auto& c : sufs) {
    FrameRun f;
    kv::Status st;
    std::string t = c.in;
    kv::KVOMSF(f.run, t, c.suf, st);
    EXPECT_EQ(t, c.want) << c.in;
  }
  FrameRun f;
  kv::Status st;
  std::string big(1025, 'a');
  kv::KVOMQ(f.run, big, st);
  EXPECT_EQ(st.trim(), "E-NEWSTR not long enough");
}

TEST(Strings, ControlCharactersAndStore) {
  FrameRun f;
  kv::Status st;
  const std::string in = std::string("a\tb\rc") + '\x7f';
  std::string out(8, 'z');
  int found = -1, pos = -1;
  // The tab is in the list of characters to replace, so it becomes a blank without being reported.
  // The carriage return and the DEL character are not listed: they become blanks too, and found
  // and pos point to the first of them, at position 4.
  kv::KVRMCC(f.run, in, "\t", " ", out, found, pos, st);
  EXPECT_EQ(out, "a b c   ");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 4);
  kv::KVRMCC(f.run, "plain", "\t", " ", out, found, pos, st);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pos, 0);
  std::string small(3, ' ');
  kv::KVRMCC(f.run, "plain", "\t", " ", small, found, pos, st);
  EXPECT_EQ(st.trim(), "E-OUTSTR not long enough");

  FrameRun g;
  kv::Status s2;
  std::vector<char> store(6, '.');
  // The 2 is the number of characters already in the store, so the text begins at the third place.
  // Five characters would need 2 + 5 = 7 of 6 places and are refused.
  kv::KVCSCA(g.run, "abc", 6, "MXCH", store, 2, s2);
  EXPECT_EQ(std::string(store.begin(), store.end()), "..abc.");
  EXPECT_TRUE(s2.blank());
  kv::KVCSCA(g.run, "abcde", 6, "MXCH", store, 2, s2);
  EXPECT_EQ(s2.trim(), "E-Parameter value problem");
  EXPECT_NE(g.take().find("(ERROR RETURN FROM ROUTINE: KVCSCA)"), std::string::npos);
  s2.clear();
  kv::KVCSCA(g.run, "a", 6, "MXCH", store, -1, s2);
  EXPECT_EQ(s2.trim(), "E--TYPE: 1  POSITION: 110");
}

// One expected answer of the splitter: where the search starts, whether a word is found, and its
// first and last position. The last two are not compared when found is 0.
struct Word {
  int start;
  int found;
  int ws;
  int we;
};

void expect_words(const std::string& line, int usesep, const char* seps, int usequotes,
                  std::initializer_list<Word> words) {
  FrameRun f;
  for (const Word& w : words) {
    kv::Status st;
    int found = -1, ws = -1, we = -1;
    kv::KVGNW3(f.run, line, w.start, usesep, seps, usequotes, found, ws, we, st);
    EXPECT_EQ(found, w.found) << line << " from " << w.start;
    if (w.found) {
      EXPECT_EQ(ws, w.ws) << line << " from " << w.start;
      EXPECT_EQ(we, w.we) << line << " from " << w.start;
    }
    EXPECT_TRUE(st.blank());
  }
}

TEST(Strings, WordSplitter) {
  // The quoted word spans 6 to 10, so its quotes belong to it and the blank inside does not split
  // it. A start of 13 lies past the end and finds nothing.
  expect_words("  ab \"c d\" e", 0, " ", 1,
               {{1, 1, 3, 4}, {5, 1, 6, 10}, {11, 1, 12, 12}, {13, 0, 0, 0}});
  // Without quotes the quoted text is two ordinary words.
  expect_words("  ab \"c d\" e", 0, " ", 0, {{5, 1, 6, 7}, {8, 1, 9, 10}});
  // A separator is a word of its own, so "x,y" yields three words of one character.
  expect_words("x,y", 1, ",", 0, {{1, 1, 1, 1}, {2, 1, 2, 2}, {3, 1, 3, 3}});
  // Separators take precedence over quotes; tabs count as blanks.
  expect_words("k=\"v\";\tz", 1, "=;", 1,
               {{1, 1, 1, 1}, {2, 1, 2, 2}, {3, 1, 3, 5}, {6, 1, 6, 6}, {7, 1, 8, 8}});
  expect_words("ab\"c d", 0, " ", 1, {{1, 1, 1, 4}});  // a quote inside a word is ordinary
  expect_words("   ", 0, " ", 1, {{1, 0, 0, 0}, {9, 0, 0, 0}});

  FrameRun f;
  kv::Status st;
  int found = -1, ws = 0, we = 0;
  // An unmatched quote is reported on the terminal and as "not found", while the status stays
  // blank. A caller that looks at the status alone cannot tell.
  kv::KVGNW3(f.run, "a \"bc", 2, 0, " ", 1, found, ws, we, st);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(f.take(), "  \n a \"bc\n    ?\n  \n  %% No matching quote for quote in position 3.\n");

  kv::KVGNWL(f.run, "  one two", 1, found, ws, we, st);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(ws, 3);
  EXPECT_EQ(we, 5);
}

TEST(Strings, ListSearchesAndTotal) {
  FrameRun f;
  kv::Status st;
  const int arr[6] = {4, 8, 15, 16, 23, 42};
  int total = -1;
  kv::INTTOT(f.run, 6, 0, arr, total, st);
  EXPECT_EQ(total, 0);
  // 4 + 8 + 15 + 16 + 23 + 42 = 108.
  kv::INTTOT(f.run, 6, 6, arr, total, st);
  EXPECT_EQ(total, 108);
  kv::INTTOT(f.run, 6, -1, arr, total, st);
  EXPECT_EQ(st.trim(), "E--TYPE: 1  POSITION: 110");
  st.clear();
  kv::INTTOT(f.run, 6, 7, arr, total, st);  // never beyond the array
  EXPECT_EQ(st.trim(), "E--TYPE: 1  POSITION: 120");
  st.clear();

  int found = -1, pos = -1;
  // The search takes a start and a count, here positions 3 to 6, and the position returned refers
  // to the whole array, not to the start.
  kv::IARFD(f.run, 16, 6, arr, 3, 4, found, pos, st);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 4);
  kv::IARFD(f.run, 4, 6, arr, 2, 5, found, pos, st);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pos, 0);
  // Start 3 with count 5 would end at 7 of 6. The call before, with start 2, ends exactly at 6 and
  // is accepted.
  kv::IARFD(f.run, 4, 6, arr, 3, 5, found, pos, st);
  EXPECT_EQ(st.trim(), "E-END too large");
  st.clear();

  const std::string e1 = "XYZ         ", e2 = "ABC         ", e3 = "ab          ",
                    e4 = "            ";
  const kv::Text list[4] = {e1, e2, e3, e4};
  struct C {
    const char* name;
    int first;
    int count;
    int found;
    int pos;
  };
  // Case and trailing blanks are ignored but leading blanks count. The range limits the search:
  // "AB" stands third and is missed with a count of 2, and "xyz" stands first and is missed from 2
  // on. The 13-character name cannot equal a 12-character element and is simply not found.
  const C cases[] = {
      {"Abc", 1, 4, 1, 2},    {"AB", 1, 4, 1, 3},
      {"AB", 1, 2, 0, 0},     {" abc", 1, 4, 0, 0},
      {"", 1, 4, 1, 4},       {"abc", 1, 0, 0, 0},
      {"xyz   ", 2, 3, 0, 0}, {"ABCDEFGHIJKLM", 1, 4, 0, 0},
  };
  for (const auto& c : cases) {
    kv::Status s2;
    kv::GICFD(f.run, c.name, 4, list, c.first, c.count, found, pos, s2);
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(pos, c.pos) << c.name;
    EXPECT_TRUE(s2.blank());
  }
  kv::GICFD(f.run, "x", 4, list, 0, 1, found, pos, st);
  EXPECT_EQ(st.trim(), "E--TYPE: 1  POSITION: 110");
  st.clear();
  // Start 2 with count 4 would end at 5 of 4.
  kv::GICFD(f.run, "x", 4, list, 2, 4, found, pos, st);
  EXPECT_EQ(st.trim(), "E--TYPE: 1  POSITION: 120");

  // A name longer than the working text: not found among short elements,
  // a capacity problem among long ones.
  const std::string longname(201, 'n');
  kv::Status s3;
  kv::GICFD(f.run, longname, 4, list, 1, 4, found, pos, s3);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(s3.blank());
  const std::string wide(300, ' ');
  const kv::Text wlist[1] = {wide};
  // Elements of 300 characters could hold the 201-character name, so "not found" can no longer be
  // concluded from the lengths and the call has to fail.
  kv::GICFD(f.run, longname, 1, wlist, 1, 1, found, pos, s3);
  EXPECT_EQ(s3.trim(), "E-Parameter value problem");
}

}  // namespace
