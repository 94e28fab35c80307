// SET statements that make a set from others: set2 - set3, set2 UNION set3,
// set2 + set3 (a disjoint union), set2 INTERSECT set3, set2 X set3, set2
// alone, and set2 RANKED UP|DOWN BY a coefficient.
#include <algorithm>
#include <string>
#include <vector>

#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/element_store.hpp"
#include "extras/lookups.hpp"
#include "extras/set_check.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "includes/set_elements.hpp"
#include "includes/set_statements.hpp"

namespace kv {

namespace {

// Operation codes of the start and end fields.
constexpr int kComplement = -100, kUnion = -110, kDisjointUnion = -112, kIntersection = -120,
              kEquality = -130, kProduct = -140, kRanked = -210;

}  // namespace

// Each pair is (subset, superset) and takes one row in the IGTP list and one in the subset tables,
// so NUMIG and NUMSS rise together. INCPAR is called for both tables with the length of the whole
// list before any row is written, so a failure there leaves no relation half entered. lastrel ends
// at the row of the last pair.
void SetCheck::add_relations(std::initializer_list<std::pair<int, int>> rel) {
  const int n = static_cast<int>(rel.size());
  INCPAR(run, t.NUMIG + n, t.MMNIG, "MMNIG", st);
  if (st.error()) return;
  INCPAR(run, t.NUMSS + n, t.MMNSS, "MMNSS", st);
  if (st.error()) return;
  const char ps = run.get<QBSFLG>().CurrentPostsim == 'y' ? 'y' : 'n';
  for (auto [small, big] : rel) {
    t.IGTP(++t.NUMIG) = "ss";
    ++t.NUMSS;
    t.SSLTSN(t.NUMSS) = small;
    t.SSBGSN(t.NUMSS) = big;
    t.SSENHD(t.NUMSS) = " ";
    t.SSENFN(t.NUMSS) = 0;
    t.SSPOSTSIM(t.NUMSS) = ps;
  }
  res.lastrel = t.NUMSS;
}

// Reads one token per call: state 41 wants set2, 42 the operator or ";", 43 set3, and 44 to 46
// read UP or DOWN, BY and the ranking name. True stops the checker. Faults normally leave the
// status blank, so reading goes on with first or second possibly not a valid set number; hence the
// tests for > 0 before they index a table.
bool SetCheck::operation() {
  auto sem = [&](Text f1, Text f2 = "\\x", Text f3 = "\\x", Text t1 = " ", Text t2 = " ",
                 Text t3 = " ") { semantic_error(run, tk.pos, st, f1, f2, f3, t1, t2, t3); };
  switch (state) {
    case 41:
      if (tk.kind != 'n') break;
      QBSMST(run, tk.t(), tk.pos, nullptr, first, st);
      if (st.error()) return true;
      state = 42;
      return false;
    case 42: {
      const bool plus = tk.op("+");
      // An equality has no further operand, so the statement ends with this token; the other forms
      // go on to state 20 first.
      if (tk.op(";")) {
        equality();
        if (st.error()) return true;
        return end_of_statement();
      }
      if (tk.op("-")) {
        res.form = 'c';
      } else if (tk.kind == 'n' || plus) {
        // "+" and UNION share form 'u'; disjoint alone tells them apart, and second_operand uses
        // it for the operation code and the overlap check.
        if (plus || tk.is_word("UNION")) {
          res.form = 'u';
          disjoint = plus;
        } else if (tk.is_word("INTERSECT")) {
          res.form = 'i';
        } else if (tk.is_word("X")) {
          res.form = 'p';
        } else if (tk.is_word("RANKED")) {
          res.form = 'r';
        } else {
          break;
        }
      } else {
        break;
      }
      // A product may have an operand with unknown elements, since second_operand then marks the
      // result 'u' as well. Equality has its own test in equality().
      if (res.form != 'p' && first > 0 && t.STELST(first) == 'u') {
        sem(" Sets in set %t \\n    statements must %t",
            "\\n   But the earlier set \"%t\" has unknown elements.", "\\x",
            "union/intersect/prod/complement/ranked ", "have element names.", t.STNM(first));
        if (st.error()) return true;
      }
      if (first > 0 && t.STTP(first) == 'i') {
        sem(" Intertemporal sets are not allowed in SET",
            "\\n   union/interesct/prod/complement/ranked statements.");
        if (st.error()) return true;
      }
      if (t.STTP(k) == 'i' && qualgiven) {
        sem(" The set qualifier \"(INTERTEMPORAL)\" is not allowed in SET",
            "\\n   union/interesct/prod/complement/ranked statements.");
        if (st.error()) return true;
      }
      state = res.form == 'r' ? 44 : 43;
      return false;
    }
    case 43:
      if (tk.kind != 'n') break;
      QBSMST(run, tk.t(), tk.pos, nullptr, second, st);
      if (st.error()) return true;
      // Set before the operand checks, so that a fault which leaves the status blank still moves
      // the reader past set3.
      state = 20;
      second_operand();
      return st.error();
    case 44:
      if (!tk.is_word("UP") && !tk.is_word("DOWN")) break;
      down = tk.is_word("DOWN");
      state = 45;
      return false;
    case 45: {
      int err = 0;
      QBSXW(run, tk, "BY", err, st);
      if (st.error() || err) return true;
      state = 46;
      return false;
    }
    case 46:
      if (tk.kind != 'n') break;
      ranking_name();
      if (st.error()) return true;
      state = 20;
      return false;
  }
  refuse();
  return true;
}

// Handles "set1 = set2 ;". The new set takes over the size of set2 and, if set2 has fixed
// elements, a copy of their names. The table entries are made only when the statement has no error
// so far.
void SetCheck::equality() {
  auto sem = [&](Text f1, Text f2 = "\\x", Text f3 = "\\x", Text t1 = " ", Text t2 = " ") {
    semantic_error(run, tk.pos, st, f1, f2, f3, t1, t2);
  };
  // An intertemporal set2 gets through only with an explicit qualifier that leaves the new set
  // non-intertemporal; without one, or with (INTERTEMPORAL), a fault is reported.
  if (first > 0 && t.STTP(first) == 'i') {
    if (!qualgiven) {
      sem(" Intertemporal sets are only allowed in SET statements",
          "\\n  of the form \"set1 = set2 ;\" when an explicit qualifier",
          "\\n   \"(INTERTEMPORAL)\" or \"(NON_INTETEMPORAL)\" is included.");
    } else if (t.STTP(k) == 'i') {
      sem(" Set statments of the form %t",
          "\\n   where set2 is an intertemporal set are not allowed.", "\\x",
          "\"SET (INTERTEMPORAL) set1 = set2 ;\"");
    }
    if (st.error()) return;
  }
  if (first > 0 && t.STELST(first) == 'u') {
    sem(" Sets in set equality statements must have %t",
        "\\n   But this set '%t' has unknown elements.", "\\x", "element names.", t.STNM(first));
    if (st.error()) return;
  }
  res.form = '=';
  // The operation code fills both fields and the number of set2 both offsets. The codes lie below
  // -1, so they cannot be taken for a coefficient number, for 0 or for the unset -1.
  res.startfield = res.endfield = kEquality;
  res.startoff = res.endoff = first;
  res.relheader = " ";
  res.relfile = 0;
  if (!noerr() || first <= 0) return;
  res.sizekind = '?';
  t.SZUB(k) = t.SZUB(first);
  t.STELST(k) = '=';
  // '=' stands unless the names are known now; then the set becomes an ordinary fixed one with its
  // own copy.
  if (t.STELST(first) == 'f') {
    t.STELST(k) = 'f';
    if (t.SZUB(first) > room()) {
      return semantic_error(run, tk.pos, st,
                            " The element store has no room for more than %i names.", "\\x", "\\x",
                            " ", " ", " ", element_capacity(run, cells.EL2UN));
    }
    // ELAD is the place of the first element, so i starts at 0 there, while the copies start one
    // past NELEM. NELEM itself is not raised here.
    for (int i = 0; i < t.SZUB(first); ++i) {
      if (stop_in_loop(run, "set equality", st)) return;
      FixedStr<12> e;
      get_element(run, cells.EL2UN, t.ELAD(first) + i, e, st);
      if (st.error()) return;
      put_element(run, cells.EL2UN, cells.NELEM + i + 1, e, st);
      if (st.error()) return;
    }
  }
  // An equality implies no subset relations here: the statement records of
  // the extra SET statements carry subsets only for complements, unions and
  // intersections, and a relation without its subset record would lead a
  // later subset walk to a map that is never built.
}

// Checks set3 against the operation, records the operation code and operands, and then, if the
// statement has no error, works out size, elements and subset relations. With two fixed sets the
// names are formed at once; otherwise SZUB gets an upper bound and STELST a letter for the
// operation or 'u'.
void SetCheck::second_operand() {
  auto sem = [&](Text f1, Text f2 = "\\x", Text f3 = "\\x", Text t1 = " ", Text t2 = " ") {
    semantic_error(run, tk.pos, st, f1, f2, f3, t1, t2);
  };
  const char form = res.form;
  const bool known = first > 0 && second > 0;
  if (form != 'p' && second > 0 && t.STTP(second) == 'i') {
    sem(" Intertemporal sets are not allowed in SET statements",
        "\\n  of the form \"set1 = set2 -/UNION/INTERSECT set3\".");
    if (st.error()) return;
  }
  // A complement needs set3 inside set2: the size n1 - n2 further down is right only then. The
  // subset is looked for through the recorded relations.
  if (form == 'c' && known) {
    SubsetPath path(30, "MSSDEC declared locally in QBSST");
    int is = 0, level = 0;
    QBSMIS(run, second, first, chkps(run), t.NUMSS, is, level, path, st);
    if (st.error()) return;
    if (!is)
      sem(" Set '%t' is not a subset of set '%t'.", "\\x", "\\x", t.STNM(second), t.STNM(first));
    if (st.error()) return;
  }
  // set2 had the same test in state 42. A complement is left out here, because it accepts a set3
  // with unknown elements and marks its result 'u'.
  if ((form == 'u' || form == 'i') && second > 0 && t.STELST(second) == 'u') {
    sem(" Sets in set union/intersect statements must have %t",
        "\\n   But this set '%t' has unknown elements.", "\\x", "element names.", t.STNM(second));
    if (st.error()) return;
  }
  const int code = form == 'p'   ? kProduct
                   : form == 'i' ? kIntersection
                   : form == 'u' ? (disjoint ? kDisjointUnion : kUnion)
                                 : kComplement;
  res.startfield = res.endfield = code;
  res.startoff = first;
  res.endoff = second;
  res.relheader = " ";
  res.relfile = 0;
  if (!noerr() || !known) return;

  const bool fixed = t.STELST(first) == 'f' && t.STELST(second) == 'f';
  const int n1 = t.SZUB(first), n2 = t.SZUB(second);
  const int el = cells.EL2UN;
  // The elements of a set, read from the store.
  auto elements = [&](int s, std::vector<FixedStr<12>>& v) {
    v.assign(static_cast<size_t>(std::max(0, t.SZUB(s))), FixedStr<12>());
    for (size_t i = 0; i < v.size() && !st.error(); ++i) {
      if (stop_in_loop(run, "set operands", st)) return;
      get_element(run, el, t.ELAD(s) + static_cast<int>(i), v[i], st);
    }
  };
  // The names of a set by name.
  auto index = [](const std::vector<FixedStr<12>>& v) {
    NameIndex x(v.size());
    for (const auto& e : v) x.add(e);
    return x;
  };
  // The fault may leave the status blank, so the result, not st, tells the caller to give up.
  auto no_room = [&](long long n) {
    if (n <= room()) return false;
    semantic_error(run, tk.pos, st, " The element store has no room for more than %i names.", "\\x",
                   "\\x", " ", " ", " ", element_capacity(run, cells.EL2UN));
    return true;
  };
  // Writes the names as the new set's elements.
  auto store = [&](const std::vector<FixedStr<12>>& v) {
    if (no_room(static_cast<long long>(v.size()))) return;
    for (size_t i = 0; i < v.size() && !st.error(); ++i) {
      if (stop_in_loop(run, "set operation", st)) return;
      put_element(run, el, cells.NELEM + static_cast<int>(i) + 1, v[i], st);
    }
  };
  std::vector<FixedStr<12>> a, b, out;
  if (fixed) {
    elements(first, a);
    if (st.error()) return;
    elements(second, b);
    if (st.error()) return;
  }
  switch (form) {
    case 'p': {
      res.sizekind = 'p';
      // Multiplied in long long: 100000 by 100000 is 10000000000, too large for int, and must
      // reach the limit test intact.
      const long long n = static_cast<long long>(n1) * n2;
      if (n > 999999999) {
        semantic_error(run, tk.pos, st, " The product would have more than %i elements.", "\\x",
                       "\\x", " ", " ", " ", 999999999);
        return;
      }
      t.SZUB(k) = static_cast<int>(n);
      t.STTP(k) = 'n';
      if (fixed) {
        t.STELST(k) = 'f';
        if (no_room(n)) return;
        bool ok = false;
        FixedStr<12> e1, e2;
        int i1 = 0, i2 = 0;
        QGELPR(run, el, t.STNM(first), t.STNM(second), t.ELAD(first), t.ELAD(second),
               cells.NELEM + 1, n1, n2, ok, e1, e2, i1, i2, st);
        if (st.error()) return;
        if (!ok) {
          semantic_error(run, tk.pos, st, " Unable to allocate names for elements of Set product.",
                         "\\n [Problem occurs with element \"%t\" (number %i) of first",
                         "\\n   set, and element \"%t\" (number %i) of second set.]", e1, e2, " ",
                         i1, i2);
        }
      } else {
        // One operand with unknown elements is enough to make those of the product unknown.
        t.STELST(k) = t.STELST(first) == 'u' || t.STELST(second) == 'u' ? 'u' : 'p';
      }
      // Leaves before the relations below: the elements of a product are pairs, so it is no subset
      // of either operand.
      return;
    }
    case 'i':
      res.sizekind = 'I';
      if (fixed) {
        t.STELST(k) = 'f';
        const NameIndex in_b = index(b);
        // The result keeps the order of set2: from x, y, z and z, x it is x, z. position() gives 0
        // for a name that is absent.
        for (const auto& e : a)
          if (in_b.position(e) > 0) out.push_back(e);
        t.SZUB(k) = static_cast<int>(out.size());
        store(out);
      } else {
        // An intersection cannot be larger than its smaller operand: bounds 5 and 3 give 3.
        t.SZUB(k) = std::min(n1, n2);
        t.STELST(k) = 'I';
      }
      break;
    case 'u':
      res.sizekind = 'U';
      if (fixed) {
        t.STELST(k) = 'f';
        // set2 comes first in its own order, then the names of set3 not yet present: x, y with y,
        // z gives x, y, z.
        out = a;
        const NameIndex in_a = index(a);
        for (const auto& e : b) {
          if (in_a.position(e) == 0) {
            out.push_back(e);
          } else if (disjoint) {
            // The loop goes on after this fault, so each shared element gets its own message.
            semantic_error(run, tk.pos, st, " Union is not disjoint since element \"%t\"",
                           "\\n   is in both of the sets whose union is %t.", "\\x", e,
                           "being formed");
            if (st.error()) return;
            out.push_back(e);
          }
        }
        t.SZUB(k) = static_cast<int>(out.size());
        store(out);
      } else {
        // Without the names an overlap cannot be seen, so the sum is the bound: 5 and 3 give 8.
        // The sum is formed in long long and capped to fit SZUB.
        t.SZUB(k) =
            static_cast<int>(std::min<long long>(static_cast<long long>(n1) + n2, 999999999));
        t.STELST(k) = 'U';
      }
      break;
    case 'c':
      res.sizekind = 'C';
      if (fixed) {
        t.SZUB(k) = n1 - n2;
        t.STELST(k) = 'f';
        const NameIndex in_b = index(b);
        for (const auto& e : a)
          if (in_b.position(e) == 0) out.push_back(e);
        // Cross-check of the subset relation against the names: 5 names less 2 must leave 3. A
        // difference means that the tables and the element store disagree, and is handled as an
        // internal error.
        TSTEQI(run, static_cast<int>(out.size()), t.SZUB(k), "E 1 640", st);
        if (st.error()) return checker_internal(run, tr, st.text());
        store(out);
      } else {
        // The names to be removed are not known yet, so the bound is the full size of set2.
        t.SZUB(k) = n1;
        t.STELST(k) = t.STELST(first) == 'u' || t.STELST(second) == 'u' ? 'u' : 'C';
      }
      break;
  }
  if (st.error()) return;
  // Here 'u' marks operands of different type; in STELST the same letter means unknown elements.
  t.STTP(k) = t.STTP(first) == t.STTP(second) ? t.STTP(first) : 'u';
  // A lack of room in the store or an overlap in a disjoint union can leave the status blank, so
  // noerr() has to be asked again before relations are entered.
  if (!noerr()) return;
  // The direction depends on the operation: both operands lie inside a union, an intersection lies
  // inside both operands, and a complement lies inside set2 only.
  if (form == 'u') {
    add_relations({{first, k}, {second, k}});
    res.relkind = 'e';
  } else if (form == 'i') {
    add_relations({{k, first}, {k, second}});
    res.relkind = 'e';
  } else {
    add_relations({{k, first}});
    // With unknown elements in an operand the relation is marked 'C' instead of 'e'. As set2 was
    // tested in state 42, this turns on set3.
    res.relkind = t.STELST(first) != 'u' && t.STELST(second) != 'u' ? 'e' : 'C';
  }
}

// Accepts a REAL coefficient or, in a post-simulation statement, a variable, in either case with
// one argument that ranges over set2. The result goes into the same fields as for the other
// operations.
void SetCheck::ranking_name() {
  auto sem = [&](Text f1, Text f2 = "\\x", Text t1 = " ", Text t2 = " ", int i1 = 0) {
    semantic_error(run, tk.pos, st, f1, f2, "\\x", t1, t2, " ", i1);
  };
  const char cp = run.get<QBSFLG>().CurrentPostsim;
  int found = 0, num = 0;
  char kind = ' ', ps = ' ';
  QBSMCV(run, tk.t(), found, kind, num, ps, st);
  if (st.error()) return;
  // The set of the one argument of coefficient or variable num.
  auto argset = [&](const IArray& nind, const IArray& sets, int count) {
    int total = 0;
    for (int j = 1; j < num && j <= count; ++j) total += nind(j);
    return total + 1 <= sets.size() ? sets(total + 1) : 0;
  };
  if (found && kind == 'c' && ps == 'y' && cp == 'n') {
    sem(" This coefficient \"%t\" is a Postsim one, so is", "  only allowed in Postsim statements.",
        c.CSNAM(num));
  } else if (found && kind == 'v') {
    if (cp == 'n') {
      sem(" This variable \"%t\" is", " only allowed in Postsim statements.", c.VCNAM(num));
    } else {
      if (c.VCNIND(num) != 1) {
        sem(" Only variables with one argument are allowed here, but",
            "\\n  this variable has %i arguments.", " ", " ", c.VCNIND(num));
      } else if (first > 0 && argset(c.VCNIND, c.VCSTN, c.NUMVC) != first) {
        sem(" The argument of this variable does not range %t \"%t\".", "\\x", "over the set",
            t.STNM(first));
      }
    }
  } else if (found) {
    if (c.CSTP(num) != 'r') {
      sem(" This Coefficient \"%t\" is not a REAL Coefficient", " so is not allowed here.",
          c.CSNAM(num));
      // Stops only on a hard error; otherwise the arguments are checked too, and both faults can
      // be reported.
      if (st.error()) return;
    }
    if (c.CSNIND(num) != 1) {
      sem(" Only Coefficients with one argument are allowed here, but",
          "\\n  this Coefficient has %i arguments.", " ", " ", c.CSNIND(num));
    } else if (first > 0 && argset(c.CSNIND, c.CSSTN, c.NUMCS) != first) {
      sem(" The argument of this Coefficient does not range %t \"%t\".", "\\x", "over the set",
          t.STNM(first));
    }
  } else {
    sem(" Unknown coefficient or variable.");
  }
  if (st.error()) return;
  res.startfield = res.endfield = kRanked;
  res.startoff = first;
  // The sign carries the kind: coefficient 7 is stored as 7, variable 7 as -7, and 0 means that
  // the name was not found.
  res.endoff = !found ? 0 : kind == 'v' ? -num : num;
  res.stem = down ? "d" : "u";
  if (!noerr() || first <= 0) return;
  res.sizekind = '?';
  // Ranking changes only the order, so the size carries over. No names are stored here, since the
  // order depends on values; 'R' marks that.
  t.SZUB(k) = t.SZUB(first);
  t.STELST(k) = 'R';
  // A ranked set implies no subset relations here, for the reason given
  // for equalities.
}

}  // namespace kv
