// The "how much data" statement: what is written, how it is parsed (every
// reason text of a faulty one), and how the sizes found are matched.
#include <gtest/gtest.h>

#include "output/how_much_data.hpp"
#include "tests/output/output_fixture.hpp"

namespace {

using kv::HmdShape;
using kv::Status;
using kv::TextAct;
using outtest::Out;

// One call that writes a statement, with the exact text expected. Unused sizes are given as 1,
// never 0, and an empty want means that the file must stay empty.
struct Written {
  const char* order;
  char type;
  int sizes[7];
  int hdrln;
  int cmts;
  const char* want;
};

TEST_F(Out, StatementsWrittenForEachOrder) {
  // An order word appears only when more than one size is left: {5, 1, ...} gives plain "5
  // integer". When all the sizes are 1, a single 1 is still written. The spreadsheet form puts
  // commas after the sizes where the others use blanks, and 2x3x4 is announced as 4 matrices of
  // 2x3.
  const Written cases[] = {
      {"row",
       'r',
       {3, 4, 1, 1, 1, 1, 1},
       0,
       0,
       " \n ! (Entries are written one \"row\" at a time - maximum of 4 per line.)\n \n \n"
       " 3 4  real row_order;\n \n"},
      {"col",
       'r',
       {3, 4, 1, 1, 1, 1, 1},
       1,
       0,
       " \n ! (Entries are written one \"column\" at a time - maximum of 4 per line.)\n \n"
       " 3 4  real col_order header \"ABCD\" longname\n \"Prices\" ;\n \n"},
      {"sso", 'r', {3, 4, 1, 1, 1, 1, 1}, 0, 0, " \n \n 3,4, real spreadsheet;\n \n"},
      {"row",
       'i',
       {5, 1, 1, 1, 1, 1, 1},
       0,
       1,
       " \n ! Showing this as an array of size 5\n \n \n 5  integer ;\n \n"},
      {"row", 'r', {1, 1, 1, 1, 1, 1, 1}, 0, 0, " \n \n 1  real ;\n \n"},
      {"sso",
       'r',
       {2, 3, 4, 1, 1, 1, 1},
       0,
       0,
       " \n ! (The next array is shown as 4 matrices - each of size 2x3.)\n \n \n"
       " 2,3,4, real spreadsheet;\n \n"},
      {"sse", 'r', {2, 3, 4, 1, 1, 1, 1}, 0, 0, ""},  // labelled spreadsheet: no statement, no
                                                      // matrices comment
  };
  int n = 0;
  for (const Written& c : cases) {
    // Each case has its own file, so a comparison sees one statement and nothing from the case
    // before.
    const std::string name = "w" + std::to_string(++n) + ".txt";
    const int u = create(name);
    Status st;
    kv::FixedStr<3> opt(c.order);
    HmdShape sh;
    // The header and long name are passed in every case but show only where hdrln is 1. The blanks
    // after "Prices" are dropped within the quotes.
    kv::TXPHMD(run, TextAct::Write, u, c.type, 1, 0, opt, ',', 0, c.cmts, c.sizes, 1, c.hdrln,
               "ABCD", "Prices   ", sh, st);
    EXPECT_TRUE(st.blank()) << st.trim();
    EXPECT_EQ(contents(u, name), c.want) << c.order << " " << c.type;
  }
}

TEST_F(Out, ShownSizesDropOrKeepDimensionsOfSizeOne) {
  const int sizes[7] = {1, 5, 1, 3, 1, 1, 1};
  HmdShape sh;
  Status st;
  kv::FixedStr<3> opt("row");
  const int u = create("a.txt");
  kv::TXPHMD(run, TextAct::Write, u, 'r', 1, 0, opt, ',', 0, 0, sizes, 1, 0, " ", " ", sh, st);
  // Dimensions of size 1 are dropped, leaving 5 and 3. DIMMAP gives the original place of each one
  // kept, counted from 1: the 5 was dimension 2 and the 3 was dimension 4.
  EXPECT_EQ(sh.NDIM, 2);
  EXPECT_EQ(sh.OUTSZ[0], 5);
  EXPECT_EQ(sh.OUTSZ[1], 3);
  EXPECT_EQ(sh.DIMMAP[0], 2);
  EXPECT_EQ(sh.DIMMAP[1], 4);
  const int v = create("b.txt");
  // With the flag after KNOWSZ on, the ones before the last larger size are kept, giving 1 5 1 3,
  // but the three at the end are still dropped.
  kv::TXPHMD(run, TextAct::Write, v, 'r', 1, 1, opt, ',', 0, 0, sizes, 1, 0, " ", " ", sh, st);
  EXPECT_EQ(sh.NDIM, 4);
  EXPECT_TRUE(has(contents(v, "b.txt"), "\n 1 5 1 3  real row_order;\n"));
}

// Parses one statement from a file with the expected type and sizes.
struct Parsed {
  // This is 1 for a statement that can be used and 0 for one that is faulty, missing or of the
  // wrong size. It must be checked along with st, which can be blank even when this is 0.
  int hmdok;
  HmdShape sh;
  // The order starts as "row" and changes only if the statement names another one. After a faulty
  // statement in recovery mode it is "xxx".
  std::string opt;
  std::string shown;
  Status st;
};

class Hmd : public Out {
 protected:
  // Without sizes the call is told that they are not known, so those found are accepted as they
  // stand and the array of ones merely fills the argument. The static counter runs on across
  // tests, so no two calls share a file name.
  Parsed parse(const std::string& text, char type, const int* sizes = nullptr) {
    static int n = 0;
    const std::string name = "p" + std::to_string(++n) + ".txt";
    const int u = open_text(name, text);
    Parsed p;
    kv::FixedStr<3> opt("row");
    const int none[7] = {1, 1, 1, 1, 1, 1, 1};
    kv::TXPHMD(run, TextAct::Read, u, type, sizes ? 1 : 0, 0, opt, ',', 0, 0, sizes ? sizes : none,
               1, 0, " ", " ", p.sh, p.st);
    p.hmdok = p.sh.HMDOK;
    p.opt = std::string(opt.trim());
    // Collecting the output here leaves the next call with its own messages only. Checks that a
    // text is absent depend on that.
    p.shown = take();
    return p;
  }
};

TEST_F(Hmd, GoodStatements) {
  struct Case {
    const char* text;
    char type;
    int ndim;
    int s1, s2;
    const char* opt;
  };
  // Capitals do not matter, a statement may run over several lines, and what follows the semicolon
  // is ignored. For character data the string length becomes the second size, so "5 string length
  // 12" gives 5 and 12. Real is assumed when no type is named. Inside quotes, semicolons and "!!"
  // belong to the long name.
  const Case cases[] = {
      {"2,3 REAL Col_Order;\n", 'r', 2, 2, 3, "col"},
      {"! comment\n\n  2 ! first size\n!\n 3 real\n spreadsheet ; 9 9 9\n", 'r', 2, 2, 3, "sso"},
      {"5 string length 12;\n", 'c', 2, 5, 12, "row"},
      {"4 integer header \"AB\" longname \"a, b; c !! d\" ;\n", 'i', 1, 4, 1, "row"},
      {"3 4 coefficient ABC (REG,COM) xyz;\n", 'r', 2, 3, 4, "row"},
      {"7\r\n real ;\r\n", 'r', 1, 7, 1, "row"},  // CRLF lines
      {"1 2 header\n\"ABCD\";\n", 'r', 2, 1, 2, "row"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.text, c.type);
    EXPECT_TRUE(p.st.blank()) << c.text << p.st.trim();
    EXPECT_EQ(p.hmdok, 1) << c.text << p.shown;
    EXPECT_EQ(p.sh.NDIM, c.ndim) << c.text;
    EXPECT_EQ(p.sh.OUTSZ[0], c.s1) << c.text;
    EXPECT_EQ(p.sh.OUTSZ[1], c.s2) << c.text;
    EXPECT_EQ(p.opt, c.opt) << c.text;
  }
  // The bracketed list is shown as part of the coefficient, while the word after it is passed
  // over.
  EXPECT_TRUE(has(parse("3 4 coefficient ABC (REG,COM) xyz;\n", 'r').shown,
                  " Coefficient = ABC (REG,COM)."));
}

TEST_F(Hmd, FaultyStatementsGiveTheirReasons) {
  // In recovery mode a faulty statement leaves the status blank, so the fault shows only in hmdok,
  // in the order "xxx" and in the messages.
  recovery(true);
  struct Case {
    const char* text;
    char type;
    const char* reason;
  };
  // A single ! starts a comment even inside quotes, so "a ! b" loses its closing quote, unlike the
  // "!!" accepted among the good statements. Character data takes one size before 'strings',
  // because the string length is the other.
  const Case cases[] = {
      {"5 strings 12;\n", 'c', "expecting 'length'"},
      {"5 strings length x;\n", 'c', "expecting integer to indicate length of each string"},
      {"1 2 3 4 5 6 7 8;\n", 'r', "found more than 7 sizes"},
      {"real 3;\n", 'r', "found an integer after one of order, type etc was specified"},
      {"3 row_order col_order;\n", 'r', "order found specified twice"},
      {"3 real real;\n", 'r', "type was specified twice"},
      {"3 integer strings length 2;\n", 'i', "Type already specified in character case"},
      {"strings length 2;\n", 'c', "no sizes were specified"},
      {";\n", 'r', "no sizes were specified"},
      {"5 6 strings length 12;\n", 'c', "more than one size was given before the word 'strings'"},
      {"2 3 4 integer;\n", 'i', "more than 2 sizes were specified for integer data"},
      {"3 coefficient;\n", 'r', "no coefficient name was specified"},
      {"3 header ABCD;\n", 'r', "was expecting \""},
      {"3 longname \"a ! b\";\n", 'r', "was expecting closing \""},
      {"3 header \"\";\n", 'r', "did not expect two adjacent \""},
      {"3 header \"ABCDE\";\n", 'r', "found header name with more than 4 characters"},
      {"3 reals;\n", 'r', "encoutered unexpected word 'reals'"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.text, c.type);
    EXPECT_TRUE(p.st.blank()) << c.text;
    EXPECT_EQ(p.hmdok, 0) << c.text;
    EXPECT_EQ(p.opt, "xxx") << c.text;
    EXPECT_TRUE(has(p.shown, std::string("text file,\n   ") + c.reason + ".")) << c.text << p.shown;
    EXPECT_TRUE(has(p.shown, " In all cases a semicolon ';' is required at the end.")) << c.text;
    EXPECT_TRUE(has(p.shown, " Line: ")) << c.text;
  }
  // The limit for a long name is tried from both sides: 71 characters are refused and 70 accepted.
  const Parsed longname = parse("3 longname \"" + std::string(71, 'x') + "\";\n", 'r');
  EXPECT_TRUE(has(longname.shown, "found a long name with more than 70 characters"));
  const Parsed seventy = parse("3 longname \"" + std::string(70, 'x') + "\";\n", 'r');
  EXPECT_EQ(seventy.hmdok, 1);
  // The help names only the form that was expected.
  EXPECT_FALSE(has(parse("3 reals;\n", 'r').shown, "character string data"));
  EXPECT_TRUE(has(parse("5 strings 12;\n", 'c').shown, "character string data"));
  EXPECT_FALSE(has(parse("5 strings 12;\n", 'c').shown, "For real or integer data"));
}

TEST_F(Hmd, FaultsWithoutHelp) {
  recovery(true);
  struct Case {
    std::string text;
    char type;
    const char* message;
  };
  // These faults have messages of their own and do not bring up the general help. "3 4;" names no
  // type and so counts as real. In the last case, 7 characters and 494 blanks put the x in column
  // 502, past the limit of 500.
  const Case cases[] = {
      {"3 4;\n", 'i', " Expected integer data but found real data on the file."},
      {"3 coefficient A ( ;\n", 'r', " Expecting closing )"},
      {"3 coefficient A () ;\n", 'r', " Did not expect adjacent brackets ()"},
      {"3 4\n real\n", 'r', "  End of file reached unexpectedly while reading data from a text"},
      {"3 real;" + std::string(494, ' ') + "x\n", 'r', "has more than 500 characters."},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.text, c.type);
    EXPECT_EQ(p.hmdok, 0) << c.text;
    EXPECT_TRUE(has(p.shown, c.message)) << c.text << p.shown;
    EXPECT_FALSE(has(p.shown, "In all cases")) << c.text;
  }
  // Blanks up to column 512 do not make a line too long.
  EXPECT_EQ(parse("3 real;" + std::string(505, ' ') + "\n", 'r').hmdok, 1);
}

// The same kind of fault now sets the status, and both the parsing routine and its caller report
// their error return.
TEST_F(Hmd, OutsideRecoveryAFaultStopsTheRun) {
  recovery(false);
  const Parsed p = parse("3 reals;\n", 'r');
  EXPECT_EQ(p.st.trim(), "E-Unexpected input in non-recovery mode");
  EXPECT_TRUE(has(p.shown, "(ERROR RETURN FROM ROUTINE: TXHMDF)"));
  EXPECT_TRUE(has(p.shown, "(ERROR RETURN FROM ROUTINE: TXPHMD)"));
}

// Running out of lines before a statement has begun is not an error, so the status stays blank. A
// file that ends in the middle of a statement gets the end-of-file message instead.
TEST_F(Hmd, NoStatementOnTheFile) {
  const Parsed p = parse("! only comments\n\n   \n", 'r');
  EXPECT_TRUE(p.st.blank());
  EXPECT_EQ(p.hmdok, 0);
  EXPECT_TRUE(has(p.shown, " There is no \"how much data\" information on the file."));
}

// Sizes of 1 may be left out: "5 3" matches 1x5x1x3 with EXACT 0, and giving all four sizes sets
// EXACT to 1. The order must agree, so 3x5 is refused although it holds as many values, and the
// status stays blank.
TEST_F(Hmd, SizesFoundAreMatchedWithThoseExpected) {
  const int want[7] = {1, 5, 1, 3, 1, 1, 1};
  Parsed p = parse("5 3;\n", 'r', want);
  EXPECT_EQ(p.hmdok, 1);
  EXPECT_EQ(p.sh.EXACT, 0);
  p = parse("1 5 1 3;\n", 'r', want);
  EXPECT_EQ(p.hmdok, 1);
  EXPECT_EQ(p.sh.EXACT, 1);
  p = parse("3 5;\n", 'r', want);
  EXPECT_EQ(p.hmdok, 0);
  EXPECT_TRUE(p.st.blank());
  EXPECT_TRUE(has(p.shown, " Expecting data of size 5x3 but found data of size 3x5"));
}

TEST_F(Out, TerminalReadAnnouncesTheSize) {
  const int sizes[7] = {3, 4, 1, 1, 1, 1, 1};
  HmdShape sh;
  Status st;
  kv::FixedStr<3> opt("row");
  // Unit 0 is the terminal. No statement is parsed there: the known size is announced and HMDOK is
  // set to 1.
  kv::TXPHMD(run, TextAct::Read, 0, 'r', 1, 0, opt, ',', 0, 0, sizes, 1, 0, " ", " ", sh, st);
  EXPECT_EQ(sh.HMDOK, 1);
  EXPECT_EQ(take(), "  \n  Expecting input of an array of size 3x4\n");
  // With KNOWSZ at 0 there is no size to announce, so a terminal read is refused.
  kv::TXPHMD(run, TextAct::Read, 0, 'r', 0, 0, opt, ',', 0, 0, sizes, 1, 0, " ", " ", sh, st);
  EXPECT_EQ(st.trim(), "E-Unexpected KNOWSZ");
}

}  // namespace
