// The destination of an extra WRITE and the rules that depend on its file:
// a write of all sets stands alone on its file, a GAMS file takes only
// simple writes of coefficients over sets with known elements, and a header
// is written once per header-array file.
#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/token_writers.hpp"
#include "extras/write_check.hpp"

namespace kv {

bool WriteCheck::destination() {
  const LocKind lk = wrtype == 'S' ? LocKind::AllSets : LocKind::Write;
  QBSLOC(run, lk, part, tk, wrtype == 'S' ? 1 : 0, cells.NUMFL, st);
  if (st.error() || part.error) return true;
  if (!part.done) return false;
  const QBSFLG& f = run.get<QBSFLG>();
  // Whether the statement was free of errors when its destination was
  // complete: the rules of the destination all apply to it, each reporting.
  const bool clean = f.TKWRIT != 0;
  const int file = part.file;
  const FixedStr<4> header = wrtype == 'S' ? FixedStr<4>("xXaS") : part.header;
  res.file = file;
  res.header = header;
  res.longname = part.longname;
  const bool known = file > 0 && file <= t.MMNFL;
  const char form = known ? t.FLFM(file) : ' ';
  auto sem = [&](Text f1, Text f2 = "\\x", Text f3 = "\\x", Text t1 = " ", Text t2 = " ",
                 Text t3 = " ") { semantic_error(run, tk.pos, st, f1, f2, f3, t1, t2, t3); };

  if (clean && known && form == 'h') {
    for (int i = 1; i <= t.NUMWR && !st.error(); ++i) {
      if (t.WRFLN(i) <= 0 || t.WRFLN(i) != file) continue;
      if (wrtype == 'S') {
        sem(" Cannot WRITE(ALLSETS) to this file since is",
            "\\n  an earlier write to this same file.");
      } else if (t.WRHD(i) == "xXaS") {
        sem(" Cannot write again to this file since is an.",
            "\\n  an earlier WRITE(ALLSETS) to this file.");
      }
    }
    if (st.error()) return true;
  }
  if (known && form == 'g') {
    if (nquant > 0) sem(" No ALL quantifiers are allowed in WRITEs to a GAMS file.");
    if (st.error()) return true;
    // A GAMS file takes whole coefficients, each as one parameter over
    // its sets: a part fixed at an element has no such form.
    if (nconst > 0) sem(" No element constants are allowed in WRITEs to a GAMS file.");
    if (st.error()) return true;
    if (f.PostsimPart == 'y')
      sem(" Writes to a GAMS file are not allowed in the Postsim %t.", "\\x", "\\x",
          "of a QOR file");
    if (st.error()) return true;
    if (wrtype == 'c' && kind == 'c' && object > 0) {
      for (int k = 1; k <= c.CSNIND(object) && k <= kMaxArgs; ++k) {
        const int s = c.CSSTN(c.CSSTNP(object) + k - 1);
        if (s >= 1 && s <= t.NUMST && t.STELST(s) == 'u') {
          sem(" Elements have not been specified for the set '%t' over",
              "\\n  which one of the arguments of the coefficient '%t' %s.", "\\x", t.STNM(s),
              c.CSNAM(object), "range");
          if (st.error()) return true;
        }
      }
    }
  }
  if (clean && known && form == 'h') {
    int clash = 0;
    QBSWTR(run, file, header, 'w', tk.pos, clash, st);
    if (st.error()) return true;
    for (int i = 1; i <= t.NUMWR; ++i) {
      if (t.WRFLN(i) > 0 && t.WRFLN(i) == file && eq_fixed_nocase(t.WRHD(i), header)) {
        sem(" Header '%s' has already been used on the WRITE ", "file with",
            "\\n  logical name '%s'.", trimmed(header), trimmed(t.FLLNAM(t.WRFLN(i))));
        if (st.error()) return true;
        break;
      }
    }
  }
  if (f.TKWRIT != 0) {
    append_token(run, ts, Tk::File, file, " ", st);
    if (st.error()) return true;
    if (known && form == 'h') {
      append_token(run, ts, Tk::Header, 0, trimmed(header), st);
      if (st.error()) return true;
    }
  }
  state = WdState::End;
  if (part.used == 0) readnext = false;
  return false;
}

}  // namespace kv
