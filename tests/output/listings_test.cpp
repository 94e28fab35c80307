// Labelled listings of real and integer rows: values a line, header lines,
// row comments, destinations, and the real text form at its thresholds.
#include <gtest/gtest.h>

#include <vector>

#include "output/array_listings.hpp"
#include "output/how_much_data.hpp"
#include "output/set_writes.hpp"
#include "tests/output/output_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

using kv::ListLabels;
using kv::Status;
using outtest::Out;
using outtest::Sets;

// Lists short vectors through kv::KVOARE, kv::KVTOAR and kv::KVOAIE and compares the complete
// text, so one misplaced blank fails a test. The real form is checked on its own through
// kv::real_text15. A listing test builds a Sets table, takes a unit from create, writes, and then
// calls contents, which closes the unit before the bytes are read. The last test goes the other
// way: it gives the statement written for a set to kv::TXHMDF and reads on from the same unit.
TEST_F(Out, RealTextFormAtItsThresholds) {
  struct Case {
    float v;
    const char* want;
  };
  const Case cases[] = {{1.0f, "  1.0000000    "},         {123.456f, "  123.45600    "},
                        {0.0f, "  0.0000000    "},         {0.015625f, " 1.56250000E-02"},
                        {0.099999998f, " 0.10000000    "}, {12345678.0f, "  12345678.    "},
                        {1.0e8f, " 1.00000000E+08"},       {-2.5f, " -2.5000000    "}};
  for (const Case& c : cases) EXPECT_EQ(kv::real_text15(c.v), c.want) << c.v;
}

TEST_F(Out, RealListings) {
  Sets s({{"ROWS", 'k', {"abcdefghijkl", "r2"}}, {"NUM", 'n', {}}});
  std::vector<float> v(9);
  for (int i = 0; i < 9; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i + 1);
  const int u = create("l.txt");
  Status st;
  // Default labels give bare values, five a line, so the sixth wraps to a second line.
  kv::KVOARE(run, 'u', u, 9, v.data(), 1, 6, 1, ListLabels{}, s.view, st);
  ListLabels lab;
  lab.LABELS = 1;
  lab.ELNMOK = 1;
  lab.SETNO1 = 1;
  lab.IROW = 1;
  // Set 2 (NUM) has no element names, so the headers show numbers; set 1 with IROW = 1 gives the
  // row comment, cut to nine characters and "..".
  lab.SETNO2 = 2;
  lab.DIMCH1 = "1";
  // With labels a line holds four values, so nine values need headers starting at 1, 5 and 9.
  kv::KVOARE(run, 'u', u, 9, v.data(), 1, 9, 1, lab, s.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(contents(u, "l.txt"),
            "   1.0000000       2.0000000       3.0000000       4.0000000       5.0000000\n"
            "   6.0000000\n"
            " \n"
            " !         1              2               3               4\n"
            "   1.0000000       2.0000000       3.0000000       4.0000000     !%1=abcdefghi..\n"
            " !         5              6               7               8\n"
            "   5.0000000       6.0000000       7.0000000       8.0000000\n"
            " !         9\n"
            "   9.0000000\n");
  // Both destinations: the terminal first, then the unit one column over.
  const int w = create("b.txt");
  // Start 1, count 2 and step 4 pick places 1 and 5.
  kv::KVTOAR(run, 'b', w, 12, v.data(), 1, 2, 4, st);
  EXPECT_EQ(take(), "   1.0000000       5.0000000\n");
  EXPECT_EQ(contents(w, "b.txt"), "   1.0000000       5.0000000\n");
  Status s2;
  // The table has two sets, so -1 names none of them.
  lab.SETNO1 = -1;
  kv::KVOARE(run, 'u', u, 9, v.data(), 1, 9, 1, lab, s.view, s2);
  EXPECT_EQ(s2.trim(), "E-Bad SETNO");
}

TEST_F(Out, IntegerListings) {
  Sets s({{"COLS", 'k', {"a1", "a2", "a3", "a4", "a5", "averylongname"}}, {"NUM", 'n', {}}});
  const std::vector<int> v = {7, 8, 9, -1, 0, 2147483647};
  const int u = create("i.txt");
  Status st;
  ListLabels lab;
  lab.LABELS = 1;
  lab.ELNMOK = 1;
  lab.SETNO2 = 1;
  kv::KVOAIE(run, 'u', u, 6, v.data(), 1, 5, 1, lab, s.view, st);  // fits one line: no header
  lab.DIMCH2 = "2";
  lab.DIMCH1 = "1";
  lab.SETNO1 = 2;
  lab.IROW = 2;
  // Five integers fit a line; the sixth gets its own header, and the row comment follows the first
  // line alone.
  kv::KVOAIE(run, 'u', u, 6, v.data(), 1, 6, 1, lab, s.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(contents(u, "i.txt"),
            "               7           8           9          -1           0\n"
            " \n"
            " !%2=         a1          a2          a3          a4          a5\n"
            "               7           8           9          -1           0  !%1=2\n"
            " !%2=averylong..\n"
            "      2147483647\n");
}

TEST_F(Out, StringsReadBackAsTheirStatement) {
  Sets s({{"REG", 'k', {"usa", "eu", "row"}}});
  const int u = create("s.txt");
  Status st;
  kv::QGWSE(run, 't', u, 1, s.view, " ", " ", st);
  // The unit must be closed before its file is read back as text.
  kv::fl_close(run, u);
  const std::string text = support::read_file(path("s.txt"));
  const int r = open_text("t.txt", text);
  char type = 'c';
  kv::FixedStr<3> opt;
  kv::HmdFound found;
  kv::TXHMDF(run, r, 1, type, opt, found, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(found.NDIM, 2);
  EXPECT_EQ(found.OUTSZ[0], 3);
  EXPECT_EQ(found.OUTSZ[1], 12);
  std::string line;
  kv::fl_read_line(run, r, line);
  // The header read leaves the unit at the first element, padded to the 12 characters found as the
  // second size.
  EXPECT_EQ(line, "usa         ");
}

}  // namespace
