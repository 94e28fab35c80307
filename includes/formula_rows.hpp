// The engine's arithmetic over runs of elements (includes/formula_engine.hpp
// gives its rules): rows added as the formulas write them, a SUM's steps,
// pairs and triples of rows formed side by side where that gives the same
// bits, and a right side from its terms' values. For the engine's paths
// only.
#pragma once

#include <cfloat>
#include <cstddef>
#include <vector>

#if defined(__x86_64__) && defined(__SSE__)
#include <immintrin.h>
#endif

#include "includes/formula_kernels.hpp"
#include "includes/formula_types.hpp"

static_assert(LDBL_MANT_DIG == 64, "terms are combined with a 64-bit significand");

namespace kv::formula::rows {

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

#if defined(__x86_64__) && defined(__SSE2__)
// Four lanes of a SUM step as add_rows and three_rows<true> take them:
// add(a, acc) in each lane, or step_less(a, acc, m) in double side by side
// where the four meet the bounds of exact_in_double, else one by one.
inline __m128 step4(__m128 a, __m128 acc) {
  asm("addps %1, %0" : "+x"(a) : "x"(acc));
  return a;
}
inline __m128 step_less4(__m128 a, __m128 acc, __m128 m, bool in_double) {
  if (exact_in_double(a, acc, m) != 0xf) {
    alignas(16) float u[4], v[4], w[4];
    _mm_store_ps(u, a);
    _mm_store_ps(v, acc);
    _mm_store_ps(w, m);
    for (int k = 0; k < 4; ++k) v[k] = step_less(u[k], v[k], w[k], in_double);
    return _mm_load_ps(v);
  }
  __m128d a0, a1, b0, b1, c0, c1;
  widened(a, a0, a1);
  widened(acc, b0, b1);
  widened(m, c0, c1);
  return narrowed(_mm_sub_pd(_mm_add_pd(a0, b0), c0), _mm_sub_pd(_mm_add_pd(a1, b1), c1));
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
inline float right_side(const Formula& f, const float* y) {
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
inline float one_value(const Formula& f, const Combine* c, FormulaOutcome& o, const float* y) {
  if (c == nullptr) return right_side(f, y);
  float out = 0.0f;
  c->values(c->ctx, o, y, static_cast<int>(f.terms.size()), 1, &out);
  return out;
}

}  // namespace kv::formula::rows
