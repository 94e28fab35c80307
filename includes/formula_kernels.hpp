// The arithmetic of one element that the formulas share: the 4-byte
// addition as written, the zero tests and quotients with zero-divide
// defaults, and the percentage change of a quotient.
#pragma once

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>

#include "includes/formula_frame.hpp"

namespace kv::formula {

// a + b as one 4-byte addition whose first operand is a, as the formulas
// write it (term + sum): where both are NaN the result is a's, made quiet.
// The compiler is free to swap the operands of a plain +, which would leave
// that choice to the optimiser.
inline float add(float a, float b) {
#if defined(__x86_64__) && defined(__SSE__)
  asm("addss %1, %0" : "+x"(a) : "x"(b));
  return a;
#else
  return a + b;
#endif
}

// The zero test of a quotient's divisor and dividend: +0 and -0 are zero,
// and so is NaN, whose test raises the invalid-operation flag as an ordered
// comparison with it does.
inline bool counts_as_zero(float x) {
  if (std::isnan(x)) {
    std::feraiseexcept(FE_INVALID);
    return true;
  }
  return x == 0.0f;
}

// The 4-byte quotient a / b of a formula with zero-divide defaults. Where b
// counts as zero: zero over zero takes zd.zz and a nonzero over zero zd.nz,
// each counted; a kind without a default gives `fault` and its fault code
// (3 zero by zero, 4 nonzero by zero; the first fault stays).
float quotient_by_zero(float a, const ZeroDivide& zd, FormulaOutcome& out, float fault);
inline float quotient(float a, float b, const ZeroDivide& zd, FormulaOutcome& out, float fault) {
  if (!counts_as_zero(b)) return a / b;
  return quotient_by_zero(a, zd, out, fault);
}

// The percentage change of a quotient r held in single precision:
// (r - 1) * 100 formed in extended precision and narrowed once.
inline float rate_step(float r) {
  return static_cast<float>((static_cast<long double>(r) - 1.0L) * 100.0L);
}

// Where 2^-20 <= |r| <= 2^40, or r is zero, r * 100 - 100 is exact in
// double (r * 100 has at most 31 significant bits, and the difference's
// lowest bit lies within 53 bits of its highest), so the extended-precision
// step forms the same exact value and both narrow it once: the same bits.
// The value lies between 100 * 2^-24 and 100 * 2^40 in magnitude (or is
// -100), so neither narrowing overflows or underflows.
inline bool rate_exact_in_double(float r) {
  const uint32_t m = std::bit_cast<uint32_t>(r) & 0x7fffffffu;
  return m == 0 || (m >= 0x35800000u && m <= 0x53800000u);  // 2^-20, 2^40
}
inline float rate_step_in_double(float r) {
  return static_cast<float>(static_cast<double>(r) * 100.0 - 100.0);
}

// out[x] = rate_step(quotient(a[x], b[x], zd, o, fault)) for x from 0 to
// n - 1, in that order: the same bits, counts, fault code and flags as the
// element by element statement. Runs of ordinary divisors are divided
// side by side and their quotients' steps taken in double where that is
// exact.
void rates(const float* a, const float* b, int n, const ZeroDivide& zd, FormulaOutcome& o,
           float fault, float* out);

}  // namespace kv::formula
