// The loops with every index checked before them: the checks that prepare
// them, the loops on one thread, and the engine's entry run_loops, which
// takes them where every check passes and the checked loops where one fails.
#include "includes/formula_direct.hpp"

namespace kv::formula::direct {

// Writes to no array, so after a false result the checked loops can start from the beginning.
// Positions are tested over the whole range of their variable, even at steps a condition would
// skip.
bool Direct::prepare() {
  if (f_.nloops < 0 || f_.nloops > kMaxVars || f_.terms.size() > static_cast<size_t>(kMaxTerms))
    return false;
  std::array<int, kMaxVars> nv;
  nv.fill(-1);  // a variable without a loop or SUM here
  for (int l = 0; l < f_.nloops; ++l) {
    int n = 0;
    if (!sets_.size(f_.loops[static_cast<size_t>(l)], n)) return false;
    if (l == f_.first_only) n = std::min(n, 1);
    nv[static_cast<size_t>(l)] = n_[static_cast<size_t>(l)] = std::max(n, 0);
  }
  if (!ref(f_.target, nv, target_)) return false;
  // One index that never repeats a position is enough to keep the places apart along its loop,
  // whatever the other indices do.
  for (int d = 0; d < f_.target.n; ++d) {
    const Ix& ix = f_.target.ix[static_cast<size_t>(d)];
    if (ix.var < 0 || ix.var >= f_.nloops || target_injective_[static_cast<size_t>(ix.var)])
      continue;
    target_injective_[static_cast<size_t>(ix.var)] =
        injective(ix, n_[static_cast<size_t>(ix.var)],
                  refs_[static_cast<size_t>(target_)].array->extent(d + 1));
  }
  if (f_.cond.on && (!cix(f_.cond.a, nv, ca_) || !cix(f_.cond.b, nv, cb_))) return false;
  for (const Term& t : f_.terms) {
    CTerm c;
    c.t = &t;
    // A copy for each term, so that one term's SUM variables stay unknown (-1) to the next.
    std::array<int, kMaxVars> w = nv;
    if (t.set != 0) {
      // A SUM variable that is also a loop's would replace that loop's size in w, so it is
      // refused.
      if (!var_ok(t.var) || t.var < f_.nloops || !sets_.size(t.set, c.n)) return false;
      c.n = std::max(c.n, 0);
      w[static_cast<size_t>(t.var)] = c.n;
    }
    if (t.set2 != 0) {
      if (t.set == 0 || !var_ok(t.var2) || t.var2 < f_.nloops || t.var2 == t.var ||
          !sets_.size(t.set2, c.n2))
        return false;
      c.n2 = std::max(c.n2, 0);
      w[static_cast<size_t>(t.var2)] = c.n2;
    }
    if (!ref(t.e, w, c.e)) return false;
    if (t.minus.coef != 0 && !ref(t.minus, w, c.minus)) return false;
    if (t.plus.coef != 0 && !ref(t.plus, w, c.plus)) return false;
    if (t.cond.on && (t.set == 0 || !cix(t.cond.a, w, c.ca) || !cix(t.cond.b, w, c.cb)))
      return false;
    terms_.push_back(c);
  }
  nl_ = f_.nloops;
  // run_alone and loops keep one place per ref in arrays of kMaxRefs.
  if (refs_.size() > kMaxRefs) return false;
  if (flat_pays()) flatten();
  return true;
}

void Direct::run_alone() {
  std::array<int64_t, kMaxRefs> cur{};
  for (size_t r = 0; r < refs_.size(); ++r) cur[r] = refs_[r].base;
  loops(0, cur.data());
}

// With ext 4, the positions 2, 4, 2 fail at the third, whose mark is already set. An empty range
// counts as distinct.
bool Direct::injective(const Ix& ix, int n, int64_t ext) const {
  std::vector<char> seen(static_cast<size_t>(ext) + 1, 0);
  for (int x = 1; x <= n; ++x) {
    int64_t i = 0;
    if (!resolve(ix, x, i) || i < 1 || i > ext || seen[static_cast<size_t>(i)]) return false;
    seen[static_cast<size_t>(i)] = 1;
  }
  return true;
}

// A condition compares these values and places nothing with them, so no range is tested. The value
// for position x is stored at x - 1, as the loops count from 0.
bool Direct::cix(const Ix& ix, const std::array<int, kMaxVars>& nv, CIx& c) {
  c.var = ix.var;
  if (ix.var < 0) {
    c.fixed = ix.fixed;
    return true;
  }
  if (!var_ok(ix.var) || nv[static_cast<size_t>(ix.var)] < 0) return false;
  const int n = nv[static_cast<size_t>(ix.var)];
  // store_ is a deque, whose elements stay put as more are appended, so the pointer remains good
  // while later indices are prepared.
  int64_t* v = vec(static_cast<size_t>(n));
  for (int x = 1; x <= n; ++x)
    if (!resolve(ix, x, v[x - 1])) return false;
  c.val = v;
  return true;
}

// In a 3 by 4 array, a fixed 2 in the first index puts 1 in base, and a variable at position 3 in
// the second adds (3 - 1) * 3 = 6 through off: place 7.
bool Direct::ref(const Elem& e, const std::array<int, kMaxVars>& nv, int& out) {
  RArray* a = real_array(s_, e);
  if (a == nullptr) return false;
  Ref r;
  r.p = a->data();
  r.array = a;
  std::array<int64_t*, kMaxVars> off{};
  std::array<bool, kMaxVars> unit{};
  unit.fill(true);
  int64_t mul = 1;
  for (int d = 0; d < e.n; ++d) {
    const Ix& ix = e.ix[static_cast<size_t>(d)];
    const int64_t ext = a->extent(d + 1);
    if (ix.var < 0) {
      if (ix.fixed < 1 || ix.fixed > ext) return false;
      r.base += (ix.fixed - 1) * mul;
    } else {
      if (!var_ok(ix.var) || nv[static_cast<size_t>(ix.var)] < 0) return false;
      const size_t v = static_cast<size_t>(ix.var);
      const int n = nv[v];
      // A variable used in two indices sums both shares: the diagonal of a 3 by 3 array gets 0, 4,
      // 8, which is no unit run.
      if (off[v] == nullptr)
        off[v] = vec(static_cast<size_t>(n));
      else
        unit[v] = false;
      for (int x = 1; x <= n; ++x) {
        int64_t i = 0;
        if (!resolve(ix, x, i) || i < 1 || i > ext) return false;
        off[v][x - 1] += (i - 1) * mul;
        if (mul != 1 || i != x) unit[v] = false;
      }
    }
    mul *= ext;
  }
  for (size_t v = 0; v < off.size(); ++v) {
    r.off[v] = off[v];
    r.unit[v] = off[v] != nullptr && unit[v];
  }
  out = static_cast<int>(refs_.size());
  refs_.push_back(r);
  return true;
}

}  // namespace kv::formula::direct

namespace kv::formula {

bool run_loops(Run& run, const Store& s, const Formula& f, Path* path, const Combine* c) {
  direct::Direct d(run, s, f, c);
  if (d.prepare()) {
    const bool shared = d.run();
    if (path != nullptr) *path = shared ? Path::Shared : Path::Direct;
    return true;
  }
  // prepare also fails on a bad position that no element reaches, and there the checked loops can
  // still succeed.
  if (path != nullptr) *path = Path::Checked;
  return run_checked(run, s, f, c);
}

}  // namespace kv::formula
