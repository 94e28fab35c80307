// ALL quantifiers of WRITE and DISPLAY statements and their index names.
#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/lookups.hpp"
#include "extras/statement_parts.hpp"
#include "extras/token_writers.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// The first count names of a list of fixed names as text views.
template <int N>
void find_in(Run& run, Text name, const FixedStr<N>* list, int cap, int count, int& found, int& pos,
             Status& st) {
  // Views are made of all cap places, while count limits the search to those in use.
  std::vector<Text> v;
  for (int i = 0; i < cap; ++i) v.push_back(list[i].text());
  GICFD(run, name, cap, v.data(), 1, count, found, pos, st);
}

}  // namespace

// The tokens read here are not put back, so a caller that wants to parse them again has to save
// and restore the reading position, as SetCheck::step does. The end of input gives 0 in both
// results.
void QBSIQ(Run& run, int& is_quantifier, int& tokenizer_error, Status& st) {
  Trace tr(run, "QBSIQ ", st);
  is_quantifier = 0;
  tokenizer_error = 0;
  Token tk;
  for (int k = 1; k <= 3; ++k) {
    QBSNT2(run, 1, tk, st);
    if (st.error()) return;
    if (tk.kind == 'f') return;
    if (tk.kind == 'e') {
      tokenizer_error = 1;
      return;
    }
    const bool ok = k == 1 ? tk.op("(") : k == 2 ? tk.is_word("ALL") : tk.op(",");
    if (!ok) return;
  }
  is_quantifier = 1;
}

// A state machine over seven tokens: "(ALL,i,REG)" runs through states 1 to 7. The order matters
// beyond syntax, because the index name in state 4 is pushed on the stack of active indices by
// QBSMIX, and the set name in state 6 fills in the set of that top entry.
void QBSGQ(Run& run, WdAction action, TokenStore& ts, Quantifier& q, Status& st) {
  (void)action;
  Trace tr(run, "QBSGQ ", st);
  QBSINX& x = run.mod<QBSINX>();
  q = Quantifier();
  // What each state expects, for the message of a refused token.
  static const char* const items[8] = {"", "(", "ALL", ",", "index name", ",", "set name", ")"};
  auto item = [](int state) { return items[state]; };
  Token tk;
  int state = 1;
  for (;;) {
    QBSNT2(run, 1, tk, st);
    if (st.error()) return;
    bool accepted = false;
    if (tk.kind == 'f') {
      // accepted stays false, so the end of input also gets the message naming the awaited item.
      q.end = 1;
    } else if (tk.kind != 'e') {
      switch (state) {
        case 1:
          accepted = tk.op("(");
          break;
        case 2:
          accepted = tk.is_word("ALL");
          break;
        case 3:
        case 5:
          accepted = tk.op(",");
          break;
        case 4:
          accepted = tk.kind == 'n';
          if (accepted) {
            q.index = tk.t();
            q.index_len = tk.len;
            QBSMIX(run, tk.t(), tk.pos, q.number, st);
            if (st.error()) return;
          }
          break;
        case 6:
          accepted = tk.kind == 'n';
          if (accepted) {
            q.set = tk.t();
            q.set_len = tk.len;
            QBSMST(run, tk.t(), tk.pos, &x.INSKST[x.TPINSK - 1], q.setnum, st);
            if (st.error()) return;
          }
          break;
        case 7:
          accepted = tk.op(")") || tk.op(":");
          break;
        default:
          return checker_internal(run, tr, "E-Unexpected state");
      }
    }
    if (!accepted) {
      if (tk.kind != 'e') {
        QBSSE2(run, run.get<QBSRDP>().RDLINE, tk.pos, st);
        if (st.error()) return;
      }
      xmsg(run, st, " Expecting '%s' as part of a quantifier.", "\\x", "\\x", item(state));
      if (st.error()) return;
      q.error = 1;
      return;
    }
    if (state < 7) {
      ++state;
      continue;
    }
    // A ':' closes the quantifier just as ')' does. It is reported, yet while st stays clear the
    // tokens are still stored and cond tells the caller.
    const bool colon = tk.op(":");
    if (colon) {
      semantic_error(run, tk.pos, st, " Conditionals not allowed here.");
      if (st.error()) return;
    }
    append_token(run, ts, Tk::Op, 0, "ALL", st);
    if (st.error()) return;
    append_token(run, ts, Tk::Index, q.number, " ", st);
    if (st.error()) return;
    append_token(run, ts, Tk::Set, q.setnum, " ", st);
    if (st.error()) return;
    q.cond = colon ? 1 : 0;
    return;
  }
}

// Two lists are kept: INSKNM, the stack of indices now active, where a repeat is an error, and
// INNAM, the names met so far, whose places serve as index numbers.
void QBSMIX(Run& run, Text name, int pos, int& number, Status& st) {
  Trace tr(run, "QBSMIX", st);
  QBSINX& x = run.mod<QBSINX>();
  int letter = 0;
  KVISLT(name, letter, st);
  if (letter == 0) {
    syntax_error(run, pos, st, " Index names must begin with a letter.");
    if (st.error()) return;
  }
  if (name.len > 12) {
    syntax_error(run, pos, st, " Indices are limited to %i characters.", "\\x", "\\x", " ", " ",
                 " ", 12);
    if (st.error()) return;
  }
  // A name that is too long is cut to the 12 characters that get stored, so both searches compare
  // like with like.
  const Text nm = name.sub(1, 12);
  int found = 0, p = 0;
  find_in(run, nm, x.INSKNM, QBSINX::MMINSK, x.TPINSK, found, p, st);
  if (st.error()) return;
  if (found) {
    semantic_error(run, pos, st, " Index is already active.");
    if (st.error()) return;
  }
  INCPAR(run, x.TPINSK + 1, QBSINX::MMINSK, "MMINSK", st);
  if (st.error()) return;
  ++x.TPINSK;
  x.INSKNM[x.TPINSK - 1] = nm;
  // No set is known yet; QBSGQ stores it once the set name is read.
  x.INSKST[x.TPINSK - 1] = 0;
  find_in(run, nm, x.INNAM, QBSINX::MMNIN, x.NUMIN, found, p, st);
  if (st.error()) return;
  if (found) {
    // A name used before keeps its number: with i and j in INNAM, a later quantifier over j gets 2
    // again and NUMIN does not grow.
    number = p;
  } else {
    INCPAR(run, x.NUMIN + 1, QBSINX::MMNIN, "MMNIN declared locally in QGPEAC", st);
    if (st.error()) return;
    ++x.NUMIN;
    x.INNAM[x.NUMIN - 1] = nm;
    number = x.NUMIN;
  }
  x.INSKNO[x.TPINSK - 1] = number;
}

}  // namespace kv
