#include "includes/formula_kernels.hpp"

#if defined(__x86_64__) && defined(__SSE__)
#include <immintrin.h>
#endif

namespace kv::formula {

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

}  // namespace kv::formula
