// Number-to-text conversion: exact rounding with ties away from zero, the
// fixed/exponent choice of G, field overflow to asterisks.
#include "core/edit_format.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct RealCase {
  float v;
  const char* want;
};

// Fixed form carries 8 significant digits and exponent form 9, so 5 gives "5.0000000" while 1.0e8,
// too large for 8 digits before the point, gives "1.00000000E+08". Negative zero prints without
// its sign.
TEST(EditFormat, RealItemChoosesFixedOrExponentFormAfterRounding) {
  const RealCase cases[] = {
      {5.0f, "5.0000000"},
      {123.456f, "123.45600"},
      {12345678.0f, "12345678."},
      {99999992.0f, "99999992."},
      {1.0e8f, "1.00000000E+08"},
      {1.23456789e9f, "1.23456794E+09"},  // the float nearest 1.23456789e9
      {0.1f, "0.10000000"},
      {0.099999994f, "9.99999940E-02"},
      {-2.5e-5f, "-2.49999994E-05"},
      {0.0f, "0.0000000"},
      {-0.0f, "0.0000000"},
      {4194302.25f, "4194302.3"},  // exact tie: away from zero, not to even
      {-4194302.25f, "-4194302.3"},
      {1.0e-40f, "9.99994610E-41"},  // subnormal
      {3.4028235e38f, "3.40282347E+38"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(kv::format_real_item(c.v), c.want) << c.v;
}

TEST(EditFormat, RealItemRoundingAcrossThePowerOfTen) {
  // 99999999.5 rounds to 1.0E+08 at 8 digits: exponent form.
  EXPECT_EQ(kv::format_real_item(99999999.0f), "1.00000000E+08");
  // 0.099999999 rounds up to 0.1 at 8 digits: fixed form.
  EXPECT_EQ(kv::format_real_item(0.0999999999f), "0.10000000");
}

// A value is rounded to d decimals first and then fitted into w columns: 123.456 with d = 2
// becomes "123.46", six characters, so w = 5 gives asterisks. A leading zero is dropped when it
// alone does not fit (".50" in three columns), a negative value that rounds to zero loses its
// sign, and w = 0 takes the width needed.
TEST(EditFormat, FixedForm) {
  struct C {
    double v;
    int w, d;
    const char* want;
  };
  const C cases[] = {
      {123.456, 8, 2, "  123.46"},
      {123.456, 5, 2, "*****"},
      {-123.456, 7, 2, "-123.46"},
      {-123.456, 6, 2, "******"},
      {0.5, 4, 2, "0.50"},
      {0.5, 3, 2, ".50"},
      {0.125, 5, 2, " 0.13"},
      {-0.125, 5, 2, "-0.13"},
      {2.5, 3, 0, " 3."},
      {0.5, 2, 0, "1."},
      {-0.001, 6, 2, "  0.00"},
      {0.1, 20, 17, " 0.10000000000000001"},  // exact binary value of 0.1
      {1e22, 0, 0, "10000000000000000000000."},
      {1.5, 0, 1, "1.5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kv::edit_f(c.v, c.w, c.d), c.want) << c.v << " F" << c.w << "." << c.d;
}

// With k = 0 the digits start after the point, with k = 1 one digit stands before it. A carry
// raises the exponent: 9.9999 at d = 2 becomes 1.00E+01. With e = 0 a three-digit exponent drops
// the letter E ("+100"); with e = 2 the same exponent does not fit and the field is starred.
TEST(EditFormat, ExponentForm) {
  struct C {
    double v;
    int w, d, e, k;
    const char* want;
  };
  const C cases[] = {
      {1234.5, 10, 3, 0, 0, " 0.123E+04"},  {1234.5, 9, 3, 0, 0, "0.123E+04"},
      {1234.5, 8, 3, 0, 0, ".123E+04"},     {1234.5, 7, 3, 0, 0, "*******"},
      {-1234.5, 9, 3, 0, 0, "-.123E+04"},   {0.0, 10, 3, 0, 0, " 0.000E+00"},
      {1235.0, 9, 2, 0, 1, " 1.24E+03"},    {9.9999, 9, 2, 0, 1, " 1.00E+01"},
      {1e100, 12, 4, 0, 1, "  1.0000+100"}, {1e-100, 12, 4, 0, 1, "  1.0000-100"},
      {1e100, 12, 4, 2, 1, "************"}, {1e5, 11, 3, 3, 1, " 1.000E+005"},
      {5.0, 10, 3, 0, 5, "**********"},  // scale factor outside -d < k < d+2
  };
  for (const auto& c : cases) EXPECT_EQ(kv::edit_e(c.v, c.w, c.d, c.e, c.k), c.want) << c.v;
}

TEST(EditFormat, GeneralFormAndIntegers) {
  // Three significant digits are set in the first six columns, and four blanks stand where an
  // exponent would.
  EXPECT_EQ(kv::edit_g(12.0, 10, 3), "  12.0    ");
  EXPECT_EQ(kv::edit_g(0.05, 10, 3), " 0.500E-01");
  // The form is chosen after rounding: 999.6 becomes 1000 at three digits, which no longer fits
  // the fixed form.
  EXPECT_EQ(kv::edit_g(999.6, 10, 3), " 0.100E+04");
  EXPECT_EQ(kv::edit_g(0.0, 10, 3), "  0.00    ");

  // m is the least number of digits, padded with zeros (5 with m = 3 is "005"), and -1 asks for
  // none. Zero with m = 0 leaves the field blank.
  struct C {
    long long v;
    int w, m;
    const char* want;
  };
  const C cases[] = {
      {42, 5, -1, "   42"},
      {-42, 3, -1, "-42"},
      {-42, 2, -1, "**"},
      {12345, 3, -1, "***"},
      {5, 4, 3, " 005"},
      {0, 3, 0, "   "},
      {-2147483648LL, 0, -1, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(kv::edit_i(c.v, c.w, c.m), c.want) << c.v;
}

// The message helper never stars a value: a field too narrow grows.
TEST(EditFormat, RightJustifiedIntegerKeepsAllDigits) {
  EXPECT_EQ(kv::right_int(-42, 6), "   -42");
  EXPECT_EQ(kv::right_int(1234567, 6), "1234567");
  EXPECT_EQ(kv::right_int(-2147483648LL, 0), "-2147483648");
}

// The exact expansion checked against the C library's printing of all
// digits, over spread-out float and double bit patterns.
TEST(EditFormat, ExactDecimalExpansion) {
  // prec must cover every significant digit of v, or snprintf would round and the reference would
  // no longer be exact.
  auto check = [](double v, int prec) {
    std::string buf(static_cast<size_t>(prec) + 32, '\0');
    std::snprintf(buf.data(), buf.size(), "%.*e", prec, v);
    const std::string ref = buf.c_str();
    // ref: [-]d.ddddde[+-]x
    const size_t epos = ref.find('e');
    std::string dig;
    for (size_t i = 0; i < epos; ++i)
      if (ref[i] >= '0' && ref[i] <= '9') dig += ref[i];
    const int ex = std::atoi(ref.c_str() + epos + 1);
    while (!dig.empty() && dig.back() == '0') dig.pop_back();
    const kv::ExactDecimal x = kv::exact_decimal(v);
    EXPECT_EQ(x.dig, dig) << ref;
    // pt counts the digits before the decimal point: 1234.5 prints as 1.2345e+03, so the digits
    // are 12345 and pt is 4.
    EXPECT_EQ(x.pt, ex + 1) << ref;
    EXPECT_EQ(x.neg, std::signbit(v)) << ref;
  };
  // The fixed seed repeats the same patterns in each run; it must not be zero, since the shifts
  // and xors below would then yield only zeros.
  uint64_t r = 0x9E3779B97F4A7C15ull;
  auto next = [&r] {
    r ^= r << 13;
    r ^= r >> 7;
    r ^= r << 17;
    return r;
  };
  for (int i = 0; i < 5000; ++i) {
    const uint32_t b = static_cast<uint32_t>(next());
    float f;
    std::memcpy(&f, &b, sizeof f);
    // Infinities and NaN have no digits to compare, and zero would be stripped to an empty string.
    if (std::isfinite(f) && f != 0.0f) check(f, 160);
  }
  for (int i = 0; i < 300; ++i) {
    const uint64_t b = next();
    double d;
    std::memcpy(&d, &b, sizeof d);
    if (std::isfinite(d) && d != 0.0) check(d, 800);
  }
  // The smallest subnormal and the largest finite double, which random patterns are unlikely to
  // hit.
  check(std::numeric_limits<double>::denorm_min(), 800);
  check(std::numeric_limits<double>::max(), 800);
}

TEST(EditFormat, RaisesNoFloatingPointFlag) {
  // The flags are sticky, so earlier ones are cleared first. FE_ALL_EXCEPT includes the inexact
  // flag, so even one rounded floating-point operation left visible by a conversion fails the
  // test.
  std::feclearexcept(FE_ALL_EXCEPT);
  (void)kv::format_real_item(std::numeric_limits<float>::quiet_NaN());
  (void)kv::format_real_item(1.0e-40f);
  (void)kv::edit_e(std::numeric_limits<double>::max(), 25, 16, 0, 1);
  (void)kv::edit_f(1.0 / 3.0, 12, 9);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

}  // namespace
