// Element constants as arguments of written coefficients, and the
// one-element sets that stand for them over sets whose elements are known
// only at run time.
#include <string>

#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/element_store.hpp"
#include "extras/lookups.hpp"
#include "extras/statement_parts.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// The name of a new run-time element set: "S@" and the element, or the
// first free "S@xxxxx" with a number at its right end.
bool runtime_set_name(Run& run, Text element, FixedStr<12>& name, Status& st) {
  const RVINC5& t = run.get<RVINC5>();
  name = "S@" + std::string(trimmed(element));
  // The search stops at NUMST-1 because QBSCEN has already counted the new set in NUMST but has
  // not yet named it; that entry must not take part in the comparison.
  auto taken = [&](const FixedStr<12>& n) {
    int found = 0, p = 0;
    find_name(run, n, t.STNM, t.NUMST - 1, found, p, st);
    return found != 0;
  };
  if (!taken(name)) return true;
  for (int n = 1; n <= 99999 && !st.error(); ++n) {
    // The digits overwrite the placeholder from the right, so the length stays at seven: n=7 gives
    // "S@xxxx7", n=123 gives "S@xx123", and n=99999 uses up the last x.
    std::string cand = "S@xxxxx";
    const std::string d = std::to_string(n);
    cand.replace(cand.size() - d.size(), d.size(), d);
    name = cand;
    if (!taken(name)) return true;
  }
  // Reached when all numbers are taken and also when the search fails, so the caller tests st
  // before it reports exhausted names.
  return false;
}

}  // namespace

// Turns the element NAME, written where an element of set SETN is expected, into a set and a
// position in it. A set with listed elements answers for itself. For a run-time set a one-element
// set stands in: one already linked to SETN, else one that holds the name and gets a new link,
// else a new set. Both results stay 0 until the answer is complete.
void QBSCEN(Run& run, Text NAME, int SETN, int NEAR, int& POSITION, int& RESULTSET, int unit,
            int& nelem, Status& st) {
  Trace tr(run, "QBSCEN", st);
  RVINC5& t = run.mod<RVINC5>();
  const char cp = run.get<QBSFLG>().CurrentPostsim;
  POSITION = 0;
  RESULTSET = 0;
  const std::string_view name = trimmed(NAME);
  if (SETN < 1 || SETN > t.NUMST) return checker_internal(run, tr, "E-Unexpected set number");
  const char code = t.STELST(SETN);
  switch (code) {
    case 'f': {
      int place = 0;
      find_element(run, unit, NAME, t.ELAD(SETN), t.SZUB(SETN), place, st);
      if (st.error()) return;
      if (place > 0) {
        // Positions count from 1 within the set: with ELAD 41, a name found at place 43 has
        // position 3.
        POSITION = place - t.ELAD(SETN) + 1;
        RESULTSET = SETN;
        return;
      }
      return semantic_error(run, NEAR, st, " Expected an element of the set '%t'.", "\\x", "\\x",
                            t.STNM(SETN));
    }
    case 'r':
    case '=':
    case 'C':
    case 'U':
    case 'I':
    case 'p':
    case 'F':
    case 'R':
      break;  // elements known at run time (a ranked set's too)
    case 'i':
      return semantic_error(run, NEAR, st, " Intertemporal elements of intertemporal sets are not",
                            "\\n  allowed as arguments. See section 4.2.4 of KVD-2.");
    case 'u':
      return semantic_error(run, NEAR, st, " No elements of the set '%t' have been declared.",
                            "\\x", "\\x", t.STNM(SETN));
    default:
      KVTO1(run, "\\n \\%\\% STELST(EXSETN)=%t", Text(&code, 1), 0, st);
      if (st.error()) return;
      return tr.internal("E-Unexpected STELST");
  }

  // A run-time element set: a listed one-element set holding the name.
  auto candidate = [&](int s) {
    // While the current part is 'n', sets marked 'y' are passed over, so such a statement does not
    // come to depend on a post-simulation set.
    return (cp != 'n' || t.STPOSTSIM(s) != 'y') && t.STELST(s) == 'f' && t.SZUB(s) == 1;
  };
  auto holds = [&](int s, bool& yes) {
    FixedStr<12> e;
    get_element(run, unit, t.ELAD(s), e, st);
    yes = eq_fixed_nocase(e, FixedStr<12>(NAME));
  };
  SubsetPath path(100, "MSSDEC declared locally in QBSCEN");
  const int nst = t.NUMST;
  // A first scan looks for a set that both holds the name and already lies in SETN. It needs no
  // new table entries, so repeated use of one constant adds nothing.
  for (int s = 1; s <= nst; ++s) {
    if (!candidate(s)) continue;
    int is = 0, level = 0;
    QBSMIS(run, s, SETN, chkps(run), t.NUMSS, is, level, path, st);
    if (st.error()) return;
    bool yes = false;
    if (is) holds(s, yes);
    if (st.error()) return;
    if (yes) {
      POSITION = 1;
      RESULTSET = s;
      return;
    }
  }
  int T = 0;
  // The second scan drops the subset condition: the same element may have been used earlier with
  // another set, and then just the link to SETN is missing.
  for (int s = 1; s <= nst && T == 0; ++s) {
    bool yes = false;
    if (candidate(s)) holds(s, yes);
    if (st.error()) return;
    if (yes) T = s;
  }
  if (T == 0) {
    // Room in the tables is checked and the name stored before the counters move, so a failure
    // here leaves NUMST, NUMIG and nelem as they were.
    INCPAR(run, t.NUMST + 1, t.MMNST, "MMNST", st);
    if (st.error()) return;
    INCPAR(run, t.NUMIG + 1, t.MMNIG, "MMNIG", st);
    if (st.error()) return;
    put_element(run, unit, nelem + 1, Text(name), st);
    if (st.error()) return;
    ++t.NUMST;
    ++nelem;
    ++t.NUMIG;
    T = t.NUMST;
    t.STELST(T) = 'f';
    t.SZUB(T) = 1;
    t.STTP(T) = t.STTP(SETN);
    t.ELAD(T) = nelem;
    t.STELFN(T) = 0;
    t.STELHD(T) = " ";
    // The codes -1 match no row of operation_of, so the set's record gets a blank operation and
    // zero operands.
    t.STISCN(T) = -1;
    t.STIECN(T) = -1;
    t.STISIN(T) = 0;
    t.STIEIN(T) = 0;
    t.STISTM(T) = " ";
    t.STPOSTSIM(T) = cp == 'y' ? 'y' : 'n';
    FixedStr<12> setname;
    if (!runtime_set_name(run, NAME, setname, st)) {
      if (st.error()) return;
      KVTO(run, " Too many elements of run-time sets used in QORDA Input file", st);
      if (st.error()) return;
      return tr.fail("E - Element set names exhausted");
    }
    if (st.error()) return;
    t.STNM(T) = setname;
    t.STLB(T) = "Set " + setname.str() + "for element " + std::string(name);
    // QGPE3T walks these entries to write the implied records, taking the next set for each "st"
    // and the next subset for each "ss"; the entries must therefore be added in step with NUMST
    // and NUMSS.
    t.IGTP(t.NUMIG) = "st";
  }
  INCPAR(run, t.NUMSS + 1, t.MMNSS, "MMNSS", st);
  if (st.error()) return;
  INCPAR(run, t.NUMIG + 1, t.MMNIG, "MMNIG", st);
  if (st.error()) return;
  ++t.NUMSS;
  ++t.NUMIG;
  // T is the small set and SETN the big one; the first scan of a later call finds the pair through
  // this link.
  t.SSLTSN(t.NUMSS) = T;
  t.SSBGSN(t.NUMSS) = SETN;
  t.SSENHD(t.NUMSS) = " ";
  t.SSENFN(t.NUMSS) = 0;
  t.SSPOSTSIM(t.NUMSS) = cp == 'y' ? 'y' : 'n';
  t.IGTP(t.NUMIG) = "ss";
  POSITION = 1;
  RESULTSET = T;
}

}  // namespace kv
