// The drivers of single extra statements.
#include "extras/extra_drivers.hpp"

#include <cstdlib>

#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/exs_file.hpp"
#include "extras/statement_reader.hpp"
#include "extras/write_records.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"
#include "modules/command_store.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

QBSFLG& flags(Run& run) { return run.mod<QBSFLG>(); }

// Records are written for a sound statement while no extra statement of
// the run has been faulty: the run stops after the pass anyway, and the
// file then holds nothing past the first fault.
bool recording(Run& run) { return flags(run).NOERR != 0 && flags(run).TKWRIT != 0; }

// The text of a statement ended before the statement did, and the checker
// has not reported it: an internal fault. (A statement cut short by an
// error the checker has reported is that error, not a fault.)
bool unreported_end(Run& run, int eof) { return eof != 0 && flags(run).NOERR != 0; }

// The current post-simulation state: "y" between xpostsim (BEGIN) and (END).
char postsim_part(Run& run) { return flags(run).PostsimPart == 'y' ? 'y' : 'n'; }

// The start of the map after subset k's map, from the largest size its
// small set may take (the pool in use after the pass is SSMPST(NUMSS+1)-1).
void next_map_start(RVINC5& t, int k) {
  if (k < 1 || k + 1 > t.SSMPST.size()) return;
  const int s = t.SSLTSN(k);
  const int size = s >= 1 && s <= t.NUMST ? t.SZUB(s) : 0;
  t.SSMPST(k + 1) = t.SSMPST(k) + size;
}

// Appends coefficient cn to the action's entries of CSRIG.
bool add_entry(Run& run, int action, int cn, Status& st) {
  RVINC5& t = run.mod<RVINC5>();
  QGEXSM& x = run.mod<QGEXSM>();
  INCPAR(run, x.NRIG + 1, t.DCSRIG, "DCSRIG", st);
  if (st.error()) return false;
  t.CSRIG(++x.NRIG) = cn;
  ++t.NCSRIG(action);
  return true;
}

}  // namespace

void driver_fault(Run& run) {
  flags(run).NOERR = 0;
  flags(run).TKWRIT = 0;
}

void QGPEFL(Run& run, ExtraCells& cells, Status& st) {
  Trace tr(run, "QGPEFL", st);
  FileResult res;
  QBSFL(run, cells.NUMFL, res, st);
  if (st.error()) return;
  if (unreported_end(run, res.eof)) return tr.internal("E-EOF error");
  if (flags(run).NOERR == 0 || res.newfl == 0) return;
  // Nothing updates a file declared by an extra statement.
  RVINC5& t = run.mod<RVINC5>();
  t.FLSM(res.newfl) = 1;
  t.FLUDST(res.newfl) = 'n';
}

void QGPESS(Run& run, ExtraCells& cells, int unit, Status& st) {
  Trace tr(run, "QGPESS", st);
  SubsetResult res;
  QBSSS(run, cells, res, st);
  if (st.error()) return;
  if (unreported_end(run, res.eof)) return tr.internal("E-EOF error");
  if (flags(run).NOERR == 0 || res.newss == 0) return;
  RVINC5& t = run.mod<RVINC5>();
  const int k = res.newss;
  next_map_start(t, k);
  t.SSENFN(k) = res.elfile;
  t.SSENHD(k) = res.elheader;
  if (!recording(run)) return;
  QBCDSS(run, unit, k, postsim_part(run), res.qual, res.elfile, res.elheader,
         run.get<QGEXSM>().SSBEFORE, st);
  if (st.error()) return;
  run.mod<QGEXSM>().RECORDS = true;
}

void QGPEST(Run& run, ExtraCells& cells, int unit, Status& st) {
  Trace tr(run, "QGPEST", st);
  RVINC1& c = run.mod<RVINC1>();
  RVINC5& t = run.mod<RVINC5>();
  QGEXSM& x = run.mod<QGEXSM>();
  const int own = t.NUMIG;
  SetResult res;
  QBSST(run, cells, res, st);
  if (st.error()) return;
  if (unreported_end(run, res.eof)) return tr.internal("E-EOF error");
  if (flags(run).NOERR == 0 || res.newst == 0) return;
  const int k = res.newst;

  // The coefficients that give the size or the intertemporal ends must
  // have their values when the extra statements run.
  for (int cn : {res.sizecoef, res.startfield, res.endfield}) {
    if (cn <= 0) continue;
    if (cn > c.NUMCS) return tr.internal("E-Unexpected coefficient number");
    const char as = c.CSAS(cn);
    if (as != 'a' && as != 'n' && as != 's') return tr.internal("E-Unexpected CSAS");
    // The values a READ gives on the preliminary pass are there when the
    // extra sets are formed; those of a coefficient that only formulas
    // fill are not.
    bool read = false;
    for (int r = 1; r <= c.NUMRD && r <= c.RDCSN.size() && !read; ++r) read = c.RDCSN(r) == cn;
    if (as == 'a' && read) continue;
    xmsg(run, st, "\\n Coefficient '%t' used in \"extra\" statement", " to define set '%t'.", "\\x",
         c.CSNAM(cn), t.STNM(k));
    if (st.error()) return;
    if (as == 'n') {
      xmsg(run, st, "\\%\\% Semantic problem. No values have been %s", "\\x", "\\x",
           "assigned to this coefficient.");
      if (st.error()) return;
      driver_fault(run);
    } else if (!read) {
      xmsg(run, st, "\\%\\% Semantic problem. A set in an \"extra\" statement can take %t",
           "\\n   only from a coefficient that is read. %t",
           "\\n   formulas give coefficients their values.", "its size or ends",
           "Extra sets are formed before");
      if (st.error()) return;
      driver_fault(run);
    } else {
      xmsg(run, st, "\\%\\%WARNING Only some values have been %s", "\\x", "\\x",
           "assigned to this coefficient.");
      if (st.error()) return;
      KVWRN(run, "in", 1);
      st.set("W-Only some values assigned to coefficient in \"extra\" set statement");
    }
  }
  // A ranked set takes its order from the values of a coefficient. The
  // extra SET statements are carried out on the preliminary pass, before
  // the model's reads and formulas give its coefficients their values, so
  // there is nothing yet to rank by: refused here rather than ranked by
  // values that are not there.
  if (res.form == 'r' && res.endoff > 0 && res.endoff <= c.NUMCS) {
    xmsg(run, st, "\\n Coefficient '%t' used in \"extra\" statement", " to define set '%t'.", "\\x",
         c.CSNAM(res.endoff), t.STNM(k));
    if (st.error()) return;
    xmsg(run, st, "\\%\\% Semantic problem. A set in an \"extra\" statement cannot be %t",
         "\\n   Extra sets are formed before %t", "\\x", "RANKED BY a coefficient.",
         "coefficients are given their values.");
    if (st.error()) return;
    driver_fault(run);
  }
  if (flags(run).NOERR == 0) return;

  t.STISCN(k) = res.startfield;
  t.STIECN(k) = res.endfield;
  t.STISIN(k) = res.startoff;
  t.STIEIN(k) = res.endoff;
  t.STISTM(k) = res.stem;
  t.STELHD(k) = res.elheader;
  t.STELFN(k) = res.elfile;

  // The coefficients the statement reads, as entries of its own action.
  for (int a = own; a <= t.NUMIG; ++a) t.NCSRIG(a) = 0;
  if (t.STTP(k) == 'n') {
    if (res.sizecoef > 0 && !add_entry(run, own, res.sizecoef, st)) return;
  } else if (t.STTP(k) == 'i') {
    if (res.startfield > 0 && !add_entry(run, own, res.startfield, st)) return;
    if (res.endfield > 0 && !add_entry(run, own, res.endfield, st)) return;
  } else {
    return tr.internal("E-Unexpected STTP");
  }
  const char post = postsim_part(run);
  for (int a = own; a <= t.NUMIG; ++a) t.IGPOSTSIM(a) = post;

  if (!recording(run)) return;
  SetRecordFields f;
  f.szst = res.sizekind;
  f.elfile = res.elfile;
  f.elhead = res.elheader;
  f.isin = res.startoff;
  f.iein = res.endoff;
  f.szcn = res.sizecoef;
  f.iscn = res.startfield;
  f.iecn = res.endfield;
  f.stem = res.stem;
  QBCDST(run, unit, k, post, f, st);
  if (st.error()) return;
  x.RECORDS = true;

  // The subsets the set implies: a difference lies in its first operand;
  // each operand lies in a union; an intersection lies in each operand.
  int from = 0;
  if (res.form == 'c') {
    from = t.NUMSS;
  } else if (res.form == 'u' || res.form == 'i') {
    from = t.NUMSS - 1;
  }
  if (from == 0) return;
  for (int ss = from; ss <= t.NUMSS; ++ss) {
    next_map_start(t, ss);
    QBCDSS(run, unit, ss, post, res.relkind, res.relfile, res.relheader, x.SSBEFORE, st);
    if (st.error()) return;
  }
}

void QGPE3T(Run& run, Text caller, WdAction action, ExtraCells& cells, int unit, int extras,
            char& post, Status& st) {
  Trace tr(run, "QGPE3T", st);
  RVINC5& t = run.mod<RVINC5>();
  QGEXSM& x = run.mod<QGEXSM>();
  const bool write = action == WdAction::Write;
  post = postsim_part(run);
  if (!eq_fixed(caller, "qg") && !eq_fixed(caller, "rv")) return tr.internal("E-unexpected caller");
  if (extras == 0) return tr.internal("E-Expect EXTRAS true");
  if (write) {
    INCPAR(run, t.NUMWR + 1, t.MMNWR, "MMNWR", st);
    if (st.error()) return;
  }
  const int own = t.NUMIG, nst = t.NUMST, nss = t.NUMSS;

  // The statement's tokens: a statement of n characters makes fewer than
  // 4n + 64 token records.
  const KVCM& cm = run.get<KVCM>();
  const int n = run.get<QBSRDP>().NSTMT;
  const int length = n >= 1 && n <= cm.NCM ? cm.CMEN(n) - std::abs(cm.CMST(n)) + 1 : 1;
  TokenStore ts(4 * std::max(length, 1) + 64);
  WriteResult res;
  QBSRWD(run, action, cells, ts, res, st);
  if (st.error()) return;
  if (unreported_end(run, res.eof)) return tr.internal("E-EOF encountered");
  if (flags(run).TKWRIT == 0) return;

  if (res.postsim == 'y') post = 'y';
  if (write) {
    if (res.number < 1 || res.number > t.MMNWR) return tr.internal("E-Unexpected NUMWR");
    t.WRFLN(res.number) = res.file;
    t.WRHD(res.number) = res.header;
    t.WRVLTP(res.number) = res.vltype;
  }
  INCPAR(run, x.NRIG + 1, t.DCSRIG, "DCSRIG", st);
  if (st.error()) return;
  const int entry = ++x.NRIG;
  t.NCSRIG(own) = 1;
  for (int a = own; a <= t.NUMIG; ++a) t.IGPOSTSIM(a) = post;

  // The sets and subsets the statement implies, in the order it added them.
  int nextset = nst, nextss = nss, nssact = 0;
  for (int a = own + 1; a <= t.NUMIG; ++a) {
    t.NCSRIG(a) = 0;
    const std::string_view kind = trimmed(t.IGTP(a));
    if (kind == "st") {
      const int s = ++nextset;
      if (s > t.NUMST) return tr.internal("E - Unexpected IGTP");
      SetRecordFields f;
      f.szst = 'f';
      f.elfile = t.STELFN(s);
      f.elhead = t.STELHD(s);
      f.isin = t.STISIN(s);
      f.iein = t.STIEIN(s);
      f.szcn = 0;
      f.iscn = t.STISCN(s);
      f.iecn = t.STIECN(s);
      f.stem = t.STISTM(s);
      QBCDST(run, unit, s, post, f, st);
    } else if (kind == "ss") {
      const int ss = ++nextss;
      if (ss > t.NUMSS) return tr.internal("E - Unexpected IGTP");
      ++nssact;
      next_map_start(t, ss);
      QBCDSS(run, unit, ss, post, 'e', t.SSENFN(ss), t.SSENHD(ss), t.NUMSS, st);
    } else {
      return tr.internal("E - Unexpected IGTP");
    }
    if (st.error()) return;
  }
  t.CSRIG(entry) = write ? res.object : res.dsobject;
  x.SSBEFORE = t.NUMSS;
  if (t.NUMIG > own && t.NUMSS != nss + nssact) return tr.internal("E-expect NUMSS=KSS here");

  WriteRecordCall w;
  w.action = action;
  w.ignum = own;
  w.unit = unit;
  w.first = res.first;
  w.last = res.last;
  w.post = post;
  w.wlabel = res.info;
  w.dlabel = res.dsinfo;
  w.sslimit = t.NUMSS;
  w.numfl = cells.NUMFL;
  QBCD3T(run, w, ts, st);
  if (st.error()) return;
  x.RECORDS = true;
}

void QGPETR(Run& run, ExtraCells& cells, int unit, Status& st) {
  Trace tr(run, "QGPETR", st);
  TransferResult res;
  QBSTR(run, cells.NUMFL, res, st);
  if (st.error()) return;
  if (unreported_end(run, res.eof)) return tr.internal("E-EOF error");
  if (flags(run).NOERR == 0 || res.newtr == 0) return;
  const RVINC5& t = run.get<RVINC5>();
  const int k = res.newtr, from = t.TRFLN1(k);
  // Only a file that the model updates has an updated version.
  if (t.TRFLN2(k) == -from &&
      (from < 1 || from > t.MMNFL || from > t.FLUDST.size() || t.FLUDST(from) != 'y')) {
    xmsg(run, st, "\\%\\% Semantic problem. Nothing on file '%t' is being",
         "\\n   updated, so updated version of this file is %s.",
         "\\n  Hence transferring to updated version is not allowed.",
         from >= 1 && from <= t.MMNFL ? t.FLLNAM(from).text() : Text(" "), " ");
    if (st.error()) return;
    driver_fault(run);
    return;
  }
  if (!recording(run)) return;
  QBCDTR(run, unit, k, postsim_part(run), st);
  if (st.error()) return;
  run.mod<QGEXSM>().RECORDS = true;
}

void QBSPS(Run& run, int& eot, Status& st) {
  Trace tr(run, "QBSPS ", st);
  eot = 0;
  QBSFLG& f = flags(run);
  static const char* const expected[] = {" Expected '('.", " Expected \"BEGIN\" or \"END\".",
                                         " Expected ')'.", " Expected '%s'."};
  for (int state = 1;;) {
    Token tk;
    QBSNT2(run, 1, tk, st);
    if (st.error()) return;
    bool ok = false;
    switch (state) {
      case 1:
        ok = tk.op("(");
        break;
      case 2:
        if (tk.kind == 'n' && (tk.is_word("BEGIN") || tk.is_word("END"))) {
          ok = true;
          f.PostsimPart = tk.is_word("BEGIN") ? 'y' : 'n';
        }
        break;
      case 3:
        ok = tk.op(")");
        break;
      case 4:
        ok = tk.op(";");
        break;
      default:
        return tr.internal("E-Unexpected state");
    }
    if (ok) {
      if (state == 4) return;
      ++state;
      continue;
    }
    if (tk.kind == 'f') eot = 1;
    if (tk.kind != 'e') {
      QBSSE2(run, run.get<QBSRDP>().RDLINE, tk.pos, st);
      if (st.error()) return;
    }
    xmsg(run, st, expected[state - 1], "\\x", "\\x", ";");
    return;
  }
}

}  // namespace kv
