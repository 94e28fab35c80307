// Line templates and the page control of paged tables.
//
//   WRPARL   expands template lines ("%1" item references; "%L(..%L)",
//            "%C(..%C)" and "%R(..%R)" left, centred and right-justified
//            groups, nested up to three deep) and writes one line each
//   CHKNPG   before each row of a paged table: ends a full page (blank lines
//            and footer), pauses at the terminal, begins the next page
//            (page-break line and header) and writes the table and column
//            headings
//   KVPAUS   the one-character answer at such a pause
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

using Line200 = FixedStr<200>;

// templ: the template lines, line i at templ[i - 1]; items: the item texts
// with their used lengths.
void WRPARL(Run& run, int unit, const std::vector<Line200>& templ, int ifirst, int ilast,
            const std::vector<Line200>& items, const std::vector<int>& itemln, int lwidth,
            Status& st);

void KVPAUS(Run& run, char& ans, Status& st);

// The two-line column heading of a column block: "  COLUMN" and "  ROW",
// then per data column its number in a slot of valwid + 1 columns, and
// with the totals column "ROW" / "TOTALS" in the slot after them.
struct ColumnHeading {
  int slots = 0;        // numbered slots
  bool totals = false;  // the row-totals slot follows
  int valwid = 6, lpad = 1;
  // Lines filled with the numbers given; when they run out before the
  // slots do, line 1 ends after the last one and line 2 stays empty.
  void fill(const std::vector<int>& numbers, std::string& line1, std::string& line2) const;
};

// The state of a paged table that lives between the calls of CHKNPG.
struct PageState {
  int PAGOPN = 0;  // a page has been begun (its footer is still due)
  int PAGENO = 0;  // number of the last page begun
  int NUSED = 0;   // lines used on the current page
  int NEWPAG = 0;  // 0 let CHKNPG decide, 1 begin a new page now, 2 close the page
  int PAUSE = 0;   // pause at the terminal before each new page
  int NFOOT = 0;   // footer lines (cleared by the answer "n")
  int FULHED = 1;  // the next table heading is written from its first line
  char ANSWER = 'c';
};

// What CHKNPG needs to know of the table and of the column block.
struct PageFrame {
  int IUNIT = 0;
  int IROW1 = 1, IROWN = 1;  // first and last row of the table
  int PAGLEN = 0;            // lines a page may hold, counted as NUSED counts them
  int LWIDTH = 80;
  int KEEPRW = 2;  // fewest rows kept together at a page end
  char FFCH = '\f';
  const std::vector<Line200>* HEADLN = nullptr;
  int NHEAD = 0;
  const std::vector<Line200>* THEDLN = nullptr;
  int NTHEAD = 0;
  const std::vector<Line200>* FOOTLN = nullptr;
  int LAYOUT = 1;  // totals layout code 1 to 5
  int LSTCOL = 0;  // the block holds the last data columns and the totals column
  int ROWOFF = 0, COLOFF = 0;
  int ICOL1 = 1, ICOLN = 1;  // first and last column of the block
  int NREMC = 0;
  const ColumnHeading* FMTFUL = nullptr;
  const ColumnHeading* FMTREM = nullptr;
  const ColumnHeading* FMTTOT = nullptr;
  int TOTONL = 0;      // the block holds only the row-totals column
  int NSKIPH = 0;      // table heading lines left out when not in full
  std::string EXTRLN;  // one more heading line; blank for none
};

// The page decision of CHKNPG at row irow: true when a new page begins.
bool page_full(const PageFrame& f, const PageState& p, int irow);

void CHKNPG(Run& run, const PageFrame& f, int irow, PageState& p, Status& st);

}  // namespace kv
