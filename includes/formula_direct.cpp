// The loops with every index checked before them: each element a base
// place plus one offset per loop variable, run along rows, and shared among
// threads where the formula is big.
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

#include "includes/formula_engine.hpp"
#include "includes/formula_places.hpp"
#include "includes/formula_rows.hpp"
#include "includes/formula_threads.hpp"

namespace kv::formula {

namespace {

using namespace rows;

constexpr size_t kMaxRefs = 64;
// At most this many elements in the two innermost loops run as one (each
// SUM's running values side by side, kept near the processor).
constexpr int64_t kMostFlat = int64_t{1} << 16;
// A row along memory is taken at most this many elements at a time.
constexpr int kRowRun = 1024;

// An element's place as base + off[v][x] over the variables v it depends
// on (x from 0).
struct Ref {
  float* p = nullptr;
  const RArray* array = nullptr;
  int64_t base = 0;
  std::array<const int64_t*, kMaxVars> off{};
  // Whether off[v] is x times 1 (the variable runs along the first index).
  std::array<bool, kMaxVars> unit{};
};

// An index of a condition: a fixed value or a value per x of its variable.
struct CIx {
  int var = -1;
  int64_t fixed = 0;
  const int64_t* val = nullptr;
  int64_t at(const int* v) const { return var < 0 ? fixed : val[v[var]]; }
};

struct CTerm {
  const Term* t = nullptr;
  int e = -1, minus = -1, plus = -1;  // refs
  int n = 0, n2 = 0;
  CIx ca, cb;
};

class Direct {
 public:
  Direct(Run& run, const Store& s, const Formula& f, const Combine* c)
      : sets_(run), s_(s), f_(f), c_(c) {
    if (c != nullptr && c->outcome != nullptr) out_ = c->outcome;
  }
  // A copy of a prepared formula's loops for one thread: the places and
  // offsets of the plan (which must outlive it), buffers of its own, its
  // counts and fault code to `out`.
  Direct(const Direct& plan, FormulaOutcome* out)
      : sets_(plan.sets_),
        s_(plan.s_),
        f_(plan.f_),
        c_(plan.c_),
        refs_(plan.refs_),
        target_(plan.target_),
        ca_(plan.ca_),
        cb_(plan.cb_),
        terms_(plan.terms_),
        n_(plan.n_),
        nl_(plan.nl_),
        out_(out) {}

  // Every check; false where one fails.
  bool prepare() {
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
      std::array<int, kMaxVars> w = nv;
      if (t.set != 0) {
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
    if (refs_.size() > kMaxRefs) return false;
    if (flat_pays()) flatten();
    return true;
  }

  // The loops; true when they were shared among threads.
  bool run() {
    if (int d = 0, parts = 0; shared(d, parts)) {
      run_shared(d, parts);
      return true;
    }
    run_alone();
    return false;
  }

  // The loops on this thread alone.
  void run_alone() {
    std::array<int64_t, kMaxRefs> cur{};
    for (size_t r = 0; r < refs_.size(); ++r) cur[r] = refs_[r].base;
    loops(0, cur.data());
  }

 private:
  // ---- The loops shared among threads ----

  // Whether the loops are shared, and if so how: the elements of the outer
  // d loops shared out in runs (d >= 1; each part takes a run of them in
  // their order, each with every loop inside it), or, where the loops
  // outside the innermost have one element each (d = 0), the innermost
  // loop's elements in runs. Either way every element has the arithmetic
  // of the loops unshared, and the parts follow each other in the
  // elements' order. Only where no part reads what another writes: no
  // operand lies in the target's memory but at the element written, and
  // the target's place differs for each element of the loops shared out.
  bool shared(int& d, int& parts) {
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
      if (n_[static_cast<size_t>(l)] > 1 && !target_injective_[static_cast<size_t>(l)])
        return false;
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

  // Whether the target's place differs for every element of the loops.
  bool target_distinct() const {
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

  // Whether no two of the places are the same (in increasing order, as
  // most are, without sorting them).
  static bool all_distinct(std::vector<int64_t>& v) {
    if (std::adjacent_find(v.begin(), v.end(), std::greater_equal<>()) == v.end()) return true;
    std::sort(v.begin(), v.end());
    return std::adjacent_find(v.begin(), v.end()) == v.end();
  }

  // Whether ref r is the target's element at every element of the loops.
  bool same_element(const Ref& r, const Ref& tg) const {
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

  struct Shared {
    const Direct* plan = nullptr;
    int d = 0;
    int parts = 0;
    int64_t k = 0;  // the outer loops' elements
    // Each part's counts in a cache line of their own, so that parts
    // counting at once do not take the line from each other.
    struct alignas(64) PartOutcome {
      FormulaOutcome o;
    };
    std::array<PartOutcome, kPartsPerThread * kMaxThreads> out{};
  };

  void run_shared(int d, int parts) {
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

  // The fresh pages of the span of the target's elements taken before the
  // parts write them.
  void take_target_pages() const {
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

  // The innermost loop narrowed to its elements x0 to x1 - 1: each place
  // and condition index along it starts at x0.
  void narrow_innermost(int x0, int x1) {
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

  // The elements k0 to k1 - 1 of the outer d loops (the first outermost),
  // each with the loops inside them.
  void outer_run(int d, int64_t k0, int64_t k1) {
    const size_t nr = refs_.size();
    int64_t cur[kMaxRefs];
    for (int64_t k = k0; k < k1; ++k) {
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

  // ---- The two innermost loops as one ----

  // The place of ref r at element x of the two innermost loops taken as
  // one (the inner's index fastest), or false where it depends on neither.
  bool flat_offsets(const Ref& r, std::vector<int64_t>& to) const {
    const int k = nl_ - 2, l = nl_ - 1;
    const int64_t* ok = r.off[static_cast<size_t>(k)];
    const int64_t* ol = r.off[static_cast<size_t>(l)];
    if (ok == nullptr && ol == nullptr) return false;
    const int nk = n_[static_cast<size_t>(k)], nl = n_[static_cast<size_t>(l)];
    to.resize(static_cast<size_t>(nk) * static_cast<size_t>(nl));
    size_t x = 0;
    for (int i = 0; i < nk; ++i)
      for (int j = 0; j < nl; ++j)
        to[x++] = (ok != nullptr ? ok[i] : 0) + (ol != nullptr ? ol[j] : 0);
    return true;
  }

  // Whether the two innermost loops are better run as one: the elements
  // keep their order and their arithmetic, so it is done only where each
  // SUM step then reads its summands in one forward walk over a stretch of
  // memory of its own, which the inner loop alone takes in short runs
  // far apart, or, in a
  // formula without a SUM, where every array runs along memory over both.
  // Where a condition names either loop's index they stay apart.
  bool flat_pays() const {
    if (nl_ < 2 || f_.cond.on) return false;
    const int k = nl_ - 2, l = nl_ - 1;
    const int nk = n_[static_cast<size_t>(k)], nl = n_[static_cast<size_t>(l)];
    const int64_t n = int64_t{nk} * nl;
    if (nk < 2 || n < 2 || n > kMostFlat) return false;
    const auto names = [&](const CIx& c) { return c.var == k || c.var == l; };
    // The span of ref f's places over the one loop where they increase
    // along it, else -1; from the two loops' offsets, without the loop's.
    const auto span = [&](const Ref& f) -> int64_t {
      const int64_t* ok = f.off[static_cast<size_t>(k)];
      const int64_t* ol = f.off[static_cast<size_t>(l)];
      if (ok == nullptr || (ol == nullptr && nl > 1)) return -1;
      const int64_t row = ol != nullptr ? ol[nl - 1] - ol[0] : 0;
      for (int j = 1; j < nl; ++j)
        if (ol[j] <= ol[j - 1]) return -1;
      for (int i = 1; i < nk; ++i)
        if (ok[i] - ok[i - 1] <= row) return -1;
      return ok[nk - 1] - ok[0] + row;
    };
    const auto depends = [&](const Ref& f) {
      return f.off[static_cast<size_t>(k)] != nullptr || f.off[static_cast<size_t>(l)] != nullptr;
    };
    bool summed = false;
    for (const CTerm& c : terms_) {
      const Term& t = *c.t;
      if (t.cond.on && (names(c.ca) || names(c.cb))) return false;
      if (t.set == 0) continue;
      for (const int r : {c.e, c.minus, c.plus}) {
        if (r < 0) continue;
        const Ref& f = refs_[static_cast<size_t>(r)];
        if (!depends(f)) continue;
        // The summand's elements of one step in increasing places, all
        // nearer each other than to those of the next step.
        const int64_t w = span(f);
        if (w < 0) return false;
        for (const int v : {t.var, t.set2 != 0 ? t.var2 : -1}) {
          const int steps = v == t.var ? c.n : c.n2;
          const int64_t* o = v >= 0 ? f.off[static_cast<size_t>(v)] : nullptr;
          if (o == nullptr) continue;
          for (int x = 1; x < steps; ++x)
            if (o[x] - o[x - 1] <= w) return false;
        }
        summed = true;
      }
    }
    if (summed) return true;
    // Without a SUM, where every array the loops run along (the target's
    // among them) runs along memory with the one loop, and loops outside
    // take the one loop's places again and again: fewer, longer rows.
    if (nl_ < 3) return false;
    bool any = false;
    for (const Ref& f : refs_) {
      if (!depends(f)) continue;
      const int64_t* ok = f.off[static_cast<size_t>(k)];
      const int64_t* ol = f.off[static_cast<size_t>(l)];
      if (ok == nullptr || ol == nullptr) return false;
      for (int j = 0; j < nl; ++j)
        if (ol[j] != j) return false;
      for (int i = 0; i < nk; ++i)
        if (ok[i] != int64_t{i} * nl) return false;
      any = true;
    }
    return any;
  }

  void flatten() {
    const int k = nl_ - 2, l = nl_ - 1;
    std::vector<int64_t> o;
    for (Ref& r : refs_) {
      if (!flat_offsets(r, o)) continue;
      int64_t* v = vec(o.size());
      std::copy(o.begin(), o.end(), v);
      bool unit = true;
      for (size_t x = 0; x < o.size() && unit; ++x) unit = o[x] == static_cast<int64_t>(x);
      r.off[static_cast<size_t>(k)] = v;
      r.off[static_cast<size_t>(l)] = nullptr;
      r.unit[static_cast<size_t>(k)] = unit;
      r.unit[static_cast<size_t>(l)] = false;
    }
    n_[static_cast<size_t>(k)] *= n_[static_cast<size_t>(l)];
    n_[static_cast<size_t>(l)] = 0;
    nl_ = l;
    // The target's places are told apart over the one loop.
    const Ref& tg = refs_[static_cast<size_t>(target_)];
    bool distinct = tg.off[static_cast<size_t>(k)] != nullptr;
    if (distinct) {
      o.assign(tg.off[static_cast<size_t>(k)],
               tg.off[static_cast<size_t>(k)] + n_[static_cast<size_t>(k)]);
      distinct = all_distinct(o);
    }
    target_injective_[static_cast<size_t>(k)] = distinct;
  }

  static bool var_ok(int v) { return v >= 0 && v < kMaxVars; }

  // Whether the index takes a different value (each within 1 to ext, as
  // checked) for each of its variable's n values.
  bool injective(const Ix& ix, int n, int64_t ext) const {
    std::vector<char> seen(static_cast<size_t>(ext) + 1, 0);
    for (int x = 1; x <= n; ++x) {
      int64_t i = 0;
      if (!resolve(ix, x, i) || i < 1 || i > ext || seen[static_cast<size_t>(i)]) return false;
      seen[static_cast<size_t>(i)] = 1;
    }
    return true;
  }

  int64_t* vec(size_t n) {
    store_.emplace_back(n, 0);
    return store_.back().data();
  }
  bool resolve(const Ix& ix, int64_t x, int64_t& out) const {
    out = x;
    return through(sets_, s_, ix, out);
  }
  bool cix(const Ix& ix, const std::array<int, kMaxVars>& nv, CIx& c) {
    c.var = ix.var;
    if (ix.var < 0) {
      c.fixed = ix.fixed;
      return true;
    }
    if (!var_ok(ix.var) || nv[static_cast<size_t>(ix.var)] < 0) return false;
    const int n = nv[static_cast<size_t>(ix.var)];
    int64_t* v = vec(static_cast<size_t>(n));
    for (int x = 1; x <= n; ++x)
      if (!resolve(ix, x, v[x - 1])) return false;
    c.val = v;
    return true;
  }
  bool ref(const Elem& e, const std::array<int, kMaxVars>& nv, int& out) {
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

  // The element of ref r at the current places cur and variable v at x.
  float at(int r, const int64_t* cur, int v, int x) const {
    const Ref& f = refs_[static_cast<size_t>(r)];
    const int64_t* o = f.off[static_cast<size_t>(v)];
    return f.p[cur[r] + (o != nullptr ? o[x] : 0)];
  }
  float at2(int r, const int64_t* cur, int v, int x, int w, int y) const {
    const Ref& f = refs_[static_cast<size_t>(r)];
    const int64_t* o = f.off[static_cast<size_t>(v)];
    const int64_t* q = f.off[static_cast<size_t>(w)];
    return f.p[cur[r] + (o != nullptr ? o[x] : 0) + (q != nullptr ? q[y] : 0)];
  }

  float term(const CTerm& c, const int64_t* cur) {
    const Term& t = *c.t;
    if (t.set == 0) return refs_[static_cast<size_t>(c.e)].p[cur[c.e]];
    float acc = 0.0f;
    for (int x = 0; x < c.n; ++x) {
      v_[static_cast<size_t>(t.var)] = x;
      if (t.cond.on && c.ca.at(v_.data()) != c.cb.at(v_.data())) continue;
      if (t.set2 == 0) {
        const float a = at(c.e, cur, t.var, x);
        acc = c.minus < 0 ? step(a, acc)
                          : step_less(a, acc, at(c.minus, cur, t.var, x), f_.rules.in_double);
        continue;
      }
      float inner = 0.0f;
      for (int y = 0; y < c.n2; ++y) {
        const float a = at2(c.e, cur, t.var, x, t.var2, y);
        inner = c.minus < 0 ? step(a, inner)
                            : step_less(a, inner, at2(c.minus, cur, t.var, x, t.var2, y),
                                        f_.rules.in_double);
      }
      if (c.plus >= 0)
        acc = outer_plus(acc, inner, at(c.plus, cur, t.var, x));
      else
        acc = f_.rules.inner_first ? add(inner, acc) : add(acc, inner);
    }
    return acc;
  }

  void element(const int64_t* cur) {
    if (f_.cond.on && ca_.at(v_.data()) != cb_.at(v_.data())) return;
    float y[kMaxTerms];
    for (size_t i = 0; i < terms_.size(); ++i) y[i] = term(terms_[i], cur);
    refs_[static_cast<size_t>(target_)].p[cur[target_]] = one_value(f_, c_, *out_, y);
  }

  // The row's offsets of ref r along loop l: the place of element x is
  // p + o[x], or p + x where the ref runs along its first index (o null), or
  // p where it does not depend on l (c true).
  struct Row {
    const float* p;
    const int64_t* o;
    bool c;
    float operator[](int x) const { return c ? p[0] : o != nullptr ? p[o[x]] : p[x]; }
  };
  // The elements x0 to x1 - 1 of a row across an array asked of the memory
  // ahead of their use.
  static void ask_ahead(const Row& r, int x0, int x1) {
    if (r.c || r.o == nullptr) return;
    for (int x = x0; x < x1; ++x) __builtin_prefetch(r.p + r.o[x]);
  }
  Row row_of(int r, int l, const int64_t* cur) const {
    const Ref& f = refs_[static_cast<size_t>(r)];
    const int64_t* o = f.off[static_cast<size_t>(l)];
    return {f.p + cur[r], f.unit[static_cast<size_t>(l)] ? nullptr : o, o == nullptr};
  }

  // Two plain terms combined and narrowed once.
  bool pair_rows(int l, const int64_t* cur, float* out, const int64_t* ot, int n) {
    const CTerm& c0 = terms_[0];
    const CTerm& c1 = terms_[1];
    if (c0.t->set != 0 || c1.t->set != 0) return false;
    const float* a = gathered(row_of(c0.e, l, cur), 0, n, ga_);
    const float* b = gathered(row_of(c1.e, l, cur), 0, n, gm_);
    const bool unit_out = refs_[static_cast<size_t>(target_)].unit[static_cast<size_t>(l)];
    float* to = out;
    if (!unit_out) {
      row_.resize(static_cast<size_t>(n));
      to = row_.data();
    }
    const bool na = c0.t->sign == '-', nb = c1.t->sign == '-';
    if (f_.rules.in_double)
      pair_values<double>(a, b, na, nb, to, n);
    else
      pair_values<long double>(a, b, na, nb, to, n);
    if (!unit_out)
      for (int x = 0; x < n; ++x) out[ot[x]] = to[x];
    return true;
  }

  // A lone SUM whose steps take away `minus`: the sums of the row carried
  // together, each step formed and narrowed as one.
  bool less_rows(int l, const int64_t* cur, const CTerm& c, float* out, const int64_t* ot, int n) {
    const Term& t = *c.t;
    if (t.sign != '+' || t.set == 0) return false;
    const Row a0 = row_of(c.e, l, cur), m0 = row_of(c.minus, l, cur);
    const int64_t* oa = refs_[static_cast<size_t>(c.e)].off[static_cast<size_t>(t.var)];
    const int64_t* om = refs_[static_cast<size_t>(c.minus)].off[static_cast<size_t>(t.var)];
    row_.assign(static_cast<size_t>(n), 0.0f);
    float* acc = row_.data();
    const bool dbl = f_.rules.in_double;
    for (int s = 0; s < c.n; ++s) {
      Row a = a0, m = m0;
      a.p += oa != nullptr ? oa[s] : 0;
      m.p += om != nullptr ? om[s] : 0;
      three_rows<true>(gathered(a, 0, n, ga_), acc, gathered(m, 0, n, gm_), acc, n, dbl);
    }
    const bool unit_out = refs_[static_cast<size_t>(target_)].unit[static_cast<size_t>(l)];
    for (int x = 0; x < n; ++x) out[unit_out ? x : ot[x]] = acc[x];
    return true;
  }

  // Whether the innermost loop can run as whole rows: a lone SUM of one
  // element, or a lone element, or none, in arrays other than the target's.
  bool row_kernel(int l, const int64_t* cur) {
    if (f_.cond.on || f_.group.from != 0 || terms_.size() > 2) return false;
    const Ref& tg = refs_[static_cast<size_t>(target_)];
    const int64_t* ot = tg.off[static_cast<size_t>(l)];
    const int n = n_[static_cast<size_t>(l)];
    if (ot == nullptr) return false;
    float* out = tg.p + cur[target_];
    if (terms_.empty()) {
      for (int x = 0; x < n; ++x) out[ot[x]] = 0.0f;
      return true;
    }
    for (const CTerm& c : terms_)
      if (refs_[static_cast<size_t>(c.e)].array == tg.array ||
          (c.minus >= 0 && refs_[static_cast<size_t>(c.minus)].array == tg.array) ||
          (c.plus >= 0 && refs_[static_cast<size_t>(c.plus)].array == tg.array))
        return false;
    if (terms_.size() == 2) return pair_rows(l, cur, out, ot, n);
    const CTerm& c = terms_[0];
    const Term& t = *c.t;
    if (t.set2 != 0 || t.cond.on) return false;
    if (t.minus.coef != 0) return less_rows(l, cur, c, out, ot, n);
    if (t.sign != '+') return false;
    const Ref& e = refs_[static_cast<size_t>(c.e)];
    const int64_t* oe = e.off[static_cast<size_t>(l)];
    const float* in = e.p + cur[c.e];
    if (t.set == 0) {
      if (oe == nullptr) {
        for (int x = 0; x < n; ++x) out[ot[x]] = in[0];
      } else if (tg.unit[static_cast<size_t>(l)] && e.unit[static_cast<size_t>(l)]) {
        std::copy(in, in + n, out);
      } else {
        for (int x = 0; x < n; ++x) out[ot[x]] = in[oe[x]];
      }
      return true;
    }
    // The sums of the row carried together, each in its own accumulator,
    // each taking its terms in increasing position.
    const int64_t* os = e.off[static_cast<size_t>(t.var)];
    row_.assign(static_cast<size_t>(n), 0.0f);
    float* __restrict acc = row_.data();
    for (int s = 0; s < c.n; ++s) {
      const float* __restrict term = in + (os != nullptr ? os[s] : 0);
      if (oe == nullptr) {
        for (int x = 0; x < n; ++x) acc[x] = add(term[0], acc[x]);
      } else if (e.unit[static_cast<size_t>(l)]) {
        add_rows(term, acc, n);
      } else {
        for (int x = 0; x < n; ++x) acc[x] = add(term[oe[x]], acc[x]);
      }
    }
    if (tg.unit[static_cast<size_t>(l)])
      std::copy(acc, acc + n, out);
    else
      for (int x = 0; x < n; ++x) out[ot[x]] = acc[x];
    return true;
  }

  // The element of ref r along loop l, shifted to step s of variable v
  // (and step s2 of variable w).
  Row shifted(int r, int l, const int64_t* cur, int v, int s, int w = -1, int s2 = 0) const {
    Row x = row_of(r, l, cur);
    const Ref& f = refs_[static_cast<size_t>(r)];
    const int64_t* o = f.off[static_cast<size_t>(v)];
    if (o != nullptr) x.p += o[s];
    if (w >= 0 && f.off[static_cast<size_t>(w)] != nullptr)
      x.p += f.off[static_cast<size_t>(w)][s2];
    return x;
  }

  // Every term over the whole innermost loop at once, the loop's index
  // innermost under each SUM step, where no term reads the target's array:
  // each element's operations in the same order, the sums of many elements
  // side by side.
  bool general_rows(int l, const int64_t* cur) {
    const Ref& tg = refs_[static_cast<size_t>(target_)];
    const int64_t* ot = tg.off[static_cast<size_t>(l)];
    const int n = n_[static_cast<size_t>(l)];
    // An element whose condition fails takes no arithmetic at all.
    if (ot == nullptr || n < 2 || f_.cond.on) return false;
    for (const Ref& r : refs_)
      if (&r != &tg && r.array == tg.array) return false;
    // Rows that run across an array, a page or more from one element to
    // the next, are taken a few elements at a time, so that each SUM step
    // reads a few runs of memory.
    bool along = true;
    for (const Ref& r : refs_) {
      const int64_t* o = r.off[static_cast<size_t>(l)];
      if (&r != &tg && o != nullptr && std::abs(o[1] - o[0]) >= 1024) along = false;
    }
    // Rows along memory are taken up to kRowRun elements at a time, so that
    // the terms' values of a long row stay near the processor.
    const int chunk = std::min(n, along ? kRowRun : 16);
    for (int x0 = 0; x0 < n; x0 += chunk) rows_from(l, cur, x0, std::min(n, x0 + chunk));
    return true;
  }

  // Elements x0 to x1 - 1 of a row, side by side: the row itself where it
  // runs along memory, else gathered into buf.
  static const float* gathered(const Row& r, int x0, int x1, std::vector<float>& buf) {
    if (!r.c && r.o == nullptr) return r.p + x0;
    buf.resize(static_cast<size_t>(x1 - x0));
    float* b = buf.data();
    if (r.c)
      std::fill(b, b + (x1 - x0), r.p[0]);
    else
      for (int x = x0; x < x1; ++x) b[x - x0] = r.p[r.o[x]];
    return b;
  }

  // The elements of ref r over variable v at loop l's x (and step s2 of
  // variable w), as a row along v.
  Row along(int r, int l, const int64_t* cur, int x, int v, int w = -1, int s2 = 0) const {
    const Ref& f = refs_[static_cast<size_t>(r)];
    const float* p = f.p + cur[r];
    if (const int64_t* o = f.off[static_cast<size_t>(l)]) p += o[x];
    if (w >= 0 && f.off[static_cast<size_t>(w)] != nullptr) p += f.off[static_cast<size_t>(w)][s2];
    const int64_t* o = f.off[static_cast<size_t>(v)];
    return {p, f.unit[static_cast<size_t>(v)] ? nullptr : o, o == nullptr};
  }

  // Whether ref r's elements over variable v (n of them, across memory)
  // at each of n2 steps of variable w, each step a few places past the one
  // before, are better read a row of v's element at a time (inner_by_rows).
  bool steps_along(int r, int v, int w, int n, int n2) const {
    constexpr int64_t kMostGap = 4;  // between the places of two steps
    const Ref& f = refs_[static_cast<size_t>(r)];
    const int64_t* ov = f.off[static_cast<size_t>(v)];
    const int64_t* ow = f.off[static_cast<size_t>(w)];
    if (ov == nullptr || ow == nullptr || f.unit[static_cast<size_t>(v)] || n < 4 || n2 < 2)
      return false;
    for (int s = 1; s < n2; ++s)
      if (ow[s] <= ow[s - 1] || ow[s] - ow[s - 1] > kMostGap) return false;
    return true;
  }

  // The inner sums in[j] (from their values) of a nested SUM at loop l's x,
  // one for each of the outer SUM's n steps j, each through the inner
  // SUM's n2 steps in their order: four of the j side by side, as the rows
  // kernels take them, each read along memory. Where steps_along holds for
  // the summand and its minus.
  void inner_by_rows(const CTerm& c, int l, const int64_t* cur, int x, int n, int n2,
                     float* in) const {
    const Term& t = *c.t;
    const auto base = [&](int r) {
      const Ref& f = refs_[static_cast<size_t>(r)];
      const float* p = f.p + cur[r];
      if (const int64_t* o = f.off[static_cast<size_t>(l)]) p += o[x];
      return p;
    };
    const Ref& e = refs_[static_cast<size_t>(c.e)];
    const float* pe = base(c.e);
    const int64_t* ve = e.off[static_cast<size_t>(t.var)];
    const int64_t* we = e.off[static_cast<size_t>(t.var2)];
    const bool minus = c.minus >= 0;
    const float* pm = minus ? base(c.minus) : nullptr;
    const int64_t* vm =
        minus ? refs_[static_cast<size_t>(c.minus)].off[static_cast<size_t>(t.var)] : nullptr;
    const int64_t* wm =
        minus ? refs_[static_cast<size_t>(c.minus)].off[static_cast<size_t>(t.var2)] : nullptr;
    const bool dbl = f_.rules.in_double;
    int j = 0;
#if defined(__x86_64__) && defined(__SSE2__)
    for (; j + 4 <= n; j += 4) {
      const float* e0 = pe + ve[j];
      const float* e1 = pe + ve[j + 1];
      const float* e2 = pe + ve[j + 2];
      const float* e3 = pe + ve[j + 3];
      __m128 acc = _mm_loadu_ps(in + j);
      if (!minus) {
        for (int s = 0; s < n2; ++s) {
          const int64_t w = we[s];
          acc = step4(_mm_setr_ps(e0[w], e1[w], e2[w], e3[w]), acc);
        }
      } else {
        const float* m0 = pm + vm[j];
        const float* m1 = pm + vm[j + 1];
        const float* m2 = pm + vm[j + 2];
        const float* m3 = pm + vm[j + 3];
        for (int s = 0; s < n2; ++s) {
          const int64_t w = we[s], u = wm[s];
          acc = step_less4(_mm_setr_ps(e0[w], e1[w], e2[w], e3[w]), acc,
                           _mm_setr_ps(m0[u], m1[u], m2[u], m3[u]), dbl);
        }
      }
      _mm_storeu_ps(in + j, acc);
    }
#endif
    for (; j < n; ++j) {
      const float* ej = pe + ve[j];
      float v = in[j];
      if (!minus) {
        for (int s = 0; s < n2; ++s) v = add(ej[we[s]], v);
      } else {
        const float* mj = pm + vm[j];
        for (int s = 0; s < n2; ++s) v = step_less(ej[we[s]], v, mj[wm[s]], dbl);
      }
      in[j] = v;
    }
  }

  // A nested SUM at one element x of the row, its inner sums (one for each
  // step of the outer SUM) carried side by side through the inner SUM's
  // steps, then taken into the outer SUM in its order: each sum has its
  // steps in the order written. Where the summand lies across the row, the
  // elements of one x are near each other in memory.
  float nested_at(const CTerm& c, int l, const int64_t* cur, int x) {
    const Term& t = *c.t;
    const int n = c.n;
    nest_.assign(static_cast<size_t>(n), 0.0f);
    float* in = nest_.data();
    const Ref& er = refs_[static_cast<size_t>(c.e)];
    const bool across =
        er.off[static_cast<size_t>(t.var)] != nullptr && !er.unit[static_cast<size_t>(t.var)];
    // Where the inner SUM runs along memory, each inner sum takes its steps
    // from its own row.
    const bool by_rows = steps_along(c.e, t.var, t.var2, n, c.n2) &&
                         (c.minus < 0 || steps_along(c.minus, t.var, t.var2, n, c.n2));
    if (by_rows) inner_by_rows(c, l, cur, x, n, c.n2, in);
    for (int s2 = 0; s2 < c.n2 && !by_rows; ++s2) {
      // Elements across the array are asked for a few steps ahead.
      constexpr int kAhead = 8;
      if (across && s2 % 4 == 0 && s2 + kAhead < c.n2)
        ask_ahead(along(c.e, l, cur, x, t.var, t.var2, s2 + kAhead), 0, n);
      const float* e = gathered(along(c.e, l, cur, x, t.var, t.var2, s2), 0, n, ga_);
      if (c.minus < 0) {
        add_rows(e, in, n);
      } else {
        const float* m = gathered(along(c.minus, l, cur, x, t.var, t.var2, s2), 0, n, gm_);
        three_rows<true>(e, in, m, in, n, f_.rules.in_double);
      }
    }
    float acc = 0.0f;
    if (c.plus >= 0) {
      const Row p = along(c.plus, l, cur, x, t.var);
      for (int s = 0; s < n; ++s) acc = outer_plus(acc, in[s], p[s]);
    } else {
      for (int s = 0; s < n; ++s) acc = f_.rules.inner_first ? add(in[s], acc) : add(acc, in[s]);
    }
    return acc;
  }

  // Elements x0 to x1 - 1 of the row (loop l's index), each term over all
  // of them at once; y[i * k + x - x0] the value of term i at x (k = x1 - x0).
  void rows_from(int l, const int64_t* cur, int x0, int x1) {
    const Ref& tg = refs_[static_cast<size_t>(target_)];
    const int64_t* ot = tg.off[static_cast<size_t>(l)];
    const size_t k = static_cast<size_t>(x1 - x0);
    const int nk = x1 - x0;
    const size_t nt = terms_.size();
    yb_.assign(nt * k, 0.0f);
    inner_.resize(k);
    mask_.resize(k);
    const bool dbl = f_.rules.in_double;
    for (size_t i = 0; i < nt; ++i) {
      const CTerm& c = terms_[i];
      const Term& t = *c.t;
      float* y = yb_.data() + i * k;
      if (t.set == 0) {
        const float* e = gathered(row_of(c.e, l, cur), x0, x1, ga_);
        std::copy(e, e + nk, y);
        continue;
      }
      const Ref& er = refs_[static_cast<size_t>(c.e)];
      if (t.set2 != 0 && !t.cond.on && er.off[static_cast<size_t>(l)] != nullptr &&
          !er.unit[static_cast<size_t>(l)]) {
        for (int x = x0; x < x1; ++x) y[x - x0] = nested_at(c, l, cur, x);
        continue;
      }
      for (int s = 0; s < c.n; ++s) {
        // Where the SUM's condition does not hold the step is not taken.
        bool all = true;
        char* mask = mask_.data();
        if (t.cond.on) {
          v_[static_cast<size_t>(t.var)] = s;
          for (int x = x0; x < x1; ++x) {
            v_[static_cast<size_t>(l)] = x;
            mask[x - x0] = c.ca.at(v_.data()) == c.cb.at(v_.data());
            all = all && mask[x - x0];
          }
        }
        const auto take = [&](int x) { return all || mask[x - x0]; };
        // A step of a sum acc over the row: the summand e (less m).
        const auto sum_step = [&](const Row& e, int minus, float* acc, int v2, int s2) {
          if (all) {
            const float* ea = gathered(e, x0, x1, ga_);
            if (minus < 0) {
              add_rows(ea, acc, nk);
            } else {
              const Row m = v2 < 0 ? shifted(minus, l, cur, t.var, s)
                                   : shifted(minus, l, cur, t.var, s, v2, s2);
              three_rows<true>(ea, acc, gathered(m, x0, x1, gm_), acc, nk, dbl);
            }
            return;
          }
          if (minus < 0) {
            for (int x = x0; x < x1; ++x)
              if (take(x)) acc[x - x0] = step(e[x], acc[x - x0]);
          } else {
            const Row m = v2 < 0 ? shifted(minus, l, cur, t.var, s)
                                 : shifted(minus, l, cur, t.var, s, v2, s2);
            for (int x = x0; x < x1; ++x)
              if (take(x)) acc[x - x0] = step_less(e[x], acc[x - x0], m[x], dbl);
          }
        };
        if (t.set2 == 0) {
          sum_step(shifted(c.e, l, cur, t.var, s), c.minus, y, -1, 0);
          continue;
        }
        float* in = inner_.data();
        std::fill(in, in + k, 0.0f);
        for (int s2 = 0; s2 < c.n2; ++s2)
          sum_step(shifted(c.e, l, cur, t.var, s, t.var2, s2), c.minus, in, t.var2, s2);
        if (c.plus >= 0) {
          const Row p = shifted(c.plus, l, cur, t.var, s);
          if (all) {
            three_rows<false>(y, in, gathered(p, x0, x1, gm_), y, nk);
          } else {
            for (int x = x0; x < x1; ++x)
              if (take(x)) y[x - x0] = outer_plus(y[x - x0], in[x - x0], p[x]);
          }
        } else if (all) {
          if (f_.rules.inner_first)
            add_rows(in, y, nk);
          else
            add_rows_after(y, in, nk);
        } else {
          for (int x = x0; x < x1; ++x)
            if (take(x))
              y[x - x0] =
                  f_.rules.inner_first ? add(in[x - x0], y[x - x0]) : add(y[x - x0], in[x - x0]);
        }
      }
    }
    float* out = tg.p + cur[target_];
    if (c_ != nullptr) {
      vals_.resize(k);
      c_->values(c_->ctx, *out_, yb_.data(), static_cast<int>(nt), static_cast<int>(k),
                 vals_.data());
      for (int x = x0; x < x1; ++x) out[ot[x]] = vals_[static_cast<size_t>(x - x0)];
      return;
    }
    float yy[kMaxTerms];
    for (int x = x0; x < x1; ++x) {
      for (size_t i = 0; i < nt; ++i) yy[i] = yb_[i * k + static_cast<size_t>(x - x0)];
      out[ot[x]] = right_side(f_, yy);
    }
  }

  void loops(int l, int64_t* cur) {
    if (l == nl_) return element(cur);
    const size_t nr = refs_.size();
    if (l == nl_ - 1 && ((c_ == nullptr && row_kernel(l, cur)) || general_rows(l, cur))) return;
    int64_t next[kMaxRefs];
    const int n = n_[static_cast<size_t>(l)];
    for (int x = 0; x < n; ++x) {
      v_[static_cast<size_t>(l)] = x;
      for (size_t r = 0; r < nr; ++r) {
        const int64_t* o = refs_[r].off[static_cast<size_t>(l)];
        next[r] = cur[r] + (o != nullptr ? o[x] : 0);
      }
      loops(l + 1, next);
    }
  }

  Sets sets_;
  const Store& s_;
  const Formula& f_;
  const Combine* c_;
  std::deque<std::vector<int64_t>> store_;
  std::vector<Ref> refs_;
  int target_ = -1;
  CIx ca_, cb_;
  std::vector<CTerm> terms_;
  std::array<int, kMaxVars> n_{};
  // The loops as run: the formula's, or one less where the two innermost
  // run as one.
  int nl_ = 0;
  // Whether the target's place differs for each element of loop l, the
  // other loops held.
  std::array<bool, kMaxVars> target_injective_{};
  // The loops' work (elements times the steps of each), once judged for
  // sharing.
  double work_ = 0;
  FormulaOutcome dropped_;
  FormulaOutcome* out_ = &dropped_;
  std::array<int, kMaxVars> v_{};
  std::vector<float> row_, yb_, inner_, vals_, nest_, ga_, gm_;
  std::vector<char> mask_;
};

}  // namespace

bool run_loops(Run& run, const Store& s, const Formula& f, Path* path, const Combine* c) {
  Direct d(run, s, f, c);
  if (d.prepare()) {
    const bool shared = d.run();
    if (path != nullptr) *path = shared ? Path::Shared : Path::Direct;
    return true;
  }
  if (path != nullptr) *path = Path::Checked;
  return run_checked(run, s, f, c);
}

}  // namespace kv::formula
