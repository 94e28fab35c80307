// Paged two-dimensional tables: blocks, rows, totals and identical rows.
#include "output/paged_tables.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/edit_format.hpp"
#include "frame/fp_flags.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "output/array_listings.hpp"

namespace kv {

std::string table_value(float x, int w, int d) {
  // The fixed form while the value stays clear of the field's limits.
  const long double p = powl(10.0L, w - d - 1) - 1.0L;
  const long double upper = p;
  const long double lower = -static_cast<long double>(0.1f) * p;
  const long double v = static_cast<double>(x);
  if (std::isless(lower, v) && std::isless(v, upper)) return edit_f(x, w, d);
  return edit_g(x, w, d);
}

void WR2D1R(Run& run, char dtype, int unit, int ndec, int valwid, Text rowtxt, char rmode,
            const std::vector<float>& rvals, const std::vector<int>& ivals, Status& st) {
  Trace tr(run, "WR2D1R", st);
  (void)rmode;
  if (dtype != 'r' && dtype != 'i') return tr.internal("E-Unexpected DTYPE");
  if (valwid >= 40) return tr.internal("E-VALWID problem");
  std::string line = rowtxt.str();
  line.resize(17, ' ');
  const size_t n = dtype == 'r' ? rvals.size() : ivals.size();
  for (size_t k = 0; k < n; ++k) {
    if (dtype == 'i') {
      line += edit_i(ivals[k], 11) + " ";
      continue;
    }
    const float x = rvals[k];
    std::string f = table_value(x, valwid, ndec) + " ";
    if (x == 0.0f) {
      // An exact zero is marked with "*": in place of its last "0", or after
      // the point when there are no decimals.
      const size_t mark = ndec >= 1 ? f.size() - 2 : f.size() - 1;
      if (ndec >= 1 && f[mark] != '0') return tr.internal("E-Expect 0");
      if (ndec == 0 && f[mark] != ' ') return tr.internal("E-Expect blank");
      f[mark] = '*';
    }
    line += f;
  }
  if (line.size() > 200) return tr.internal("E-TMPLIN too short");
  KVTOG(run, 'u', unit, "%t", "\\x", "\\x", line, " ", " ", 0, 0, 0.0f, 0.0f, st);
}

void WR2DRS(Run& run, MutText rowtxt, int rownum, int rowset, int rownol, int labels,
            const SetTables& sets, Status& st) {
  Trace tr(run, "WR2DRS", st);
  rowtxt.assign(" ");
  if (rownum < 1) return tr.internal("E-ROWINT problem");
  const bool named = rowset > 0 && labels != 0 && rownol == 0 && sets.status(rowset) == 'k';
  std::string t(17, ' ');
  const std::string num = edit_i(rownum, 0);
  if (named) {
    const Text name = sets.element(rowset, rownum);
    int at = 6;  // the first column of the name
    if (rownum < 1000) {
      t.replace(1, 3, std::string(3 - num.size(), ' ') + num);
    } else {
      t.replace(1, num.size(), num);
      at = 2 + static_cast<int>(num.size()) + 1;
    }
    if (at <= 15) {
      MutText field(t.data() + at - 1, 17 - at + 1);
      KVPTCS(run, 'l', name, field, st);
      if (st.error()) return;
    }
  } else {
    const std::string f = num.size() > 5 ? "*****" : std::string(5 - num.size(), ' ') + num;
    t.replace(5, 5, f);
  }
  rowtxt.assign(t);
}

namespace {

// One column block of a table.
struct Block {
  int first = 1, last = 1;  // its columns
  int lstcol = 0;           // data columns followed by the row-totals column
  int totonl = 0;           // only the row-totals column
};

void at_least(int& v, int lo) { v = std::max(v, lo); }
// v outside lo..hi becomes dflt.
void within_or(int& v, int lo, int hi, int dflt) {
  if (v < lo || v > hi) v = dflt;
}

// The page, layout and number settings brought within their bounds.
void bound_settings(DisplayPage& pg) {
  int* ps = pg.PAGSET;
  at_least(ps[0], 15);                  // page length
  ps[1] = std::clamp(ps[1], 40, 200);   // line width
  at_least(ps[2], 0);                   // last page number
  within_or(ps[3], 0, 3, 0);            // page mode
  ps[4] = std::clamp(ps[4], 0, ps[0]);  // lines used
  at_least(ps[5], 2);                   // rows kept together
  int* ls = pg.LAYSET;
  within_or(ls[0], 1, 5, 1);  // totals layout code
  at_least(ls[1], 1);         // number of the first row
  at_least(ls[2], 1);         // number of the first column
  ls[3] = 1;
  int* ns = pg.NUMSET;
  at_least(ns[0], 3);  // smallest value width
  at_least(ns[1], 0);  // decimals
  within_or(ns[2], 1, 2, 1);
  within_or(ns[3], 0, INT32_MAX, 2);  // identical-row threshold
  within_or(ns[4], 0, 1, 1);
  pg.ISET1 = 1;
}

// The layout code a table of one row or one column takes: no column
// totals of a single row, no row totals of a single column.
int layout_code(int code, int nrows, int ncols) {
  if (nrows == 1) code = code == 1 ? 5 : (code == 4 ? 2 : code);
  if (ncols == 1) code = code == 1 ? 4 : (code == 5 ? 2 : code);
  return code;
}

// The column blocks of columns jcol1..jcoln, ncolpg a block: the row
// totals follow the last data columns where nremc leaves room, else they
// take a block of their own; layout 3 shows the matrix total alone.
std::vector<Block> column_blocks(int code, int jcol1, int jcoln, int ncolpg, int nremc) {
  std::vector<Block> blocks;
  if (code == 3) {
    blocks.push_back({1, 1, 0, 1});
  } else if (code == 1 || code == 5) {
    for (int s = jcol1; s <= jcoln + 1; s += ncolpg) {
      if (s == jcoln + 1) {
        if (nremc == 0) blocks.push_back({1, 1, 0, 1});
        break;
      }
      const int e = std::min(s + ncolpg - 1, jcoln);
      blocks.push_back({s, e, e == jcoln && nremc > 0 ? 1 : 0, 0});
    }
  } else {
    for (int s = jcol1; s <= jcoln; s += ncolpg)
      blocks.push_back({s, std::min(s + ncolpg - 1, jcoln), 0, 0});
  }
  return blocks;
}

// What the table's blocks share: the matrix, its rows and columns, the
// layout, the page and the totals carried from block to block.
struct Table {
  Run& run;
  Status& st;
  char dtype;
  bool real;
  const float* rmat;
  const int* imat;
  int mr1, mi1;
  int irow1, irown, jcol1, jcoln;
  DisplayPage& pg;
  const SetTables& sets;
  int rowset, colset, rownol, colnol;
  int unit = 0, code = 1, ndec = 0, valwid = 0, nsame = 0, rowoff = 0, coloff = 0;
  bool totals_col = false;
  ColumnHeading full{}, rem{}, tot{};
  PageFrame fr{};
  PageState p{};
  double matrix = 0;  // reals: kept in double precision
  uint32_t imatrix = 0;
  bool stopped = false;  // the user asked to finish at a page break

  // The block being written, and its rows so far.
  const Block* b = nullptr;
  bool withtot = false;
  double cur = 0, prev = 0;
  int icur = 0, iprev = 0;
  int lastwr = 0;

  double value(int r, int c) const {
    return real ? static_cast<double>(rmat[static_cast<long long>(c - 1) * mr1 + r - 1])
                : static_cast<double>(imat[static_cast<long long>(c - 1) * mi1 + r - 1]);
  }
  int ivalue(int r, int c) const { return imat[static_cast<long long>(c - 1) * mi1 + r - 1]; }
  // Row totals: reals in double precision, integers as 4-byte sums.
  double row_total_r(int r) const {
    double s = 0;
    for (int c = jcol1; c <= jcoln; ++c) s += value(r, c);
    return s;
  }
  int32_t row_total_i(int r) const {
    uint32_t s = 0;
    for (int c = jcol1; c <= jcoln; ++c) s += static_cast<uint32_t>(ivalue(r, c));
    return static_cast<int32_t>(s);
  }
  bool labelled(int set, int nol) const {
    return set > 0 && pg.LABELS != 0 && nol == 0 && sets.status(set) == 'k';
  }

  void write_block(const Block& block);
  void column_labels();
  void write_row(int r, double total, int itotal);
  void next_line(int n);
  void deal_held(int upto, int irow_for_page);
  bool row_differs(int r) const;
  void rows();
  void column_totals();
};

void Table::write_block(const Block& block) {
  b = &block;
  withtot = (b->lstcol == 1 && totals_col) || b->totonl == 1;
  fr.ICOL1 = b->first;
  fr.ICOLN = b->last;
  fr.LSTCOL = b->lstcol;
  fr.TOTONL = b->totonl;
  fr.EXTRLN.clear();
  if (labelled(colset, colnol) && b->totonl == 0) {
    column_labels();
    if (st.error()) return;
  }
  cur = prev = 0;
  icur = iprev = 0;
  lastwr = irow1 - 1;
  rows();
  if (st.error() || stopped) return;
  if (lastwr < irown) {
    deal_held(irown, irown);
    if (st.error() || stopped) return;
  }
  if (code == 1 || code == 3 || code == 4) column_totals();
}

// The heading line of the block's column labels.
void Table::column_labels() {
  std::string x = labelled(rowset, rownol) ? " No. Name" : " No.";
  x.resize(17, ' ');
  for (int c = b->first; c <= b->last; ++c) {
    std::string slot(static_cast<size_t>(valwid + 1), ' ');
    KVPTCS(run, 'c', sets.element(colset, c + coloff), MutText(slot), st);
    if (st.error()) return;
    x += slot;
  }
  fr.EXTRLN = x;
}

// The values of row r on this block (and its total where shown).
void Table::write_row(int r, double total, int itotal) {
  FixedStr<17> rt;
  WR2DRS(run, rt, r + rowoff, rowset, rownol, pg.LABELS, sets, st);
  if (st.error()) return;
  std::vector<float> rv;
  std::vector<int> iv;
  if (b->totonl == 0) {
    for (int c = b->first; c <= b->last; ++c) {
      if (real) {
        rv.push_back(static_cast<float>(value(r, c)));
      } else {
        iv.push_back(ivalue(r, c));
      }
    }
  }
  if (withtot) {
    rv.push_back(static_cast<float>(total));
    iv.push_back(itotal);
  }
  WR2D1R(run, dtype, unit, ndec, valwid, rt, 'e', rv, iv, st);
  if (st.error()) return;
  ++p.NUSED;
  lastwr = r;
}

void Table::next_line(int n) {
  KVTOG(run, 'u', unit, "%s %i %s %i.", "\\x", "\\x", "                      NEXT",
        "ROWS ARE IDENTICAL WITH ROW", " ", n, lastwr + rowoff, 0.0f, 0.0f, st);
  if (!st.error()) ++p.NUSED;
}

// The held-back rows lastwr+1 .. upto: one line for a run of nsame or
// more, else the rows themselves.
void Table::deal_held(int upto, int irow_for_page) {
  const int n = upto - lastwr;
  if (n <= 0) return;
  if (n >= nsame) {
    next_line(n);
    lastwr = upto;
    return;
  }
  for (int j = lastwr + 1; j <= upto && !st.error(); ++j) {
    write_row(j, real ? row_total_r(j) : 0, real ? 0 : row_total_i(j));
    if (st.error() || j == upto) break;
    CHKNPG(run, fr, irow_for_page, p, st);
    if (st.error()) return;
    if (p.ANSWER == 'f' && p.PAUSE != 0) {
      stopped = true;
      return;
    }
    if (p.NEWPAG == 1) p.NEWPAG = 0;
  }
}

// Row r differs from the row above it on this block (its shown total
// included).
bool Table::row_differs(int r) const {
  const bool total_differs = real ? cur != prev : icur != iprev;
  if (b->totonl == 1) return total_differs;
  if (b->lstcol == 1 && withtot && total_differs) return true;
  for (int c = b->first; c <= b->last; ++c)
    if (real ? value(r, c) != value(r - 1, c) : ivalue(r, c) != ivalue(r - 1, c)) return true;
  return false;
}

// The block's rows, runs of identical rows held back.
void Table::rows() {
  for (int r = irow1; r <= irown; ++r) {
    if (withtot) {
      prev = cur;
      iprev = icur;
      cur = real ? row_total_r(r) : 0;
      icur = real ? 0 : row_total_i(r);
    }
    // Rows held back when the page is full are not dropped by the break:
    // a run long enough is named before the break, a shorter one is
    // written at the top of the new page. The decision is taken once,
    // here, since the line naming a run changes what the page control
    // would find.
    const int held = r > irow1 && nsame > 0 ? r - lastwr - 1 : 0;
    const bool brk = held > 0 && p.NEWPAG == 0 && page_full(fr, p, r);
    if (brk) {
      if (held >= nsame) {
        next_line(held);
        if (st.error()) return;
        lastwr = r - 1;
      }
      p.NEWPAG = 1;
    }
    CHKNPG(run, fr, r, p, st);
    if (st.error()) return;
    if (p.ANSWER == 'f' && p.PAUSE != 0) {
      stopped = true;
      return;
    }
    bool written;
    if (p.NEWPAG == 1 || r == irow1) {
      written = true;
      p.NEWPAG = 0;
      if (brk && lastwr < r - 1) {
        deal_held(r - 1, r);
        if (st.error() || stopped) return;
      }
      lastwr = r - 1;
    } else if (nsame == 0) {
      written = true;
      lastwr = r - 1;
    } else {
      written = row_differs(r);
    }
    if (!written) continue;
    if (nsame > 0) {
      deal_held(r - 1, r);
      if (st.error() || stopped) return;
    }
    write_row(r, cur, icur);
    if (st.error()) return;
  }
}

// The column totals of the block (layouts 1, 3 and 4), and the matrix
// total where the block shows it.
void Table::column_totals() {
  std::vector<float> rv;
  std::vector<int> iv;
  std::string first_line = "   COLUMN", label = "   TOTALS";
  if (b->totonl == 1) {
    first_line = "   MATRIX";
    label = "   TOTAL";
    if (code == 3) {
      matrix = 0;
      imatrix = 0;
      for (int r = irow1; r <= irown; ++r) {
        if (real) {
          matrix += row_total_r(r);
        } else {
          imatrix += static_cast<uint32_t>(row_total_i(r));
        }
      }
    }
    rv.push_back(static_cast<float>(matrix));
    iv.push_back(static_cast<int32_t>(imatrix));
  } else {
    for (int c = b->first; c <= b->last; ++c) {
      float ct = 0;
      uint32_t ict = 0;
      for (int r = irow1; r <= irown; ++r) {
        if (real) {
          ct += static_cast<float>(value(r, c));
        } else {
          ict += static_cast<uint32_t>(ivalue(r, c));
        }
      }
      rv.push_back(ct);
      iv.push_back(static_cast<int32_t>(ict));
      if (code == 1) {
        matrix += ct;
        imatrix += ict;
      }
    }
    if (b->lstcol == 1 && code == 1) {
      rv.push_back(static_cast<float>(matrix));
      iv.push_back(static_cast<int32_t>(imatrix));
    }
  }
  KVTOG(run, 'u', unit, "%t", "\\x", "\\x", first_line, " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (st.error()) return;
  WR2D1R(run, dtype, unit, ndec, valwid, label, 'e', rv, iv, st);
  if (st.error()) return;
  p.NUSED += 2;
}

}  // namespace

void WR2DMT(Run& run, char dtype, const float* rmat, const int* imat, int mr1, int mr2, int mi1,
            int mi2, int nrows, int ncols, int irow1, int jcol1, DisplayPage& pg, int fulhed,
            int rowset, int colset, int rownol, int colnol, const SetTables& sets, Status& st) {
  Trace tr(run, "WR2DMT", st);
  // The totals of infinities or of the largest values raise flags that are
  // the table's, not the run's.
  KeepFpFlags keep;
  if (dtype != 'r' && dtype != 'i') return tr.internal("E-Unexpected DTYPE");
  const bool real = dtype == 'r';
  if (mr1 < 1 || mr2 < 1 || mi1 < 1 || mi2 < 1) return tr.fail("E - Array dimensions non positive");
  if (nrows < 0 || ncols < 0) return tr.fail("E - Sub array dimensions non positive");
  if (irow1 < 1 || jcol1 < 1) return tr.fail("E - Start positions non positive");
  const int irown = irow1 + nrows - 1, jcoln = jcol1 + ncols - 1;
  if (real && (irown > mr1 || jcoln > mr2))
    return tr.internal("E - End positions outside real array bounds");
  if (!real && (irown > mi1 || jcoln > mi2))
    return tr.internal("E - End positions outside integer array bounds");
  const int unit = pg.IUNIT;
  if (nrows == 0 || ncols == 0) {
    KVTOG(run, 'u', unit, "\\n\\n %s%s\\n", "\\x", "\\x",
          "This array has a zero dimension and hence", " contains no data.", " ", 0, 0, 0.0f, 0.0f,
          st);
    return;
  }
  const int caller_layout = pg.LAYSET[0];
  bound_settings(pg);
  int* ps = pg.PAGSET;
  const int* ns = pg.NUMSET;
  const int code = layout_code(pg.LAYSET[0], nrows, ncols);
  const int keeprw = ps[5];
  const int paglen = ps[0] - pg.NFOOT - pg.NHEAD - 2;
  if (paglen < keeprw + pg.NTHEAD) {
    pg.MSGOUT = "E-Page length too small";
    return tr.fail("E-Page length too small");
  }
  int ffc = 12;
  KVBNF1(run, "ff", ffc, st);
  if (st.error()) return;
  const int ndec = ns[1];
  const int valwid = real ? std::max(std::max(6, ns[0]), ndec + 6) : 11;
  int ncolpg = (ps[1] - 17) / (valwid + 1);
  ncolpg = std::min(ncolpg, code == 2 || code == 4 ? ncols : ncols + 1);
  if (ncolpg > 100) {
    INCPAR(run, ncolpg, 100, "MMNC", st);
    return;
  }
  if (ncolpg < 1) ncolpg = 1;  // a line too narrow still shows one column a block
  const int nremc = code == 1 || code == 5 ? ncols % ncolpg : 0;

  Table t{run,   st,    dtype, real, rmat, imat,   mr1,    mi1,    irow1,
          irown, jcol1, jcoln, pg,   sets, rowset, colset, rownol, colnol};
  t.unit = unit;
  t.code = code;
  t.ndec = ndec;
  t.valwid = valwid;
  t.nsame = ns[3];
  t.rowoff = pg.LAYSET[1] - irow1;
  t.coloff = pg.LAYSET[2] - jcol1;
  t.totals_col = code == 1 || code == 3 || code == 5;
  for (ColumnHeading* h : {&t.full, &t.rem, &t.tot}) {
    h->valwid = valwid;
    h->lpad = (valwid - 3) / 2;
  }
  t.full.slots = ncolpg;
  t.rem.slots = nremc;
  t.tot.slots = nremc;
  t.tot.totals = true;

  PageFrame& fr = t.fr;
  fr.IUNIT = unit;
  fr.IROW1 = irow1;
  fr.IROWN = irown;
  fr.PAGLEN = paglen;
  fr.LWIDTH = ps[1];
  fr.KEEPRW = keeprw;
  fr.FFCH = static_cast<char>(ffc);
  fr.HEADLN = &pg.HEADLN;
  fr.NHEAD = pg.NHEAD;
  fr.THEDLN = &pg.THEDLN;
  fr.NTHEAD = pg.NTHEAD;
  fr.FOOTLN = &pg.FOOTLN;
  fr.LAYOUT = code;
  fr.ROWOFF = t.rowoff;
  fr.COLOFF = t.coloff;
  fr.NREMC = nremc;
  fr.FMTFUL = &t.full;
  fr.FMTREM = &t.rem;
  fr.FMTTOT = &t.tot;
  fr.NSKIPH = pg.NSKIPH;

  PageState& p = t.p;
  const bool begin_new = ps[3] == 1 || ps[3] == 3;
  p.NEWPAG = begin_new ? 1 : 0;
  p.PAGOPN = begin_new ? 0 : 1;
  p.NUSED = begin_new ? 0 : ps[4];
  p.PAGENO = ps[2];
  p.FULHED = fulhed;
  p.PAUSE = pg.PAUSE;
  p.NFOOT = pg.NFOOT;

  for (const Block& b : column_blocks(code, jcol1, jcoln, ncolpg, nremc)) {
    t.write_block(b);
    if (st.error()) return;
    if (t.stopped) break;
  }
  if (!t.stopped && (ps[3] == 2 || ps[3] == 3)) {
    p.NEWPAG = 2;
    CHKNPG(run, fr, irown, p, st);
    if (st.error()) return;
  }
  ps[2] = p.PAGENO;
  ps[4] = p.NUSED;
  pg.LAYSET[0] = caller_layout;
  pg.PAUSE = p.PAUSE;
  pg.NFOOT = p.NFOOT;
  pg.ANSWER = p.ANSWER;
}

}  // namespace kv
