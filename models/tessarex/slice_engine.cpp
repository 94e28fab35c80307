#include "models/tessarex/slice_engine.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "includes/formula_engine.hpp"
#include "models/formula_chains.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "modules/set_tables.hpp"

namespace kv::tessarex {

namespace {

using Index = std::array<int64_t, 5>;

using formula::place;

// The loops over a shape's dimensions and the subset maps, shared by the
// copies and the selections.
class Walker {
 public:
  explicit Walker(Run& run) : t_(run.mod<RVINC5>()), ssmp_(run.mod<RVINC6>().SSMP) {}

  // The loop bound of a set: its size in the set table; a dimension
  // without a set has one element.
  int size(int set) {
    if (set == 0) return 1;
    if (set < 1 || set > t_.SSZ.size()) return -1;
    return t_.SSZ(set);
  }
  // x becomes the position in the big set of element x of subset k.
  bool subset_position(int k, int64_t& x) {
    if (k < 1 || k > t_.SSMPST.size()) return false;
    const int64_t p = int64_t{t_.SSMPST(k)} + x - 1;
    if (p < 1 || p > ssmp_.size()) return false;
    x = ssmp_(p);
    return true;
  }
  // Every index of a shape's dimensions, the first fastest.
  template <class F>
  bool each(const CoefShape& s, int d, Index& idx, F&& body) {
    if (d == s.nargs) return body(idx);
    const int d_out = s.nargs - 1 - d;  // the last dimension outermost
    const int n = size(s.sets[static_cast<size_t>(d_out)]);
    if (n < 0) return false;
    for (int i = 1; i <= n; ++i) {
      idx[static_cast<size_t>(d_out)] = i;
      if (!each(s, d + 1, idx, body)) return false;
    }
    return true;
  }

 private:
  RVINC5& t_;
  IArray& ssmp_;
};

class BaseCopy : Walker {
 public:
  BaseCopy(Run& run, const SliceBase& b) : Walker(run), run_(run), b_(b) {}

  bool copy() {
    RArray& base = real_coefficient(run_, b_.base);
    const RArray& src = real_coefficient(run_, b_.source);
    const CoefShape& bs = coefficient(b_.base);
    const int ns = coefficient(b_.source).nargs;
    Index idx{};
    return each(bs, 0, idx, [&](const Index& i) {
      Index s{};
      for (int d = 0; d < ns; ++d) {
        const int f = b_.from[static_cast<size_t>(d)];
        int64_t x = f < 0 ? -f : i[static_cast<size_t>(f)];
        if (f == b_.rdim && !subset_position(b_.subset, x)) return false;
        s[static_cast<size_t>(d)] = x;
      }
      const int64_t p = place(src, s, ns);
      const int64_t q = place(base, i, bs.nargs);
      if (p < 0 || q < 0) return false;
      base.data()[q] = src.data()[p];
      return true;
    });
  }

 private:
  Run& run_;
  const SliceBase& b_;
};

}  // namespace

bool base_loops(Run& run, const SliceBase& b) {
  // The copy as a formula of the engine: the base's last index outermost,
  // the source's indices the base's or fixed, the slot's through the subset.
  const CoefShape& bs = coefficient(b.base);
  const CoefShape& ss = coefficient(b.source);
  formula::Formula f;
  f.nloops = bs.nargs;
  for (int l = 0; l < bs.nargs; ++l) {
    const int set = bs.sets[static_cast<size_t>(bs.nargs - 1 - l)];
    if (set == 0) return BaseCopy(run, b).copy();  // a dimension without a set
    f.loops[static_cast<size_t>(l)] = set;
  }
  f.target = {b.base, bs.nargs, {}};
  for (int d = 0; d < bs.nargs; ++d) f.target.ix[static_cast<size_t>(d)] = {bs.nargs - 1 - d};
  formula::Term t;
  t.e = {b.source, ss.nargs, {}};
  for (int k = 0; k < ss.nargs; ++k) {
    const int from = b.from[static_cast<size_t>(k)];
    formula::Ix& ix = t.e.ix[static_cast<size_t>(k)];
    if (from < 0)
      ix = {-1, -from, 0, {}};
    else
      ix = {bs.nargs - 1 - from, 0, 0, {from == b.rdim ? b.subset : 0, 0, 0}};
  }
  f.terms = {t};
  TESSAREX_C1& c1 = run.mod<TESSAREX_C1>();
  return formula::run_loops(run, {c1.R.data(), c1.I.data(), kNumCoefficients}, f);
}

formula::SlicePair slice_pair(const SliceFamily& f) {
  const CoefShape& ws = coefficient(f.temp);
  const CoefShape& xs = coefficient(f.source);
  formula::SlicePair p;
  p.work = f.temp;
  p.rank = ws.nargs;
  for (int d = 0; d < ws.nargs && d < formula::kMaxRank; ++d)
    p.sets[static_cast<size_t>(d)] = ws.sets[static_cast<size_t>(d)];
  p.rdim = f.rdim;
  p.source = {f.source, xs.nargs, {}};
  for (int d = 0; d < xs.nargs && d < formula::kMaxRank; ++d) {
    const int from = f.from[static_cast<size_t>(d)];
    p.source.ix[static_cast<size_t>(d)] = {from, 0, 0, {from == f.rdim ? f.subset : 0}};
  }
  return p;
}

bool slice_loops(Run& run, const SliceMember& m) {
  TESSAREX_C1& c1 = run.mod<TESSAREX_C1>();
  const formula::Store store{c1.R.data(), c1.I.data(), kNumCoefficients};
  // Each family's pair made once, for the families of the table.
  static const std::vector<formula::SlicePair> made = [] {
    std::vector<formula::SlicePair> v;
    for (const SliceFamily& f : slice_families()) v.push_back(slice_pair(f));
    return v;
  }();
  const std::vector<SliceFamily>& all = slice_families();
  const std::less_equal<const SliceFamily*> le;
  const bool listed = le(all.data(), m.family) && !le(all.data() + all.size(), m.family);
  std::optional<formula::SlicePair> own;
  if (!listed) own = slice_pair(*m.family);
  const formula::SlicePair& p = listed ? made[static_cast<size_t>(m.family - all.data())] : *own;
  return m.temporary ? formula::slice_temporary(run, store, p, m.slice)
                     : formula::slice_sum(run, store, p, m.target());
}

namespace {

// The chain from each dimension of `held` to each dimension of `source`
// that takes its index: through the subset for dimension rdim, directly
// for the others and for rdim without one.
void chains_through(int held, int rdim, int source, const std::array<int, 5>& from, int subset,
                    std::vector<ExportedChain>& out) {
  const CoefShape& src = coefficient(source);
  const CoefShape& w = coefficient(held);
  for (int d = 0; d < src.nargs && d < static_cast<int>(from.size()); ++d) {
    const int k = from[static_cast<size_t>(d)];
    if (k < 0 || k >= w.nargs) continue;
    std::vector<int> subs;
    if (k == rdim && subset != 0) subs.push_back(subset);
    add_chain(out, w.sets[static_cast<size_t>(k)], src.sets[static_cast<size_t>(d)], subs);
  }
}

}  // namespace

void slice_chains(const SliceFamily& f, std::vector<ExportedChain>& out) {
  chains_through(f.temp, f.rdim, f.source, f.from, f.subset, out);
}

void base_chains(const SliceBase& b, std::vector<ExportedChain>& out) {
  chains_through(b.base, b.rdim, b.source, b.from, b.subset, out);
}

}  // namespace kv::tessarex
