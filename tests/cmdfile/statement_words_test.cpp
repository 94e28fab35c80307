// Words and values of stored statements: keyword search with the taken
// mark, single values with their kind checks, option letters and yes/no.
#include <gtest/gtest.h>

#include "cmdfile/statement_words.hpp"
#include "cmdfile_fixture.hpp"

namespace {

using cmtest::CmRun;

// Reads short Command files into a CmRun and asks for the stored statements by keyword, by word
// position, or as one typed value, option letter or yes/no. A keyword search marks what it finds
// as taken, which changes later searches, so the tests give their runs statements of their own.
// Answers come back through reference arguments, and failures are read from the run's status and
// its printed report.
TEST(StatementWords, KeywordSearchTakesEachStatementOnce) {
  CmRun r;
  r.read({"check-on-read sets = yes ;", "log only = x ;", "check-on-read all = no ;"});
  ASSERT_TRUE(r.st.ok());
  int s = -1;
  // "log only" shares just its first word with "log file", so s goes from -1 to 0, the answer for
  // no match.
  kv::CMGNCK(r.run, "log file", s, r.cm(), r.st);
  EXPECT_EQ(s, 0);
  std::vector<int> found;
  for (int k = 0; k < 3; ++k) {
    // Case does not matter, and a statement found once is passed over afterwards: the same call
    // gives 1, then 3, then 0.
    kv::CMGNCK(r.run, "CHECK-ON-READ", s, r.cm(), r.st);
    found.push_back(s);
  }
  EXPECT_EQ(found, (std::vector<int>{1, 3, 0}));
  // The sign of the stored start is the taken mark, so code using CMST as a position must allow
  // for negative values.
  EXPECT_LT(r.cm().CMST(1), 0);
  // A taken statement still reads by position.
  std::string w;
  int next = 0;
  // The count 3 skips check-on-read, sets and =. The word yes fills positions 22 to 24, so next,
  // one past it, is 25.
  kv::CMGNWC(r.run, w, 1, 1, next, 3, r.cm(), r.st);
  EXPECT_EQ(w, "yes");
  EXPECT_EQ(next, 25);
}

TEST(StatementWords, WordsOfLongStatements) {
  CmRun r;
  std::vector<std::string> lines{"xset big"};
  for (int i = 0; i < 300; ++i) {
    if (i % 50 == 0) lines.emplace_back();
    lines.back() += " e" + std::to_string(i);
  }
  lines.back() += " ;";
  r.read(lines);
  ASSERT_TRUE(r.st.ok()) << r.st.trim();
  // The entries with one blank each take 30 + 360 + 1000 = 1390 characters, enough to pass 1024.
  ASSERT_GT(r.cm().CMEN(1), 1024);
  std::string w;
  int next = 0;
  // Skipped are xset, big and e0 to e298, 301 words in all.
  kv::CMGNWC(r.run, w, 1, 1, next, 301, r.cm(), r.st);
  EXPECT_EQ(w, "e299");
  kv::CMGNWC(r.run, w, 1, next, next, 0, r.cm(), r.st);
  EXPECT_EQ(w, ";");
  kv::CMGNWC(r.run, w, 1, next, next, 0, r.cm(), r.st);
  EXPECT_EQ(r.st.trim(), "E-Word not found");
}

TEST(StatementWords, SingleValuesAndTheirKinds) {
  struct Case {
    const char* line;
    char kind;
    const char* status;
    int ival;
    float rval;
  };
  // Kind i refuses a sign that r accepts, and r also reads a D exponent. A number not asked for,
  // or not readable, comes back as -1.
  const Case cases[] = {
      {"RQF = 003 ;", 'i', "", 3, -1.0f},
      {"RQF = -3 ;", 'i', "E-Expected integer in Command file statement", -1, -1.0f},
      {"RQF = 2.5 ;", 'r', "", -1, 2.5f},
      {"RQF = 1e ;", 'r', "E-Expected real number in Command file statement", -1, -1.0f},
      {"RQF = -1.5D2 ;", 'r', "", -1, -150.0f},
      {"RQF = ;", 'c', "E-Expected word in Command file statement", -1, -1.0f},
      {"RQF = 3 ;", 'x', "E-Unexpected EXVAL", -1, -1.0f},
  };
  for (const auto& c : cases) {
    CmRun r;
    r.read({c.line});
    ASSERT_TRUE(r.st.ok());
    int found = 0, iv = 0;
    float rv = 0;
    std::string w;
    // Here 3 is the value's word number counted from 1, unlike the skip count of CMGNWC.
    kv::CMPSC(r.run, "RQF =", c.kind, 3, found, w, iv, rv, r.cm(), r.st);
    EXPECT_EQ(r.st.trim(), c.status) << c.line;
    EXPECT_EQ(found, 1);
    EXPECT_EQ(iv, c.ival) << c.line;
    EXPECT_EQ(rv, c.rval) << c.line;
  }
  // Absent: the defaults of a value that is not there.
  CmRun r;
  r.read({"CPU = yes ;"});
  // Starting at 7 shows that an absent statement really sets found to 0.
  int found = 7, iv = 0;
  float rv = 0;
  std::string w;
  kv::CMPSC(r.run, "RQF =", 'i', 3, found, w, iv, rv, r.cm(), r.st);
  EXPECT_TRUE(r.st.ok());
  EXPECT_EQ(found, 0);
  EXPECT_EQ(iv, -1);
}

TEST(StatementWords, RepeatedStatementIsRefusedAtItsFirstCharacter) {
  CmRun r;
  r.read({"CPU = yes ;", "CPU = no ;"});
  r.take();
  int flag = 0;
  kv::CMPYN(r.run, "CPU", flag, "Reporting CPU times", "", r.cm(), r.st);
  EXPECT_EQ(r.st.trim(), "E-Repeated command not allowed here");
  EXPECT_EQ(flag, 0);  // the value is not applied
  const std::string out = r.take();
  // The mark stands under the C, behind the two-blank margin, and the statement shown is the
  // second one.
  EXPECT_NE(out.find("  CPU = NO ;\n  ?"), std::string::npos) << out;
  EXPECT_NE(out.find("statement number 2"), std::string::npos);
  EXPECT_NE(out.find("Found more than one command beginning with"), std::string::npos);
}

TEST(StatementWords, OptionLettersAndYesNo) {
  {
    CmRun r;
    r.read({"duplicate headers = KEEP ;", "assertions = w ;", "NDS = no ;", "SSL = all ;"});
    ASSERT_TRUE(r.st.ok());
    r.take();
    int found = 0;
    char c = '?';
    kv::CMPSOC(r.run, "duplicate headers =", 4, "dkwi", found, c, r.cm(), r.st);
    EXPECT_EQ(c, 'k');
    kv::CMPSOC(r.run, "assertions =", 3, "YWN", found, c, r.cm(), r.st);
    EXPECT_EQ(c, 'W');  // in the option list's own case
    int flag = 1;
    kv::CMPYN(r.run, "NDS", flag, "Doing displays", " ", r.cm(), r.st);
    EXPECT_EQ(flag, 0);
    EXPECT_NE(r.take().find("(Not doing displays.)"), std::string::npos);
    // Only the first letter counts: "all" contains l, but its a is not in "ln".
    kv::CMPSOC(r.run, "SSL", 3, "ln", found, c, r.cm(), r.st);
    EXPECT_EQ(r.st.trim(), "E-Unexpected option all in Command file statement");
    EXPECT_NE(r.take().find("Unexpected word number 3 \"all\" in Command file"), std::string::npos);
  }
  {
    CmRun r;
    r.read({"CPU = yes ;"});
    // Neither 5 nor '?' is a possible answer, so any write would show. CMPSC differs: it stores -1
    // when its statement is absent.
    int flag = 5, found = 0;
    char c = '?';
    kv::CMPYN(r.run, "NDS", flag, "Doing displays", " ", r.cm(), r.st);
    kv::CMPSOC(r.run, "SSL", 3, "aln", found, c, r.cm(), r.st);
    EXPECT_EQ(flag, 5);  // absent: unchanged
    EXPECT_EQ(c, '?');
  }
}

TEST(StatementWords, ExpectedWordMarksTheWordFound) {
  CmRun r;
  r.read({"file input = a.har ;"});
  r.take();
  int next = 0;
  kv::CMEXWD(r.run, "=", 1, next, 2, 1, r.cm(), r.st);
  EXPECT_TRUE(r.st.ok());
  kv::CMEXWD(r.run, "=", 1, next, 3, 1, r.cm(), r.st);
  EXPECT_EQ(r.st.trim(), "E-Error in Command file statement");
  const std::string out = r.take();
  // The word a.har starts at position 14, so after the two-blank margin the mark falls in column
  // 16.
  EXPECT_NE(out.find("  file input = a.har ;\n               ?"), std::string::npos) << out;
  EXPECT_NE(out.find("Expected '=' but found 'a.har'."), std::string::npos);
}

}  // namespace
