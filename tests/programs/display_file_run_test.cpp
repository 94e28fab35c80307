// The Display file of a PARVOSE8 run on the small database, read back
// line by line: with short pages, runs of identical rows meet the page
// breaks, and every row of every column block must still be shown or named
// as identical with a row shown before it, once.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/programs/program_runs.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Parvose8Display, EveryRowIsShownOrNamedOnceAcrossPageBreaks) {
  const fs::path db = runtest::database("small", fs::temp_directory_path());
  runtest::ProgramRun run("parvose8", db);
  const hatest::Outcome o = run.go(
      "log file = run.log;\n"
      "file BASEDATA = base.har;\n"
      "file SAMFILE = sam.har;\n"
      "display file = run.dsp;\n"
      "DPN = no;\n"
      "display length = 20;\n"
      "display decimals = 2;\n"
      "xdisplay SAM01 ;\n");
  ASSERT_EQ(o.code, 0) << o.out;
  std::ifstream f(run.at("run.dsp"));
  std::string line;
  const std::regex heading("^(  COLUMN( +[0-9]+)+| {17,}ROW)$");
  const std::regex row("^ +([0-9]+) [a-z]");
  const std::regex same("^ {22}NEXT ([0-9]+) ROWS ARE IDENTICAL WITH ROW ([0-9]+)\\.$");
  // Per column block (its heading line): how often each row is covered,
  // and the rows shown.
  std::map<std::string, std::map<int, int>> covered;
  std::map<std::string, std::map<int, bool>> shown;
  std::string block;
  int breaks = 0;           // runs named right before a page break
  bool named_last = false;  // the last row line was a run named
  std::smatch m;
  while (std::getline(f, line)) {
    if (std::regex_search(line, m, heading)) {
      block = line;
    } else if (!block.empty() && std::regex_search(line, m, same)) {
      const int n = std::stoi(m[1]), of = std::stoi(m[2]);
      EXPECT_TRUE(shown[block][of]) << "row " << of << " named but not shown: " << line;
      for (int k = of + 1; k <= of + n; ++k) ++covered[block][k];
      named_last = true;
    } else if (!block.empty() && std::regex_search(line, m, row)) {
      const int r = std::stoi(m[1]);
      ++covered[block][r];
      shown[block][r] = true;
      named_last = false;
    } else if (line.find('\f') != std::string::npos && named_last) {
      ++breaks;
    }
  }
  ASSERT_EQ(covered.size(), 7u);  // six blocks of six columns and the row totals
  for (const auto& [b, rows] : covered) {
    SCOPED_TRACE(b);
    for (int r = 1; r <= 36; ++r) EXPECT_EQ(rows.count(r) ? rows.at(r) : 0, 1) << "row " << r;
    EXPECT_EQ(rows.size(), 36u);
  }
  EXPECT_GT(breaks, 0);  // the case looked for is there
}

}  // namespace
