// Bodies of a SET statement: the list of fixed elements, with ranges such
// as c1 - c12, and the intertemporal elements ( stem[start] - stem[end] ).
#include <string>
#include <vector>

#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/element_store.hpp"
#include "extras/lookups.hpp"
#include "extras/set_check.hpp"
#include "frame/conversion.hpp"
#include "frame/name_hash.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// Characters are numbered from 1, and only the unaccented letters a-z and A-Z count. An empty text
// passes, since the loop is never entered.
bool letters_only(Text t) {
  for (int i = 1; i <= t.len; ++i) {
    const char ch = t.at(i);
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) return false;
  }
  return true;
}
bool digit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

// Takes one token where an element name is due; true tells the caller to stop. A reported fault
// normally leaves the status blank, so reading goes on after it. A name leads to state 5,
// after_element returns to 4 on a comma or dash, and ")" leads to 20. Names are written above
// cells.NELEM, which is not raised here, with stcount as the offset.
bool SetCheck::element_name() {
  const bool name = tk.kind == 'n' || tk.kind == 'd' || (tk.kind == 'o' && letters_only(tk.t()));
  if (!name) {
    // An empty list "( )" gives size 0. Once a name has been read, ")" is refused here, so "( a,
    // )" and "( a - )" are faults.
    if (tk.op(")") && !elread) {
      t.SZUB(k) = 0;
      state = 20;
      return false;
    }
    refuse();
    return true;
  }
  elread = true;
  int letter = 0;
  KVISLT(tk.t(), letter, st);
  if (letter == 0) syntax_error(run, tk.pos, st, " Set element names must begin with a letter.");
  if (st.error()) return true;
  // The fault need not set the status, so an overlong name can still reach put_element below,
  // which is given its first 12 characters.
  if (tk.len > 12)
    semantic_error(run, tk.pos, st, " Set element names are restricted to %i characters.", "\\x",
                   "\\x", " ", " ", " ", 12);
  if (st.error()) return true;
  state = 5;
  // With SEMCHK 0 only the grammar is followed: no name is stored and stcount does not move.
  if (run.get<QBSFLG>().SEMCHK == 0) return false;
  // A dash came before this name. expand_range stores it together with the names in between, so it
  // must not be stored again below.
  if (rangepending) {
    expand_range();
    return st.error();
  }
  if (room() < 1) {
    semantic_error(run, tk.pos, st, " The element store has no room for more than %i names.", "\\x",
                   "\\x", " ", " ", " ", element_capacity(run, cells.EL2UN));
    return true;
  }
  ++stcount;
  put_element(run, cells.EL2UN, cells.NELEM + stcount, tk.t().sub(1, 12), st);
  // Kept in case a dash follows: expand_range takes this name as the start of the range.
  prevname = tk.t();
  prevlen = tk.len;
  return st.error();
}

bool SetCheck::after_element() {
  if (tk.op(",")) {
    commaseen = true;
    rangepending = false;
    state = 4;
    return false;
  }
  if (tk.op("-")) {
    rangepending = true;
    // Faults in a range are reported at the dash, not at the second name.
    dashpos = tk.pos;
    state = 4;
    return false;
  }
  if (tk.op(")")) {
    t.SZUB(k) = stcount;
    state = 20;
    // Names used twice, however the list is written (ranges included).
    if (run.get<QBSFLG>().SEMCHK != 0) duplicates();
    return st.error();
  }
  refuse();
  return true;
}

// Reads the names back from the store, because the inner names of a range never were tokens. KVCDA
// hands back one pair a and b, numbered from 1 within this set, so a list with several clashes
// gets one message.
void SetCheck::duplicates() {
  const int n = stcount;
  if (n < 2) return;
  std::vector<FixedStr<12>> names(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (stop_in_loop(run, "set elements", st)) return;
    get_element(run, cells.EL2UN, cells.NELEM + i + 1, names[static_cast<size_t>(i)], st);
    if (st.error()) return;
  }
  std::vector<Text> views;
  for (auto& nm : names) views.push_back(nm.text());
  int dup = 0, a = 0, b = 0;
  KVCDA(run, "first", n, views.data(), 1, dup, a, b, st);
  if (st.error() || !dup) return;
  semantic_error(run, tk.pos, st, " The same name (ignoring case) \"%t\" has been used for",
                 "\\n  element numbers %i and %i in this set.", "\\x",
                 names[static_cast<size_t>(a - 1)], " ", " ", a, b);
}

// Splits both names into a stem and a number, then stores the names after the first, up to and
// including the second; the first is in the store already. "c8 - c11" has the stem "c" and adds
// c9, c10 and c11. A fault in the names adds nothing.
void SetCheck::expand_range() {
  auto fault = [&](Text f1, Text f2 = "\\x") { semantic_error(run, dashpos, st, f1, f2); };
  const std::string prev(prevname.text().sub(1, prevlen).sv());
  const std::string cur(tk.t().sv());
  const int lp = static_cast<int>(prev.size()), lc = static_cast<int>(cur.size());
  // The comparison minds case: "C1 - c3" has no common stem.
  int common = 0;
  while (common < lp && common < lc && prev[common] == cur[common]) ++common;
  if (common == 0) return fault(" Element names before and after this have no common stem.");
  // The common part can run into the digits: "c10 - c12" share "c1", which would leave 0 and 2.
  // Stepping back over digits gives the stem "c" with 10 and 12.
  int stem = common;
  while (stem > 0 && digit(prev[static_cast<size_t>(stem - 1)])) --stem;
  if (stem >= lp || stem >= lc)
    return fault(" Expected at least one digit after common stem in names",
                 " before and after this.");
  const std::string d1 = prev.substr(static_cast<size_t>(stem)),
                    d2 = cur.substr(static_cast<size_t>(stem));
  for (const std::string* d : {&d1, &d2})
    for (char ch : *d)
      if (!digit(ch))
        return fault(" Expected digits only after common stem in names", " before and after this.");
  const int f = static_cast<int>(d1.size()), s = static_cast<int>(d2.size());
  // Nine digits keep std::stoi within a 32-bit int.
  if (f > 9 || s > 9) {
    return semantic_error(run, dashpos, st,
                          " Numbers after the common stem are restricted to %i digits.", "\\x",
                          "\\x", " ", " ", " ", 9);
  }
  const int F = std::stoi(d1), S = std::stoi(d2);
  if (F >= S)
    return fault(" After the common stem, expected first integer to be less", " than the second.");
  const std::string stemtext = prev.substr(0, static_cast<size_t>(stem));
  // Numbers of different length pass only without zero padding: "c1 - c12" and "c0 - c10" are
  // accepted, while "c01 - c100", "c1 - c05" and "c001 - c12" are not.
  if (f > s || (f < s && d1[0] == '0' && f > 1) || (f < s && d2[0] == '0')) {
    fault(" Digits before and after the common stem do not match.");
    if (st.error()) return;
    // For "c01 - c100" the hint offers 'c1 - c100' or the padded 'c001 - c100'.
    const std::string sf = std::to_string(F), ss = std::to_string(S);
    std::string hint = "   Expected '" + stemtext + sf + " - " + stemtext + ss + "'";
    if (sf.size() < ss.size())
      hint += " or '" + stemtext + std::string(ss.size() - sf.size(), '0') + sf + " - " + stemtext +
              ss + "'";
    if (hint.size() > 75) hint.resize(75);
    return xmsg(run, st, "%s", "\\x", "\\x", hint);
  }
  // Testing the whole range before the loop keeps one that does not fit from being stored in part.
  // S - F leaves out the first name, which has its place already.
  if (static_cast<long long>(S) - F > room()) {
    return semantic_error(run, dashpos, st,
                          " The element store has no room for more than %i names.", "\\x", "\\x",
                          " ", " ", " ", element_capacity(run, cells.EL2UN));
  }
  for (int n = F + 1; n <= S; ++n) {
    if (stop_in_loop(run, "set elements", st)) return;
    std::string num = std::to_string(n);
    // Numbers of equal length keep their width: "c08 - c10" adds c09 and c10.
    if (f == s && static_cast<int>(num.size()) < f)
      num.insert(0, static_cast<size_t>(f) - num.size(), '0');
    ++stcount;
    put_element(run, cells.EL2UN, cells.NELEM + stcount, Text(stemtext + num), st);
    if (st.error()) return;
  }
}

// Reads one token per call: state 31 wants the stem, 32 "[", 33 a term, 34 what follows a term, 35
// what follows "]". An end such as [NT - 1] becomes the number of NT in field and -1 in offset.
bool SetCheck::intertemporal() {
  auto sem = [&](Text f1, Text f2 = "\\x", Text t1 = " ") {
    semantic_error(run, tk.pos, st, f1, f2, "\\x", t1);
  };
  int& field = firstel ? res.startfield : res.endfield;
  int& offset = firstel ? res.startoff : res.endoff;
  switch (state) {
    case 31:
      if (tk.kind != 'n') break;
      if (tk.len > 6) {
        syntax_error(run, tk.pos, st, " Intertemporal element stem names are ",
                     "restricted to %i characters.", "\\x", " ", " ", " ", 6);
        if (st.error()) return true;
      }
      if (firstel) {
        stem1 = tk.t();
      } else {
        stem2 = tk.t();
        if (!eq_fixed_nocase(stem1, stem2)) sem(" Intertemporal elements stems are different.");
        if (st.error()) return true;
      }
      state = 32;
      return false;
    case 32:
      if (!tk.op("[")) break;
      // Both ends pass through here, so the flags left by the start must be cleared before the end
      // is read.
      coefseen = intseen = leadminus = false;
      sign = 1;
      state = 33;
      return false;
    case 33:
      // A coefficient must come first and without a sign: "[NT + 2]" is read, but "[2 + NT]" and
      // "[-NT]" are refused.
      if (tk.kind == 'n' && !coefseen && !leadminus) {
        int found = 0, num = 0;
        char kind = ' ', ps = ' ';
        QBSMCV(run, tk.t(), found, kind, num, ps, st);
        if (st.error()) return true;
        if (found && kind == 'c') {
          if (run.get<QBSFLG>().CurrentPostsim == 'n' && ps == 'y') {
            sem(" This coefficient \"%t\" is a Postsim one, so is",
                "  only allowed in Postsim statements.", c.CSNAM(num));
          } else {
            field = num;
            offset = 0;
            if (c.CSTP(num) != 'i') {
              sem(" This is not an integer coefficient.");
            } else if (c.CSNIND(num) != 0) {
              sem(" Set size coefficients must have no arguments.");
            } else if (c.CSDIF(num) != 0 && run.get<QBSFLG>().PostsimPart != 'y') {
              sem(" Set size coefficients must be parameters.");
            }
          }
        } else if (found) {
          sem(" Variables are not expected here.");
        } else {
          sem(" Unknown coefficient.");
        }
        if (st.error()) return true;
        coefseen = true;
        state = 34;
        return false;
      }
      if (tk.kind == 'd' && !intseen) {
        int v = 0;
        if (small_number(v)) {
          offset = v * sign;
          // A plain integer end has field 0. Left at its initial -1, the end would not count as
          // fixed in end_of_specification.
          if (!coefseen) field = 0;
        }
        if (st.error()) return true;
        intseen = true;
        state = 34;
        return false;
      }
      if (tk.op("-") && !leadminus) {
        leadminus = true;
        sign = -1;
        return false;
      }
      break;
    case 34:
      if (tk.op("]")) {
        state = 35;
        return false;
      }
      if ((tk.op("+") || tk.op("-")) && !intseen) {
        sign = tk.op("-") ? -1 : 1;
        state = 33;
        return false;
      }
      break;
    case 35:
      if (tk.op("-") && firstel) {
        firstel = false;
        state = 31;
        return false;
      }
      if (tk.op(")")) {
        end_of_specification();
        return st.error();
      }
      break;
  }
  refuse();
  return true;
}

// Turns the two ends into a size. The number of elements is known when both ends rest on the same
// coefficient or on none: p[0] - p[10] gives 11, and p[NT + 1] - p[NT + 4] gives 4 whatever NT is.
void SetCheck::end_of_specification() {
  const QBSFLG& f = run.get<QBSFLG>();
  state = 20;
  if (f.SEMCHK == 0) return;
  // firstel is still true when ")" followed the first "]": a single element, whose end is its
  // start.
  if (firstel && noerr()) {
    res.endfield = res.startfield;
    res.endoff = res.startoff;
  }
  // Taken in long long, as the difference of two int offsets can exceed int.
  const long long n = static_cast<long long>(res.endoff) - res.startoff + 1;
  auto sem = [&](Text f1, Text f2, Text f3, int i1, int i2) {
    semantic_error(run, tk.pos, st, f1, f2, f3, " ", " ", " ", i1, i2);
  };
  const bool fixed = res.startfield >= 0 && res.startfield == res.endfield;
  if (fixed && n > 999999999) {
    sem(" The number of elements from start to end is more than %i.", "\\x", "\\x", 999999999, 0);
    if (st.error()) return;
  }
  const int ni = static_cast<int>(std::min<long long>(n, 999999999));
  // A size stated beforehand is only compared with the count, never replaced by it.
  if (res.sizekind == 'f') {
    if (noerr()) {
      if (res.startfield != res.endfield) {
        sem(" Set size fixed but not a fixed number of elements.",
            "\\n  [ Use 'MAXIMUM SIZE', not 'SIZE'. ]", "\\x", 0, 0);
      } else if (ni != t.SZUB(k)) {
        sem(" Number of elements %i does not agree with set size %i ", "specified.", "\\x", ni,
            t.SZUB(k));
      }
    }
  } else if (fixed) {
    res.sizekind = 'f';
    if (noerr()) {
      if (maxseen) {
        if (ni != t.SZUB(k))
          sem(" The fixed number %i of elements does not agree with the",
              "\\n  MAXIMUM SIZE %i specified. ", "[ Use just 'SIZE', not 'MAXIMUM SIZE'. ]", ni,
              t.SZUB(k));
      } else {
        t.SZUB(k) = ni;
      }
    }
  } else {
    // The ends rest on different coefficients, so the size has to wait for their values.
    res.sizekind = 'i';
  }
  if (st.error()) return;
  if (noerr()) {
    t.STELST(k) = 'i';
    res.stem = stem1;
  }
}

}  // namespace kv
