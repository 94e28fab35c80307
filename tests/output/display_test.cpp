// The Display file: line templates, the page control, paged tables with
// their totals and identical rows, submatrices of larger arrays, and whole
// pages in both page modes.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <limits>
#include <vector>

#include "output/display_pages.hpp"
#include "output/page_control.hpp"
#include "output/paged_tables.hpp"
#include "output/submatrix_display.hpp"
#include "tests/output/output_fixture.hpp"

namespace {

using kv::Line200;
using kv::Status;
using outtest::Out;
using outtest::Sets;

class Display : public Out {
 protected:
  Sets sets{{{"IND", 'k', {"agric", "manuf"}},
             {"COM", 'k', {"food", "steel", "services"}},
             {"REG", 'n', {}},
             {"R2", 'k', {"r1", "r2", "r3", "r4", "r5"}}}};
  int unit = 0;
  void SetUp() override {
    Out::SetUp();
    unit = create("d.dsp");
    Status st;
    int u = unit;
    kv::KVUNIT(run, "w200", u, st);
  }
  std::string file() { return contents(unit, "d.dsp"); }
  // Expands one template with the given items at width 80.
  std::string expand(const std::string& t,
                     std::vector<std::string> items = {"3", "7", "", "1", "4"}, int width = 80) {
    const int u = create("t" + std::to_string(++nt) + ".txt");
    std::vector<Line200> it;
    std::vector<int> ln;
    for (const std::string& s : items) {
      it.emplace_back(s);
      ln.push_back(static_cast<int>(s.size()));
    }
    Status st;
    kv::WRPARL(run, u, {Line200(t)}, 1, 1, it, ln, width, st);
    EXPECT_TRUE(st.blank());
    std::string f = contents(u, "t" + std::to_string(nt) + ".txt");
    if (!f.empty()) f.pop_back();
    return f;
  }
  int nt = 0;
  // Pages of 25 lines with a one-line header and footer, each table on its
  // own pages, values without decimals and no totals.
  static kv::DisplayPage pages(const char* head, const char* foot) {
    kv::DisplayPage pg;
    pg.PAGSET[0] = 25;
    pg.PAGSET[3] = 3;
    pg.LAYSET[0] = 2;
    pg.NUMSET[1] = 0;
    pg.HEADLN = {Line200(head)};
    pg.NHEAD = 1;
    pg.FOOTLN = {Line200(foot), Line200(), Line200(), Line200()};
    pg.NFOOT = 1;
    return pg;
  }
  // A one-column table of the values; the file it gives.
  std::string column(const std::vector<float>& m, kv::DisplayPage& pg) {
    pg.IUNIT = unit;
    const int n = static_cast<int>(m.size());
    Status st;
    kv::WR2DMT(run, 'r', m.data(), nullptr, n, 1, 1, 1, n, 1, 1, 1, pg, 1, 0, 0, 0, 0, sets.view,
               st);
    EXPECT_TRUE(st.blank()) << st.trim();
    return file();
  }
};

TEST_F(Display, TemplateItemsAndGroups) {
  struct Case {
    const char* templ;
    std::string want;
  };
  const Case cases[] = {
      {"Page %1 of this Display file", "Page 3 of this Display file"},
      {"%0 %7 %x %1a % end", "%0 %7 %x %1a % end"},
      {"%+1 and (page %1)", "3 and (page %1)"},
      {"x %3 y", "x  y"},
      {"%C(TITLE%C)", std::string(37, ' ') + "TITLE"},
      {"a%L(%L)b", "ab"},
      {"%L(abc", "%L(abc"},
      {"x %1 %C(y%C)", "x %1" + std::string(35, ' ') + "y"},
      // A left group takes only its own text: the centred part inside it
      // stands beyond its count.
      {"%L(in%C(mid%C)%L)", "in"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.templ), c.want) << c.templ;
  EXPECT_EQ(expand("a%3b c"), "a%3b c");  // "%3b" is no item reference
  // Right-justified: ends at the width, of which the last column is not written.
  EXPECT_EQ(expand("%R(Page %1%R)", {"12"}), std::string(73, ' ') + "Page 1");
  EXPECT_EQ(expand(std::string(90, 'z') + "%C(x%C)"), std::string(79, 'z'));
  Status st;
  kv::WRPARL(run, unit, {Line200("x")}, 2, 1, {}, {}, 80, st);  // nothing to expand
  EXPECT_EQ(file(), "");
}

TEST_F(Display, ClosingAPageFillsItToTheFooter) {
  kv::PageFrame f;
  f.IUNIT = unit;
  f.PAGLEN = 50;
  const std::vector<Line200> foot = {Line200("foot %1")};
  const std::vector<Line200> none;
  f.FOOTLN = &foot;
  f.HEADLN = &none;
  f.THEDLN = &none;
  kv::PageState p;
  p.PAGOPN = 1;
  p.NUSED = 20;
  p.NFOOT = 1;
  p.NEWPAG = 2;
  p.PAGENO = 4;
  Status st;
  kv::CHKNPG(run, f, 1, p, st);
  EXPECT_EQ(p.NUSED, 50);
  std::string want;
  for (int i = 0; i < 32; ++i) want += " \n";
  EXPECT_EQ(file(), want + "foot 4\n");
}

// The example block of a table: two named columns, three named rows, row
// and column totals, two decimals in fields of 8.
TEST_F(Display, TableWithTotalsAndLabels) {
  const std::vector<float> m = {1.5f, 0.0f, 3.0f, 2.25f, 10.0f, 4.0f};
  kv::DisplayPage pg;
  pg.IUNIT = unit;
  pg.PAGSET[0] = 58;
  pg.PAGSET[1] = 50;
  pg.NUMSET[0] = 8;
  pg.NUMSET[1] = 2;
  pg.NUMSET[3] = 0;
  pg.FOOTLN.resize(4);
  Status st;
  kv::WR2DMT(run, 'r', m.data(), nullptr, 3, 2, 1, 1, 3, 2, 1, 1, pg, 1, 2, 1, 0, 0, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(file(),
            " \n"
            "  COLUMN              1        2     ROW\n"
            "  ROW                                TOTALS\n"
            " No. Name          agric    manuf\n"
            "   1 food            1.50     2.25     3.75\n"
            "   2 steel           0.0*    10.00    10.00\n"
            "   3 services        3.00     4.00     7.00\n"
            "   COLUMN\n"
            "   TOTALS            4.50    16.25    20.75\n");
  EXPECT_EQ(pg.PAGSET[4], 9);  // the lines written
}

// Values that are not numbers, infinities, a negative zero and the largest
// values, with their totals (an infinity less an infinity, a sum beyond the
// largest): the table raises no flag that the run's arithmetic check would
// find.
TEST_F(Display, SpecialValuesAndTheirTotalsRaiseNoFlag) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> m = {inf, -inf, nan, -0.0f, FLT_MAX, FLT_MAX};
  kv::DisplayPage pg;
  pg.IUNIT = unit;
  pg.PAGSET[0] = 58;
  pg.PAGSET[1] = 50;
  pg.NUMSET[0] = 8;
  pg.NUMSET[1] = 2;
  pg.NUMSET[3] = 0;
  pg.FOOTLN.resize(4);
  Status st;
  std::feclearexcept(FE_ALL_EXCEPT);
  kv::WR2DMT(run, 'r', m.data(), nullptr, 3, 2, 1, 1, 3, 2, 1, 1, pg, 1, 2, 1, 0, 0, sets.view, st);
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW), 0);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(pg.PAGSET[4], 9) << file();
}

TEST_F(Display, BlocksOfColumnsAndTheMatrixTotal) {
  // Three columns and room for three: one full block with its column
  // totals, then a block of the row totals alone.
  const std::vector<int> m = {1, 2, 3, 4, 5, 6};
  kv::DisplayPage pg;
  pg.IUNIT = unit;
  pg.PAGSET[1] = 53;  // (53 - 17) / 12 = 3 columns of integers
  pg.NUMSET[3] = 0;
  pg.FOOTLN.resize(4);
  Status st;
  kv::WR2DMT(run, 'i', nullptr, m.data(), 1, 1, 2, 3, 2, 3, 1, 1, pg, 1, 0, 0, 0, 0, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(file(),
            " \n"
            "  COLUMN                1           2           3\n"
            "  ROW\n"
            "         1                 1           3           5\n"
            "         2                 2           4           6\n"
            "   COLUMN\n"
            "   TOTALS                  3           7          11\n"
            " \n"
            "                     ROW\n"
            "  ROW                TOTALS\n"
            "         1                 9\n"
            "         2                12\n"
            "   MATRIX\n"
            "   TOTAL                  21\n");
}

TEST_F(Display, LayoutCodesAndZeroMarks) {
  struct Case {
    int code, nrows, ncols, ndec;
    std::vector<float> m;
    std::string want;
  };
  const Case cases[] = {
      // A single value: code 1 becomes 5, then 2: no totals.
      {1, 1, 1, 3, {0.0f}, " \n  COLUMN               1\n  ROW\n         1           0.00*\n"},
      {1, 1, 1, 3, {1e-9f}, " \n  COLUMN               1\n  ROW\n         1           0.000\n"},
      // Code 3: the row totals alone and the matrix total.
      {3,
       2,
       2,
       0,
       {1, 2, -1, -2},
       " \n                   ROW\n  ROW              TOTALS\n         1             0.*\n"
       "         2             0.*\n   MATRIX\n   TOTAL               0.*\n"},
      // Code 2: values only; exponent form for a value past the field.
      {2,
       1,
       2,
       2,
       {123456.0f, -0.5f},
       " \n  COLUMN              1        2\n  ROW\n         1       0.12E+06    -0.50\n"},
  };
  for (const Case& c : cases) {
    const int u = create("c" + std::to_string(++nt) + ".dsp");
    kv::DisplayPage pg;
    pg.IUNIT = u;
    pg.PAGSET[1] = 60;
    pg.LAYSET[0] = c.code;
    pg.NUMSET[0] = 8;
    pg.NUMSET[1] = c.ndec;
    pg.NUMSET[3] = 0;
    pg.FOOTLN.resize(4);
    Status st;
    kv::WR2DMT(run, 'r', c.m.data(), nullptr, c.nrows, c.ncols, 1, 1, c.nrows, c.ncols, 1, 1, pg, 1,
               0, 0, 0, 0, sets.view, st);
    EXPECT_TRUE(st.blank()) << st.trim();
    EXPECT_EQ(pg.LAYSET[0], c.code);
    EXPECT_EQ(contents(u, "c" + std::to_string(nt) + ".dsp"), c.want) << c.code;
  }
}

TEST_F(Display, IdenticalRowsAreWrittenOnce) {
  // Rows 1..6 of one column: 5, 5, 5, 5, 7, 7 (numbers shown from 10).
  const std::vector<float> m = {5, 5, 5, 5, 7, 7};
  for (int nsame : {1, 2, 3, 0}) {
    const int u = create("s" + std::to_string(nsame) + ".dsp");
    kv::DisplayPage pg;
    pg.IUNIT = u;
    pg.LAYSET[0] = 2;
    pg.LAYSET[1] = 10;
    pg.NUMSET[1] = 1;
    pg.NUMSET[3] = nsame;
    pg.FOOTLN.resize(4);
    Status st;
    kv::WR2DMT(run, 'r', m.data(), nullptr, 6, 1, 1, 1, 6, 1, 1, 1, pg, 1, 0, 0, 0, 0, sets.view,
               st);
    const std::string f = contents(u, "s" + std::to_string(nsame) + ".dsp");
    const std::string head = " \n  COLUMN               1\n  ROW\n";
    const std::string r = "             5.0\n", s = "             7.0\n";
    if (nsame == 1 || nsame == 2 || nsame == 3) {
      // Three rows equal to row 10; the last row is reported after the end.
      const std::string next3 = "                      NEXT 3 ROWS ARE IDENTICAL WITH ROW 10.\n";
      const std::string tail =
          nsame == 1 ? "                      NEXT 1 ROWS ARE IDENTICAL WITH ROW 14.\n"
                     : "        15" + s;
      EXPECT_EQ(f, head + "        10" + r + next3 + "        14" + s + tail) << nsame;
    } else {
      EXPECT_EQ(f, head + "        10" + r + "        11" + r + "        12" + r + "        13" +
                       r + "        14" + s + "        15" + s);
    }
  }
}

TEST_F(Display, HeldBackRowsAreReportedBeforeAPageBreak) {
  // Rows 1..16 differ, rows 17..40 equal row 16. Pages of 25 lines leave
  // 21 for the table: row 16 fills page 1 up to 20 lines, and row 31 must
  // begin page 2 to keep 9 rows together: the run 17..30 is reported on
  // page 1 before the break.
  std::vector<float> m(40, 16.0f);
  for (int i = 0; i < 16; ++i) m[static_cast<size_t>(i)] = static_cast<float>(i + 1);
  kv::DisplayPage pg = pages("Page %1", "end of page %1");
  const std::string f = column(m, pg);
  EXPECT_TRUE(has(f,
                  "        16             16.\n"
                  "                      NEXT 14 ROWS ARE IDENTICAL WITH ROW 16.\n"
                  " \n \nend of page 1\n\f\nPage 2\n \n  COLUMN               1\n  ROW\n"
                  "        31             16.\n"
                  "                      NEXT 9 ROWS ARE IDENTICAL WITH ROW 31.\n"))
      << f;
  EXPECT_EQ(pg.PAGSET[2], 2);
}

TEST_F(Display, PagesBreakBeforeTheRowsThatDoNotFit) {
  std::vector<float> m(40);
  for (int i = 0; i < 40; ++i) m[static_cast<size_t>(i)] = static_cast<float>(i + 1);
  kv::DisplayPage pg = pages("%R(%R)Page %1", "---");
  pg.THEDLN = {Line200("The table"), Line200()};
  pg.NTHEAD = 1;
  const std::string f = column(m, pg);
  // PAGLEN 25 - 1 - 1 - 2 = 21: header 1, heading 2, blank and column
  // heading 3, then 15 rows; the footer after 21 + 2 blank lines.
  const std::string page1 = "\f\nPage 1\n \nThe table\n \n  COLUMN               1\n  ROW\n";
  EXPECT_EQ(f.substr(0, page1.size()), page1);
  EXPECT_TRUE(has(f, "        15             15.\n \n \n---\n\f\nPage 2\n \nThe table\n"));
  EXPECT_TRUE(has(f, "        40             40.\n"));
  EXPECT_EQ(pg.PAGSET[2], 3);
}

TEST_F(Display, ErrorsOfTheTable) {
  const float v = 1.0f;
  struct Case {
    char type;
    int mr1, nrows, irow1, len;
    const char* status;
  };
  const Case cases[] = {{'x', 1, 1, 1, 58, "E-Unexpected DTYPE"},
                        {'r', 0, 1, 1, 58, "E - Array dimensions non positive"},
                        {'r', 1, -1, 1, 58, "E - Sub array dimensions non positive"},
                        {'r', 1, 1, 0, 58, "E - Start positions non positive"},
                        {'r', 1, 2, 1, 58, "E - End positions outside real array bounds"},
                        {'r', 1, 1, 1, 15, "E-Page length too small"}};
  for (const Case& c : cases) {
    kv::DisplayPage pg;
    pg.IUNIT = unit;
    pg.PAGSET[0] = c.len;
    pg.PAGSET[5] = 9;
    pg.THEDLN.assign(8, Line200());
    pg.NTHEAD = 5;
    Status st;
    kv::WR2DMT(run, c.type, &v, reinterpret_cast<const int*>(&v), c.mr1, 1, 1, 1, c.nrows, 1,
               c.irow1, 1, pg, 1, 0, 0, 0, 0, sets.view, st);
    EXPECT_EQ(st.trim(), c.status);
  }
  kv::DisplayPage pg;
  pg.IUNIT = unit;
  Status st;
  kv::WR2DMT(run, 'r', &v, nullptr, 1, 1, 1, 1, 0, 1, 1, 1, pg, 1, 0, 0, 0, 0, sets.view, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(file(), " \n \n This array has a zero dimension and hence contains no data.\n \n");
}

TEST_F(Display, RowLabelsAndCutNames) {
  Status st;
  kv::FixedStr<17> t;
  kv::WR2DRS(run, t, 2, 2, 0, 1, sets.view, st);
  EXPECT_EQ(t.str(), "   2 steel       ");
  kv::WR2DRS(run, t, 3, 3, 0, 1, sets.view, st);  // no names: the number alone
  EXPECT_EQ(t.str(), "         3       ");
  kv::WR2DRS(run, t, 123456, 0, 0, 1, sets.view, st);
  EXPECT_EQ(t.str(), "     *****       ");
  kv::WR2DRS(run, t, 0, 0, 0, 1, sets.view, st);
  EXPECT_EQ(st.trim(), "E-ROWINT problem");
}

// --- submatrices ---

class Sub : public Display {
 protected:
  kv::DisplayPage page() {
    kv::DisplayPage pg;
    pg.IUNIT = unit;
    pg.PAGSET[1] = 200;
    pg.NUMSET[3] = 0;
    pg.THEDLN.assign(8, Line200());
    pg.FOOTLN.resize(4);
    return pg;
  }
};

TEST_F(Sub, ThreeDimensionsGiveOneSubmatrixPerElement) {
  std::vector<float> v(3 * 2 * 5, 1.0f);
  kv::DisplayArray a;
  a.RVALS = v.data();
  a.NARG = 3;
  const int sizes[3] = {3, 2, 5};
  for (int i = 0; i < 3; ++i) a.REXT[i] = a.NSIZE[i] = sizes[i];
  a.NAME = "COEF";
  a.SETNO[0] = 2;
  a.SETNO[1] = 1;
  a.SETNO[2] = 3;
  kv::DisplayPage pg = page();
  Status st;
  kv::WR7DMT(run, a, pg, 1, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(pg.NTHEAD, 0);  // the caller's count again
  const std::string f = file();
  EXPECT_TRUE(has(f,
                  " Next submatrix contains numbers from COEF(COM,IND,3) part, which are\n"
                  "  positions (1-3, 1-2, 3) of COEF(COM,IND,REG).\n"));
  size_t n = 0;
  for (size_t p = f.find("Next submatrix"); p != std::string::npos;
       p = f.find("Next submatrix", p + 1))
    ++n;
  EXPECT_EQ(n, 5u);
  // Elements with known names show in quotes.
  a.SETNO[2] = 4;
  kv::DisplayPage pg2 = page();
  pg2.IUNIT = create("q.dsp");
  kv::WR7DMT(run, a, pg2, 1, sets.view, st);
  EXPECT_TRUE(has(contents(pg2.IUNIT, "q.dsp"), "COEF(COM,IND,\"r3\") part"));
}

TEST_F(Sub, OrderOfSubmatricesAndSkippedDimensions) {
  std::vector<int> v(4 * 5 * 2 * 3);
  kv::DisplayArray a;
  a.DTYPE = 'i';
  a.IVALS = v.data();
  a.NARG = 4;
  const int sizes[4] = {4, 5, 2, 3};
  for (int i = 0; i < 4; ++i) a.IEXT[i] = a.NSIZE[i] = sizes[i];
  a.NAME = "X";
  kv::DisplayPage pg = page();
  Status st;
  kv::WR7DMT(run, a, pg, 1, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  const std::string f = file();
  std::string order;
  for (size_t p = f.find("positions ("); p != std::string::npos; p = f.find("positions (", p + 1))
    order += f.substr(p + 21, 4) + " ";
  EXPECT_EQ(order, "1, 1 2, 1 1, 2 2, 2 1, 3 2, 3 ");
  // A dimension of size 1 between two varying ones.
  std::vector<float> w(24, 0.0f);
  kv::DisplayArray b;
  b.RVALS = w.data();
  b.NARG = 3;
  b.REXT[0] = b.NSIZE[0] = 4;
  b.REXT[2] = b.NSIZE[2] = 6;
  b.NAME = "Y";
  b.SETNO[0] = b.SETNO[1] = b.SETNO[2] = 1;
  kv::DisplayPage pg2 = page();
  pg2.IUNIT = create("y.dsp");
  kv::WR7DMT(run, b, pg2, 1, sets.view, st);
  EXPECT_TRUE(has(contents(pg2.IUNIT, "y.dsp"), "  positions (1-4, 1, 1-6) of Y(IND,IND,IND)."));
}

TEST_F(Sub, OneDimensionAsARowOrAColumn) {
  std::vector<float> v = {1, 2, 3};
  for (int mdo : {1, 0}) {
    const int u = create("m" + std::to_string(mdo) + ".dsp");
    kv::DisplayArray a;
    a.RVALS = v.data();
    a.NARG = 1;
    a.REXT[0] = a.NSIZE[0] = 3;
    a.NAME = "V";
    a.SETNO[0] = 2;
    a.MDO1 = mdo;
    kv::DisplayPage pg = page();
    pg.IUNIT = u;
    pg.NUMSET[1] = 0;
    Status st;
    kv::WR7DMT(run, a, pg, 1, sets.view, st);
    EXPECT_TRUE(st.blank()) << st.trim();
    const std::string f = contents(u, "m" + std::to_string(mdo) + ".dsp");
    // As a row the table gets its row total (layout 1 of a single row),
    // as a column its column total.
    if (mdo == 1) {
      EXPECT_TRUE(has(f,
                      "  COLUMN               1         2         3      ROW\n"
                      "  ROW                                             TOTALS\n"
                      " No.                food     steel    services\n"
                      "         1              1.        2.        3.        6.\n"))
          << f;
    } else {
      EXPECT_TRUE(has(f,
                      "  COLUMN               1\n  ROW\n   1 food               1.\n"
                      "   2 steel              2.\n   3 services           3.\n"
                      "   COLUMN\n   TOTALS               6.\n"))
          << f;
    }
  }
}

TEST_F(Sub, PageModesAndFaults) {
  std::vector<float> v(2 * 2 * 4, 0.5f);
  kv::DisplayArray a;
  a.RVALS = v.data();
  a.NARG = 3;
  const int sizes[3] = {2, 2, 4};
  for (int i = 0; i < 3; ++i) a.REXT[i] = a.NSIZE[i] = sizes[i];
  a.NAME = "Z";
  kv::DisplayPage pg = page();
  pg.PAGSET[3] = 3;
  pg.HEADLN = {Line200("Page %1")};
  pg.NHEAD = 1;
  pg.FOOTLN = {Line200("foot"), Line200(), Line200(), Line200()};
  pg.NFOOT = 1;
  Status st;
  kv::WR7DMT(run, a, pg, 1, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  const std::string f = file();
  size_t pages = 0, feet = 0;
  for (char c : f) pages += c == '\f';
  for (size_t p = f.find("foot"); p != std::string::npos; p = f.find("foot", p + 1)) ++feet;
  EXPECT_EQ(pages, 1u);  // modes 1, 0, 0, 2: one page begun, closed at the end
  EXPECT_EQ(feet, 1u);
  kv::DisplayArray part = a;
  part.NSTART[2] = 2;
  part.NSIZE[2] = 1;
  Status s2;
  kv::DisplayPage pg2 = page();
  kv::WR7DMT(run, part, pg2, 1, sets.view, s2);
  EXPECT_EQ(s2.trim(), "E-USEWK problem");
  Status s3;
  kv::DisplayPage pg3 = page();
  pg3.NTHEAD = 7;
  kv::WR7DMT(run, a, pg3, 1, sets.view, s3);
  EXPECT_EQ(s3.trim(), "E-Too many matrix headers already defined");
  EXPECT_EQ(pg3.NTHEAD, 7);
}

// --- whole pages ---

class Pages : public Display {
 protected:
  std::vector<float> values = std::vector<float>(10 * 5, 1.0f);
  kv::DisplayRequest request(int newpg) {
    kv::DisplayRequest d;
    d.IUNIT = unit;
    d.values.RVALS = values.data();
    d.values.NARG = 2;
    d.values.REXT[0] = d.values.NSIZE[0] = d.FULSZ[0] = 10;
    d.values.REXT[1] = d.values.NSIZE[1] = d.FULSZ[1] = 5;
    d.values.NAME = "COEF           ";
    d.values.SETNO[0] = d.CSETNO[0] = 4;
    d.values.SETNO[1] = d.CSETNO[1] = 3;
    d.LABLIN = {kv::FixedStr<80>("Label of the coefficient")};
    d.NEWPG = newpg;
    d.DSPWID = 80;
    d.DSPLPG = 58;
    return d;
  }
};

TEST_F(Pages, EachCoefficientOnItsOwnPages) {
  Sets s({{"COM", 'k', {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"}},
          {"REG", 'n', {}}});
  kv::DisplayRequest d = request(1);
  d.values.SETNO[0] = d.CSETNO[0] = 1;
  d.values.SETNO[1] = d.CSETNO[1] = 2;
  d.values.NSIZE[0] = d.values.REXT[0] = d.FULSZ[0] = 10;
  Status st;
  kv::QGDSP(run, d, s.view, st);
  kv::QGDSP(run, d, s.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  const std::string f = file();
  const std::string dash(76, '-');
  const std::string first =
      "\f\nPage 1 of Display of (all of) 'COEF(COM,REG)'.\n"
      " This coefficient is of size 10x5.\n"
      "Label of the coefficient\n" +
      dash + "\n \n";
  EXPECT_EQ(f.substr(0, first.size()), first);
  EXPECT_TRUE(
      has(f, "\n" + dash + "\nPage 1 of Display of (all of) 'COEF(COM,REG)'.\n\f\nPage 1 of"));
  // The footer ends the page: the page length less the header lines
  // (counted once in the lines used and once in what the table may use)
  // and the page-break line.
  const size_t second = f.find("\f", 1);
  size_t lines = 0;
  for (size_t i = 0; i < second; ++i) lines += f[i] == '\n';
  EXPECT_EQ(lines, 58u - 4 + 1);
}

TEST_F(Pages, OneRunningDisplayFile) {
  kv::DisplayRequest d = request(0);
  d.PAGENO = 3;
  d.NUSED = 20;
  d.DSPDEC = 12;
  Status st;
  kv::QGDSP(run, d, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(d.DSPDEC, 10);
  const std::string f = file();
  // The display continues page 3: no page break, no page header.
  EXPECT_EQ(f.find('\f'), std::string::npos);
  EXPECT_EQ(f.substr(0, 2 + 79 + 1), " \n" + std::string(79, '+') + "\n");
  EXPECT_TRUE(has(f,
                  "\nDisplay of (all of) 'COEF(R2,REG)'.\n This coefficient is of size 10x5.\n"
                  "Label of the coefficient\n \n Next submatrix"))
      << f;
  EXPECT_EQ(d.PAGENO, 3);
  size_t lines = 0;
  for (char c : f) lines += c == '\n';
  EXPECT_EQ(d.NUSED, 20 + static_cast<int>(lines));
}

TEST_F(Pages, PartOfACoefficient) {
  kv::DisplayRequest d = request(0);
  d.values.ELTNO[0] = 2;
  d.values.NSTART[0] = 2;
  d.values.NSIZE[0] = 1;
  d.values.USEWK = 1;
  std::vector<float> work(100);
  int cap = 100;
  d.values.RWORK = work.data();
  d.values.RCAP = &cap;
  d.values.RCAPNM = "DWA";
  Status st;
  kv::QGDSP(run, d, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_TRUE(has(file(),
                  "\nDisplay of the COEF(\"r2\",REG) part of\n"
                  " 'COEF(R2,REG)'. This part is of size 1x5.\n"));
}

TEST_F(Pages, EmptySetPage) {
  kv::DisplayRequest d = request(0);
  d.values.NSIZE[1] = d.FULSZ[1] = 0;
  d.NUSED = 10;
  Status st;
  kv::QGDSP(run, d, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(file(),
            " \n \n \n \n" + std::string(79, '+') +
                "\nDisplay of (all of) 'COEF(R2,REG)'.\n This coefficient is of size 10x0.\n"
                "Label of the coefficient\n \n"
                " \n \n  (There is no data to show since one of the sets is empty.)\n \n \n");
  // The lines counted are the lines written.
  EXPECT_EQ(d.NUSED, 10 + 4 + 5 + 5);
  const int u = create("e.dsp");
  kv::DisplayRequest e = request(1);
  e.IUNIT = u;
  e.values.NSIZE[0] = e.FULSZ[0] = 0;
  e.DSPLPG = 20;
  kv::QGDSP(run, e, sets.view, st);
  const std::string f = contents(u, "e.dsp");
  size_t lines = 0;
  for (char c : f) lines += c == '\n';
  EXPECT_EQ(lines, 1u + 4 + 5 + (20 - 9 - 3) + 2);
  EXPECT_TRUE(has(f, "\f\nPage 1 of Display of (all of) 'COEF(R2,REG)'.\n"));
}

TEST_F(Pages, SettingsAreChecked) {
  struct Case {
    int wid, len;
    bool ok;
  };
  for (const Case c :
       {Case{69, 58, false}, Case{201, 58, false}, Case{80, 19, false}, Case{70, 20, true}}) {
    kv::DisplayRequest d = request(1);
    d.DSPWID = c.wid;
    d.DSPLPG = c.len;
    Status st;
    kv::QGDSP(run, d, sets.view, st);
    EXPECT_EQ(st.error(), !c.ok) << c.wid << " " << c.len;
    if (!c.ok) {
      EXPECT_EQ(st.trim(), "E-DSPWID or DSPLPG not as expected");
    }
  }
  kv::DisplayRequest d = request(0);
  d.CALLER = "zz";
  Status st;
  kv::QGDSP(run, d, sets.view, st);
  EXPECT_EQ(st.trim(), "E-Unexpected CALLER");
}

}  // namespace

namespace {

TEST_F(Display, TotalsInTheirPrecisions) {
  // Row totals are summed in double precision, column totals in single:
  // 1e8 + 1 - 1e8 is 1 across the first row and 0 down the first column.
  const std::vector<float> m = {1e8f, 1.0f, -1e8f, 1.0f, 0.0f, 0.0f, -1e8f, 0.0f, 0.0f};
  kv::DisplayPage pg;
  pg.IUNIT = unit;
  pg.PAGSET[1] = 120;
  pg.NUMSET[0] = 14;
  pg.NUMSET[1] = 0;
  pg.NUMSET[3] = 0;
  pg.FOOTLN.resize(4);
  Status st;
  kv::WR2DMT(run, 'r', m.data(), nullptr, 3, 3, 1, 1, 3, 3, 1, 1, pg, 1, 0, 0, 0, 0, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  const std::string f = file();
  EXPECT_TRUE(
      has(f, "         1           100000000.             1.    -100000000.             1.\n"))
      << f;
  // The matrix total, -99999999 in double precision, shows as a real.
  EXPECT_TRUE(
      has(f, "   TOTALS                    0.*            1.    -100000000.    -100000000.\n"))
      << f;
}

}  // namespace
