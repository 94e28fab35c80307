// Every single-precision value through the formula engine's shortcuts
// against the statements they stand for, bit for bit and flag for flag:
// the rate step taken in double where that is exact, and the rates of
// quotients taken four at a time. A one-off check (it takes a few
// minutes), not a test of the build; prints what differs and exits with 1.
//   exhaustive_steps
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "includes/formula_engine.hpp"

namespace fm = kv::formula;

namespace {

float of_bits(uint32_t b) {
  float v;
  std::memcpy(&v, &b, 4);
  return v;
}
uint32_t bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}
constexpr int kChecked = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;

// The step in double wherever it is said to be exact: the same bits as the
// extended-precision step, and no flag that the checks test raised by
// either.
long rate_steps_in_double() {
  long differ = 0, taken = 0;
  std::feclearexcept(FE_ALL_EXCEPT);
  for (uint64_t u = 0; u <= 0xffffffffu; ++u) {
    const float r = of_bits(static_cast<uint32_t>(u));
    if (!fm::rate_exact_in_double(r)) continue;
    ++taken;
    const float x = fm::rate_step(r), d = fm::rate_step_in_double(r);
    if (bits(x) != bits(d) && differ++ < 10)
      std::printf("rate step of %a: %a in extended precision, %a in double\n", r, x, d);
  }
  const int flags = std::fetestexcept(kChecked);
  std::printf("rate step in double: %ld values, %ld differ, flags 0x%x\n", taken, differ, flags);
  return differ + (flags != 0 ? 1 : 0);
}

// rates() over every value as the dividend (divisor 1, then 3) against the
// element by element statement, in blocks; the flags of each block alike.
long rates_side_by_side() {
  constexpr int kBlock = 1 << 16;
  std::vector<float> a(kBlock), b(kBlock), got(kBlock), want(kBlock);
  // The rates' own defaults, then each kind without its default.
  const kv::ZeroDivide defaults[] = {
      {true, 1.0f, false, 0.0f}, {false, 0.0f, true, 3.0e38f}, {true, 1.0e-30f, true, 2.0f}};
  long differ = 0;
  // Divisors 1 and 3, then passes where most are zero, every 7th is 1
  // and every 37th NaN, so that groups of four mix the kinds.
  for (int pass = 0; pass < 5; ++pass) {
    const kv::ZeroDivide& zd = defaults[pass < 2 ? 0 : pass - 2];
    for (uint64_t u0 = 0; u0 <= 0xffffffffu; u0 += kBlock) {
      for (int k = 0; k < kBlock; ++k) {
        const size_t i = static_cast<size_t>(k);
        a[i] = of_bits(static_cast<uint32_t>(u0 + i));
        b[i] = pass == 0 ? 1.0f : pass == 1 ? 3.0f : k % 7 == 0 ? 1.0f : k % 37 == 0 ? NAN : 0.0f;
      }
      std::feclearexcept(FE_ALL_EXCEPT);
      kv::FormulaOutcome o1, o2;
      fm::rates(a.data(), b.data(), kBlock, zd, o1, 1.0f, got.data());
      const int f1 = std::fetestexcept(kChecked);
      std::feclearexcept(FE_ALL_EXCEPT);
      for (int k = 0; k < kBlock; ++k)
        want[static_cast<size_t>(k)] = fm::rate_step(
            fm::quotient(a[static_cast<size_t>(k)], b[static_cast<size_t>(k)], zd, o2, 1.0f));
      const int f2 = std::fetestexcept(kChecked);
      bool same = f1 == f2 && o1.nzz == o2.nzz && o1.nnz == o2.nnz && o1.ier == o2.ier;
      for (int k = 0; k < kBlock && same; ++k)
        same = bits(got[static_cast<size_t>(k)]) == bits(want[static_cast<size_t>(k)]);
      if (!same && differ++ < 10)
        std::printf("rates of the block from 0x%08llx, pass %d, differ\n",
                    static_cast<unsigned long long>(u0), pass);
    }
  }
  std::printf("rates side by side: %ld blocks differ\n", differ);
  return differ;
}

}  // namespace

int main() {
  const long bad = rate_steps_in_double() + rates_side_by_side();
  return bad == 0 ? 0 : 1;
}
