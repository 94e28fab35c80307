// Lists of component numbers read from typed texts.
#include "simulation/component_parser.hpp"

#include <algorithm>
#include <climits>
#include <string>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"
#include "simulation/choice_support.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// Turns typed text into component numbers. CLCMP2 takes a text word by word through three states
// and holds each number back until the next word shows whether it starts a range. ListParser
// passes finished numbers and ranges to PONE and PRANGE, which append them and look for
// duplicates, and it reports what they refuse. The state lives in the run, so one list must be
// finished before another is begun. RDCMP feeds typed lines through CLCMP until the wanted count
// is reached or an error is reported.
constexpr int kMarkerLimit = 200;
constexpr int kLineLimit = 200;

// Sizes are worked out in 64 bits and cut to the integer range only for messages and capacity
// calls.
int clamp_int(int64_t v) { return static_cast<int>(std::min<int64_t>(v, INT_MAX)); }

// A word of digits only: 1 with its value, 2 when the value does not fit
// an integer, 0 for any other word.
int integer_word(Text w, int64_t& value) {
  if (w.len == 0) return 0;
  value = 0;
  // All characters are checked before any value is formed, so a long digit string ending in a
  // letter counts as an ordinary word, not as a number that is too large.
  for (int i = 1; i <= w.len; ++i) {
    const char c = w.at(i);
    if (c < '0' || c > '9') return 0;
  }
  for (int i = 1; i <= w.len; ++i) {
    value = value * 10 + (w.at(i) - '0');
    // Leaving at the first excess, as for 2147483648, also keeps the 64-bit value from overflowing
    // on very long digit strings.
    if (value > INT_MAX) return 2;
  }
  return 1;
}

bool is(Text w, char c) { return w.len == 1 && w.p[0] == c; }

// One call of the parser over one text.
class ListParser {
 public:
  ListParser(Run& run, Trace& tr, CLCMP2S& s, Text text, int check, Text varname, int ncomp,
             ComponentStore& cs, const ListEnd& rule, int& OK, Status& st)
      : run_(run),
        tr_(tr),
        s_(s),
        text_(text),
        check_(check),
        varname_(varname),
        ncomp_(ncomp),
        cs_(cs),
        rule_(rule),
        OK_(OK),
        st_(st) {}

  // The three report lines of a user error; the message is chosen by the
  // last addition's status, else by the state.
  void user_error(Text word = Text()) {
    OK_ = 0;
    if (!show_marked(run_, tr_, text_, lastws_, kMarkerLimit, st_)) return;
    if (word.len > 0) {
      KVTO1(run_, " Number %t is too large.", word, 0, st_);
    } else if (addstatus_ == 1) {
      KVTO1(run_, " Number %i is duplicated.", " ", clamp_int(addvalue_), st_);
    } else if (addstatus_ == 2) {
      KVTO1(run_, " Input of the form M - N is only accepted if M %s",
            "is less than or equal to N.", 0, st_);
    } else if (s_.state == 1) {
      KVTO(run_, s_.rangeEnded != 0 ? " Expecting ',' or an integer." : " Expecting an integer.",
           st_);
    } else if (s_.state == 2) {
      KVTO(run_, " Expecting ',', '-' or an integer.", st_);
    } else {
      KVTO(run_, " Expecting an integer.", st_);
    }
  }

  // After an addition: true to go on; false after a user error or an error
  // status (the list full).
  bool added(int status, int64_t value) {
    addstatus_ = status;
    addvalue_ = value;
    // By the time status 1 is reported the entries are already stored and counted, so allowing
    // duplicates needs no more than clearing the status.
    if (status == 0 || (status == 1 && rule_.dups != 0)) {
      addstatus_ = 0;
      return true;
    }
    if (status == 3) {
      full(value);
      return false;
    }
    user_error();
    return false;
  }

  bool add_one(int64_t m) {
    int status = 0;
    int64_t value = 0;
    PONE(cs_, m, status, value);
    return added(status, value);
  }

  bool add_range(int64_t m, int64_t n) {
    int status = 0;
    int64_t value = 0;
    PRANGE(cs_, m, n, status, value);
    return added(status, value);
  }

  void word_read(int ws) { lastws_ = ws; }

 private:
  void full(int64_t erval) {
    // With a variable to check against, asking for more than its components is reported as the
    // user's mistake; otherwise the shortage is one of array capacity.
    if (check_ != 0 && erval > ncomp_) {
      KVTO2(run_, "\\n You have specified at least %i components of",
            "\\n variable '%t' but this only has %i components.", varname_, " ", clamp_int(erval),
            ncomp_, st_);
      if (st_.error()) return;
      return tr_.fail("E-Too many components specified");
    }
    if (erval <= cs_.DCOMP) return tr_.internal("E-Expect ERVAL > DCOMP");
    INCPAR(run_, clamp_int(erval), cs_.DCOMP, cs_.capname, st_);
  }

  Run& run_;
  Trace& tr_;
  CLCMP2S& s_;
  Text text_;
  int check_;
  Text varname_;
  int ncomp_;
  ComponentStore& cs_;
  const ListEnd& rule_;
  int& OK_;
  Status& st_;
  // Start of the latest word of this text, where the "?" is placed. An error found at the end of
  // the text thus marks its last word.
  int lastws_ = 0;
  int addstatus_ = 0;
  int64_t addvalue_ = 0;
};

}  // namespace

void PONE(ComponentStore& cs, int64_t M, int& status, int64_t& value) {
  status = 0;
  value = 0;
  ++cs.count;
  const int64_t P = int64_t{cs.NUM} + cs.count;
  if (P > cs.DCOMP) {
    status = 3;
    value = P;
    return;
  }
  cs.list[P - 1] = static_cast<int32_t>(M);
  // While the list increases, a number above the last entry cannot be a duplicate, so no search is
  // made. After 3 7, adding 5 clears sorted and searches; from then on each addition searches.
  // Entries up to NUM are not part of this list and are not compared.
  if (cs.count > 1 && (M <= cs.list[P - 2] || cs.sorted == 0)) {
    cs.sorted = 0;
    for (int64_t k = cs.NUM + 1; k <= P - 1; ++k) {
      if (cs.list[k - 1] == M) {
        status = 1;
        value = M;
        return;
      }
    }
  }
}

void PRANGE(ComponentStore& cs, int64_t M, int64_t N, int& status, int64_t& value) {
  status = 0;
  value = 0;
  if (N < M) {
    status = 2;
    return;
  }
  const int64_t K = N - M;
  const int64_t at = int64_t{cs.NUM} + cs.count;  // the last entry before the range
  // K is one less than the length of the range: 5-9 gives K 4, and after 2 entries needs room for
  // 7.
  if (at + 1 + K > cs.DCOMP) {
    status = 3;
    value = at + 1 + K;
    return;
  }
  for (int64_t i = 0; i <= K; ++i) cs.list[at + i] = static_cast<int32_t>(M + i);
  if (cs.count > 0 && (M <= cs.list[at - 1] || cs.sorted == 0)) {
    cs.sorted = 0;
    // Only the earlier entries are searched, since a range cannot repeat itself. With 4 8 listed,
    // the range 6-9 reports 8; the loop is left by break so that the range is still counted below.
    for (int64_t k = cs.NUM + 1; k <= at; ++k) {
      const int32_t e = cs.list[k - 1];
      if (e >= M && e <= N) {
        status = 1;
        value = e;
        break;
      }
    }
  }
  cs.count += static_cast<int>(K + 1);
}

void CLCMP2(Run& run, ListText action, Text text, int check, Text varname, int ncomp,
            ComponentStore& cs, const ListEnd& rule, int& OK, int& DONE, int& endpos, Status& st) {
  Trace tr(run, "CLCMP2", st);
  CLCMP2S& s = run.mod<CLCMP2S>();
  const int rules = (rule.NTOT > 0) + (rule.ENDNI != 0) + (rule.ENDSCO != 0);
  if (rules != 1) return tr.internal("E-NTOT,ENDNI,ENDSCO problem");
  const bool counting = rule.NTOT > 0;
  // The other two actions skip this reset and carry on with the count, the order flag and any
  // pending number of the text before.
  if (action == ListText::First || action == ListText::Whole) {
    s = CLCMP2S{};
    cs.count = 0;
    cs.sorted = 1;
    if (cs.NUM < 0) {
      TSTLEI(run, 0, cs.NUM, "E 1 110", st);
      return tr.fail();
    }
    if (cs.NUM > cs.DCOMP) {
      TSTLEI(run, cs.NUM, cs.DCOMP, "E 1 120", st);
      return tr.fail();
    }
    if (counting) {
      // Room for the whole list is asked for before a word is read: with NUM 10 and NTOT 5 that is
      // 15 entries.
      INCPAR(run, clamp_int(int64_t{cs.NUM} + rule.NTOT), cs.DCOMP, cs.capname, st);
      if (st.error()) return;
    }
  }
  OK = 1;
  DONE = 0;
  ListParser p(run, tr, s, text, check, varname, ncomp, cs, rule, OK, st);

  int pos = 1;
  while (DONE == 0) {
    int found = 0, ws = 0, we = 0;
    KVGNW2(run, text, pos, 1, "-,;", found, ws, we, st);
    if (st.error()) return;
    if (found == 0) break;
    pos = we + 1;
    p.word_read(ws);
    const Text w = text.sub(ws, we);
    int64_t d = 0;
    const int num = integer_word(w, d);
    if (num == 2) return p.user_error(w);
    bool again = true;
    while (again && DONE == 0) {
      again = false;
      // Tested ahead of the states because ";" may also close a pending number. In the other modes
      // ";" is a word like any other that is not an integer.
      if (rule.ENDSCO != 0 && is(w, ';')) {
        if (s.state == 3) return p.user_error();
        if (s.state == 2) {
          if (!p.add_one(s.M)) return;
          s.state = 1;
        }
        DONE = 1;
        endpos = we + 1;
        break;
      }
      switch (s.state) {
        case 1:
          if (num == 1) {
            s.M = static_cast<int>(d);
            s.state = 2;
          } else if (is(w, ',')) {
            // A comma directly after a number was used up in state 2, so here one is accepted only
            // after a range. It clears the flag, so "1-3,," is refused at the second comma.
            if (s.rangeEnded == 0) return p.user_error();
            s.rangeEnded = 0;
          } else if (rule.ENDNI != 0) {
            DONE = 1;
            endpos = ws;
          } else {
            return p.user_error();
          }
          break;
        case 2:
          if (is(w, '-')) {
            s.state = 3;
          } else {
            if (!p.add_one(s.M)) return;
            s.state = 1;
            // The word that showed M to be complete still has to be read itself. In "7 9" the 9
            // causes 7 to be added, then goes round again and becomes the new pending number; a
            // comma has done its work and is dropped.
            again = !is(w, ',');
          }
          break;
        default:
          if (num == 1) {
            s.N = static_cast<int>(d);
            if (!p.add_range(s.M, s.N)) return;
            s.rangeEnded = 1;
            s.state = 1;
          } else {
            // The end position is handed back even though the unfinished range is an error.
            if (rule.ENDNI != 0) {
              DONE = 1;
              endpos = ws;
            }
            return p.user_error();
          }
      }
    }
  }

  // The end of the text, or of the list.
  bool counted = false;
  if (counting) {
    if (cs.count > rule.NTOT) {
      DONE = 1;
      // Skips the handling of a pending number below and goes straight to the report of the wrong
      // count.
      counted = true;
    } else if (cs.count == rule.NTOT && (s.state == 2 || s.state == 3)) {
      // The list is already full and another number is pending. It is counted but not stored, so
      // that with NTOT 3 the text "1 2 3 4" reports 4 found.
      ++cs.count;
      DONE = 1;
      counted = true;
    } else if (cs.count == rule.NTOT - 1 && s.state == 2) {
      // The pending number is the last one wanted, so the list ends without waiting for another
      // text, and the number is added below.
      DONE = 1;
    }
  }
  if (!counted) {
    // A pending number survives in the run's state: a text ending in "7" followed by one starting
    // "- 9" gives the range 7-9.
    if (DONE == 0 && (action == ListText::First || action == ListText::Further)) return;
    if (s.state == 2) {
      if (!p.add_one(s.M)) return;
      s.state = 1;
    } else if (s.state == 3) {
      return p.user_error();
    }
  }
  if (counting && cs.count != rule.NTOT) {
    KVTO2(run, "\\n Expected %i integers but found %i.", "\\x", " ", " ", rule.NTOT, cs.count, st);
    if (st.error()) return;
    OK = 0;
  }
  s.state = 1;
}

void CLCMP(Run& run, ListText action, Text text, ComponentStore& cs, const ListEnd& rule, int& OK,
           int& DONE, int& endpos, Status& st) {
  Trace tr(run, "CLCMP ", st);
  // With check 0 the blank name and the zero component count are not used.
  CLCMP2(run, action, text, 0, " ", 0, cs, rule, OK, DONE, endpos, st);
}

void RDCMP(Run& run, int32_t* list, int DCOMP, Text capname, int NTOT, int NUM, int linelen,
           FixedStr<2>& result, Status& st) {
  Trace tr(run, "RDCMP ", st);
  if (linelen < 1) {
    TSTLEI(run, 1, linelen, "E 1 105", st);
    return tr.fail();
  }
  if (linelen > kLineLimit) {
    // The messages use a status of their own, so st receives just the warning set below.
    Status ms;
    KVTO1(run, "\\n \\%\\%WARNING from routine '%t'.", "RDCMP", 0, ms);
    KVTO1(run, "\\n Only the first %i characters per line will be read.\\n ", " ", kLineLimit, ms);
    KVWRN(run, "in", 1);
    st.set("W-INPUT LINE SHORTENED IN RDCMP ");
    linelen = kLineLimit;
  }
  ComponentStore cs{list, DCOMP, capname, NUM};
  ListEnd rule;
  rule.NTOT = NTOT;
  int OK = 1, DONE = 0, endpos = 0;
  bool first = true;
  do {
    FixedText line(linelen);
    KVINCS(run, line, st);
    if (st.error()) return;
    const Text t = line.text().sub(1, QBSLL(line));
    CLCMP(run, first ? ListText::First : ListText::Further, t, cs, rule, OK, DONE, endpos, st);
    if (st.error()) return;
    first = false;
  } while (OK == 1 && cs.count != NTOT);
  result = OK == 1 ? "ok" : "no";
}

}  // namespace kv
