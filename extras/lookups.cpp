// Set, coefficient and variable lookups, and the subset walk.
#include "extras/lookups.hpp"

#include <algorithm>

#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/post_sim_flags.hpp"
#include "modules/set_tables.hpp"

namespace kv {

// Lists left from earlier are dropped before the index goes on, since an entry is known only by
// its list's address. Scopes are not to be nested: the end of an inner one switches the index off
// for the outer one too.
NameIndexScope::NameIndexScope(Run& run) : run_(run) {
  QBSNIX& ix = run.mod<QBSNIX>();
  ix.lists.clear();
  ix.on = true;
}

NameIndexScope::~NameIndexScope() {
  QBSNIX& ix = run_.mod<QBSNIX>();
  ix.lists.clear();
  ix.on = false;
}

void forget_name_index(Run& run) { run.mod<QBSNIX>().lists.clear(); }

namespace {
// Trailing blanks are cut and letters raised, so "ab  " of width 4 gives "AB", and an all-blank
// name gives an empty key.
std::string key_of(const char* p, int width) {
  int n = width;
  while (n > 0 && p[n - 1] == ' ') --n;
  std::string k(p, static_cast<size_t>(n));
  for (char& c : k) c = upper_ascii(c);
  return k;
}
}  // namespace

// Each call first brings the index into step with the list, then checks the place found against
// the name really there. The key has to be in the form key_of gives, and places count from 1.
int indexed_place(Run& run, const char* names, size_t stride, int width, int count,
                  const std::string& key) {
  QBSNIX::List& ix = run.mod<QBSNIX>().lists[names];
  const auto at = [&](size_t p) { return names + (p - 1) * stride; };
  // The last place indexed that is still counted no longer holds its name:
  // the list was made anew.
  const size_t last = std::min(ix.keys.size(), static_cast<size_t>(count));
  if (last > 0 && key_of(at(last), width) != ix.keys[last - 1]) ix = QBSNIX::List{};
  // Places no longer counted.
  while (ix.keys.size() > static_cast<size_t>(count)) {
    const auto f = ix.first.find(ix.keys.back());
    // A dropped name leaves first only if its first place is the one dropped. With keys A, B, A,
    // dropping place 3 keeps A at place 1.
    if (f != ix.first.end() && static_cast<size_t>(f->second) == ix.keys.size()) ix.first.erase(f);
    ix.keys.pop_back();
  }
  // Places added since.
  for (size_t p = ix.keys.size() + 1; p <= static_cast<size_t>(count); ++p) {
    std::string k = key_of(at(p), width);
    // emplace leaves an existing entry alone, so a repeated name stays at its first place.
    ix.first.emplace(k, static_cast<int>(p));
    ix.keys.push_back(std::move(k));
  }
  const auto f = ix.first.find(key);
  if (f == ix.first.end()) return 0;
  if (key_of(at(static_cast<size_t>(f->second)), width) == key) return f->second;
  // A place changed without the list shrinking: indexed again.
  ix = QBSNIX::List{};
  // The index of this list is now empty, so the second call takes in all count names from their
  // present text and its own check of the place holds.
  return indexed_place(run, names, stride, width, count, key);
}

int chkps(Run& run) { return run.get<QBSFLG>().CurrentPostsim == 'n' ? 1 : 0; }

void QBSMST(Run& run, Text NAME, int NEAR, int* slot, int& SETNUM, Status& st) {
  Trace tr(run, "QBSMST", st);
  const RVINC5& t = run.get<RVINC5>();
  int found = 0, p = 0;
  find_name(run, NAME, t.STNM, t.NUMST, found, p, st);
  if (st.error()) return;
  if (found == 0) {
    semantic_error(run, NEAR, st, " Unknown set.");
    if (st.error()) return;
    if (slot) *slot = -1;
    SETNUM = 0;
    return;
  }
  SETNUM = p;
  if (slot) *slot = p;
  const char cp = run.get<QBSFLG>().CurrentPostsim;
  if (cp == 'n') {
    FixedStr<1> flag;
    QBSSTP(run, p, flag, st);
    if (st.error()) return;
    if (flag[1] == 'y') {
      semantic_error(run, NEAR, st, " This set \"%t\" is a Postsim one, so is",
                     "  only allowed in Postsim statements.", "\\x", t.STNM(p));
    }
    return;
  }
  if (cp != 'y')
    return checker_internal(run, tr, std::string("E-Unexpected value of CurrentPostsim:") + cp);
}

void QBSMCV(Run& run, Text NAME, int& FOUND, char& KIND, int& NUMBER, char& POSTSIM, Status& st) {
  Trace tr(run, "QBSMCV", st);
  const RVINC1& c = run.get<RVINC1>();
  POSTSIM = ' ';
  int found = 0, p = 0;
  find_name(run, NAME, c.CSNAM, c.NUMCS, found, p, st);
  if (st.error()) return;
  if (found) {
    FOUND = 1;
    KIND = 'c';
    NUMBER = p;
    FixedStr<1> flag;
    QBSCSP(run, p, flag, st);
    POSTSIM = flag[1];
    return;
  }
  // Variables are searched only when no coefficient matches, so a name in both lists counts as a
  // coefficient. POSTSIM stays blank for a variable.
  find_name(run, NAME, c.VCNAM, c.NUMVC, found, p, st);
  if (st.error()) return;
  if (found) {
    FOUND = 1;
    KIND = 'v';
    NUMBER = p;
    return;
  }
  FOUND = 0;
  KIND = ' ';
  NUMBER = 0;
}

void QBSMIS(Run& run, int SMALL, int BIG, int CHKPS, int NREL, int& ISSUB, int& LEVEL,
            SubsetPath& p, Status& st) {
  Trace tr(run, "QBSMIS", st);
  if (SMALL == BIG) {
    ISSUB = 1;
    LEVEL = 0;
    return;
  }
  const RVINC5& t = run.get<RVINC5>();
  int curlev = 0;
  for (;;) {
    int found = 0;
    QBSMNS(run, SMALL, curlev, CHKPS, NREL, p, found, st);
    if (st.error()) return;
    if (found == 0) {
      ISSUB = 0;
      return;
    }
    // Each step leaves a new relation at curlev, so only its big set needs testing. With relations
    // 1 (A in B) and 2 (B in C), A against C takes two steps and ends with path 1, 2 and LEVEL 2.
    if (t.SSBGSN(p.path[static_cast<size_t>(p.OFFSET + curlev)]) == BIG) {
      ISSUB = 1;
      LEVEL = curlev;
      return;
    }
  }
}

// The state of the walk is CURLEV and the chain in p, so the caller starts with CURLEV 0 and hands
// both back untouched for the next step. Relations are tried in rising number, depth first.
void QBSMNS(Run& run, int START, int& CURLEV, int CHKPS, int NREL, SubsetPath& p, int& FOUND,
            Status& st) {
  Trace tr(run, "QBSMNS", st);
  const RVINC5& t = run.get<RVINC5>();
  FOUND = 0;
  if (NREL <= 0) return;
  if (CURLEV < 0) return tr.fail("E-CURLEV must not be negative");
  if (NREL > t.MMNSS) NREL = t.MMNSS;
  auto at = [&](int level) -> int& { return p.path[static_cast<size_t>(p.OFFSET + level)]; };
  auto skipped = [&](int i) { return CHKPS != 0 && t.SSPOSTSIM(i) == 'y'; };
  // The big set s is already on the chain below level `upto`.
  auto on_chain = [&](int s, int upto) {
    // Without this test, relations A in B and B in A would send the walk round for ever.
    if (s == START) return true;
    for (int L = 1; L <= upto; ++L)
      if (t.SSLTSN(at(L)) == s) return true;
    return false;
  };
  // Deeper: the first relation leaving the set reached.
  const int cur = CURLEV == 0 ? START : t.SSBGSN(at(CURLEV));
  for (int i = 1; i <= NREL; ++i) {
    if (skipped(i) || t.SSLTSN(i) != cur || on_chain(t.SSBGSN(i), CURLEV)) continue;
    ++CURLEV;
    INCPAR(run, p.OFFSET + CURLEV, p.PATHCAP, p.PATHCAPNAME, st);
    if (st.error()) return;
    at(CURLEV) = i;
    FOUND = 1;
    return;
  }
  // Sideways, or back one level at a time.
  while (CURLEV > 0) {
    const int last = at(CURLEV);
    const int from = t.SSLTSN(last);
    // Starting after last keeps a relation from being tried twice here. The chain is tested only
    // up to CURLEV - 1, since the relation at CURLEV is the one being replaced.
    for (int i = last + 1; i <= NREL; ++i) {
      if (skipped(i) || t.SSLTSN(i) != from || on_chain(t.SSBGSN(i), CURLEV - 1)) continue;
      at(CURLEV) = i;
      FOUND = 1;
      return;
    }
    // This level is used up, so the next round replaces the relation before it; at level 0 the
    // walk ends with FOUND 0.
    --CURLEV;
  }
}

}  // namespace kv
