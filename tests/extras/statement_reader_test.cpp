// The tokenizer of the extra statements: kinds, texts, lengths and
// positions, the errors it reports itself, and the saved reading position.
#include <gtest/gtest.h>

#include "extras/checker_state.hpp"
#include "extras/statement_reader.hpp"
#include "extras_fixture.hpp"

namespace {

using xtest::Extras;

// Runs the tokenizer over short statements and compares the tokens it returns with tables of
// expected ones. The tokens helper loads a statement, calls QBSNT2 until it yields 'f' or 'e', and
// turns each result into a Tok, so a whole statement can be compared as one vector. Reading starts
// after the keyword: in "xset abc = def;" the first token is at position 6. Good texts must leave
// no error report, while faulty ones must end in 'e' with a message. Other tests call QBSNT2
// directly to follow the reading position through the end of the text, a save and a restore.
struct Tok {
  char kind;
  std::string text;  // "" for a blank text of length 1
  int pos;           // position within the statement, from 1
};

class Tokenizer : public Extras {
 protected:
  // Every token of the statement up to and including the first 'f' or 'e'.
  std::vector<Tok> tokens(const std::string& s) {
    statement(s);
    std::vector<Tok> v;
    // The bound ends the loop even if neither 'f' nor 'e' comes; the vector then differs from the
    // expected one and the test fails instead of hanging.
    for (int guard = 0; guard < 200; ++guard) {
      kv::Token tk;
      kv::QBSNT2(run, 1, tk, st);
      EXPECT_TRUE(st.ok()) << st.str();
      // The text of 'f' and 'e' is not looked at, and a blank text becomes the empty string. The
      // quoted string "" therefore arrives as {'q', ""}, and its length is checked as 1 below, not
      // 0.
      const std::string text = (tk.kind == 'f' || tk.kind == 'e' || tk.text.is_blank())
                                   ? std::string()
                                   : std::string(tk.t().sv());
      if (text.empty()) {
        EXPECT_EQ(tk.len, 1);
      } else {
        EXPECT_EQ(tk.len, static_cast<int>(text.size()));
      }
      // Subtracting at(1) and adding 1 makes the position independent of where the statement lies
      // in the text read.
      v.push_back({tk.kind, text, tk.pos - at(1) + 1});
      if (tk.kind == 'f' || tk.kind == 'e') break;
    }
    return v;
  }
};

// EXPECT_EQ on vectors of Tok needs this comparison, and gtest finds PrintTo below by its argument
// type to show a mismatch in readable form.
bool operator==(const Tok& a, const Tok& b) {
  return a.kind == b.kind && a.text == b.text && a.pos == b.pos;
}
void PrintTo(const Tok& t, std::ostream* os) { *os << t.kind << " '" << t.text << "' @" << t.pos; }

TEST_F(Tokenizer, TokensOfGoodText) {
  struct Case {
    std::string text;
    std::vector<Tok> want;
  };
  // Keywords match as whole words in any case and come back in capitals, so "Sum" gives "SUM" but
  // "sums" stays a name. There is no exponent form: "1.5E3" splits into 1.5 and the name E3. "<="
  // is one token, while "=<" is read as "=" and "LT". Quoted and '#' texts carry the position of
  // their opening mark, and 'f' carries that of the last character.
  const std::vector<Case> cases = {
      {"xset abc = def;",
       {{'n', "abc", 6}, {'o', "=", 10}, {'n', "def", 12}, {'o', ";", 15}, {'f', "", 15}}},
      {"xset sum Sum SUM sums or if;",
       {{'o', "SUM", 6},
        {'o', "SUM", 10},
        {'o', "SUM", 14},
        {'n', "sums", 18},
        {'o', "OR", 23},
        {'o', "IF", 26},
        {'o', ";", 28},
        {'f', "", 28}}},
      {"xset prod maxS MINS and Not lt;",
       {{'o', "PROD", 6},
        {'o', "MAXS", 11},
        {'o', "MINS", 16},
        {'o', "AND", 21},
        {'o', "NOT", 25},
        {'o', "LT", 29},
        {'o', ";", 31},
        {'f', "", 31}}},
      {"xset 12 12.5 12. .5;",
       {{'d', "12", 6},
        {'r', "12.5", 9},
        {'r', "12.", 14},
        {'r', ".5", 18},
        {'o', ";", 20},
        {'f', "", 20}}},
      {"xset 1.5E3 -3;",
       {{'r', "1.5", 6},
        {'n', "E3", 9},
        {'o', "-", 12},
        {'d', "3", 13},
        {'o', ";", 14},
        {'f', "", 14}}},
      {"xset 2ab a.b;",
       {{'n', "2ab", 6},
        {'n', "a", 10},
        {'r', ".", 11},
        {'n', "b", 12},
        {'o', ";", 13},
        {'f', "", 13}}},
      {"xset $pos $POS;", {{'$', "$POS", 6}, {'$', "$POS", 11}, {'o', ";", 15}, {'f', "", 15}}},
      {"xset a<=b a<b a<>b a=<b c>=d>e;",
       {{'n', "a", 6},  {'o', "LE", 7},  {'n', "b", 9},   {'n', "a", 11}, {'o', "LT", 12},
        {'n', "b", 13}, {'n', "a", 15},  {'o', "NE", 16}, {'n', "b", 18}, {'n', "a", 20},
        {'o', "=", 21}, {'o', "LT", 22}, {'n', "b", 23},  {'n', "c", 25}, {'o', "GE", 26},
        {'n', "d", 28}, {'o', "GT", 29}, {'n', "e", 30},  {'o', ";", 31}, {'f', "", 31}}},
      {"xset a\tb(c,d)[x]{y}^*/+&:;",
       {{'n', "a", 6},  {'n', "b", 8},  {'o', "(", 9},  {'n', "c", 10}, {'o', ",", 11},
        {'n', "d", 12}, {'o', ")", 13}, {'o', "[", 14}, {'n', "x", 15}, {'o', "]", 16},
        {'o', "{", 17}, {'n', "y", 18}, {'o', "}", 19}, {'o', "^", 20}, {'o', "*", 21},
        {'o', "/", 22}, {'o', "+", 23}, {'o', "&", 24}, {'o', ":", 25}, {'o', ";", 26},
        {'f', "", 26}}},
      {"xset \"abc\" \"\" #in  fo# \"a;b\";",
       {{'q', "abc", 6},
        {'q', "", 12},
        {'i', "in  fo", 15},
        {'q', "a;b", 24},
        {'o', ";", 29},
        {'f', "", 29}}},
      {"xset \"" + std::string(80, 'x') + "\";",
       {{'q', std::string(80, 'x'), 6}, {'o', ";", 88}, {'f', "", 88}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens(c.text), c.want);
    // A report would contain "%%", so its absence shows that the tokenizer printed no error for a
    // good text.
    EXPECT_EQ(take().find("%%"), std::string::npos);
    EXPECT_TRUE(noerr());
  }
}

TEST_F(Tokenizer, EndOfTextRepeats) {
  statement("xset a;");
  kv::Token tk;
  // The four reads give 'a', ';', 'f' and 'f' again. Reading past the end is allowed and leaves
  // the position at 7, the last character.
  for (int i = 0; i < 4; ++i) kv::QBSNT2(run, 1, tk, st);
  EXPECT_EQ(tk.kind, 'f');
  EXPECT_EQ(tk.pos, at(7));
}

TEST_F(Tokenizer, LongWordsKeepEightyCharacters) {
  // The name fills positions 6 to 95 and a blank follows, so b stands at 97. The ten characters
  // beyond the eightieth are dropped from the text but still read past; otherwise they would come
  // back as a second name.
  const std::vector<Tok> v = tokens("xset " + std::string(90, 'a') + " b;");
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], (Tok{'n', std::string(80, 'a'), 6}));
  EXPECT_EQ(v[1], (Tok{'n', "b", 97}));
}

// Each fault: one report at its place, the message, kind 'e'.
TEST_F(Tokenizer, FaultsAreReportedAtTheirPlace) {
  struct Case {
    std::string text;
    std::vector<Tok> want;  // the tokens, the last of kind 'e'
    // Differs from the token's own position when the fault lies inside it: "12.5.1" starts at 6,
    // but its second point is at 10.
    int marker;             // character of the statement the report points at
    std::string message;
  };
  // One character more than the 80 that a quoted text may hold. The quote is at 6 and the letters
  // start at 7, so the report points at 86, the eightieth letter.
  const std::string q81 = "xset \"" + std::string(81, 'y') + "\";";
  const std::vector<Case> cases = {
      {"xset 12.5.1;", {{'e', "", 6}}, 10, " Two decimal points."},
      {"xset $posx;", {{'e', "", 6}}, 10, " Unexpected word."},
      {"xset $a;", {{'e', "", 6}}, 7, " Unexpected word."},
      {"xset a$b;", {{'n', "a", 6}, {'e', "", 7}}, 8, " Unexpected word."},
      {"xset \"abc;", {{'e', "", 6}}, 10, " Expected '\"'."},
      {q81, {{'e', "", 6}}, 86, " Expected '\"'."},
      {"xset a ! b;",
       {{'n', "a", 6}, {'e', "", 8}},
       8,
       " QORDA-like comments are not allowed in \"extra\" statements."},
      {"xset %;", {{'e', "", 6}}, 6, " Unexpected character '%'.\n   [ICHAR value is 37.]"},
      {"xset ~;", {{'e', "", 6}}, 6, " Unexpected character '~'.\n   [ICHAR value is 126.]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fault clears this flag, so it is set again for each case; the check of tkwrit() below then
    // speaks for this case alone.
    run.mod<kv::QBSFLG>().TKWRIT = 1;
    EXPECT_EQ(tokens(c.text), c.want);
    const std::string o = take();
    const std::string header =
        "  %% Semantic error in Command file statement number 1 near\n"
        "       character number " +
        std::to_string(c.marker) + ".\n";
    // Terminal lines begin with one blank of their own.
    std::string msg = " " + c.message;
    // The search resumes at k + 2, just past the blank put in after the line break at k, so each
    // further line of a message gets one extra blank.
    for (size_t k = msg.find('\n'); k != std::string::npos; k = msg.find('\n', k + 2))
      msg.insert(k + 1, " ");
    EXPECT_NE(o.find(header + msg + "\n"), std::string::npos) << o;
    EXPECT_FALSE(noerr());
    EXPECT_FALSE(tkwrit());
    // A fault in the statement's text is reported and flagged, but it is not a failure of the
    // routine, so the status stays good.
    EXPECT_TRUE(st.ok());
  }
}

TEST_F(Tokenizer, ReportWindowAndMarker) {
  // Two statements precede the faulty one, hence statement number 3 in the report. The first read
  // takes the name a and the second meets the '!', under which the '?' must stand.
  statement("xset a ! b;", {"log file = a.log;", "start with mmnz = 100;"});
  kv::Token tk;
  kv::QBSNT2(run, 1, tk, st);
  kv::QBSNT2(run, 1, tk, st);
  EXPECT_EQ(take(),
            "  \n"
            "  xset a ! b;\n"
            "         ?\n"
            "  %% Semantic error in Command file statement number 3 near\n"
            "       character number 8.\n"
            "  QORDA-like comments are not allowed in \"extra\" statements.\n");
  // The INF file gets the checker's message only.
  EXPECT_EQ(inf(), " QORDA-like comments are not allowed in \"extra\" statements.\n");
}

TEST_F(Tokenizer, SaveAndRestore) {
  statement("xset a b c;");
  kv::Token tk;
  kv::QBSNT2(run, 1, tk, st);
  // Saved after a has been read, so the restore makes b the next token although b and c were read
  // in between.
  kv::QBSSRP(run);
  kv::QBSNT2(run, 1, tk, st);
  kv::QBSNT2(run, 1, tk, st);
  EXPECT_EQ(tk.t().sv(), "c");
  kv::QBSRRP(run, st);
  ASSERT_TRUE(st.ok());
  kv::QBSNT2(run, 1, tk, st);
  EXPECT_EQ(tk.t().sv(), "b");
  // One save serves one restore.
  kv::QBSRRP(run, st);
  EXPECT_EQ(st.trim(), "E-values not stored");
  const std::string o = take();
  EXPECT_NE(o.find("A fatal error has occurred"), std::string::npos);
  EXPECT_NE(o.find("(ERROR RETURN FROM ROUTINE: QBSRRP)"), std::string::npos);
}

}  // namespace
