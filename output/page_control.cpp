// Line templates, the page control of paged tables and the pause answer.
#include "output/page_control.hpp"

#include <string>

#include "core/edit_format.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// Expands line templates and decides, row by row, when a paged table needs a new page and what is
// written around the break. CHKNPG drives it: page_full takes the decision, WRPARL writes header,
// table heading and footer lines, KVPAUS asks at the terminal, and ColumnHeading::fill builds the
// two column lines. PageState carries the line count and page number between calls, so the count
// must follow what is written. Inside expand, a small stack of Level records holds one buffer and
// one unread template segment for each open group.
struct Level {
  std::string buf = std::string(200, ' ');
  int count = 0;
  int width = 0;
  int pos = 0, end = 0;  // the segment still to read, [pos, end) of the template
  char kind = ' ';
};

// Appends text after the level's last used column, cut at its width.
void append(Level& l, std::string_view t) {
  for (char c : t) {
    if (l.count >= l.width || l.count >= 200) return;
    l.buf[static_cast<size_t>(l.count++)] = c;
  }
}

// An optional sign and digits only, with a value in 1..nitems; k is untouched on failure. The stop
// at 1000000 keeps a long run of digits from overflowing v.
bool item_number(std::string_view tok, int nitems, int& k) {
  size_t i = 0;
  if (!tok.empty() && (tok[0] == '+' || tok[0] == '-')) i = 1;
  if (i >= tok.size()) return false;
  long long v = 0;
  for (; i < tok.size(); ++i) {
    if (tok[i] < '0' || tok[i] > '9') return false;
    v = v * 10 + (tok[i] - '0');
    if (v > 1000000) return false;
  }
  if (tok[0] == '-') v = -v;
  if (v < 1 || v > nitems) return false;
  k = static_cast<int>(v);
  return true;
}

// One template line expanded; false after an internal error.
bool expand(const std::string& t, const std::vector<Line200>& items, const std::vector<int>& itemln,
            int lwidth, std::string& out) {
  // lev[1] is the line itself and lev[2] to lev[4] are the open groups; lev[0] is not used.
  Level lev[5];
  for (int i = 1; i <= 4; ++i) lev[i].width = lwidth;
  // Level 1 reads the line up to its last non-blank character: trailing
  // blanks are no text that could overwrite a centred group.
  lev[1].pos = 0;
  lev[1].end = static_cast<int>(trimmed(Text(t)).size());
  int L = 1;
  const int nitems = static_cast<int>(items.size());
  for (;;) {
    Level& cur = lev[L];
    if (cur.count >= cur.width) break;  // the line is full: written at once
    if (cur.pos >= cur.end) {
      if (L == 1) break;
      // Close the group into the enclosing level.
      Level& enc = lev[L - 1];
      const std::string g = cur.buf.substr(0, static_cast<size_t>(cur.count));
      if (cur.kind == 'L') {
        append(enc, g);
      } else if (cur.kind == 'C') {
        // Centring is within the whole line width, not the room left: 10 characters at lwidth 80
        // begin at offset 35. enc.count does not move, so later text of the enclosing level
        // continues from where it stood before the group.
        int k = (lwidth - cur.count) / 2;
        if (k < 0) k = 0;
        for (int i = 0; i < cur.count && k + i < 200; ++i)
          enc.buf[static_cast<size_t>(k + i)] = g[static_cast<size_t>(i)];
      } else if (cur.kind == 'R') {
        // The group ends at the right edge still free, but never starts over text already placed.
        // The edge then moves left: at width 80 a group of 8 starts at offset 72, and a following
        // group of 5 at 67.
        int start = enc.width - cur.count;
        if (start < enc.count) start = enc.count;
        for (int i = 0; i < cur.count && start + i < enc.width && start + i < 200; ++i)
          enc.buf[static_cast<size_t>(start + i)] = g[static_cast<size_t>(i)];
        enc.width = start;
      } else {
        return false;
      }
      --L;
      continue;
    }
    const std::string_view seg(t.data() + cur.pos, static_cast<size_t>(cur.end - cur.pos));
    size_t at = std::string_view::npos;
    char kind = ' ';
    for (char k : {'L', 'C', 'R'}) {
      const std::string opener = std::string("%") + k + "(";
      at = seg.find(opener);
      if (at != std::string_view::npos) {
        kind = k;
        break;
      }
    }
    if (at == std::string_view::npos) at = seg.find('%');
    if (at == std::string_view::npos) {
      append(cur, seg);
      cur.pos = cur.end;
      continue;
    }
    append(cur, seg.substr(0, at));
    if (cur.count >= cur.width) break;             // the line is full: the rest is not read
    const int p = cur.pos + static_cast<int>(at);  // the "%"
    const int left = cur.end - p;
    if (kind == ' ') {
      if (left == 1) {
        append(cur, "%");
        cur.pos = cur.end;
      } else if (t[static_cast<size_t>(p + 1)] == ' ') {
        append(cur, "% ");
        cur.pos = p + 2;
      } else {
        // An item reference runs to the next blank or the end of the segment. "%2 of" gives item
        // 2, while "%2," is no number, so the "%" is kept as text and reading goes on right after
        // it.
        int q = p + 1;
        while (q < cur.end && t[static_cast<size_t>(q)] != ' ') ++q;
        int k = 0;
        if (item_number(std::string_view(t).substr(static_cast<size_t>(p + 1),
                                                   static_cast<size_t>(q - p - 1)),
                        nitems, k)) {
          // An item with used length 0 vanishes from the line together with its reference.
          const int n = itemln[static_cast<size_t>(k - 1)];
          if (n > 0) append(cur, items[static_cast<size_t>(k - 1)].text().sub(1, n).sv());
          cur.pos = q;
        } else {
          append(cur, "%");
          cur.pos = p + 1;
        }
      }
      continue;
    }
    const std::string opener = std::string("%") + kind + "(";
    if (L == 4) {
      append(cur, opener);
      cur.pos = p + 3;
      continue;
    }
    // The shortest complete group, opener and closer with nothing between, takes 6 characters; a
    // shorter rest cannot hold one and is plain text.
    if (left < 6) {
      append(cur, std::string_view(t).substr(static_cast<size_t>(p), static_cast<size_t>(left)));
      cur.pos = cur.end;
      continue;
    }
    const std::string closer = std::string("%") + kind + ")";
    // The first closer with the same letter ends the group, so nested groups need different
    // letters. The search stops at cur.end, so a group cannot close beyond the one around it.
    const size_t c = std::string_view(t)
                         .substr(0, static_cast<size_t>(cur.end))
                         .find(closer, static_cast<size_t>(p + 3));
    if (c == std::string::npos) {
      append(cur, opener);
      cur.pos = p + 3;
      continue;
    }
    // The enclosing level is moved past the closer before the group is entered, so it resumes
    // there once the group is closed. For "%L(ab%L)" the inner segment is [3, 5) and the outer
    // position becomes 8.
    cur.pos = static_cast<int>(c) + 3;
    if (static_cast<int>(c) == p + 3) continue;  // an empty group
    Level& inner = lev[L + 1];
    // Clears what an earlier group at this depth left in the buffer and its counts.
    inner = Level{};
    inner.width = lwidth;
    inner.pos = p + 3;
    inner.end = static_cast<int>(c);
    inner.kind = kind;
    ++L;
  }
  std::string line = lev[1].buf;
  size_t n = line.find_last_not_of(' ');
  line = n == std::string::npos ? std::string() : line.substr(0, n + 1);
  if (static_cast<int>(line.size()) > lwidth - 1)
    line.resize(static_cast<size_t>(lwidth > 1 ? lwidth - 1 : 0));
  out = line;
  return true;
}

std::string digits(int v) { return edit_i(v, 0); }

void line_to(Run& run, char dest, int unit, Text text, Status& st) {
  KVTOG(run, dest, unit, "%t", "\\x", "\\x", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
}

}  // namespace

// Line numbers outside templ are passed over without an error. The width is capped at 200, the
// size of a level's buffer, and an empty result is written as one blank.
void WRPARL(Run& run, int unit, const std::vector<Line200>& templ, int ifirst, int ilast,
            const std::vector<Line200>& items, const std::vector<int>& itemln, int lwidth,
            Status& st) {
  Trace tr(run, "WRPARL", st);
  const int lw = lwidth > 200 ? 200 : lwidth;
  for (int i = ifirst; i <= ilast; ++i) {
    if (i < 1 || i > static_cast<int>(templ.size())) continue;
    std::string line;
    if (!expand(templ[static_cast<size_t>(i - 1)].str(), items, itemln, lw, line))
      return tr.internal("E - Invalid format at nested level");
    line_to(run, 'u', unit, line.empty() ? std::string(" ") : line, st);
    if (st.error()) return;
  }
}

// On an error ans keeps the value the caller gave it.
void KVPAUS(Run& run, char& ans, Status& st) {
  Trace tr(run, "KVPAUS", st);
  FixedStr<1> a;
  KVINCS(run, a, st);
  if (st.error()) return;
  ans = a[1];
}

void ColumnHeading::fill(const std::vector<int>& numbers, std::string& line1,
                         std::string& line2) const {
  const int slot = valwid + 1;
  const int rpad = valwid - 3 - lpad;
  line2.clear();
  if (totals && slots == 0) {
    line1 = std::string(static_cast<size_t>(17 + lpad), ' ') + "ROW";
    line2 = "  ROW" + std::string(static_cast<size_t>(12 + lpad), ' ') + "TOTALS";
    return;
  }
  line1 = "  COLUMN" + std::string(9, ' ');
  for (int k = 0; k < slots; ++k) {
    if (k >= static_cast<int>(numbers.size())) {
      const size_t n = line1.find_last_not_of(' ');
      line1.resize(n + 1);
      return;
    }
    const int v = numbers[static_cast<size_t>(k)];
    // Numbers needing more than four columns become stars, which also keeps 4 - num.size() below
    // from wrapping.
    std::string num = v > 9999 || v < -999 ? "****" : edit_i(v, 0);
    num = std::string(4 - num.size(), ' ') + num;
    line1 += std::string(static_cast<size_t>(lpad), ' ') + num +
             std::string(static_cast<size_t>(slot - lpad - 4 > 0 ? slot - lpad - 4 : 0), ' ');
  }
  (void)rpad;
  line2 = "  ROW";
  if (totals) {
    line1 += std::string(static_cast<size_t>(lpad), ' ') + "ROW";
    line2.resize(static_cast<size_t>(17 + slots * slot + lpad), ' ');
    line2 += "TOTALS";
  }
}

bool page_full(const PageFrame& f, const PageState& p, int irow) {
  const int skipped = p.FULHED == 0 ? f.NSKIPH : 0;
  const int extra = trimmed(Text(f.EXTRLN)).empty() ? 0 : 1;
  // The first row needs room for its headings too. With PAGLEN 50, KEEPRW 2, NTHEAD 2, nothing
  // skipped and no extra line, a new page begins once NUSED reaches 45.
  if (irow == f.IROW1) return f.NTHEAD + p.NUSED + extra - skipped + 3 > f.PAGLEN - f.KEEPRW + 1;
  // All remaining rows, irow included, fit on this page.
  if (f.PAGLEN - p.NUSED > f.IROWN - irow) return false;
  // Breaks early rather than strand a few rows on the next page. With PAGLEN 50, NUSED 48, KEEPRW
  // 2 and irow 10 of 12, two rows would fit and row 12 would stand alone, so row 10 already starts
  // the new page.
  if (p.NUSED >= f.PAGLEN - f.KEEPRW && f.IROWN - (irow + f.PAGLEN - p.NUSED) < f.KEEPRW)
    return true;
  return p.NUSED >= f.PAGLEN;
}

// NEWPAG is left at 1 after a page was begun, which tells the caller so; the caller must set it
// back to 0, or the next call begins another page.
void CHKNPG(Run& run, const PageFrame& f, int irow, PageState& p, Status& st) {
  Trace tr(run, "CHKNPG", st);
  p.ANSWER = 'c';
  const bool term = f.IUNIT == 0;
  // Taken before FULHED is cleared below, so that the lines written and the lines counted agree.
  const int skipped = p.FULHED == 0 ? f.NSKIPH : 0;
  // Items 1, 2, 4 and 5 are the page, row, first column and last column; item 3 keeps length 0 and
  // prints nothing.
  std::vector<Line200> items(5);
  std::vector<int> itemln(5, 0);
  auto set_item = [&](int k, int v) {
    if (v < 0) {
      // Numbers shown are never negative; the digits routine refuses them.
      st.set("E-Negative integer not allowed here");
      return false;
    }
    items[static_cast<size_t>(k - 1)] = digits(v);
    itemln[static_cast<size_t>(k - 1)] = static_cast<int>(digits(v).size());
    return true;
  };
  if (!set_item(1, p.PAGENO) || !set_item(2, irow + f.ROWOFF) || !set_item(4, f.ICOL1 + f.COLOFF) ||
      !set_item(5, f.ICOLN + f.COLOFF))
    return tr.internal();
  auto blank = [&](char dest) {
    if (term) {
      KVTO(run, " ", st);
    } else {
      line_to(run, dest, f.IUNIT, " ", st);
    }
  };
  if (p.NEWPAG == 0 && page_full(f, p, irow)) p.NEWPAG = 1;
  if (p.NEWPAG == 1 || p.NEWPAG == 2) {
    if (p.PAGOPN == 1 && p.NFOOT > 0) {
      if (term) {
        blank('u');
      } else {
        // In a file the rest of the page is filled so that the footer falls at the same depth:
        // with PAGLEN 50 and NUSED 47, four blank lines and then one more. The terminal gets a
        // single blank line.
        const int n = f.PAGLEN - p.NUSED + 1;
        for (int i = 0; i < n && !st.error(); ++i) blank('f');
        if (!st.error()) blank('f');
      }
      if (st.error()) return;
      WRPARL(run, f.IUNIT, *f.FOOTLN, 1, p.NFOOT, items, itemln, f.LWIDTH, st);
      if (st.error()) return;
    }
    // Closing ends here, before the page number advances, and leaves the page counted as full.
    if (p.NEWPAG == 2) {
      p.NUSED = f.PAGLEN;
      return;
    }
    ++p.PAGENO;
    // The footer above still showed the old page number; the header below shows the new one.
    if (!set_item(1, p.PAGENO)) return tr.internal();
    if (term && p.PAUSE != 0) {
      char a = ' ';
      KVPAUS(run, a, st);
      if (st.error()) return;
      if (a == 'f' || a == 'F') {
        p.ANSWER = 'f';
        return;
      }
      // Drops pauses and footers from here on, and this page is still written.
      if (a == 'n' || a == 'N') {
        p.ANSWER = 'n';
        p.NFOOT = 0;
        p.PAUSE = 0;
      }
    } else if (term) {
      blank('u');
    } else {
      line_to(run, 'f', f.IUNIT, std::string(1, f.FFCH), st);
    }
    if (st.error()) return;
    p.PAGOPN = 1;
    if (f.NHEAD > 0) {
      WRPARL(run, f.IUNIT, *f.HEADLN, 1, f.NHEAD, items, itemln, f.LWIDTH, st);
      if (st.error()) return;
    }
    p.NUSED = f.NHEAD;
  }
  // A row in the middle of a page needs no headings.
  if (p.NEWPAG != 1 && irow != f.IROW1) return;
  if (skipped < f.NTHEAD) {
    blank('u');
    if (st.error()) return;
    WRPARL(run, f.IUNIT, *f.THEDLN, skipped + 1, f.NTHEAD, items, itemln, f.LWIDTH, st);
    if (st.error()) return;
    p.FULHED = 0;
    // The added 1 is the blank line before the table heading.
    p.NUSED += f.NTHEAD - skipped + 1;
  }
  blank('u');
  if (st.error()) return;
  p.NUSED += 1;
  const ColumnHeading* layout = nullptr;
  std::vector<int> numbers;
  for (int j = f.ICOL1; j <= f.ICOLN; ++j) numbers.push_back(f.COLOFF + j);
  if (f.LAYOUT != 3 && f.LSTCOL == 0 && f.TOTONL == 0) {
    layout = f.FMTFUL;
  } else if (f.LSTCOL == 1 && f.NREMC > 0) {
    if (f.LAYOUT == 1 || f.LAYOUT == 5) {
      layout = f.FMTTOT;
    } else if (f.LAYOUT == 2 || f.LAYOUT == 4) {
      layout = f.FMTREM;
    } else {
      return tr.internal("E-Invalid format mix with last column");
    }
  } else if (f.TOTONL == 1) {
    // This block shows no data columns, so no column numbers are passed on.
    layout = f.FMTTOT;
    numbers.clear();
  } else {
    return tr.internal("E-Invalid format mix");
  }
  std::string l1, l2;
  layout->fill(numbers, l1, l2);
  // An empty heading line still goes out as a blank, since two lines are counted below.
  line_to(run, 'u', f.IUNIT, l1.empty() ? std::string(" ") : l1, st);
  if (!st.error()) line_to(run, 'u', f.IUNIT, l2.empty() ? std::string(" ") : l2, st);
  if (st.error()) return;
  p.NUSED += 2;
  if (!trimmed(Text(f.EXTRLN)).empty()) {
    line_to(run, 'u', f.IUNIT, f.EXTRLN, st);
    if (st.error()) return;
    p.NUSED += 1;
  }
}

}  // namespace kv
