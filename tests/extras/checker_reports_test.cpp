// Error reports of the checkers: the statement window and marker, the
// flags a report clears, the word check, and the internal errors.
#include <gtest/gtest.h>

#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/statement_reader.hpp"
#include "extras_fixture.hpp"

namespace {

using xtest::Extras;
using Reports = Extras;

// The two lines of the window after the blank line of a report.
std::pair<std::string, std::string> window(const std::string& o) {
  std::istringstream is(o);
  std::string blank, w, m;
  std::getline(is, blank);
  std::getline(is, w);
  std::getline(is, m);
  return {w.substr(2), m.substr(2)};
}

TEST_F(Reports, WindowOfLongStatements) {
  struct Case {
    int length;  // of the statement
    int fault;   // character of the statement reported
    int first;   // first character shown
    int marker;  // column of the marker in the window
  };
  const std::vector<Case> cases = {
      {100, 100, 25, 76},                      // at the ";": the last 76
      {150, 51, 14, 38},                       // 50 characters in: from 37 before the fault
      {150, 39, 1, 39},                        // 38 after the start: still the first 76
      {150, 40, 3, 38},   {150, 112, 75, 38},  // 38 before the end: the last 76
      {150, 113, 75, 39}, {76, 70, 1, 70},     // a statement of 76 characters is shown whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.fault);
    std::string s = "xset ";
    while (static_cast<int>(s.size()) < c.length - 1) s += static_cast<char>('a' + s.size() % 26);
    s += ";";
    statement(s);
    kv::QBSSE2(run, 0, at(c.fault), st);
    ASSERT_TRUE(st.ok());
    const auto [w, m] = window(take());
    EXPECT_EQ(w, s.substr(c.first - 1, 76));
    EXPECT_EQ(m, std::string(c.marker - 1, ' ') + "?");
  }
}

TEST_F(Reports, SemanticReportClearsBothFlagsAndNamesTheStatement) {
  store({"log file = a.log;", "xset a SIZE 2;", "xset b SIZE 3;"});
  for (int n : {2, 3}) {
    begin(n);
    EXPECT_TRUE(noerr());
    kv::QBSME2(run, 0, at(6, n), st);
    ASSERT_TRUE(st.ok());
    EXPECT_FALSE(noerr());
    EXPECT_FALSE(tkwrit());
    EXPECT_NE(take().find("%% Semantic error in Command file statement number " +
                          std::to_string(n) + " near\n       character number 6."),
              std::string::npos);
  }
}

TEST_F(Reports, AReportOutsideTheStatementIsAnInternalError) {
  statement("xset a SIZE 2;");
  kv::QBSSE2(run, 0, at(14) + 4, st);
  EXPECT_EQ(st.trim(), "E-CMCHPS is out of range");
  EXPECT_TRUE(noerr());
  EXPECT_NE(take().find("(ERROR RETURN FROM ROUTINE: QBSSE2)"), std::string::npos);
}

TEST_F(Reports, SemanticReportNeedsSemanticChecks) {
  statement("xset a SIZE 2;");
  run.mod<kv::QBSFLG>().SEMCHK = 0;
  kv::QBSME2(run, 0, at(6), st);
  EXPECT_EQ(st.trim(), "E-Cannot be semantic error if SEMCHK is FALSE");
  const std::string o = take();
  EXPECT_NE(o.find("A fatal error has occurred"), std::string::npos);
  EXPECT_NE(o.find("(ERROR RETURN FROM ROUTINE: QBSME2)"), std::string::npos);
  EXPECT_NE(inf().find("A fatal error has occurred"), std::string::npos);
}

TEST_F(Reports, RequiredWord) {
  struct Case {
    std::string text;
    int err;
  };
  for (const Case& c : std::vector<Case>{
           {"from", 0}, {"From", 0}, {"FROM", 0}, {"FROMX", 1}, {"\"FROM\"", 1}, {"", 1}}) {
    SCOPED_TRACE(c.text);
    statement("xtransfer " + c.text + ";");
    kv::Token tk;
    kv::QBSNT2(run, 1, tk, st);
    if (c.text.empty()) kv::QBSNT2(run, 1, tk, st);  // the end of the statement
    int err = -1;
    kv::QBSXW(run, tk, "FROM", err, st);
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(err, c.err);
    const std::string o = take();
    EXPECT_EQ(o.find("  Expecting 'FROM'.\n") != std::string::npos, c.err == 1) << o;
    EXPECT_EQ(noerr(), c.err == 0);
  }
}

}  // namespace
