// The FILE checker: the entries it records, and every fault at its place.
#include <gtest/gtest.h>

#include "extras/checker_state.hpp"
#include "extras/statement_checkers.hpp"
#include "extras_fixture.hpp"

namespace {

using xtest::Extras;
using FileChecker = Extras;

// Every case is a sound statement, and the entry it leaves in the file tables is compared field by
// field.
TEST_F(FileChecker, RecordedEntries) {
  struct Case {
    std::string text;
    std::string type, order;
    char form, sep, stat;
    std::string actual, info;
  };
  // Without qualifiers a file is old and a header file. A new text file gets row order unless
  // another is named, and SPREADSHEET brings a comma as separator unless SEPARATOR gives one. The
  // status is 'a' where the statement gives an actual name and 'u' where it does not.
  const std::vector<Case> cases = {
      {"xfile (NEW, TEXT) out3 \"out3.txt\";", "new", "row", 't', ' ', 'a', "out3.txt", ""},
      {"xfile data;", "old", "", 'h', ' ', 'u', "", ""},
      {"xfile (new,gams) g2 #GAMS output# \"g.gms\";", "new", "", 'g', ' ', 'a', "g.gms",
       "GAMS output"},
      {"xfile (New, Text, Col_Order) c1;", "new", "col", 't', ' ', 'u', "", ""},
      {"xfile (NEW, TEXT, SPREADSHEET) s0;", "new", "sso", 't', ',', 'u', "", ""},
      {"xfile (NEW, TEXT, SSE, SEPARATOR = \";\") s1;", "new", "sse", 't', ';', 'u', "", ""},
      {"xfile (NEW, TEXT, SSE, SEPARATOR = \"Tab\") s2;", "new", "sse", 't', '\t', 'u', "", ""},
      {"xfile (text) t1;", "old", "", 't', ' ', 'u', "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    statement(c.text);
    // The entries pile up from case to case, so the count is taken afresh each time and every case
    // needs a logical name of its own.
    const int before = numfl;
    kv::FileResult res;
    kv::QBSFL(run, numfl, res, st);
    ASSERT_TRUE(st.ok());
    const Outcome o = outcome();
    EXPECT_EQ(o.msgs, "");
    // The checks below use numfl as an index, so they make sense only if an entry was added.
    ASSERT_EQ(numfl, before + 1);
    EXPECT_EQ(res.newfl, numfl);
    const auto& t = r5();
    EXPECT_EQ(t.FLTYP(numfl).str(), c.type);
    EXPECT_EQ(t.FLTOO(numfl).trim(), c.order);
    EXPECT_EQ(t.FLFM(numfl), c.form);
    EXPECT_EQ(t.FLSPSP(numfl), c.sep);
    EXPECT_EQ(t.FLSTAT(numfl), c.stat);
    EXPECT_EQ(t.FLANAM(numfl).trim(), c.actual);
    EXPECT_EQ(res.info.trim(), c.info);
    EXPECT_EQ(res.eof, 0);
  }
}

// Each case gives the characters at which faults are reported, counted from 1 at the start of the
// statement, and the exact messages for the INF file.
TEST_F(FileChecker, FaultsAtTheirPlace) {
  struct Case {
    std::string text;
    std::vector<int> at;  // characters of the statement reported
    std::string msgs;
  };
  // A qualifier is judged by those before it: "(new,gams)" passes in the test above, while "(GAMS,
  // NEW)" is reported at GAMS, character 8. Checking goes on after a fault, so one statement can
  // give several reports. In the case with the long names, the 21-letter name starts at 7, the
  // quoted 41-letter name at 29 and the stray x at 73, each name being one character over its
  // limit.
  const std::vector<Case> cases = {
      {"xfile ;",
       {7},
       " ; is reserved as an operator. It cannot be used as the name of a FILE.\n"
       " (See section 4.2.1 of KVD-2.)\n"},
      {"xfile (new) (x) f;",
       {13},
       " ( is reserved as an operator. It cannot be used as the name of a FILE.\n"
       " (See section 4.2.1 of KVD-2.)\n"},
      {"xfile (FOR_UPDATES) upd;",
       {8},
       " File qualifier FOR_UPDATES is not allowed in \"extra\" statements.\n"},
      {"xfile (GAMS, NEW) g2;", {8}, " This is only valid for a NEW file.\n"},
      {"xfile (ROW_ORDER, NEW, TEXT) r;", {8}, " This is only valid for a NEW, TEXT file.\n"},
      {"xfile (NEW, TEXT, SEPARATOR = \"x\") s;",
       {19},
       " This is only valid for a NEW, TEXT file with SPREADSHEET or SSE order.\n"},
      {"xfile (NEW, TEXT, SSE, SEPARATOR = \"ab\") s;",
       {36},
       " The SEPARATOR must be one character or \"TAB\" between double quotes.\n"},
      {"xfile (NEW, TEXT, SSE, SSE) s;",
       {24},
       "Text file output order [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE]\n"
       " has already been specified.\n"},
      {"xfile (header, gams) s;",
       {16},
       " File form [HEADER/TEXT/GAMS] has already been specified.\n"},
      {"xfile base;", {7}, " This has already been used as a logical file name.\n"},
      {"xfile (old, header, new, text x;",
       {21, 26, 31},
       " File origin [OLD/NEW] has already been specified.\n"
       " File form [HEADER/TEXT/GAMS] has already been specified.\n Expected ')'.\n"},
      {"xfile (old x;", {12}, " Expected ',' or ')'.\n"},
      {"xfile (old, ;",
       {13},
       " Expected file qualifier [OLD/NEW], [HEADER/TEXT/GAMS],\n"
       "  [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE] or 'SEPARATOR'.\n"},
      {"xfile (binary) b;",
       {8},
       " Expected file qualifier [OLD/NEW], [HEADER/TEXT/GAMS],\n"
       "  [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE] or 'SEPARATOR'.\n"},
      {"xfile (new, text, sse, separator ;", {34}, " Expected '=' following 'SEPARATOR'.\n"},
      {"xfile (new, text, sse, separator = x) s;",
       {36},
       " Expecting \"<ch>\" - SEPARATOR character.\n"},
      {"xfile abcdefghijklmnopqrstu \"" + std::string(41, 'f') + "\" x;",
       {7, 29, 73},
       " Logical file names are restricted to 20 characters.\n"
       " Actual file names are restricted to 40 characters.\n"
       " Expected information or ';'.\n"},
      {"xfile 1a;", {7}, " Logical file names must begin with a letter.\n"},
      {"xfile 12;", {7}, " Logical file names must begin with a letter.\n"},
      {"xfile a \"\";", {9}, " First character cannot be part of a legal file name.\n"},
      {"xfile a \"x\" \"y\" #i1# #i2#;",
       {13, 22},
       " More than one actual file name given. All but the first are ignored.\n"
       " More than one lot of information given.  All but the first are ignored.\n"},
      {"xfile a #i# x;", {13}, " Expected actual file name or ';'.\n"},
      {"xfile a #i# \"n\" x;", {17}, " Expected ';'.\n"},
      {"xfile a x;", {9}, " Expected actual file name, information or ';'.\n"},
      {"xfile (new) ! ;",
       {13},
       " QORDA-like comments are not allowed in \"extra\" statements.\n"
       " Expected logical file name.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    statement(c.text);
    // The flag is set by hand so that the check at the end of the loop shows the checker clearing
    // it; otherwise it might have been zero all along.
    run.mod<kv::QBSFLG>().TKWRIT = 1;
    const int before = numfl;
    kv::FileResult res;
    kv::QBSFL(run, numfl, res, st);
    // A fault in the user's statement is reported through the messages and NOERR, while the status
    // stays good.
    ASSERT_TRUE(st.ok());
    const Outcome o = outcome();
    std::vector<int> at = c.at;
    EXPECT_EQ(o.at, at);
    EXPECT_EQ(o.msgs, c.msgs);
    // A faulty statement leaves no entry: the count is as before and the result gives file number
    // 0.
    EXPECT_EQ(numfl, before);
    EXPECT_EQ(res.newfl, 0);
    EXPECT_FALSE(noerr());
    EXPECT_FALSE(tkwrit());
  }
}

TEST_F(FileChecker, TextEndingBeforeTheSemicolon) {
  // The stored text has neither a closing bracket nor a semicolon, so the checker runs out of
  // characters while it looks for ',' or ')'. It reports what it expected and sets eof, again with
  // a good status.
  statement("xfile (new");
  kv::FileResult res;
  kv::QBSFL(run, numfl, res, st);
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(res.eof, 1);
  EXPECT_EQ(outcome().msgs, " Expected ',' or ')'.\n");
}

TEST_F(FileChecker, LaterStatementsSeeTheNewFile) {
  // Both statements are stored at once, and begin() chooses the one that the next call checks. The
  // names differ only in letter case, which does not make them different files.
  store({"xfile (new) extra1;", "xfile EXTRA1;"});
  kv::FileResult res;
  begin(1);
  kv::QBSFL(run, numfl, res, st);
  // The model already has six files, so the first new one is number 7.
  EXPECT_EQ(res.newfl, 7);
  begin(2);
  kv::QBSFL(run, numfl, res, st);
  // The second statement is refused, so the count stays at 7. The messages of both calls are read
  // together, which also shows that the first call gave none.
  EXPECT_EQ(numfl, 7);
  EXPECT_EQ(outcome().msgs, " This has already been used as a logical file name.\n");
}

}  // namespace
