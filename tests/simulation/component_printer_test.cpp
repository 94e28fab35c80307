// Compact lists of component numbers: runs, separators and line breaks of
// the two writers.
#include <gtest/gtest.h>

#include "simulation/component_printer.hpp"
#include "tests/simulation/simulation_fixture.hpp"

namespace {

using simtest::SimRun;
using Lines = std::vector<std::string>;

class Printer : public SimRun {
 protected:
  Lines prcmp(const std::vector<int32_t>& list, int width, int first = 0, int count = -1) {
    const int u = text_unit("prcmp" + std::to_string(++n) + ".txt");
    st.clear();
    kv::PRCMP(run, u, static_cast<int>(list.size()), list.data(),
              count < 0 ? static_cast<int>(list.size()) - first : count, first, width, st);
    return lines(u);
  }
  Lines kvlstc(const std::vector<int>& numbers, int width, int linelen = 80) {
    const int u = text_unit("kvlstc" + std::to_string(++n) + ".txt");
    st.clear();
    kv::ListLine acc(linelen);
    for (int x : numbers) kv::KVLSTC(run, u, width, acc, 1, x, st);
    kv::KVLSTC(run, u, width, acc, 0, 0, st);
    return lines(u);
  }
  int n = 0;
};

TEST_F(Printer, RunsOfThreeOrMoreAsRanges) {
  struct Case {
    std::vector<int32_t> list;
    int width;
    Lines want;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 7, 8, 10}, 80, {" 1 - 4, 7, 8, 10"}},
      {{5, 4, 3}, 80, {" 5, 4, 3"}},
      {{6, 6, 7, 8}, 80, {" 6, 6 - 8"}},
      // The range does not fit after the digit: that line ends with ",".
      {{1, 3, 4, 5}, 8, {" 1,", " 3 - 5"}},
      // Numbers keep one spare character; a separator that stays ends a line.
      {{10, 12, 14, 16, 18, 20, 22, 24}, 20, {" 10, 12, 14, 16, 18,", " 20, 22, 24"}},
      {{1, 2, 3, 50, 51, 52, 53}, 11, {" 1 - 3,", " 50 - 53"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prcmp(c.list, c.width), c.want) << c.width;
    EXPECT_TRUE(st.blank()) << st.trim();
  }
}

TEST_F(Printer, FullLinesAtWidthEighty) {
  std::vector<int32_t> list;
  for (int v = 100; v <= 160; v += 2) list.push_back(v);
  std::string first = " ", second = " ";
  for (int v = 100; v <= 130; v += 2) first += std::to_string(v) + (v < 130 ? ", " : ",");
  for (int v = 132; v <= 160; v += 2) second += std::to_string(v) + (v < 160 ? ", " : "");
  EXPECT_EQ(prcmp(list, 80), (Lines{first, second}));
  EXPECT_EQ(first.size(), 80u);
  // Part of the list: entries after the first two, three of them.
  EXPECT_EQ(prcmp({9, 9, 4, 5, 6, 9}, 80, 2, 3), (Lines{" 4 - 6"}));
}

TEST_F(Printer, NoRoomOrBadEntries) {
  EXPECT_EQ(prcmp({123}, 3), Lines{});
  EXPECT_EQ(st.trim(), "E-No room to write next part");
  EXPECT_EQ(prcmp({1, 2, 3}, 4), Lines{});  // "1 - 3" needs 6
  EXPECT_EQ(st.trim(), "E-No room to write next part");
  prcmp({4, -1}, 80);
  EXPECT_EQ(st.trim(), "E-Negative integer not allowed here");
  prcmp({1, 2}, 80, 1, 2);  // beyond the list
  EXPECT_TRUE(st.error());
}

TEST_F(Printer, PairsJoinedInFeedOrder) {
  EXPECT_EQ(kvlstc({1, 2, 3, 5, 7, 8}, 80), (Lines{" 1-3, 5, 7-8"}));
  EXPECT_EQ(kvlstc({4}, 80), (Lines{" 4"}));
  EXPECT_EQ(kvlstc({3, 2, 1}, 80), (Lines{" 3, 2, 1"}));
  EXPECT_EQ(kvlstc({}, 80), Lines{});
  // Width 20: full lines end with ","; a continued line has no leading blank.
  EXPECT_EQ(kvlstc({1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 19, 20}, 20),
            (Lines{" 1-2, 4-5, 7-8,", "10-11, 13-14, 16-17,", "19-20"}));
  // The line's length bounds the width.
  EXPECT_EQ(kvlstc({1, 3, 5, 7, 9, 11}, 80, 12), (Lines{" 1, 3, 5, 7,", "9, 11"}));
  // An item wider than any line stands alone on one.
  EXPECT_EQ(kvlstc({1000, 1001}, 4), (Lines{" 1000-1001"}));
  EXPECT_TRUE(st.blank());
}

TEST_F(Printer, TerminalLinesGetTheLeadingBlank) {
  std::vector<int32_t> list = {2, 3, 4};
  kv::PRCMP(run, 0, 3, list.data(), 3, 0, 80, st);
  kv::ListLine acc;
  for (int x : {7, 8}) kv::KVLSTC(run, 0, 80, acc, 1, x, st);
  kv::KVLSTC(run, 0, 80, acc, 0, 0, st);
  EXPECT_EQ(take(), "  2 - 4\n  7-8\n");
}

}  // namespace
