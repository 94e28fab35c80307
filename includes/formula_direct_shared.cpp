// The checked-before loops shared among threads: whether a formula's
// elements may be shared, and the runs of them each part takes, in order.
#include "includes/formula_direct.hpp"

namespace kv::formula::direct {

bool Direct::run() {
  if (int d = 0, parts = 0; shared(d, parts)) {
    run_shared(d, parts);
    return true;
  }
  run_alone();
  return false;
}

bool Direct::shared(int& d, int& parts) {
  const int threads = thread_count();
  if (threads < 2 || nl_ < 1) return false;
  // The work: elements times the steps of each.
  double elements = 1;
  for (int l = 0; l < nl_; ++l) elements *= n_[static_cast<size_t>(l)];
  double steps = 1;
  for (const CTerm& c : terms_)
    steps += c.t->set == 0 ? 1.0 : static_cast<double>(c.n) * (c.t->set2 != 0 ? c.n2 : 1);
  work_ = elements * steps;
  if (work_ < kSharedWork) return false;
  // Enough outer elements for the parts (the innermost loop stays whole,
  // for its row kernels), else the innermost loop's.
  const int inner = nl_ - 1;
  int64_t k = 1;
  d = 0;
  while (d < inner && k < kPartsPerThread * threads) k *= n_[static_cast<size_t>(d++)];
  // Where the outer loops have too few elements for the threads, the
  // innermost loop's are shared out, each part taking its run of them at
  // every element of the outer loops: only where no count or fault code
  // depends on the elements' order and no two elements write one place.
  if (k == 1 ||
      (k < threads && c_ == nullptr && n_[static_cast<size_t>(inner)] > k && target_distinct())) {
    d = 0;
    k = n_[static_cast<size_t>(inner)];
  }
  parts = static_cast<int>(std::min<int64_t>(k, kPartsPerThread * threads));
  if (parts < 2) return false;
  for (int l = d == 0 ? inner : 0; l < (d == 0 ? inner + 1 : d); ++l)
    if (n_[static_cast<size_t>(l)] > 1 && !target_injective_[static_cast<size_t>(l)]) return false;
  const Ref& tg = refs_[static_cast<size_t>(target_)];
  const float* t0 = tg.array->data();
  const float* t1 = t0 + tg.array->size();
  for (const Ref& r : refs_) {
    if (&r == &tg) continue;
    const float* r0 = r.array->data();
    if (r0 + r.array->size() <= t0 || t1 <= r0) continue;
    if (r.array != tg.array || !same_element(r, tg)) return false;
  }
  return true;
}

bool Direct::target_distinct() const {
  const Ref& tg = refs_[static_cast<size_t>(target_)];
  std::vector<int64_t> at{0};
  for (int l = 0; l < nl_; ++l) {
    const int64_t* o = tg.off[static_cast<size_t>(l)];
    const int n = n_[static_cast<size_t>(l)];
    if (n > 1 && o == nullptr) return false;
    std::vector<int64_t> next;
    next.reserve(at.size() * static_cast<size_t>(n));
    for (const int64_t a : at)
      for (int x = 0; x < n; ++x) next.push_back(a + (o != nullptr ? o[x] : 0));
    at.swap(next);
  }
  return all_distinct(at);
}

bool Direct::all_distinct(std::vector<int64_t>& v) {
  if (std::adjacent_find(v.begin(), v.end(), std::greater_equal<>()) == v.end()) return true;
  std::sort(v.begin(), v.end());
  return std::adjacent_find(v.begin(), v.end()) == v.end();
}

bool Direct::same_element(const Ref& r, const Ref& tg) const {
  if (r.base != tg.base) return false;
  for (size_t v = 0; v < r.off.size(); ++v) {
    const int64_t* a = r.off[v];
    const int64_t* b = tg.off[v];
    if ((a == nullptr) != (b == nullptr)) return false;
    if (a == nullptr) continue;
    if (static_cast<int>(v) >= nl_) return false;
    if (!std::equal(a, a + n_[v], b)) return false;
  }
  return true;
}

void Direct::run_shared(int d, int parts) {
  Shared sh;
  sh.plan = this;
  sh.d = d;
  sh.parts = parts;
  sh.k = 1;
  for (int l = 0; l < d; ++l) sh.k *= n_[static_cast<size_t>(l)];
  if (d == 0) sh.k = n_[static_cast<size_t>(nl_ - 1)];
  take_target_pages();
  run_parts(
      parts,
      [](void* ctx, int p) {
        Shared& s = *static_cast<Shared*>(ctx);
        const int64_t k0 = s.k * p / s.parts, k1 = s.k * (p + 1) / s.parts;
        FormulaOutcome* out = &s.out[static_cast<size_t>(p)].o;
        if (s.d > 0) return Direct(*s.plan, out).outer_run(s.d, k0, k1);
        Direct part(*s.plan, out);
        part.narrow_innermost(static_cast<int>(k0), static_cast<int>(k1));
        part.run_alone();
      },
      &sh, work_);
  // The outcomes in the elements' order: the first fault stays.
  for (int p = 0; p < parts; ++p) {
    const FormulaOutcome& o = sh.out[static_cast<size_t>(p)].o;
    out_->nzz += o.nzz;
    out_->nnz += o.nnz;
    if (out_->ier == 0) out_->ier = o.ier;
  }
}

void Direct::take_target_pages() const {
  const Ref& tg = refs_[static_cast<size_t>(target_)];
  int64_t lo = tg.base, hi = tg.base;
  for (int l = 0; l < nl_; ++l) {
    const int n = n_[static_cast<size_t>(l)];
    if (n == 0) return;
    if (const int64_t* o = tg.off[static_cast<size_t>(l)]) {
      const auto [mn, mx] = std::minmax_element(o, o + n);
      lo += *mn;
      hi += *mx;
    }
  }
  take_fresh_pages(tg.p + lo, tg.p + hi + 1);
}

void Direct::narrow_innermost(int x0, int x1) {
  const int l = nl_ - 1;
  const size_t v = static_cast<size_t>(l);
  for (Ref& r : refs_) {
    const int64_t* o = r.off[v];
    if (o == nullptr) continue;
    r.base += o[x0];
    store_.emplace_back(static_cast<size_t>(x1 - x0));
    std::vector<int64_t>& rel = store_.back();
    for (int x = x0; x < x1; ++x) rel[static_cast<size_t>(x - x0)] = o[x] - o[x0];
    r.off[v] = rel.data();
  }
  const auto shift = [&](CIx& c) {
    if (c.var == l) c.val += x0;
  };
  shift(ca_);
  shift(cb_);
  for (CTerm& c : terms_) {
    shift(c.ca);
    shift(c.cb);
  }
  n_[v] = x1 - x0;
}

void Direct::outer_run(int d, int64_t k0, int64_t k1) {
  const size_t nr = refs_.size();
  int64_t cur[kMaxRefs];
  for (int64_t k = k0; k < k1; ++k) {
    // A stop signal ends the part (as in loops).
    if (stop_signal() != 0) return;
    int64_t rest = k;
    for (int l = d - 1; l >= 0; --l) {
      const int n = n_[static_cast<size_t>(l)];
      v_[static_cast<size_t>(l)] = static_cast<int>(rest % n);
      rest /= n;
    }
    for (size_t r = 0; r < nr; ++r) {
      cur[r] = refs_[r].base;
      for (int l = 0; l < d; ++l)
        if (const int64_t* o = refs_[r].off[static_cast<size_t>(l)])
          cur[r] += o[v_[static_cast<size_t>(l)]];
    }
    loops(d, cur);
  }
}

}  // namespace kv::formula::direct
