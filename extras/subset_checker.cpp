// The SUBSET statement checker:
//   xsubset [(BY_ELEMENTS) | (BY_NUMBERS)] small IS SUBSET OF big
//           [READ ELEMENT NUMBERS FROM FILE name HEADER "hd"] ;
#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/element_store.hpp"
#include "extras/lookups.hpp"
#include "extras/statement_checkers.hpp"
#include "extras/statement_parts.hpp"
#include "extras/statement_reader.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// The word each of the word states requires.
const char* word_of(int state) {
  // The null result for other states matters: the message code uses it to tell whether a fixed
  // word was due.
  switch (state) {
    case 2:
      return "IS";
    case 3:
      return "SUBSET";
    case 4:
      return "OF";
    case 11:
      return "READ";
    case 12:
      return "ELEMENT";
    case 13:
      return "NUMBERS";
    default:
      return nullptr;
  }
}

}  // namespace

// Each token moves the state on: 1 small set (with 21 and 22 for the qualifier), 2 to 4 the words
// IS SUBSET OF, 5 big set, 11 to 14 the READ part, 6 the semicolon. Set names are checked as they
// are read, the pair once both are known, and the new row is counted only after the semicolon.
void QBSSS(Run& run, ExtraCells& cells, SubsetResult& res, Status& st) {
  Trace tr(run, "QBSSS ", st);
  RVINC5& t = run.mod<RVINC5>();
  const QBSFLG& f = run.get<QBSFLG>();
  res = SubsetResult();
  // Row k lies just beyond the counted rows and serves as work space. NUMSS is raised at the very
  // end, so a return before that leaves the row outside the table.
  const int k = t.NUMSS + 1;
  INCPAR(run, k, t.MMNSS, "MMNSS", st);
  if (st.error()) return;
  // Zero stands for a set that is not known; the later checks test for it before using the number
  // as a table index.
  t.SSLTSN(k) = 0;
  t.SSBGSN(k) = 0;
  int state = 1;
  // fetch is cleared when a token must be examined a second time, in the state that follows.
  bool qualgiven = false, fetch = true;
  LocPart part;
  Token tk;

  auto message = [&](bool eot) {
    switch (state) {
      case 1:
        return xmsg(run, st, " Expecting name of the small set.");
      case 5:
        return xmsg(run, st, " Expecting name of the big set.");
      case 6:
        return xmsg(run, st, " Expecting '%s'.", "\\x", "\\x", ";");
      case 21:
        return xmsg(run, st, " Expecting a SUBSET qualifier (BY_ELEMENTS or BY_NUMBERS).");
      case 22:
        return xmsg(run, st, " Expecting '%s'.", "\\x", "\\x", ")");
      case 14:
        return;
      default:
        // The end of the text where a word is required.
        if (eot && word_of(state)) xmsg(run, st, " Expecting '%s'.", "\\x", "\\x", word_of(state));
        return;
    }
  };
  // The position is shown first and the expectation second. A missing word of the fixed phrases is
  // named here only at the end of the text; a wrong word in its place goes through QBSXW instead.
  auto refuse = [&] {
    QBSSE2(run, run.get<QBSRDP>().RDLINE, tk.pos, st);
    if (!st.error()) message(tk.kind == 'f');
  };
  // The checks of one of the two sets, by the qualifier.
  auto set_checks = [&](int s) {
    if (s <= 0) return;
    if (res.qual == 'e' && t.STELST(s) == 'u') {
      semantic_error(run, tk.pos, st, " Cannot be a subset (BY_ELEMENTS) as no elements ",
                     "of it have been specified.");
    } else if (res.qual == 'n' && t.STTP(s) == 'i') {
      semantic_error(run, tk.pos, st,
                     " Intertemporal sets are not allowed in SUBSET (BY_NUMBERS).");
    }
  };
  // The checks between the two sets.
  auto between = [&](int s, int b) {
    if ((t.STTP(s) == 'n' && t.STTP(b) == 'i') || (t.STTP(s) == 'i' && t.STTP(b) == 'n')) {
      semantic_error(run, tk.pos, st, " Sets '%t' and '%t' are of different types; one is",
                     "\\n  intertemporal, the other is not.", "\\x", t.STNM(s), t.STNM(b));
      if (st.error()) return;
    }
    // One set without specified elements is enough to pass this check.
    if (res.qual == 'n' && t.STELST(s) != 'u' && t.STELST(b) != 'u') {
      semantic_error(run, tk.pos, st, " Cannot be 'BY_NUMBERS' as both sets have elements ",
                     "specified.");
      if (st.error()) return;
    }
    // With fixed elements on both sides each name of the small set is looked up in the big one.
    // Elements of a set are stored consecutively from ELAD: with ELAD 40, element 3 is at 42.
    if (t.STELST(s) == 'f' && t.STELST(b) == 'f') {
      int before = 0;
      for (int e = 1; e <= t.SZUB(s); ++e) {
        if (stop_in_loop(run, "subset elements", st)) return;
        FixedStr<12> name;
        get_element(run, cells.EL2UN, t.ELAD(s) + e - 1, name, st);
        if (st.error()) return;
        int place = 0;
        find_element(run, cells.EL2UN, name, t.ELAD(b), t.SZUB(b), place, st);
        if (st.error()) return;
        if (place == 0) {
          semantic_error(run, tk.pos, st, " Element '%t' of the first set is not in this set.",
                         "\\x", "\\x", name);
        } else {
          // An intertemporal subset must take consecutive places in the big set. Places 4, 5, 7
          // give an error at 7, because before is 5 and 6 was needed. The first element has no
          // predecessor, hence e > 1.
          if (t.STTP(s) == 'i' && e > 1 && place != before + 1)
            semantic_error(run, tk.pos, st, " This intertemporal set has a gap in its elements.");
          before = place;
        }
        if (st.error()) return;
      }
    } else if (t.STELST(s) == 'i' && t.STELST(b) == 'i') {
      if (!eq_fixed_nocase(t.STISTM(s), t.STISTM(b))) {
        semantic_error(run, tk.pos, st, " The sets have different intertemporal elements stems.");
        if (st.error()) return;
      }
      // These two go to the terminal and the LOG file only.
      if (t.STISCN(s) >= 0 && t.STISCN(s) == t.STISCN(b) && t.STISIN(s) < t.STISIN(b)) {
        QBSME2(run, 0, tk.pos, st);
        if (!st.error())
          KVTO2(run, " The first element of '%t' is not in '%t'.", "\\x", t.STNM(s), t.STNM(b), 0,
                0, st);
        if (st.error()) return;
      }
      // The mirror of the check on the first elements: here the larger STIEIN of the small set
      // reaches beyond the big one.
      if (t.STIECN(s) >= 0 && t.STIECN(s) == t.STIECN(b) && t.STIEIN(s) > t.STIEIN(b)) {
        QBSME2(run, 0, tk.pos, st);
        if (!st.error())
          KVTO2(run, " The last element of '%t' is not in '%t'.", "\\x", t.STNM(s), t.STNM(b), 0, 0,
                st);
      }
    }
  };

  for (;;) {
    if (fetch) {
      QBSNT2(run, 1, tk, st);
      if (st.error()) return;
    }
    fetch = true;
    // Handled ahead of the switch, so no state has to deal with the end of the text; eof tells the
    // caller that the text ran out before the semicolon.
    if (tk.kind == 'f') {
      res.eof = 1;
      return refuse();
    }
    // The tokenizer has already reported this token, so only the expectation is added and the
    // position is not shown again.
    if (tk.kind == 'e') return message(false);
    switch (state) {
      case 1:
        // After one qualifier qualgiven is set, and a second "(" is refused as not being a set
        // name.
        if (tk.op("(") && !qualgiven) {
          state = 21;
        } else if (tk.kind == 'n') {
          int s = 0;
          QBSMST(run, tk.t(), tk.pos, nullptr, s, st);
          if (st.error()) return;
          // With no set number the row keeps its zero and reading goes on, so the rest of the
          // statement still has its syntax checked.
          if (s > 0) {
            t.SSLTSN(k) = s;
            set_checks(s);
            if (st.error()) return;
          }
          state = 2;
        } else {
          return refuse();
        }
        break;
      case 21:
        if (tk.is_word("BY_ELEMENTS")) {
          res.qual = 'e';
        } else if (tk.is_word("BY_NUMBERS")) {
          res.qual = 'n';
        } else {
          return refuse();
        }
        state = 22;
        break;
      case 22:
        if (!tk.op(")")) return refuse();
        qualgiven = true;
        state = 1;
        break;
      case 2:
      case 3:
      case 4:
      case 11:
      case 12:
      case 13: {
        int err = 0;
        QBSXW(run, tk, word_of(state), err, st);
        if (st.error() || err) return;
        // QBSLOC keeps its progress in part from token to token, so the part has to start from a
        // fresh state with substate 1.
        if (state == 13) part = LocPart();
        // The two phrases end at 4 and 13, which lead to the big set and to the file part; the
        // other words simply lead to the next state.
        state = state == 4 ? 5 : state == 13 ? 14 : state + 1;
        break;
      }
      case 5: {
        if (tk.kind != 'n') return refuse();
        int b = 0;
        QBSMST(run, tk.t(), tk.pos, nullptr, b, st);
        if (st.error()) return;
        if (b > 0) {
          t.SSBGSN(k) = b;
          set_checks(b);
          if (st.error()) return;
        }
        const int s = t.SSLTSN(k);
        // Comparing the pair needs both numbers, since they index the set tables, and is skipped
        // once an error has cleared NOERR.
        if (f.NOERR != 0 && s > 0 && b > 0) between(s, b);
        if (st.error()) return;
        // BY_ELEMENTS takes nothing from a file, so the semicolon must follow; otherwise the READ
        // part is required.
        state = res.qual == 'e' ? 6 : 11;
        break;
      }
      case 14:
        QBSLOC(run, LocKind::Read, part, tk, 1, cells.NUMFL, st);
        if (st.error() || part.error) return;
        // The part may find out that it is complete only from a token that is not its own. A ";"
        // returned unused with done set is kept and examined again in state 6.
        if (part.used == 0) fetch = false;
        if (part.done) {
          res.elfile = part.file;
          res.elheader = part.header;
          state = 6;
        }
        break;
      case 6: {
        if (!tk.op(";")) return refuse();
        const int s = t.SSLTSN(k), b = t.SSBGSN(k);
        // Only counted rows are compared, so row k does not match itself. NOERR is tested on each
        // pass, which ends the scan as soon as it is zero.
        for (int i = 1; i <= t.NUMSS && f.NOERR != 0; ++i) {
          if (t.SSLTSN(i) == s && t.SSBGSN(i) == b) {
            semantic_error(run, tk.pos, st, " This subset declaration has been made before.");
            if (st.error()) return;
          }
        }
        if (f.NOERR == 0) return;
        SubsetPath path(100, "MSSDEC declared locally in QBSSS");
        int is = 0, level = 0;
        // NUMSS still excludes row k, so the relation can only be derived from earlier
        // declarations. A derived relation brings a message, and the declaration is still entered.
        QBSMIS(run, s, b, chkps(run), t.NUMSS, is, level, path, st);
        if (st.error()) return;
        if (is) {
          xmsg(run, st, "Declaration of '%t' as a SUBSET of '%t'.",
               "\\n%s Information only. \\n    This subset relation is a",
               " consequence of earlier subset declarations.", t.STNM(s), t.STNM(b), "%%");
          if (st.error()) return;
        }
        if (f.NOERR == 0) return;
        // From here on the row belongs to the table; both set numbers were stored in it while the
        // names were read.
        t.NUMSS = k;
        t.SSPOSTSIM(k) = f.CurrentPostsim == 'y' ? 'y' : 'n';
        res.newss = k;
        return;
      }
      default:
        return checker_internal(run, tr, "E-Unexpected state");
    }
  }
}

}  // namespace kv
