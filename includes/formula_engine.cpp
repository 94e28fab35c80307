#include "includes/formula_engine.hpp"

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <deque>

#if defined(__x86_64__) && defined(__SSE__)
#include <immintrin.h>
#endif

#include "includes/formula_threads.hpp"
#include "modules/set_tables.hpp"

static_assert(LDBL_MANT_DIG == 64, "terms are combined with a 64-bit significand");

namespace kv::formula {

namespace {

constexpr size_t kMaxRefs = 64;

// The work (elements times the steps of each) from which a formula's loops
// are shared among threads: below it, waking the workers would cost about
// what they save.
constexpr double kSharedWork = 1 << 17;

// body(i0, i1) over runs of 0 to n - 1 that cover it in order: one run
// where the work is below kSharedWork, else up to kPartsPerThread runs for
// each thread, shared among them. The runs must write disjoint memory and
// read nothing another writes.
template <class F>
void in_runs(int64_t n, double work, F&& body) {
  const int threads = work >= kSharedWork ? thread_count() : 1;
  const int parts =
      static_cast<int>(std::min<int64_t>(n, threads > 1 ? kPartsPerThread * threads : 1));
  if (parts < 2) return body(int64_t{0}, n);
  struct Ctx {
    F* body;
    int64_t n;
    int parts;
  } c{&body, n, parts};
  run_parts(
      parts,
      [](void* p, int k) {
        const Ctx& x = *static_cast<const Ctx*>(p);
        (*x.body)(x.n * k / x.parts, x.n * (k + 1) / x.parts);
      },
      &c);
}

// The set sizes and subset maps of the run.
class Sets {
 public:
  explicit Sets(Run& run) : t_(run.mod<RVINC5>()), ssmp_(run.mod<RVINC6>().SSMP) {}

  // The size of a set; false when there is no such set.
  bool size(int set, int& n) const {
    if (set < 1 || set > t_.SSZ.size()) return false;
    n = t_.SSZ(set);
    return true;
  }
  // x becomes the position in its big set of element x of subset k.
  bool subset_position(int k, int64_t& x) const {
    if (k < 1 || k > t_.SSMPST.size()) return false;
    const int64_t p = int64_t{t_.SSMPST(k)} + x - 1;
    if (p < 1 || p > ssmp_.size()) return false;
    x = ssmp_(p);
    return true;
  }

 private:
  RVINC5& t_;
  IArray& ssmp_;
};

// x (a variable's value) through the index's mapping and subset maps.
bool through(const Sets& sets, const Store& s, const Ix& ix, int64_t& x) {
  if (ix.map != 0) {
    if (ix.map < 1 || ix.map > s.n) return false;
    const IArray& m = s.integer[ix.map];
    if (x < 1 || x > m.size()) return false;
    x = m.flat(x - 1);
  }
  for (int k : ix.sub) {
    if (k == 0) break;
    if (!sets.subset_position(k, x)) return false;
  }
  return true;
}

RArray* real_array(const Store& s, const Elem& e) {
  if (e.coef < 1 || e.coef > s.n || e.n < 0 || e.n > kMaxRank) return nullptr;
  RArray& a = s.real[e.coef];
  if (!a.allocated() || a.rank() != e.n) return nullptr;
  return &a;
}

// acc[x] = add(term[x], acc[x]) for x from 0 to n - 1.
inline void add_rows(const float* term, float* acc, int n) {
  int x = 0;
#if defined(__x86_64__) && defined(__SSE__)
  for (; x + 4 <= n; x += 4) {
    __m128 t = _mm_loadu_ps(term + x);
    const __m128 a = _mm_loadu_ps(acc + x);
    asm("addps %1, %0" : "+x"(t) : "x"(a));
    _mm_storeu_ps(acc + x, t);
  }
#endif
  for (; x < n; ++x) acc[x] = add(term[x], acc[x]);
}

// A SUM step: the term added to the running value, less `minus` where the
// term has one.
inline float step(float a, float acc) { return add(a, acc); }
inline float step_less(float a, float acc, float minus, bool in_double) {
  if (in_double) return static_cast<float>((static_cast<double>(a) + acc) - minus);
  return static_cast<float>((static_cast<long double>(a) + acc) - minus);
}
inline float outer_plus(float acc, float inner, float plus) {
  return static_cast<float>((static_cast<long double>(acc) + inner) + plus);
}

// acc[x] = add(acc[x], term[x]) for x from 0 to n - 1 (the running value
// the first operand).
inline void add_rows_after(float* acc, const float* term, int n) {
  int x = 0;
#if defined(__x86_64__) && defined(__SSE__)
  for (; x + 4 <= n; x += 4) {
    __m128 a = _mm_loadu_ps(acc + x);
    const __m128 t = _mm_loadu_ps(term + x);
    asm("addps %1, %0" : "+x"(a) : "x"(t));
    _mm_storeu_ps(acc + x, a);
  }
#endif
  for (; x < n; ++x) acc[x] = add(acc[x], term[x]);
}

// out[x] = step_less(u[x], v[x], w[x]) (minus) or outer_plus(u[x], v[x],
// w[x]) for x from 0 to n - 1; out may be u or v.
//
// Where each of u, v and w is zero or a normal value of exponent field 27
// to 251 (2^-100 to below 2^125 in magnitude), and the fields of those not
// zero lie within 26 of each other, the sum and the result are exact in
// double: each is a multiple of the smallest operand's unit, 2^(e - 150)
// for its field e, and below 3 * 2^(e' - 126) for the largest field e',
// that is below 2^52 units. Extended precision forms the same exact
// values, so both narrow the same value once: the same bits, and no flag
// that the checks test (the result is zero or lies between 2^-123 and
// 2^127). Four elements meeting those bounds are taken side by side in
// double; any other four are taken one by one as written.
#if defined(__x86_64__) && defined(__SSE2__)
// The lanes (bits 0 to 3) where each of a, b and c is zero or a normal
// value of exponent field 27 to 251 (2^-100 to below 2^125 in magnitude),
// and the fields of those not zero lie within 26 of each other. There two
// additions of them are exact in double: the sum and the result are
// multiples of the smallest operand's unit, 2^(e - 150) for its field e,
// below 3 * 2^(e' - 126) for the largest field e', that is below 2^52
// units. Extended precision forms the same exact values, so both narrow
// the same value once: the same bits, and no flag that the checks test
// (the result is zero or lies between 2^-123 and 2^127). Found with
// integer operations only: a comparison of floats would raise the
// invalid-operation flag on NaN.
inline int exact_in_double(__m128 a, __m128 b, __m128 c) {
  const __m128i magnitude = _mm_set1_epi32(0x7fffffff), zero = _mm_setzero_si128();
  const __m128i low = _mm_set1_epi32(27 - 1), high = _mm_set1_epi32(251 + 1);
  const __m128i none = _mm_set1_epi32(255);
  __m128i ok = _mm_set1_epi32(-1), most = zero, least = none;
  for (const __m128 y : {a, b, c}) {
    const __m128i m = _mm_and_si128(_mm_castps_si128(y), magnitude);
    const __m128i e = _mm_srli_epi32(m, 23);
    const __m128i z = _mm_cmpeq_epi32(m, zero);
    ok = _mm_and_si128(
        ok, _mm_or_si128(z, _mm_and_si128(_mm_cmpgt_epi32(e, low), _mm_cmplt_epi32(e, high))));
    // The fields lie below 2^16 in lanes of 32 bits, so the 16-bit maximum
    // and minimum are those of the lanes.
    most = _mm_max_epi16(most, e);
    least = _mm_min_epi16(least, _mm_or_si128(e, _mm_and_si128(z, none)));
  }
  ok = _mm_and_si128(ok, _mm_cmplt_epi32(most, _mm_add_epi32(least, _mm_set1_epi32(27))));
  return _mm_movemask_ps(_mm_castsi128_ps(ok));
}

// Four single-precision values as two pairs of doubles, and back.
inline void widened(__m128 a, __m128d& lo, __m128d& hi) {
  lo = _mm_cvtps_pd(a);
  hi = _mm_cvtps_pd(_mm_movehl_ps(a, a));
}
inline __m128 narrowed(__m128d lo, __m128d hi) {
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
#endif

// out[x] = step_less(u[x], v[x], w[x]) (minus) or outer_plus(u[x], v[x],
// w[x]) for x from 0 to n - 1; out may be u or v. Four elements whose
// operands meet the bounds of exact_in_double are taken side by side in
// double; any other four one by one as written (where NaN meets NaN the
// one kept stays the choice the compiler made for the statement).
template <bool kMinus>
void three_rows(const float* u, const float* v, const float* w, float* out, int n,
                bool in_double = false) {
  const auto one = [&](int x) {
    out[x] = kMinus ? step_less(u[x], v[x], w[x], in_double) : outer_plus(u[x], v[x], w[x]);
  };
  int x = 0;
#if defined(__x86_64__) && defined(__SSE2__)
  const auto two = [](__m128d a, __m128d b, __m128d c) {
    const __m128d s = _mm_add_pd(a, b);
    return kMinus ? _mm_sub_pd(s, c) : _mm_add_pd(s, c);
  };
  for (; x + 4 <= n; x += 4) {
    const __m128 a = _mm_loadu_ps(u + x), b = _mm_loadu_ps(v + x), c = _mm_loadu_ps(w + x);
    if (exact_in_double(a, b, c) != 0xf) {
      for (int k = x; k < x + 4; ++k) one(k);
      continue;
    }
    __m128d a0, a1, b0, b1, c0, c1;
    widened(a, a0, a1);
    widened(b, b0, b1);
    widened(c, c0, c1);
    _mm_storeu_ps(out + x, narrowed(two(a0, b0, c0), two(a1, b1, c1)));
  }
#endif
  for (; x < n; ++x) one(x);
}

// out[x] = (a[x] or -a[x]) + or - b[x] formed in X (extended precision or
// double) and narrowed once, for x from 0 to n - 1. Four elements are
// taken side by side in double where no NaN is among them: the sum or
// difference of two single-precision values narrows to the same value from
// double as from extended precision (both carry more than twice the
// single precision's digits, so the second rounding never moves the
// first's result), with the same flags; only a NaN's payload can differ,
// so any four with a NaN are taken one by one as written.
template <class X>
void pair_values(const float* a, const float* b, bool neg_a, bool neg_b, float* out, int n) {
  const auto one = [&](int x) {
    const X u = a[x], w = b[x];
    const X y = neg_b ? (neg_a ? -u : u) - w : (neg_a ? -u : u) + w;
    out[x] = static_cast<float>(y);
  };
  int x = 0;
#if defined(__x86_64__) && defined(__SSE2__)
  const __m128d flip = _mm_set1_pd(neg_a ? -0.0 : 0.0);
  const auto two = [&](__m128d u, __m128d w) {
    u = _mm_xor_pd(u, flip);
    return neg_b ? _mm_sub_pd(u, w) : _mm_add_pd(u, w);
  };
  for (; x + 4 <= n; x += 4) {
    const __m128 u = _mm_loadu_ps(a + x), w = _mm_loadu_ps(b + x);
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmpunord_ps(u, u), _mm_cmpunord_ps(w, w))) != 0) {
      for (int k = x; k < x + 4; ++k) one(k);
      continue;
    }
    __m128d u0, u1, w0, w1;
    widened(u, u0, u1);
    widened(w, w0, w1);
    _mm_storeu_ps(out + x, narrowed(two(u0, w0), two(u1, w1)));
  }
#endif
  for (; x < n; ++x) one(x);
}

template <class X>
X combined(const std::vector<Term>& t, const float* y, size_t from, size_t to) {
  X x = 0;
  for (size_t i = from; i < to; ++i) {
    const X z = y[i];
    if (i == from)
      x = t[i].sign == '-' ? -z : z;
    else
      x = t[i].sign == '-' ? x - z : x + z;
  }
  return x;
}

// The right side from the values of its terms.
float right_side(const Formula& f, const float* y) {
  const std::vector<Term>& t = f.terms;
  if (t.empty()) return 0.0f;
  if (t.size() == 1 && f.group.from == 0) {
    if (t[0].sign != '-') return y[0];
    if (f.rules.flip_lone_negated) return -y[0];
  }
  if (f.rules.in_double) return static_cast<float>(combined<double>(t, y, 0, t.size()));
  if (f.group.from == 0) return static_cast<float>(combined<long double>(t, y, 0, t.size()));
  const size_t g = static_cast<size_t>(f.group.from);
  const long double head = combined<long double>(t, y, 0, g);
  long double tail = combined<long double>(t, y, g, t.size());
  if (f.group.to_double) tail = static_cast<double>(tail);
  return static_cast<float>(f.group.op == '-' ? head - tail : head + tail);
}

// The value of one element: the model's own or the rules'.
float one_value(const Formula& f, const Combine* c, FormulaOutcome& o, const float* y) {
  if (c == nullptr) return right_side(f, y);
  float out = 0.0f;
  c->values(c->ctx, o, y, static_cast<int>(f.terms.size()), 1, &out);
  return out;
}

// ---- Element by element, every index checked as reached ----

class Checked {
 public:
  Checked(Run& run, const Store& s, const Formula& f, const Combine* c)
      : sets_(run),
        s_(s),
        f_(f),
        c_(c),
        out_(c != nullptr && c->outcome != nullptr ? *c->outcome : dropped_) {}

  bool run() {
    if (f_.terms.size() > static_cast<size_t>(kMaxTerms)) return false;
    loops(0);
    return ok_;
  }

 private:
  int fail() {
    ok_ = false;
    return 0;
  }
  int size(int set) {
    int n = 0;
    return sets_.size(set, n) ? n : fail();
  }
  int64_t resolve(const Ix& ix) {
    if (ix.var < 0) return ix.fixed;
    int64_t x = v_[static_cast<size_t>(ix.var)];
    return through(sets_, s_, ix, x) ? x : fail();
  }
  float* place(const Elem& e) {
    RArray* a = real_array(s_, e);
    if (a == nullptr) return fail(), nullptr;
    int64_t off = 0, mul = 1;
    for (int d = 0; d < e.n; ++d) {
      const int64_t i = resolve(e.ix[static_cast<size_t>(d)]);
      if (!ok_ || i < 1 || i > a->extent(d + 1)) return fail(), nullptr;
      off += (i - 1) * mul;
      mul *= a->extent(d + 1);
    }
    return a->data() + off;
  }
  float value(const Elem& e) {
    const float* p = place(e);
    return p != nullptr ? *p : 0.0f;
  }
  bool equal(const Cond& c) { return resolve(c.a) == resolve(c.b); }

  float sum_step(const Term& t, float acc) {
    const float a = value(t.e);
    if (t.minus.coef == 0) return step(a, acc);
    return step_less(a, acc, value(t.minus), f_.rules.in_double);
  }
  float term(const Term& t) {
    if (t.set == 0) return value(t.e);
    float acc = 0.0f;
    const int n = size(t.set);
    int& x = v_[static_cast<size_t>(t.var)];
    for (x = 1; x <= n && ok_; ++x) {
      if (t.cond.on && !equal(t.cond)) continue;
      if (t.set2 == 0) {
        acc = sum_step(t, acc);
        continue;
      }
      float inner = 0.0f;
      const int n2 = size(t.set2);
      int& y = v_[static_cast<size_t>(t.var2)];
      for (y = 1; y <= n2 && ok_; ++y) inner = sum_step(t, inner);
      if (t.plus.coef != 0)
        acc = outer_plus(acc, inner, value(t.plus));
      else
        acc = f_.rules.inner_first ? add(inner, acc) : add(acc, inner);
    }
    return acc;
  }
  void element() {
    if (f_.cond.on && !equal(f_.cond)) return;
    float* p = place(f_.target);
    if (p == nullptr) return;
    float y[kMaxTerms];
    for (size_t i = 0; i < f_.terms.size(); ++i) y[i] = term(f_.terms[i]);
    if (!ok_) return;
    *p = one_value(f_, c_, out_, y);
  }
  void loops(int l) {
    if (l == f_.nloops) return element();
    int n = size(f_.loops[static_cast<size_t>(l)]);
    if (l == f_.first_only) n = std::min(n, 1);
    int& x = v_[static_cast<size_t>(l)];
    for (x = 1; x <= n && ok_; ++x) loops(l + 1);
  }

  Sets sets_;
  const Store& s_;
  const Formula& f_;
  const Combine* c_;
  FormulaOutcome dropped_;
  FormulaOutcome& out_;
  std::array<int, kMaxVars> v_{};
  bool ok_ = true;
};

// ---- Every index checked before the loops ----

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
    return refs_.size() <= kMaxRefs;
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
  bool shared(int& d, int& parts) const {
    const int threads = thread_count();
    if (threads < 2 || f_.nloops < 1) return false;
    // The work: elements times the steps of each.
    double elements = 1;
    for (int l = 0; l < f_.nloops; ++l) elements *= n_[static_cast<size_t>(l)];
    double steps = 1;
    for (const CTerm& c : terms_)
      steps += c.t->set == 0 ? 1.0 : static_cast<double>(c.n) * (c.t->set2 != 0 ? c.n2 : 1);
    if (elements * steps < kSharedWork) return false;
    // Enough outer elements for the parts (the innermost loop stays whole,
    // for its row kernels), else the innermost loop's.
    const int inner = f_.nloops - 1;
    int64_t k = 1;
    d = 0;
    while (d < inner && k < kPartsPerThread * threads) k *= n_[static_cast<size_t>(d++)];
    if (k == 1) {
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

  // Whether ref r is the target's element at every element of the loops.
  bool same_element(const Ref& r, const Ref& tg) const {
    if (r.base != tg.base) return false;
    for (size_t v = 0; v < r.off.size(); ++v) {
      const int64_t* a = r.off[v];
      const int64_t* b = tg.off[v];
      if ((a == nullptr) != (b == nullptr)) return false;
      if (a == nullptr) continue;
      if (static_cast<int>(v) >= f_.nloops) return false;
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
    if (d == 0) sh.k = n_[static_cast<size_t>(f_.nloops - 1)];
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
        &sh);
    // The outcomes in the elements' order: the first fault stays.
    for (int p = 0; p < parts; ++p) {
      const FormulaOutcome& o = sh.out[static_cast<size_t>(p)].o;
      out_->nzz += o.nzz;
      out_->nnz += o.nnz;
      if (out_->ier == 0) out_->ier = o.ier;
    }
  }

  // The innermost loop narrowed to its elements x0 to x1 - 1: each place
  // and condition index along it starts at x0.
  void narrow_innermost(int x0, int x1) {
    const int l = f_.nloops - 1;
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
    const int chunk = along ? n : std::min(n, 16);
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
    for (int s2 = 0; s2 < c.n2; ++s2) {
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
    if (l == f_.nloops) return element(cur);
    const size_t nr = refs_.size();
    if (l == f_.nloops - 1 && ((c_ == nullptr && row_kernel(l, cur)) || general_rows(l, cur)))
      return;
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
  // Whether the target's place differs for each element of loop l, the
  // other loops held.
  std::array<bool, kMaxVars> target_injective_{};
  FormulaOutcome dropped_;
  FormulaOutcome* out_ = &dropped_;
  std::array<int, kMaxVars> v_{};
  std::vector<float> row_, yb_, inner_, vals_, nest_, ga_, gm_;
  std::vector<char> mask_;
};

// ---- Slice pairs ----

using Index = std::array<int64_t, kMaxRank>;

// The 0-based offsets, in an array with the given strides, of every index
// of dimensions lo to hi - 1 (sizes given), the first fastest.
std::vector<int64_t> offsets(const Index& sizes, const Index& stride, int lo, int hi) {
  std::vector<int64_t> v{0};
  for (int d = lo; d < hi; ++d) {
    std::vector<int64_t> w;
    w.reserve(v.size() * static_cast<size_t>(sizes[static_cast<size_t>(d)]));
    for (int64_t i = 0; i < sizes[static_cast<size_t>(d)]; ++i)
      for (int64_t e : v) w.push_back(e + i * stride[static_cast<size_t>(d)]);
    v.swap(w);
  }
  return v;
}

// The product of sizes lo to hi - 1.
int64_t product(const Index& sizes, int lo, int hi) {
  int64_t n = 1;
  for (int d = lo; d < hi; ++d) n *= sizes[static_cast<size_t>(d)];
  return n;
}

// What a slice pair's work array is known to hold: the temporary of slice
// n, written whole by the formula routine whose start the frame counted as
// `step` (or known unchanged since by then). Only a slice pair's formulas
// write a work array, so while no other formula routine has started since,
// it holds that still.
struct FMSLICE {
  bool on = false;
  int work = 0;
  const float* data = nullptr;
  int64_t size = 0;
  int64_t n = 0;
  uint64_t step = 0;
};

class Slices {
 public:
  Slices(Run& run, const Store& s, const SlicePair& p)
      : sets_(run), s_(s), p_(p), frame_(run.mod<FMFRAME>()), mark_(run.mod<FMSLICE>()) {}

  bool temporary(int n, Path* path) {
    if (!shape_ok()) return false;
    Path how = Path::Direct;
    const bool direct = direct_temporary(n, how);
    if (path != nullptr) *path = direct ? how : Path::Checked;
    if (direct) {
      note(n);
      return true;
    }
    mark_.on = false;
    return checked_temporary(n);
  }
  bool slice(int target, Path* path) {
    if (!shape_ok() || target < 1 || target > s_.n) return false;
    Path how = Path::Direct;
    const bool direct = direct_slice(target, how);
    if (path != nullptr) *path = direct ? how : Path::Checked;
    if (direct) {
      if (how == Path::Known) mark_.step = frame_.started;
      return true;
    }
    mark_.on = false;
    return checked_slice(target);
  }

 private:
  // Whether W holds the temporary of slice mark_.n.
  bool known(const RArray& w) const {
    return frame_.running && mark_.on && mark_.work == p_.work && mark_.data == w.data() &&
           mark_.size == w.size() && mark_.step + 1 == frame_.started;
  }
  void note(int64_t n) {
    const RArray& w = s_.real[p_.work];
    mark_ = {frame_.running, p_.work, w.data(), w.size(), n, frame_.started};
  }
  bool shape_ok() const {
    return p_.work >= 1 && p_.work <= s_.n && p_.rank >= 1 && p_.rank <= kMaxRank && p_.rdim >= 0 &&
           p_.rdim < p_.rank && p_.source.coef >= 1 && p_.source.coef <= s_.n && p_.source.n >= 0 &&
           p_.source.n <= kMaxRank;
  }
  // The loop bound of a set; a dimension without a set has one element,
  // and -1 stands for a set that does not exist.
  int64_t size(int set) const {
    if (set == 0) return 1;
    int n = 0;
    return sets_.size(set, n) ? n : -1;
  }
  // Every index of the given sets (rank n), the last outermost.
  template <class F>
  bool each(const Index& sets, int n, Index& idx, int d, F&& body) {
    if (d == n) return body(idx);
    const int k = n - 1 - d;
    const int64_t m = size(static_cast<int>(sets[static_cast<size_t>(k)]));
    if (m < 0) return false;
    for (int64_t i = 1; i <= m; ++i) {
      idx[static_cast<size_t>(k)] = i;
      if (!each(sets, n, idx, d + 1, body)) return false;
    }
    return true;
  }
  Index work_sets() const {
    Index x{};
    for (int d = 0; d < p_.rank; ++d) x[static_cast<size_t>(d)] = p_.sets[static_cast<size_t>(d)];
    return x;
  }
  // The target's sets: W's but the slice set's.
  Index slice_sets() const {
    Index x{};
    for (int d = 0, k = 0; d < p_.rank; ++d)
      if (d != p_.rdim) x[static_cast<size_t>(k++)] = p_.sets[static_cast<size_t>(d)];
    return x;
  }
  // The sizes of sets (rank n) when each is its array's extent and at
  // least 1.
  bool held_sizes(const RArray& a, const Index& sets, int n, Index& sizes) const {
    if (!a.allocated() || a.rank() != n) return false;
    for (int d = 0; d < n; ++d) {
      const int64_t m = size(static_cast<int>(sets[static_cast<size_t>(d)]));
      if (m < 1 || m != a.extent(d + 1)) return false;
      sizes[static_cast<size_t>(d)] = m;
    }
    return true;
  }

  // Element (.., q, ..) of W is X + 0.0 at q = n and +0.0 + 0.0, that is
  // +0.0 without any flag, elsewhere: each block of W (its indices after
  // the slice set's) is its rows before n cleared, row n, its rows after n
  // cleared.
  //
  // Where W is known to hold the temporary of slice m, only the planes that
  // differ are written: m cleared, n written.
  bool direct_temporary(int64_t n, Path& how) {
    RArray& w = s_.real[p_.work];
    const RArray& x = s_.real[p_.source.coef];
    const int rd = p_.rdim;
    Index sizes{};
    if (!held_sizes(w, work_sets(), p_.rank, sizes) || &w == &x) return false;
    const int64_t A = product(sizes, 0, rd), R = sizes[static_cast<size_t>(rd)],
                  B = product(sizes, rd + 1, p_.rank);
    float* t = w.data();
    const bool was = known(w);
    const int64_t m = mark_.n;
    // The blocks of W in runs, shared among threads where W is big: each
    // block is written by one thread only, and nothing read is written.
    const double whole = static_cast<double>(A) * R * B, plane = static_cast<double>(A) * B;
    const auto clear_plane = [&](int64_t q) {
      in_runs(B, plane, [&](int64_t b0, int64_t b1) {
        if (A == 1) {
          for (int64_t b = b0; b < b1; ++b) t[q - 1 + R * b] = 0.0f;
          return;
        }
        for (int64_t b = b0; b < b1; ++b) std::fill_n(t + A * (q - 1 + R * b), A, 0.0f);
      });
    };
    const auto clear_all = [&] {
      in_runs(B, whole,
              [&](int64_t b0, int64_t b1) { std::fill(t + A * R * b0, t + A * R * b1, 0.0f); });
    };
    if (n < 1 || n > R) {
      if (!was)
        clear_all();
      else if (m >= 1 && m <= R)
        clear_plane(m);
      how = was ? Path::Known : Path::Direct;
      return true;
    }
    // X's place of the slice's element of each index of W: base + the
    // strides of W's dimensions.
    const Elem& e = p_.source;
    if (!x.allocated() || x.rank() != e.n) return false;
    Index stride{};
    int64_t base = 0, mul = 1;
    for (int d = 0; d < e.n; ++d) {
      const Ix& ix = e.ix[static_cast<size_t>(d)];
      const int64_t ext = x.extent(d + 1);
      if (ix.map != 0) return false;
      if (ix.var < 0) {
        if (ix.fixed < 1 || ix.fixed > ext) return false;
        base += (ix.fixed - 1) * mul;
      } else if (ix.var == rd) {
        int64_t i = n;
        if (!through(sets_, s_, ix, i) || i < 1 || i > ext) return false;
        base += (i - 1) * mul;
      } else {
        if (ix.var >= p_.rank || ix.sub[0] != 0) return false;
        if (sizes[static_cast<size_t>(ix.var)] > ext) return false;
        stride[static_cast<size_t>(ix.var)] += mul;
      }
      mul *= ext;
    }
    const std::vector<int64_t> in = offsets(sizes, stride, 0, rd);
    const std::vector<int64_t> out = offsets(sizes, stride, rd + 1, p_.rank);
    const float* src = x.data() + base;
    // X's row of the slice, + 0.0 (a row along X's memory taken as one run).
    bool along = true;
    for (int64_t a = 0; a < A && along; ++a) along = in[static_cast<size_t>(a)] == a;
    const auto put_row = [&](float* row, const float* sb) {
      if (along) {
        int64_t a = 0;
#if defined(__x86_64__) && defined(__SSE__)
        for (; a + 4 <= A; a += 4)
          _mm_storeu_ps(row + a, _mm_add_ps(_mm_loadu_ps(sb + a), _mm_setzero_ps()));
#endif
        for (; a < A; ++a) row[a] = sb[a] + 0.0f;
      } else {
        for (int64_t a = 0; a < A; ++a) row[a] = sb[in[static_cast<size_t>(a)]] + 0.0f;
      }
    };
    // Plane n: the slice's row of each block (one element where W's first
    // dimension is the slice set's).
    const auto put_plane = [&] {
      float* row_n = t + A * (n - 1);
      in_runs(B, plane, [&](int64_t b0, int64_t b1) {
        if (A == 1) {
          for (int64_t b = b0; b < b1; ++b) row_n[R * b] = src[out[static_cast<size_t>(b)]] + 0.0f;
          return;
        }
        for (int64_t b = b0; b < b1; ++b)
          put_row(row_n + A * R * b, src + out[static_cast<size_t>(b)]);
      });
    };
    if (was) {
      if (m >= 1 && m <= R && m != n) clear_plane(m);
      put_plane();
      how = Path::Known;
      return true;
    }
    // Short rows: the whole array cleared at once, then the slice's rows.
    if (A < 64) {
      clear_all();
      put_plane();
      return true;
    }
    in_runs(B, whole, [&](int64_t b0, int64_t b1) {
      for (int64_t b = b0; b < b1; ++b) {
        float* block = t + A * R * b;
        float* row = block + A * (n - 1);
        std::fill(block, row, 0.0f);
        put_row(row, src + out[static_cast<size_t>(b)]);
        std::fill(row + A, block + A * R, 0.0f);
      }
    });
    return true;
  }

  // Each element of the slice is the sum over q, in increasing q from +0.0,
  // of W's elements: the sums of many elements side by side (groups of
  // W's blocks, each block's contiguous run), carried in the slice's own
  // elements.
  //
  // Where W is known to hold the temporary of slice m, every other plane is
  // +0.0, and each sum is +0.0 up to q = m, then plane m + 0.0, which each
  // later +0.0 leaves as it is (no -0 and no signalling NaN there): the
  // slice is plane m + 0.0, with the same bits and the same flags.
  bool direct_slice(int target, Path& how) {
    const RArray& w = s_.real[p_.work];
    RArray& o = s_.real[target];
    const int rd = p_.rdim;
    if (&w == &o || !w.allocated() || w.rank() != p_.rank) return false;
    const int64_t n = size(p_.sets[static_cast<size_t>(rd)]);
    if (n < 1 || n > w.extent(rd + 1)) return false;
    Index sizes{};
    if (p_.rank == 1) {
      if (o.size() < 1) return false;
    } else if (!held_sizes(o, slice_sets(), p_.rank - 1, sizes)) {
      return false;
    }
    for (int d = 0, k = 0; d < p_.rank; ++d)
      if (d != rd && sizes[static_cast<size_t>(k++)] != w.extent(d + 1)) return false;
    const int64_t A = product(sizes, 0, rd), R = w.extent(rd + 1),
                  B = product(sizes, rd, p_.rank - 1);
    const float* t = w.data();
    float* acc = o.data();
    // The slice's elements in runs, shared among threads where W is big:
    // each written by one thread only.
    if (known(w)) {
      const int64_t m = mark_.n;
      in_runs(B, static_cast<double>(A) * B, [&](int64_t b0, int64_t b1) {
        for (int64_t b = b0; b < b1; ++b) {
          float* ob = acc + A * b;
          if (m < 1 || m > n) {
            std::fill_n(ob, A, 0.0f);
            continue;
          }
          const float* plane = t + A * (m - 1 + R * b);
          int64_t a = 0;
#if defined(__x86_64__) && defined(__SSE__)
          for (; a + 4 <= A; a += 4)
            _mm_storeu_ps(ob + a, _mm_add_ps(_mm_loadu_ps(plane + a), _mm_setzero_ps()));
#endif
          for (; a < A; ++a) ob[a] = add(plane[a], 0.0f);
        }
      });
      how = Path::Known;
      return true;
    }
    const double work = static_cast<double>(A) * B * n;
    if (A < 16) {
      // Short rows: eight sums side by side, each along its own run of
      // places A apart (element a of block b starts at a + A R b).
      const int64_t total = A * B;
      in_runs((total + 7) / 8, work, [&](int64_t g0, int64_t g1) {
        int64_t e = 8 * g0;
        const int64_t end = std::min(total, 8 * g1);
        for (; e + 8 <= end; e += 8) {
          const float* p[8];
          float x[8] = {};
          for (int k = 0; k < 8; ++k) p[k] = t + (e + k) % A + A * R * ((e + k) / A);
          for (int64_t r = 0; r < n; ++r)
            for (int k = 0; k < 8; ++k) x[k] = add(p[k][A * r], x[k]);
          std::copy(x, x + 8, acc + e);
        }
        for (; e < end; ++e) {
          const float* p = t + e % A + A * R * (e / A);
          float x = 0.0f;
          for (int64_t r = 0; r < n; ++r) x = add(p[A * r], x);
          acc[e] = x;
        }
      });
      return true;
    }
    const int64_t group = std::max<int64_t>(1, 256 / A);
    in_runs((B + group - 1) / group, work, [&](int64_t g0, int64_t g1) {
      for (int64_t g = g0; g < g1; ++g) {
        const int64_t b0 = g * group, b1 = std::min(B, b0 + group);
        std::fill(acc + A * b0, acc + A * b1, 0.0f);
        for (int64_t r = 0; r < n; ++r)
          for (int64_t b = b0; b < b1; ++b) add_rows(t + A * (r + R * b), acc + A * b, A);
      }
    });
    return true;
  }

  bool checked_temporary(int64_t n) {
    RArray& w = s_.real[p_.work];
    const RArray& x = s_.real[p_.source.coef];
    const Elem& e = p_.source;
    Index idx{};
    return each(work_sets(), p_.rank, idx, 0, [&](const Index& i) {
      float v = 0.0f;
      if (i[static_cast<size_t>(p_.rdim)] == n) {
        Index si{};
        for (int d = 0; d < e.n; ++d) {
          const Ix& ix = e.ix[static_cast<size_t>(d)];
          int64_t k = ix.fixed;
          if (ix.var >= 0) {
            if (ix.var >= p_.rank) return false;
            k = i[static_cast<size_t>(ix.var)];
            if (!through(sets_, s_, ix, k)) return false;
          }
          si[static_cast<size_t>(d)] = k;
        }
        const int64_t q = place(x, si, e.n);
        if (q < 0) return false;
        v = x.data()[q];
      }
      const int64_t q = place(w, i, p_.rank);
      if (q < 0) return false;
      w.data()[q] = v + 0.0f;
      return true;
    });
  }

  bool checked_slice(int target) {
    const RArray& w = s_.real[p_.work];
    RArray& o = s_.real[target];
    const int64_t n = size(p_.sets[static_cast<size_t>(p_.rdim)]);
    if (n < 0) return false;
    const int ro = p_.rank - 1;
    Index idx{};
    return each(slice_sets(), ro, idx, 0, [&](const Index& oi) {
      Index i{};
      for (int d = 0, k = 0; d < p_.rank; ++d)
        if (d != p_.rdim) i[static_cast<size_t>(d)] = oi[static_cast<size_t>(k++)];
      float sum = 0.0f;
      for (int64_t r = 1; r <= n; ++r) {
        i[static_cast<size_t>(p_.rdim)] = r;
        const int64_t q = place(w, i, p_.rank);
        if (q < 0) return false;
        sum = add(w.data()[q], sum);
      }
      // A one-element slice without a set is held as one place.
      const int64_t q = ro == 0 ? 0 : place(o, oi, ro);
      if (q < 0 || q >= o.size()) return false;
      o.data()[q] = sum;
      return true;
    });
  }

  Sets sets_;
  const Store& s_;
  const SlicePair& p_;
  const FMFRAME& frame_;
  FMSLICE& mark_;
};

}  // namespace

// The quotient where the divisor counts as zero.
float quotient_by_zero(float a, const ZeroDivide& zd, FormulaOutcome& out, float fault) {
  if (!counts_as_zero(a)) {
    if (zd.nz_default) {
      ++out.nnz;
      return zd.nz;
    }
    if (out.ier == 0) out.ier = 4;
    return fault;
  }
  if (zd.zz_default) {
    ++out.nzz;
    return zd.zz;
  }
  if (out.ier == 0) out.ier = 3;
  return fault;
}

void rates(const float* a, const float* b, int n, const ZeroDivide& zd, FormulaOutcome& o,
           float fault, float* out) {
  const auto step_of = [](float r) {
    return rate_exact_in_double(r) ? rate_step_in_double(r) : rate_step(r);
  };
  const auto one = [&](int x) { out[x] = step_of(quotient(a[x], b[x], zd, o, fault)); };
  int x = 0;
#if defined(__x86_64__) && defined(__SSE2__)
  // Four at a time. The ordinary divisors' divisions side by side (where a
  // divisor is zero, 1 is divided by 1 there, which raises nothing), and
  // the quotients' steps side by side where each is exact in double. A zero
  // divisor's element takes its default or the fault value, whose step is
  // taken when first met, as element by element, and is counted, or gives
  // the fault code, in the elements' order. Where a NaN meets a zero test
  // the elements are taken one by one.
  const __m128 zero = _mm_setzero_ps(), unit = _mm_set1_ps(1.0f);
  const __m128i lo = _mm_set1_epi32(0x35800000 - 1), hi = _mm_set1_epi32(0x53800000 + 1);
  const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
  const __m128d hundred = _mm_set1_pd(100.0);
  const auto pick = [](__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
  };
  const auto lanes = [](int mask) {
    return (mask & 1) + (mask >> 1 & 1) + (mask >> 2 & 1) + (mask >> 3 & 1);
  };
  float by_zz = 0.0f, by_nz = 0.0f;  // the steps of zero over zero, nonzero over zero
  bool have_zz = false, have_nz = false;
  for (; x + 4 <= n; x += 4) {
    const __m128 va = _mm_loadu_ps(a + x), vb = _mm_loadu_ps(b + x);
    const __m128 bz = _mm_cmpeq_ps(vb, zero);
    if (_mm_movemask_ps(
            _mm_or_ps(_mm_cmpunord_ps(vb, vb), _mm_and_ps(bz, _mm_cmpunord_ps(va, va)))) != 0) {
      for (int k = x; k < x + 4; ++k) one(k);
      continue;
    }
    const __m128 r = _mm_div_ps(pick(bz, unit, va), pick(bz, unit, vb));
    const __m128i m = _mm_and_si128(_mm_castps_si128(r), magnitude);
    const __m128 fast = _mm_castsi128_ps(
        _mm_or_si128(_mm_cmpeq_epi32(m, _mm_setzero_si128()),
                     _mm_and_si128(_mm_cmpgt_epi32(m, lo), _mm_cmplt_epi32(m, hi))));
    const __m128 rf = pick(fast, r, unit);
    const __m128d d0 = _mm_sub_pd(_mm_mul_pd(_mm_cvtps_pd(rf), hundred), hundred);
    const __m128d d1 =
        _mm_sub_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(rf, rf)), hundred), hundred);
    __m128 v = _mm_movelh_ps(_mm_cvtpd_ps(d0), _mm_cvtpd_ps(d1));
    const int zeros = _mm_movemask_ps(bz);
    if (zeros != 0) {
      const __m128 zz = _mm_and_ps(bz, _mm_cmpeq_ps(va, zero));
      const int mzz = _mm_movemask_ps(zz), mnz = zeros & ~mzz;
      if (mzz != 0) {
        if (!have_zz) by_zz = step_of(zd.zz_default ? zd.zz : fault), have_zz = true;
        v = pick(zz, _mm_set1_ps(by_zz), v);
        if (zd.zz_default) o.nzz += lanes(mzz);
      }
      if (mnz != 0) {
        if (!have_nz) by_nz = step_of(zd.nz_default ? zd.nz : fault), have_nz = true;
        v = pick(_mm_andnot_ps(zz, bz), _mm_set1_ps(by_nz), v);
        if (zd.nz_default) o.nnz += lanes(mnz);
      }
      const int faults = (zd.zz_default ? 0 : mzz) | (zd.nz_default ? 0 : mnz);
      if (o.ier == 0 && faults != 0)
        o.ier = (mzz >> __builtin_ctz(static_cast<unsigned>(faults))) & 1 ? 3 : 4;
    }
    _mm_storeu_ps(out + x, v);
    const int slow = ~_mm_movemask_ps(fast) & ~zeros & 0xf;
    if (slow != 0) {
      float q[4];
      _mm_storeu_ps(q, r);
      for (int k = 0; k < 4; ++k)
        if ((slow >> k) & 1) out[x + k] = rate_step(q[k]);
    }
  }
#endif
  for (; x < n; ++x) one(x);
}

bool run_checked(Run& run, const Store& s, const Formula& f, const Combine* c) {
  return Checked(run, s, f, c).run();
}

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

bool slice_temporary(Run& run, const Store& s, const SlicePair& p, int n, Path* path) {
  return Slices(run, s, p).temporary(n, path);
}

bool slice_sum(Run& run, const Store& s, const SlicePair& p, int target, Path* path) {
  return Slices(run, s, p).slice(target, path);
}

int64_t place(const RArray& a, const std::array<int64_t, kMaxRank>& idx, int n) {
  if (!a.allocated() || a.rank() != n) return -1;
  int64_t off = 0, mul = 1;
  for (int d = 0; d < n; ++d) {
    const int64_t i = idx[static_cast<size_t>(d)];
    if (i < 1 || i > a.extent(d + 1)) return -1;
    off += (i - 1) * mul;
    mul *= a.extent(d + 1);
  }
  return off;
}

}  // namespace kv::formula
