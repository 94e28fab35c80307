// Display-file pages: the headings of a coefficient and the empty-set page.
#include "output/display_pages.hpp"

#include <string>

#include "core/edit_format.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"

namespace kv {

// Shows one coefficient, or a part of it, as headed pages on the display file. The title lines are
// composed first and placed in a DisplayPage, the unit is widened if the page needs it, and then
// WR7DMT writes the values, or the heading and a notice are written here when a size is zero. With
// NEWPG the title stands at the head and foot of the coefficient's own pages. Without it the title
// is written once and pages run on, so PAGENO and NUSED must be carried in the request from one
// call to the next.
void QGDSP(Run& run, DisplayRequest& d, const SetTables& sets, Status& st) {
  Trace tr(run, "QGDSP ", st);
  if (d.DSPWID < 70 || d.DSPWID > 200 || d.DSPLPG < 20)
    return tr.internal("E-DSPWID or DSPLPG not as expected");
  if (d.DSPDEC < 0) d.DSPDEC = 0;
  if (d.DSPDEC > 10) d.DSPDEC = 10;
  const DisplayArray& v = d.values;
  const int narg = v.NARG;
  bool whole = true;
  // All seven dimensions are tested, so those beyond narg must hold matching values too. A
  // different set makes it a part even when the sizes agree.
  for (int i = 0; i < 7; ++i)
    if (v.NSTART[i] > 1 || v.NSIZE[i] < d.FULSZ[i] || v.ELTNO[i] != 0 || v.SETNO[i] != d.CSETNO[i])
      whole = false;
  const std::string name(trimmed(v.NAME).empty() ? " " : trimmed(v.NAME));
  std::string sech1, sech2;
  if (narg >= 1) {
    FixedStr<128> t;
    int lt = 0;
    // Zero element numbers describe the coefficient over its full sets; the second call below uses
    // the part's own sets and fixed elements.
    const int zeros[7] = {0, 0, 0, 0, 0, 0, 0};
    KVSESZ(run, narg, d.CSETNO, zeros, sets, t, lt, st);
    if (st.error()) return;
    sech1.assign(t.c, static_cast<size_t>(lt));
    if (!whole) {
      KVSESZ(run, narg, v.SETNO, v.ELTNO, sets, t, lt, st);
      if (st.error()) return;
      sech2.assign(t.c, static_cast<size_t>(lt));
    }
  }
  const std::string page = d.NEWPG != 0 ? "Page %1 of " : "";
  std::string a, b;
  char sz[200];
  int lsz = 0;
  KVCXSZ(run, narg < 0 ? 0 : (narg > 7 ? 7 : narg), v.NSIZE, sz, 200, lsz, st);
  if (st.error()) return;
  const std::string sizes(sz, static_cast<size_t>(lsz));
  if (narg < 1 || whole) {
    a = page + "Display of (all of) '" + name + (narg < 1 ? "" : sech1) + "'.";
    b = " This coefficient is of size " + sizes + ".";
  } else {
    a = page + "Display of the " + name + sech2 + " part of";
    b = " '" + name + sech1 + "'. This part is of size " + sizes + ".";
  }
  std::vector<Line200> labels;
  for (const FixedStr<80>& l : d.LABLIN)
    if (!l.is_blank()) labels.push_back(l.text());
  // The width test at the top keeps this length between 66 and 196; a width below 4 would wrap
  // around in size_t.
  const Line200 dash(std::string(static_cast<size_t>(d.DSPWID - 4), '-'));
  const Line200 plus(std::string(200, '+'));

  DisplayPage pg;
  pg.IUNIT = d.IUNIT;
  pg.THEDLN.assign(8, Line200());
  std::vector<Line200> thead;  // the lines of the heading written once
  if (d.NEWPG != 0) {
    pg.HEADLN = {Line200(a), Line200(b)};
    pg.HEADLN.insert(pg.HEADLN.end(), labels.begin(), labels.end());
    pg.HEADLN.push_back(dash);
    pg.FOOTLN = {dash, Line200(a)};
    pg.NFOOT = 2;
  } else {
    if (eq_fixed(d.CALLER, "qg")) {
      pg.HEADLN = {Line200("Page %1 of this Display file"), dash};
    } else if (eq_fixed(d.CALLER, "lk")) {
      pg.HEADLN = {Line200("Page %1 of this BRESSOL output"), dash};
    } else {
      return tr.internal("E-Unexpected CALLER");
    }
    thead = {plus, Line200(a), Line200(b)};
    thead.insert(thead.end(), labels.begin(), labels.end());
    thead.push_back(Line200(" "));
    // Three title lines, four labels and the blank line make 8. Further lines are not copied to
    // THEDLN, but thead keeps them for the empty case below.
    for (size_t i = 0; i < thead.size() && i < 8; ++i) pg.THEDLN[i] = thead[i];
    pg.NTHEAD = static_cast<int>(thead.size() < 8 ? thead.size() : 8);
    pg.NSKIPH = pg.NTHEAD;
  }
  pg.NHEAD = static_cast<int>(pg.HEADLN.size());
  // The two title lines, two labels and the dashes fill the five heading lines.
  if (pg.HEADLN.size() > 5) pg.NHEAD = 5;
  pg.FOOTLN.resize(4);
  // Lines as wide as the page must not be broken by the unit's width.
  if (d.IUNIT != 0) {
    // KVUNIT takes the unit in and gives the width back in the same variable, so it works on a
    // copy and d.IUNIT stays as it is.
    int w = d.IUNIT;
    KVUNIT(run, "width", w, st);
    if (st.error()) return;
    if (w < d.DSPWID) {
      int u = d.IUNIT;
      // Asks for the page width, such as "w132"; a unit that is already wider is left alone.
      KVUNIT(run, "w" + edit_i(d.DSPWID, 0), u, st);
      if (st.error()) return;
    }
  }

  bool empty = false;
  for (int i = 0; i < 7; ++i)
    if (v.NSIZE[i] == 0) empty = true;
  if (!empty) {
    pg.PAGSET[0] = d.DSPLPG;
    pg.PAGSET[1] = d.DSPWID;
    pg.PAGSET[2] = d.NEWPG != 0 ? 0 : d.PAGENO;
    pg.PAGSET[3] = d.NEWPG != 0 ? 3 : 0;
    pg.PAGSET[4] = d.NEWPG != 0 ? 0 : d.NUSED;
    pg.PAGSET[5] = 9;
    pg.LAYSET[0] = pg.LAYSET[1] = pg.LAYSET[2] = pg.LAYSET[3] = 1;
    pg.NUMSET[0] = 9;
    pg.NUMSET[1] = d.DSPDEC;
    pg.NUMSET[2] = 1;
    pg.NUMSET[3] = d.OMITID != 0 ? 0 : 1;
    pg.NUMSET[4] = 1;
    pg.ISET1 = 1;
    pg.LABELS = 1;
    pg.PAUSE = 0;
    pg.MSGOUT.blank();
    WR7DMT(run, v, pg, 1, sets, st);
    if (st.error()) return;
    // WR7DMT took the running page and the lines used in these two slots and leaves the new values
    // there. After an error the request keeps its old counts.
    if (d.NEWPG == 0) {
      d.PAGENO = pg.PAGSET[2];
      d.NUSED = pg.PAGSET[4];
    }
    return;
  }

  // An empty set: a page of its own that says so.
  const char dest = d.IUNIT == 0 ? 'u' : 'f';
  auto message = [&]() {
    KVTOG(run, dest, d.IUNIT, "\\n\\n  (There is no data to show since one of the %s.)\\n\\n",
          "\\x", "\\x", "sets is empty", " ", " ", 0, 0, 0.0f, 0.0f, st);
  };
  // Supplies "1" for the "%1" in the heading and foot lines.
  const std::vector<Line200> items = {Line200("1")};
  const std::vector<int> itemln = {1};
  if (d.NEWPG != 0) {
    // 12 is the ASCII form feed, the starting value for the "ff" setting.
    int ffc = 12;
    KVBNF1(run, "ff", ffc, st);
    if (st.error()) return;
    KVTOG(run, dest, d.IUNIT, "%t", "\\x", "\\x", std::string(1, static_cast<char>(ffc)), " ", " ",
          0, 0, 0.0f, 0.0f, st);
    if (st.error()) return;
    WRPARL(run, d.IUNIT, pg.HEADLN, 1, pg.NHEAD, items, itemln, d.DSPWID, st);
    if (st.error()) return;
    message();
    if (st.error()) return;
    if (d.IUNIT != 0) {
      // The notice counts as 5 lines, as it does for NUSED below. With 58 lines a page and 4
      // heading lines, 58 - 9 - 3 = 46 blank lines push the foot to the bottom; a terminal gets no
      // such filling.
      const int used = pg.NHEAD + 5;
      for (int i = 0; i < d.DSPLPG - used - 3 && !st.error(); ++i)
        KVTOG(run, dest, d.IUNIT, "%t", "\\x", "\\x", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (st.error()) return;
    }
    WRPARL(run, d.IUNIT, pg.FOOTLN, 1, pg.NFOOT, items, itemln, d.DSPWID, st);
    return;
  }
  KVTOG(run, dest, d.IUNIT, "\\n\\n\\n ", "\\x", "\\x", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (st.error()) return;
  WRPARL(run, d.IUNIT, thead, 1, static_cast<int>(thead.size()), items, itemln, d.DSPWID, st);
  // NUSED grows after each piece has been written, so an error in the notice still leaves the
  // heading counted.
  if (st.error()) return;
  // The four lines of "\n\n\n " and the heading lines are counted as written.
  d.NUSED += static_cast<int>(thead.size()) + 4;
  message();
  if (st.error()) return;
  d.NUSED += 5;
}

}  // namespace kv
