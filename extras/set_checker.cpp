// The SET statement checker:
//   xset [(INTERTEMPORAL) | (NON_INTERTEMPORAL)] name [#info#] body ;
// with the body SIZE n, SIZE coefficient, MAXIMUM SIZE ..., READ ELEMENTS
// FROM FILE ..., an element list, intertemporal elements, or "=" and a set
// made from other sets. The new set is built at NUMST + 1 and recorded only
// when the statement has no error.
#include <string>

#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/element_store.hpp"
#include "extras/lookups.hpp"
#include "extras/set_check.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"

namespace kv {

bool SetCheck::noerr() const { return run.get<QBSFLG>().NOERR != 0; }

// Elements of the current statement are not yet counted in NELEM, so stcount is taken off as well.
// With capacity 100, NELEM 40 and stcount 5, 55 places are left.
long long SetCheck::room() const {
  return static_cast<long long>(element_capacity(run, cells.EL2UN)) - cells.NELEM - stcount;
}

// Nine digits at most keep the value, up to 999999999, within a 32-bit int. value is left alone
// when the token is too long.
bool SetCheck::small_number(int& value) {
  if (tk.len > 9) {
    semantic_error(run, tk.pos, st, " Integers here are restricted to %i digits.", "\\x", "\\x",
                   " ", " ", " ", 9);
    return false;
  }
  KVCHTI(run, tk.t(), value, st);
  return !st.error();
}

// The wording depends on state and on the flags set along the way, so a new state needs a case
// here as well as in step, or it ends in the internal error. Callers end the check straight after
// this.
void SetCheck::refuse() {
  if (tk.kind != 'e') {
    QBSSE2(run, run.get<QBSRDP>().RDLINE, tk.pos, st);
    if (st.error()) return;
  }
  const bool plain = t.STTP(k) == 'n';
  const char* text = nullptr;
  switch (state) {
    case 1:
      text = qualclosed ? "Expecting set name." : "Expecting set name or '('.";
      break;
    case 2:
      text = maxseen    ? "Expecting 'SIZE'."
             : infoseen ? "Expecting 'MAXIMUM', 'SIZE' or '('."
                        : "Looking for information, 'MAXIMUM', 'SIZE' or '('.";
      break;
    case 3:
      text = maxseen ? "Expecting set maximum size." : "Expecting set size.";
      break;
    case 4:
      text = elread ? "Expecting a set element name."
                    : "Expecting a set element name [or \")\" if defining empty set].";
      break;
    case 5:
      text = "Expecting ',' or '-' or ')' as part of list of fixed set elements.";
      break;
    case 7:
      text = plain ? (maxseen ? "Expecting 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."
                              : "Expecting ';' or 'READ ELEMENTS FROM ...'.")
                   : (maxseen ? "Expecting '(', 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."
                              : "Expecting '(', ';' or 'READ ELEMENTS FROM ...'.");
      break;
    case 8:
      text = "Expecting integer coefficient name.";
      break;
    case 20:
      text = "Expecting ';'.";
      break;
    case 22:
      text = "Expecting a SET qualifier 'INTERTEMPORAL' or 'NON_INTERTEMPORAL'.";
      break;
    case 23:
      text = "Expecting ')'.";
      break;
    case 31:
      text = "Expecting intertemporal element stem.";
      break;
    case 32:
      text = "Expecting '[' as part of intertemporal element specification.";
      break;
    case 33:
      text = coefseen || leadminus ? "Expecting integer." : "Expecting coefficient or integer.";
      break;
    case 34:
      text = intseen ? "Expecting ']' as part of intertemporal element specification."
                     : "Expecting '+', '-' or ']' as part of intertemporal element.";
      break;
    case 35:
      text = firstel ? "Expecting '-' or ')' as part of intertemporal element specification."
                     : "Expecting ')' as part of intertemporal element specification.";
      break;
    case 41:
      text = "Expecting first set name as part of set complement statement.";
      break;
    case 42:
      text = "Expecting '-',UNION,INTERSECT,'+' in set complement/union/intersect.";
      break;
    case 43:
      text = "Expecting second set name as part of set complement statement.";
      break;
    case 44:
      text = "Expecting \"UP\" or \"DOWN\" as part of Set Ranked statement.";
      break;
    case 46:
      text = "Expecting Coefficient or Variable name as part of Set Ranked statement.";
      break;
    case 12:
    case 13:
    case 45:
      return;  // their words are checked by routines that report for themselves
    default:
      return checker_internal(run, tr, "E-Unexpected message state");
  }
  xmsg(run, st, "%s", "\\x", "\\x", text);
}

// tk holds the current token and state says what it may be. A case that finds the token belongs to
// the next state sets fetch to false, and check then runs that state on the same token. A semantic
// error does not by itself end the check, which goes on while st is clear.
bool SetCheck::step() {
  auto sem = [&](Text f1, Text f2 = "\\x", Text f3 = "\\x", Text t1 = " ", Text t2 = " ") {
    semantic_error(run, tk.pos, st, f1, f2, f3, t1, t2);
  };
  switch (state) {
    case 1: {
      if (tk.op("(") && !qualclosed) {
        state = 22;
        return false;
      }
      // Digits are let in along with names so that they get the message about the first letter.
      if (tk.kind == 'n' || tk.kind == 'd') {
        int letter = 0;
        KVISLT(tk.t(), letter, st);
        if (letter == 0) syntax_error(run, tk.pos, st, " Set names must begin with a letter.");
        if (st.error()) return true;
        if (tk.len > 12)
          syntax_error(run, tk.pos, st, " Set names are restricted to %i characters.", "\\x", "\\x",
                       " ", " ", " ", 12);
        if (st.error()) return true;
        int found = 0, p = 0;
        find_name(run, tk.t(), t.STNM, t.NUMST, found, p, st);
        if (st.error()) return true;
        if (found) sem(" This has already been used as a set.");
        if (st.error()) return true;
        // Place k lies beyond NUMST, so the search above cannot meet the new name itself.
        t.STNM(k) = tk.t();
        state = 2;
        infoseen = maxseen = false;
        return false;
      }
      if (tk.kind == 'o') {
        syntax_error(run, tk.pos, st, " %t is reserved as an operator.",
                     " It cannot be used as a SET name.", "\\n (See section 4.2.1 of KVD-2.)",
                     tk.t());
        return true;
      }
      refuse();
      return true;
    }
    case 22:
      if (tk.kind != 'n') {
        refuse();
        return true;
      }
      if (tk.is_word("INTERTEMPORAL") || tk.is_word("NON_INTERTEMPORAL")) {
        t.STTP(k) = tk.is_word("INTERTEMPORAL") ? 'i' : 'n';
        qualgiven = true;
      } else {
        // An unknown qualifier leaves type 'u', and the check goes on to the ')' while st is
        // clear.
        t.STTP(k) = 'u';
        sem(" Unexpected SET qualifier. Expected 'INTERTEMPORAL' or", " 'NON_INTERTEMPORAL'.");
        if (st.error()) return true;
      }
      state = 23;
      return false;
    case 23:
      if (!tk.op(")")) {
        refuse();
        return true;
      }
      qualclosed = true;
      state = 1;
      return false;
    // State 2 returns to itself after the information and after MAXIMUM; infoseen and maxseen then
    // narrow what is still accepted.
    case 2:
      if (tk.kind == 'i' && !maxseen) {
        if (infoseen) {
          syntax_error(run, tk.pos, st, " More than one lot of information given.",
                       "  All but the first are ignored.");
          return st.error();
        }
        t.STLB(k) = tk.t();
        infoseen = true;
        return false;
      }
      if (tk.kind == 'n') {
        if (tk.is_word("SIZE")) {
          state = 3;
          // Provisional: a coefficient name after SIZE changes the kind to 'c' in state 3. After
          // MAXIMUM it is left open for a later state to settle.
          if (!maxseen) res.sizekind = 'f';
        } else if (tk.is_word("MAXIMUM")) {
          maxseen = true;
        } else {
          state = 7;
          fetch = false;
        }
        return false;
      }
      if (tk.op("(") && !maxseen) {
        if (t.STTP(k) == 'i') {
          // Two tokens are read ahead to tell intertemporal elements, as in (p[1] - p[5]), from a
          // plain list: the second one is '['. The reader is then put back to just after the '('
          // still held in tk, which state 7 gets to see again.
          QBSSRP(run);
          Token a, b;
          QBSNT2(run, 1, a, st);
          if (st.error()) return true;
          QBSNT2(run, 1, b, st);
          if (st.error()) return true;
          QBSRRP(run, st);
          if (st.error()) return true;
          if (b.op("[")) {
            state = 7;
            fetch = false;
            return false;
          }
        }
        res.sizekind = 'f';
        t.STELST(k) = 'f';
        state = 4;
        stcount = 0;
        elread = rangepending = false;
        return false;
      }
      if (tk.op("=") && !maxseen) {
        int isq = 0, tkerr = 0;
        // QBSIQ uses up as many as three tokens, so the position is saved first. Once it is
        // restored, the next token read is the first one after '='.
        QBSSRP(run);
        QBSIQ(run, isq, tkerr, st);
        if (st.error() || tkerr) return true;
        QBSRRP(run, st);
        if (st.error()) return true;
        if (isq) {
          res.cond = 1;
          sem(" At present, sets defined by %s",
              "\\n  allowed in \"extra\" statements (that is, those on %s).", "\\x",
              "a condition are not", "a Command file");
          return true;
        }
        state = 41;
        return false;
      }
      refuse();
      return true;
    case 3:
      if (tk.kind == 'd') {
        if (tk.len > 9) {
          syntax_error(run, tk.pos, st, " Set sizes are restricted to %i characters.", "\\x", "\\x",
                       " ", " ", " ", 9);
          if (st.error()) return true;
        }
        int size = 0;
        // An overlong number has already been reported and leaves size at 0, so the conversion
        // only meets numbers that fit an int.
        if (tk.len <= 9) {
          KVCHTI(run, tk.t(), size, st);
          if (st.error()) return true;
          if (size == 0) sem(" At present, size zero is not allowed.");
          if (st.error()) return true;
        }
        t.SZUB(k) = size;
        state = 7;
        return false;
      }
      if (tk.kind == 'r') {
        syntax_error(run, tk.pos, st, " Set sizes cannot contain a decimal point.");
        return true;
      }
      if (tk.kind == 'n') {
        // The name just read is the coefficient itself, so state 8 is given the same token.
        res.sizekind = 'c';
        state = 8;
        fetch = false;
        return false;
      }
      refuse();
      return true;
    case 7:
      if (t.STTP(k) == 'i') {
        if (tk.len == 4 && eq_fixed_nocase(tk.t(), "READ")) {
          syntax_error(run, tk.pos, st, " \"READ ELEMENTS\" is not allowed for intertemporal sets.",
                       "\\n  [See section 3.1 of KVD-2.]");
          return true;
        }
        if (tk.op("(")) {
          state = 31;
          firstel = true;
          return false;
        }
        refuse();
        return true;
      }
      if (tk.op(";")) {
        // A maximum alone is not enough: a size coefficient or READ ELEMENTS has to follow it.
        if (maxseen) {
          refuse();
          return true;
        }
        return end_of_statement();
      }
      if (tk.is_word("READ")) {
        t.STELST(k) = 'r';
        // "SIZE 5 READ ELEMENTS ..." keeps 'f' from the size given; with no size, or only a
        // MAXIMUM SIZE, the kind becomes 'e'.
        if (res.sizekind != 'f') res.sizekind = 'e';
        state = 12;
        return false;
      }
      if (tk.is_word("SIZE") && maxseen) {
        res.sizekind = 'c';
        state = 8;
        return false;
      }
      refuse();
      return true;
    case 8: {
      if (tk.kind != 'n') {
        refuse();
        return true;
      }
      // Set ahead of the tests, so that after a semantic error the check can still go on to look
      // for the ';'.
      state = 20;
      int found = 0, p = 0;
      find_name(run, tk.t(), c.CSNAM, c.NUMCS, found, p, st);
      if (st.error()) return true;
      if (!found) {
        sem(" Unknown coefficient.");
      } else {
        // One message at most comes out, as the conditions are tried in turn. The parameter rule
        // is waived in the Postsim part.
        if (c.CSTP(p) != 'i') {
          sem(" This is not an integer coefficient.");
        } else if (c.CSNIND(p) != 0) {
          sem(" Set size coefficients must have no arguments.");
        } else if (c.CSDIF(p) != 0 && run.get<QBSFLG>().PostsimPart != 'y') {
          sem(" Set size coefficients must be parameters.");
        }
        res.sizecoef = p;
      }
      return st.error();
    }
    case 12: {
      int err = 0;
      QBSXW(run, tk, "ELEMENTS", err, st);
      if (st.error() || err) return true;
      state = 13;
      part = LocPart();
      return false;
    }
    case 13:
      QBSLOC(run, LocKind::Read, part, tk, 1, cells.NUMFL, st);
      if (st.error() || part.error) return true;
      // QBSLOC made no use of this token, so the next round, whether still here or in state 20,
      // gets it again.
      if (part.used == 0) fetch = false;
      if (part.done) {
        res.elfile = part.file;
        res.elheader = part.header;
        state = 20;
      }
      return false;
    case 20:
      if (!tk.op(";")) {
        refuse();
        return true;
      }
      return end_of_statement();
    case 4:
      return element_name();
    case 5:
      return after_element();
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
      return intertemporal();
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
      return operation();
    default:
      checker_internal(run, tr, "E-Unexpected state");
      return true;
  }
}

// Reached at the closing ';'. Each stage is guarded by noerr, so a statement with an error on
// record is not entered in the tables. The result is true on each path, since the statement is
// over either way.
bool SetCheck::end_of_statement() {
  if (t.STTP(k) == 'i' && noerr()) {
    const char el = t.STELST(k), sk = res.sizekind;
    // A bracketed list of names passes by the first pair, since state 2 sets both fields to 'f'.
    const bool ok =
        (sk == 'f' && (el == 'f' || el == 'i')) || (sk == 'i' && el == 'i') || el == '=';
    if (!ok) {
      semantic_error(run, tk.pos, st,
                     " Intertemporal sets must either have their fixed elements \\n%t",
                     "\\n   or must have intertemporal elements as in \\n%t.", "\\x",
                     "   specified as in case (1) in section 3.1 of KVD-2,",
                     "   case (5) in section 3.1 of KVD-2");
      if (st.error()) return true;
    }
  }
  if (noerr()) {
    for (int cn : {res.sizecoef, res.startfield, res.endfield}) {
      // A place of 0 or less stands for no coefficient and is passed over; the upper bound keeps
      // cn within the counted part of the table.
      if (cn > 0 && cn <= c.NUMCS && c.CSOW(cn) != 0) {
        semantic_error(run, tk.pos, st, " Coefficient '%t' cannot be used %s",
                       "\\n  an \"extra\" set since it is not in memory.", "\\x", c.CSNAM(cn),
                       "in the definition of");
        if (st.error()) return true;
      }
    }
  }
  if (noerr()) {
    // Raising NUMST is what makes row k visible to find_name, so it waits until the checks above
    // are past.
    t.NUMST = k;
    if (t.SZUB(k) < 0) t.SZUB(k) = 0;
    if (t.STELST(k) == 'f') {
      // The new elements lie from NELEM + 1 on, so the address is taken before NELEM moves: with
      // NELEM 40 and size 3, ELAD is 41 and NELEM becomes 43.
      t.ELAD(k) = cells.NELEM + 1;
      cells.NELEM += t.SZUB(k);
    }
    res.newst = k;
  }
  return true;
}

// Row k lies past the recorded sets and serves as working space until end_of_statement raises
// NUMST. The loop reads a token when fetch asks for one and runs step, until that returns true or
// st has an error.
void SetCheck::check() {
  res = SetResult();
  k = t.NUMST + 1;
  INCPAR(run, k, t.MMNST, "MMNST", st);
  if (st.error()) return;
  // The row gets its defaults first, since step fills in only the fields that the statement
  // mentions.
  t.STNM(k) = " ";
  t.ELAD(k) = 0;
  t.SZUB(k) = 0;
  t.STELST(k) = 'u';
  t.STLB(k) = " ";
  t.STTP(k) = 'n';
  t.STPOSTSIM(k) = run.get<QBSFLG>().PostsimPart == 'y' ? 'y' : 'n';
  for (;;) {
    if (fetch) {
      QBSNT2(run, 1, tk, st);
      if (st.error()) return;
      // Input that ends inside the statement is flagged for the caller and also goes through the
      // syntax-error exit of the current state.
      if (tk.kind == 'f') res.eof = 1;
      if (tk.kind == 'f' || tk.kind == 'e') return refuse();
    }
    // Reset before step runs, so a request to keep the token lasts for one round only.
    fetch = true;
    if (step() || st.error()) return;
  }
}

void QBSST(Run& run, ExtraCells& cells, SetResult& res, Status& st) {
  Trace tr(run, "QBSST ", st);
  // Made before the checker, so it is given the tables and NELEM as they stand ahead of the first
  // change, and it lasts until the check is over.
  TableRollback keep(run, cells.NELEM);
  SetCheck s{run, cells, res, st, tr};
  s.check();
}

}  // namespace kv
