// The argument list of a coefficient written or displayed by an extra
// statement: active ALL indexes or element constants, at most 7.
#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/lookups.hpp"
#include "extras/statement_parts.hpp"
#include "extras/token_writers.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// What the next token must be. An argument leads to Separator, or through OffsetSign and
// OffsetInteger when a sign follows an index, and a comma leads back to Argument. For (i+1,j) the
// states are Argument, OffsetSign, OffsetInteger, Separator, Argument, Separator.
enum class ArgState { Argument, Separator, OffsetSign, OffsetInteger };

const char* message_of(ArgState s) {
  switch (s) {
    case ArgState::Argument:
      return " Expecting a set mapping, index or element name.";
    case ArgState::Separator:
      return " Expecting ',' or ')' to end an argument.";
    case ArgState::OffsetInteger:
      return " Expecting an integer as part of intertemporal index.";
    case ArgState::OffsetSign:
      break;
  }
  return " Expecting '+' or '-'.";
}

}  // namespace

// Reads the list token by token, checks each argument against the declared sets and appends its
// tokens to ts. With number 0 there is no declaration, so the set and count checks are skipped. A
// refused list sets a.error and returns with the status blank; a semantic error sets neither and
// reading goes on, so it shows only in the flags NOERR and TKWRIT.
void QBSGA(Run& run, WdAction action, char namekind, int number, TokenStore& ts, ArgList& a,
           int unit, int& nelem, Status& st) {
  (void)action;
  Trace tr(run, "QBSGA ", st);
  const RVINC1& c = run.get<RVINC1>();
  const RVINC5& t = run.get<RVINC5>();
  const QBSINX& x = run.get<QBSINX>();
  // The reports change these flags while the list is read; f refers to the module itself and so
  // sees the change at once.
  const QBSFLG& f = run.get<QBSFLG>();
  const QBSRDP& rp = run.get<QBSRDP>();
  a = ArgList();
  bool cover = true;
  if (number > 0 && namekind != 'c' && namekind != 'v')
    return checker_internal(run, tr, "E-Unexpected WHICH");
  const bool var = namekind == 'v';
  if (number > 0 && number > (var ? c.MMNVC : c.MMNCS))
    return checker_internal(run, tr, "E-Unexpected value of WHICH");
  const int nind = number > 0 ? (var ? c.VCNIND(number) : c.CSNIND(number)) : 0;
  // The declared set of argument i, 0 beyond the declaration.
  auto declared = [&](int i) {
    if (number <= 0 || i > nind || i > kMaxArgs) return 0;
    // With a first place VCSTNP of 5, argument 3 has its set at place 7 of VCSTN.
    const int k = (var ? c.VCSTNP(number) : c.CSSTNP(number)) + i - 1;
    const IArray& sets = var ? c.VCSTN : c.CSSTN;
    return k >= 1 && k <= sets.size() ? sets(k) : 0;
  };
  Token tk;
  // The first token is only looked at: going back to the saved position lets the list below, or
  // the caller when there is no list, read it again.
  QBSSRP(run);
  QBSNT2(run, 1, tk, st);
  if (st.error()) return;
  bool list = false;
  if (tk.op("(")) {
    QBSRRP(run, st);
    if (st.error()) return;
    list = true;
  } else if (tk.kind == 'e') {
    a.error = 1;
  } else {
    QBSRRP(run, st);
    if (st.error()) return;
  }

  if (list) {
    QBSNT2(run, 1, tk, st);
    if (st.error()) return;
    if (!tk.op("(")) return checker_internal(run, tr, "E-Expected (");
    ArgState state = ArgState::Argument;
    int argset = 0, idxset = 0, elset = 0, offset = 0, sign = 1;
    auto new_argument = [&] {
      state = ArgState::Argument;
      offset = 0;
      idxset = 0;
      elset = 0;
      argset = declared(a.count);
    };
    // The count comes first, because new_argument looks up the declared set of argument a.count.
    a.count = 1;
    new_argument();
    SubsetPath path(50, "DSSDEC declared locally in QBSGA");
    for (bool done = false; !done;) {
      QBSNT2(run, 1, tk, st);
      if (st.error()) return;
      const int i = a.count;
      bool refuse = tk.kind == 'f' || tk.kind == 'e';
      if (tk.kind == 'f') a.end = 1;
      if (!refuse) {
        switch (state) {
          case ArgState::Argument: {
            if (tk.kind != 'n' && tk.kind != 'q') {
              refuse = true;
              break;
            }
            // Set before the checks, so that a break after a reported error goes on at the
            // separator and later arguments are still checked.
            state = ArgState::Separator;
            // The first argument beyond kMaxArgs is reported, once; it and those after it are
            // still read up to the closing bracket but stored nowhere, as value and kind have no
            // place for them.
            if (i > kMaxArgs) {
              if (i == kMaxArgs + 1) {
                semantic_error(run, tk.pos, st, " Number of arguments must not exceed %i.", "\\x",
                               "\\x", " ", " ", " ", kMaxArgs);
                if (st.error()) return;
              }
              break;
            }
            a.value[i - 1] = 0;
            if (tk.kind == 'q') {
              a.kind[i - 1] = 'e';
              cover = false;
              // An element name is at most 12 characters and never empty:
              // refused here rather than cut, or looked for, at run time.
              if (tk.len > 12 || trimmed(tk.t()).empty()) {
                if (tk.len > 12)
                  semantic_error(run, tk.pos, st, " Element names are restricted to %i characters.",
                                 "\\x", "\\x", " ", " ", " ", 12);
                else
                  semantic_error(run, tk.pos, st, " Expected an element name between the quotes.");
                if (st.error()) return;
                break;
              }
              if (number > 0 && argset > 0) {
                QBSCEN(run, tk.t().sub(1, 12), argset, tk.pos, a.value[i - 1], elset, unit, nelem,
                       st);
                if (st.error()) return;
              }
              break;
            }
            a.kind[i - 1] = 'i';
            std::vector<Text> names;
            for (const auto& n : x.INSKNM) names.push_back(n.text());
            int found = 0, p = 0;
            GICFD(run, tk.t(), QBSINX::MMINSK, names.data(), 1, x.TPINSK, found, p, st);
            if (st.error()) return;
            if (!found) {
              semantic_error(run, tk.pos, st, " Index is not active.");
              if (st.error()) return;
            } else {
              // p counts from 1. INSKST may be -1 for an unknown set, which the idxset > 0 tests
              // below keep out of the set tables.
              a.value[i - 1] = x.INSKNO[p - 1];
              idxset = x.INSKST[p - 1];
            }
            // An index that was not found has value 0 and is not compared, so two unknown names
            // are not also reported as a repeat.
            if (i > 1 && a.value[i - 1] > 0) {
              for (int j = 1; j < i; ++j) {
                if (a.kind[j - 1] == 'i' && a.value[j - 1] == a.value[i - 1]) {
                  semantic_error(run, tk.pos, st, " Repeated indices not allowed here.");
                  if (st.error()) return;
                  break;
                }
              }
            }
            // The next token is looked at and put back; the loop then reads it again in the state
            // chosen here. This overwrites the one save slot, whose earlier copy is no longer
            // needed.
            Token peek;
            QBSSRP(run);
            QBSNT2(run, 1, peek, st);
            if (st.error()) return;
            QBSRRP(run, st);
            if (st.error()) return;
            if (peek.op("+") || peek.op("-")) state = ArgState::OffsetSign;
            if (number > 0 && idxset > 0 && argset > 0) {
              int is = 0, level = 0;
              QBSMIS(run, idxset, argset, chkps(run), t.NUMSS, is, level, path, st);
              if (st.error()) return;
              if (!is) {
                semantic_error(run, tk.pos, st, " Expected index to range over (a subset of) '%t'.",
                               "\\x", "\\x", t.STNM(argset));
                if (st.error()) return;
              } else if (f.NOERR != 0 && cover) {
                // The same test the other way round: when each set lies within the other they have
                // the same elements, so the index runs over the whole argument. An index over a
                // smaller set passes the first test, fails this one and makes the coverage
                // partial.
                QBSMIS(run, argset, idxset, chkps(run), t.NUMSS, is, level, path, st);
                if (st.error()) return;
                if (!is) cover = false;
              }
            }
            break;
          }
          case ArgState::Separator: {
            if (!tk.op(",") && !tk.op(")")) {
              refuse = true;
              break;
            }
            // Tokens wait until the separator because only then is the offset of an index known.
            // An element takes two tokens, the element and its set; an index goes in after
            // ts.used, which grows by the n that QBTIO returns.
            if (i <= kMaxArgs) {
              if (a.kind[i - 1] == 'e') {
                append_token(run, ts, Tk::Element, a.value[i - 1], " ", st);
                if (st.error()) return;
                append_token(run, ts, Tk::Set, elset, " ", st);
              } else if (f.TKWRIT != 0) {
                int n = 0;
                QBTIO(run, ts, "MMREC", ts.used + 1, 0, a.value[i - 1], offset, n, st);
                if (!st.error()) ts.used += n;
              }
              if (st.error()) return;
            }
            if (tk.op(",")) {
              // After a comma another argument must come: (i,) is refused at the closing bracket
              // with the message of the Argument state.
              ++a.count;
              new_argument();
            } else {
              done = true;
            }
            break;
          }
          case ArgState::OffsetSign: {
            // This state is entered only when the look ahead saw + or -, so another token here is
            // an internal error and not the user's.
            if (!tk.op("+") && !tk.op("-")) return checker_internal(run, tr, "E-Expect + or -");
            sign = tk.op("-") ? -1 : 1;
            // Each offset is an error here, yet its integer is read too, so that the rest of the
            // list can be checked.
            semantic_error(run, tk.pos, st,
                           " Index offsets [that is, index+integer or index-integer] %s",
                           "\\n  in a READ, WRITE, DISPLAY, nor on the %s.", "\\x",
                           "are not allowed", "LHS of a FORMULA(INITIAL)");
            if (st.error()) return;
            state = ArgState::OffsetInteger;
            break;
          }
          case ArgState::OffsetInteger: {
            // Anything but an integer is reported and dropped: in (i+k) both the + and the k are
            // reported, and the bracket then ends the list normally.
            state = ArgState::Separator;
            if (tk.kind != 'd') {
              semantic_error(run, tk.pos, st, message_of(ArgState::OffsetInteger));
              if (st.error()) return;
              break;
            }
            int v = 0;
            KVCHTI(run, tk.t(), v, st);
            if (st.error()) return;
            if (v != 0) {
              offset = sign * v;
              if (idxset > 0 && t.STTP(idxset) == 'n') {
                semantic_error(run, tk.pos, st,
                               " Index offsets only allowed for indices ranging over",
                               " an intertemporal set.");
                if (st.error()) return;
              }
            }
            break;
          }
        }
      }
      if (refuse) {
        if (tk.kind != 'e') {
          QBSSE2(run, rp.RDLINE, tk.pos, st);
          if (st.error()) return;
        }
        xmsg(run, st, message_of(state));
        if (st.error()) return;
        a.error = 1;
        return;
      }
    }
  }

  // Closing checks.
  if (number > 0 && a.count != nind && a.count != 0) {
    semantic_error(run, rp.RDCPOS + 1, st, " Expected %i argument(s), but found %i.", "\\x", "\\x",
                   " ", " ", " ", nind, a.count);
    if (st.error()) return;
  }
  // An error so far in the statement makes the mark 's', as some coverage tests may then have been
  // skipped.
  a.cover = f.NOERR != 0 && cover ? 'a' : 's';
  // A longer list would take the loop below past the end of kind and value; its length has been
  // reported already.
  if (a.count <= kMaxArgs) {
    for (int p = 1; p <= x.TPINSK; ++p) {
      const int idx = x.INSKNO[p - 1];
      bool used = false;
      for (int i = 1; i <= a.count; ++i)
        if (a.kind[i - 1] == 'i' && a.value[i - 1] == idx) used = true;
      if (!used) {
        const Text nm = idx >= 1 && idx <= x.NUMIN ? x.INNAM[idx - 1].text() : Text(" ", 1);
        semantic_error(run, rp.RDCPOS + 1, st, " ALL index '%s' expected in one argument.", "\\x",
                       "\\x", trimmed(nm));
        if (st.error()) return;
      }
    }
  }
}

}  // namespace kv
