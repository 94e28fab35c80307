// The WRITE and DISPLAY checker:
//   xwrite [(qualifiers)] {(ALL,i,set)} name[(args)] TO FILE ... | TO TERMINAL [#info#] ;
//   xdisplay [(POSTSIM)] {(ALL,i,set)} name[(args)] [#info#] ;
// The statement is left as tokens from BWRIT/BDISP to EWRIT/EDISP.
#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/lookups.hpp"
#include "extras/token_writers.hpp"
#include "extras/write_check.hpp"
#include "frame/messages.hpp"
#include "frame/warning_counter.hpp"

namespace kv {

// Checks one WRITE or DISPLAY statement and leaves its tokens in the store. run_check is the loop:
// it reads a token and passes it to the step of the current state, except in Start, where start()
// reads for itself because quantifiers must be recognised first. start() goes on to name() and
// after_name(), which choose the next state, and finish() numbers the statement and writes the
// closing word. A step returns true when the statement is over, whether it was accepted or failed,
// so the caller must look at the status and the result. QBSRWD sets up the working state and the
// rollback guard around all this.
void WriteCheck::refuse() {
  const bool eot = tk.kind == 'f';
  if (tk.kind != 'e') {
    QBSSE2(run, run.get<QBSRDP>().RDLINE, tk.pos, st);
    if (st.error()) return;
  }
  switch (state) {
    case WdState::Start:
      return xmsg(run, st, " Looking for a quantifier or a coefficient name.");
    case WdState::End:
      if (!write) return xmsg(run, st, " Expected information or '%s'.", "\\x", "\\x", ";");
      if (wrtype == 'S')
        return xmsg(run, st, " Expected labelling information or '%s'.",
                    "\\n (Neither header nor long name allowed here.)", "\\x", ";");
      return xmsg(run, st, " Expected information, '%s' or 'LONGNAME'.", "\\x", "\\x", ";");
    case WdState::WriteQual:
      return xmsg(run, st, " Expecting a WRITE qualifier %t.", "\\x", "\\x",
                  "SET/ALLSETS/BY_ELEMENTS/POSTSIM");
    case WdState::WriteQualEnd:
      return xmsg(run, st, " Expecting ')' to end WRITE qualifier SET.");
    default:
      break;
  }
  // Destination and the two DISPLAY qualifier states get here. At end of file they share this
  // message, so the test must come before their own; the states handled above keep theirs even
  // then.
  if (eot) return xmsg(run, st, " End of file reached while still processing statement.");
  if (state == WdState::DisplayQual)
    return xmsg(run, st, " Expecting the DISPLAY qualifier POSTSIM.");
  if (state == WdState::DisplayQualEnd)
    return xmsg(run, st, " Expecting '%s' to end a DISPLAY qualifier.", "\\x", "\\x", ")");
  return checker_internal(run, tr, "E-Unexpected message state");
}

bool WriteCheck::start() {
  for (;;) {
    int isq = 0, tkerr = 0;
    // QBSIQ only looks ahead, and QBSSRP and QBSRRP must stay around it: the same text is read
    // again afterwards, by QBSGQ as a quantifier or by QBSNT2 as the next token.
    QBSSRP(run);
    QBSIQ(run, isq, tkerr, st);
    if (st.error()) return true;
    if (tkerr) {
      xmsg(run, st, " Looking for a quantifier or a coefficient name.");
      return true;
    }
    QBSRRP(run, st);
    if (st.error()) return true;
    if (!isq) break;
    Quantifier q;
    QBSGQ(run, action, ts, q, st);
    if (st.error() || q.end || q.error) {
      if (q.end) res.eof = 1;
      return true;
    }
    ++nquant;
  }
  QBSNT2(run, 1, tk, st);
  if (st.error()) return true;
  // The qualifier list is accepted once. After it qualdone is set, and a further "(" that opens no
  // quantifier is refused as not being a name.
  if (!qualdone && tk.op("(")) {
    state = write ? WdState::WriteQual : WdState::DisplayQual;
    return false;
  }
  if (tk.kind != 'n') {
    refuse();
    return true;
  }
  return name();
}

bool WriteCheck::name() {
  if (wrtype == 's') {
    int found = 0, p = 0;
    find_name(run, tk.t(), t.STNM, t.NUMST, found, p, st);
    if (st.error()) return true;
    if (!found) {
      object = 0;
      semantic_error(run, tk.pos, st, " Unknown set.");
    } else {
      // Sets are held as negative numbers, so set 4 becomes -4. ALLSETS uses -1, which set 1 has
      // too; res.vltype tells them apart by 's' and 'S'.
      object = -p;
      if (t.STELST(p) == 'u') {
        semantic_error(run, tk.pos, st, " The elements of this set have not been specified.");
      } else if (run.get<QBSFLG>().CurrentPostsim == 'n' && t.STPOSTSIM(p) == 'y') {
        semantic_error(run, tk.pos, st, " This set \"%t\" is a Postsim one, so is",
                       "  only allowed in Postsim statements.", "\\x", t.STNM(p));
        object = 0;
      }
    }
    if (st.error()) return true;
    res.object = object;
  } else {
    int found = 0;
    char ps = ' ';
    QBSMCV(run, tk.t(), found, kind, lookup, ps, st);
    if (st.error()) return true;
    if (!found) {
      object = 0;
      semantic_error(run, tk.pos, st, " Unknown coefficient.");
      if (st.error()) return true;
    } else {
      object = lookup;
      if (kind == 'c' && ps == 'y' && run.get<QBSFLG>().CurrentPostsim == 'n') {
        semantic_error(run, tk.pos, st, " This coefficient \"%t\" is a Postsim one, so is",
                       "  only allowed in Postsim statements.", "\\x", c.CSNAM(lookup));
        // Object 0 marks a name that was found but refused. The tests on object > 0 below and in
        // after_name() then pass it by, while lookup keeps its number for the tokens.
        object = 0;
      } else if (kind == 'c') {
        if (write && wrmapc == 'c') {
          const int dm = c.CSMPDM(lookup), cd = c.CSMPCD(lookup);
          if (dm <= 0 || cd <= 0) {
            // BY_ELEMENTS needs a coefficient with both a domain and a codomain set, and the
            // elements of the codomain must be known. The comparison with NUMST guards the look
            // into the set table.
            semantic_error(run, tk.pos, st, " Only set mappings can be read/written BY_ELEMENTS.");
          } else if (cd <= t.NUMST && t.STELST(cd) == 'u') {
            semantic_error(run, tk.pos, st, " Elements of codomain set \"%t\" are not known.",
                           "\\n  Hence cannot read/write values of mapping BY_ELEMENTS.", "\\x",
                           t.STNM(cd));
          }
          if (st.error()) return true;
        }
        // An integer coefficient of three dimensions passes without quantifiers, and one of two
        // dimensions passes with them; only the combination is refused.
        if (c.CSTP(lookup) == 'i' && c.CSNIND(lookup) > 2 && write && nquant > 0) {
          semantic_error(run, tk.pos, st, " Only simple writes are allowed from integer",
                         "\\n    coefficients of dimension 3 or more.");
        }
      } else if (pmark == 'y') {
        (write ? varw : vard) = true;
      } else {
        object = 0;
        semantic_error(run, tk.pos, st, " A variable must not occur here.");
      }
      if (st.error()) return true;
    }
    res.object = object;
    // For DISPLAY, variable 5 is given as -5 and coefficient 5 as 5, so the sign carries the kind.
    res.dsobject = vard ? -object : object;
    // The values the coefficient holds when the extra statements run.
    if (object > 0 && kind == 'c') {
      if (c.CSAS(object) == 'n') {
        semantic_error(run, tk.pos, st, " Coefficient '%t' cannot be written %s in an \"extra\"",
                       "\\n  statement since no values have been assigned to it.", "\\x",
                       c.CSNAM(object), "or displayed");
      } else if (c.CSAS(object) == 's') {
        // Partly assigned values give a warning, not a refusal: it is counted and the check goes
        // on.
        xmsg(run, st, "\\n %sOnly some values have been assigned %s",
             "\\n '%t' which is being written or displayed in ", "an \"extra\" statement.\\n",
             "%%WARNING.  ", "to coefficient", c.CSNAM(object));
        if (st.error()) return true;
        KVWRN(run, "in", 1);
        st.set("W-Only some values assigned to coefficient in \"extra\" write/display");
      }
      if (st.error()) return true;
      // The 'n' case has been reported above and is left out here, so that one coefficient does
      // not get both messages.
      if (c.CSAS(object) != 'n' && c.CSOW(object) != 0) {
        semantic_error(run, tk.pos, st, " Coefficient '%t' cannot be written %s in an \"extra\"",
                       "\\n  statement since it is not in memory.", "\\x", c.CSNAM(object),
                       "or displayed");
        if (st.error()) return true;
      }
    }
  }
  // The tokens of the name.
  const bool variable = wrtype == 'c' && kind == 'v';
  // A WRITE has two words in front of the name: what is written and how. A plain coefficient gives
  // "rv" and "in", a mapping BY_ELEMENTS "rv" and "el". DISPLAY has neither.
  if (write) {
    append_token(run, ts, Tk::Op, 0, wrtype == 's' ? "st" : variable ? "vv" : "rv", st);
    if (st.error()) return true;
    append_token(run, ts, Tk::Op, 0, wrmapc == 'c' ? "el" : "in", st);
    if (st.error()) return true;
  }
  if (nquant > 0) {
    append_token(run, ts, variable ? Tk::Var : Tk::Coef, lookup, " ", st);
  } else {
    // Without quantifiers it is not yet known whether arguments follow, so the name is written as
    // a whole object. Its place is kept in ar_rec and ar_nrec for after_name() to change it.
    append_token(run, ts, Tk::Object, write ? object : res.dsobject, " ", ar_rec, ar_nrec, st);
  }
  if (st.error()) return true;
  return after_name();
}

bool WriteCheck::after_name() {
  if (wrtype == 's') {
    if (nquant > 0) {
      syntax_error(run, tk.pos, st, " No quantifiers are allowed when writing a set.");
      if (st.error()) return true;
    }
    res.coverage = 'a';
    state = WdState::Destination;
    part = LocPart();
    return false;
  }
  ArgList a;
  QBSGA(run, action, kind, object > 0 ? lookup : 0, ts, a, cells.EL2UN, cells.NELEM, st);
  if (st.error()) return true;
  if (a.end) res.eof = 1;
  if (a.error || a.end) return true;
  // No quantifiers and no arguments means the whole object, 'a'; otherwise QBSGA decides the
  // coverage.
  const char cov = nquant == 0 && a.count == 0 ? 'a' : a.cover;
  for (int i = 0; i < a.count && i < kMaxArgs; ++i)
    if (a.kind[i] == 'e') ++nconst;
  (write ? res.coverage : res.dscoverage) = cov;
  QBSFLG& f = run.mod<QBSFLG>();
  if (nquant == 0 && a.count > 0 && f.TKWRIT != 0 && ar_nrec > 0) {
    // The object token becomes the coefficient (or variable) itself.
    int n = 0;
    // The token is replaced in place, with ts.used unchanged, since the argument tokens already
    // stand behind it. It must therefore take as many records as before: coefficient 12 needs one
    // in either form. ar_nrec is 0 when no token was written, and then nothing is replaced.
    QBTTK1(run, ts, "MMREC", ar_rec, kind == 'v' ? Tk::Var : Tk::Coef, lookup, " ", n, st);
    if (st.error()) return true;
    if (n != ar_nrec) {
      KVTO2(run, "NREC=%i, NSAVE=%i", "\\x", " ", " ", n, ar_nrec, st);
      if (st.error()) return true;
      checker_internal(run, tr, "E-NREC mismatch");
      return true;
    }
  }
  if (object > 0 && f.NOERR != 0) {
    const int nargs = kind == 'v' ? c.VCNIND(object) : c.CSNIND(object);
    if (nargs > kMaxArgs) {
      semantic_error(run, run.get<QBSRDP>().RDCPOS, st,
                     " Cannot %t coefficients with more than 7 arguments.", "\\x", "\\x",
                     write ? " write" : " display");
      if (st.error()) return true;
    }
  }
  if (f.TKWRIT != 0) {
    // run_check() sets TPINSK to 0 at the start, and by now it must equal the number of
    // quantifiers read. Each quantifier is then closed by one EALL word, so two of them give two
    // words after the arguments.
    if (nquant > 0 && run.get<QBSINX>().TPINSK != nquant) {
      checker_internal(run, tr, "E-Unexpected value of TPINSK");
      return true;
    }
    for (int q = 0; q < nquant; ++q) {
      append_token(run, ts, Tk::Op, 0, "EALL", st);
      if (st.error()) return true;
    }
  }
  if (write) {
    state = WdState::Destination;
    part = LocPart();
  } else {
    state = WdState::End;
  }
  return false;
}

bool WriteCheck::end_state() {
  if (tk.kind == 'i') {
    // A second text is reported but not stored, and the state stays End, so the closing ";" is
    // still looked for.
    if (infogiven) {
      syntax_error(run, tk.pos, st, " More than one lot of information given.",
                   "  All but the first are ignored.");
      return st.error();
    }
    infogiven = true;
    (write ? res.info : res.dsinfo) = tk.t();
    return false;
  }
  if (!tk.op(";")) {
    refuse();
    return true;
  }
  finish();
  return true;
}

void WriteCheck::finish() {
  QBSFLG& f = run.mod<QBSFLG>();
  if (write) {
    // The long name is written only for a Header Array file. The range tests on res.file come
    // first because the number is used to index the file table.
    if (f.TKWRIT != 0 && res.file > 0 && res.file <= t.MMNFL && t.FLFM(res.file) == 'h') {
      append_token(run, ts, Tk::LongName, 0, trimmed(res.longname), st);
      if (st.error()) return;
    }
    res.vltype = varw ? 'v' : wrtype;
    // The capacity is checked before NUMWR moves, so a full table leaves the count as it was.
    INCPAR(run, t.NUMWR + 1, t.MMNWR, "MMNWR", st);
    if (st.error()) return;
    ++t.NUMWR;
    // The new row gets neutral values here; its number goes back to the caller in res.number.
    t.WRFLN(t.NUMWR) = 0;
    t.WRHD(t.NUMWR) = " ";
    t.WRVLTP(t.NUMWR) = ' ';
    res.number = t.NUMWR;
  } else {
    // Displays have a counter of their own and take no row in the write tables.
    ++cells.NUMDS;
    res.number = cells.NUMDS;
  }
  if (pmark == 'y') res.postsim = 'y';
  if (f.TKWRIT != 0) {
    append_token(run, ts, Tk::Op, 0, write ? "EWRIT" : "EDISP", st);
    if (st.error()) return;
    // The last record includes the closing word, just as res.first is the record of the opening
    // one.
    res.last = ts.used;
  }
}

void WriteCheck::run_check() {
  QBSFLG& f = run.mod<QBSFLG>();
  res = WriteResult();
  // The previous statement may have left this at 'y' through its own qualifier, so it goes back to
  // the value of the current part. TPINSK is reset below for the same reason.
  f.CurrentPostsim = f.PostsimPart;
  pmark = f.PostsimPart;
  run.mod<QBSINX>().TPINSK = 0;
  if (f.TKWRIT != 0) {
    res.first = ts.used + 1;
    append_token(run, ts, Tk::Op, 0, write ? "BWRIT" : "BDISP", st);
    if (st.error()) return;
  }
  for (;;) {
    if (state != WdState::Start) {
      // A step that clears readnext hands its token on to the next state. The flag holds for one
      // turn only and is set again at once.
      if (readnext) {
        QBSNT2(run, 1, tk, st);
        if (st.error()) return;
        if (tk.kind == 'f') {
          res.eof = 1;
          return refuse();
        }
        if (tk.kind == 'e') return;
      }
      readnext = true;
    }
    bool over = false;
    switch (state) {
      case WdState::Start:
        over = start();
        break;
      case WdState::Destination:
        over = destination();
        break;
      case WdState::End:
        over = end_state();
        break;
      case WdState::WriteQual: {
        if (tk.kind != 'n') {
          refuse();
          return;
        }
        const bool set = tk.is_word("SET"), all = tk.is_word("ALLSETS"),
                   byel = tk.is_word("BY_ELEMENTS");
        if (set || all || byel) {
          // SET, ALLSETS and BY_ELEMENTS exclude one another through typegiven. A second one is
          // reported and the first stays in force; POSTSIM has its own flag and may stand beside
          // any of them.
          if (typegiven) {
            semantic_error(run, tk.pos, st, " WRITE type [SET or ALLSETS or BY_ELEMENTS] has %s.",
                           "\\x", "\\x", "already been specified");
          } else if (byel) {
            wrmapc = 'c';
          } else {
            wrtype = set ? 's' : 'S';
          }
          typegiven = true;
        } else if (tk.is_word("PostSim")) {
          if (psgiven) {
            semantic_error(run, tk.pos, st, "Qualifier \"PostSim\" has already been specified.");
          } else {
            psgiven = true;
            pmark = 'y';
            // This must be set before the name is read, since name() tests it to admit
            // post-simulation sets and coefficients.
            f.CurrentPostsim = 'y';
          }
        } else {
          refuse();
          return;
        }
        if (st.error()) return;
        state = WdState::WriteQualEnd;
        break;
      }
      case WdState::WriteQualEnd:
        if (tk.op(",")) {
          state = WdState::WriteQual;
        } else if (tk.op(")")) {
          qualdone = true;
          // ALLSETS is followed by no name, so the object token is written here and the Start
          // state is not entered again.
          if (wrtype == 'S') {
            object = -1;
            res.object = -1;
            append_token(run, ts, Tk::Object, -1, " ", st);
            if (st.error()) return;
            state = WdState::Destination;
            part = LocPart();
          } else {
            state = WdState::Start;
          }
        } else {
          refuse();
          return;
        }
        break;
      case WdState::DisplayQual:
        if (!tk.is_word("POSTSIM")) {
          refuse();
          return;
        }
        pmark = 'y';
        state = WdState::DisplayQualEnd;
        break;
      case WdState::DisplayQualEnd:
        if (!tk.op(")")) {
          refuse();
          return;
        }
        qualdone = true;
        state = WdState::Start;
        break;
    }
    // Semantic errors alone do not stop the loop; it ends when a step reports that it is over or
    // the status is set.
    if (over || st.error()) return;
  }
}

void QBSRWD(Run& run, WdAction action, ExtraCells& cells, TokenStore& ts, WriteResult& res,
            Status& st) {
  Trace tr(run, "QBSRWD", st);
  // The guard is a named object so that it lasts until the check has returned. The trace is
  // created before w because w keeps a reference to it.
  TableRollback keep(run, cells.NELEM);
  WriteCheck w{run, action, cells, ts, res, st, tr};
  w.run_check();
}

}  // namespace kv
