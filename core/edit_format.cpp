// Number-to-text conversion for the I, F, E and G edit descriptors, from the
// exact binary value, rounding to nearest with ties away from zero.
#include "core/edit_format.hpp"

#include <cstring>
#include <vector>

namespace kv {

namespace {

// Unsigned big integer in base 10^9, least significant limb first.
struct Big {
  // The list is never empty, as the constructor stores one limb even for 0, and str() relies on
  // that when it reads the last limb.
  std::vector<uint32_t> limb;
  explicit Big(uint64_t v) {
    do {
      limb.push_back(static_cast<uint32_t>(v % 1000000000u));
      v /= 1000000000u;
    } while (v != 0);
  }
  // The largest product of a limb and f, carry included, stays below 2^64, so t cannot overflow. f
  // must not be 0: zero limbs at the top would be printed as leading zeros.
  void mul(uint32_t f) {
    uint64_t carry = 0;
    for (uint32_t& l : limb) {
      const uint64_t t = static_cast<uint64_t>(l) * f + carry;
      l = static_cast<uint32_t>(t % 1000000000u);
      carry = t / 1000000000u;
    }
    // The last carry can exceed 10^9 (f goes up to 2^32 - 1), so it may take two new limbs.
    while (carry != 0) {
      limb.push_back(static_cast<uint32_t>(carry % 1000000000u));
      carry /= 1000000000u;
    }
  }
  std::string str() const {
    std::string s = std::to_string(limb.back());
    for (size_t i = limb.size() - 1; i-- > 0;) {
      const std::string p = std::to_string(limb[i]);
      // Each limb below the top one stands for nine digits, so its zeros are restored: limbs {5,
      // 1} read "1000000005".
      s.append(9 - p.size(), '0');
      s += p;
    }
    return s;
  }
};

enum class Kind { finite, inf, nan };

Kind kind_of(double v, bool& neg) {
  // The bits are examined, not the number compared, so the sign of -0.0 is seen too.
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  neg = (b >> 63) != 0;
  const uint64_t ex = (b >> 52) & 0x7ff;
  const uint64_t fr = b & ((uint64_t{1} << 52) - 1);
  if (ex == 0x7ff) return fr == 0 ? Kind::inf : Kind::nan;
  return Kind::finite;
}

std::string stars(int w) { return std::string(static_cast<size_t>(w < 0 ? 0 : w), '*'); }

std::string justify(const std::string& s, int w) {
  // Width 0 means no fixed width. Tested after the length, it would turn every text into an empty
  // row of asterisks.
  if (w == 0) return s;
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// Infinity and not-a-number in a field of w.
std::string special(Kind k, bool neg, int w) {
  if (k == Kind::nan) return justify("NaN", w);
  const std::string sign = neg ? "-" : "";
  if (w == 0 || w >= static_cast<int>(sign.size()) + 8) return justify(sign + "Infinity", w);
  return justify(sign + "Inf", w);
}

// Digit i (0-based from the first significant digit) of x, 0 beyond it.
char digit_at(const ExactDecimal& x, int i) {
  // Callers may ask on either side of the digits. For 0.05 (dig "5", pt -1) the first decimal is
  // index -1, a '0', and the second is index 0, the '5'.
  return (i >= 0 && i < static_cast<int>(x.dig.size())) ? x.dig[static_cast<size_t>(i)] : '0';
}

// The exponent field: "E+nn" without a width, or "+nnn" beyond 99; with a
// width e, "E" and the sign and e digits. Empty when it does not fit.
std::string exponent_field(int ex, int e) {
  const char sign = ex < 0 ? '-' : '+';
  const int mag = ex < 0 ? -ex : ex;
  std::string digits = std::to_string(mag);
  if (e <= 0) {
    if (mag <= 99) return std::string("E") + sign + std::string(2 - digits.size(), '0') + digits;
    // Dropping the "E" keeps the field at four characters, as wide as "E+nn".
    if (mag <= 999) return std::string(1, sign) + digits;
    return "";
  }
  if (static_cast<int>(digits.size()) > e) return "";
  return std::string("E") + sign + std::string(static_cast<size_t>(e) - digits.size(), '0') +
         digits;
}

}  // namespace

// Writes v as m x 2^e with m odd. For e < 0, m x 2^e equals m x 5^-e / 10^-e, so whole-number
// products suffice: 0.375 is 3 x 2^-3, 3 x 125 gives "375", and pt is 3 - 3 = 0. Infinity and
// not-a-number are not told apart here, so callers sort them out first.
ExactDecimal exact_decimal(double v) {
  ExactDecimal x;
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  x.neg = (b >> 63) != 0;
  const int ex = static_cast<int>((b >> 52) & 0x7ff);
  uint64_t m = b & ((uint64_t{1} << 52) - 1);
  int e;
  if (ex == 0) {
    // A subnormal has no implicit leading bit and shares the exponent of the smallest normal
    // numbers.
    e = -1074;
  } else {
    m |= uint64_t{1} << 52;
    e = ex - 1075;
  }
  // Zero leaves here with its sign kept; the loop below would never end on it.
  if (m == 0) return x;
  while ((m & 1) == 0) {
    m >>= 1;
    ++e;
  }
  Big big(m);
  if (e >= 0) {
    int k = e;
    while (k >= 28) {
      big.mul(1u << 28);
      k -= 28;
    }
    if (k > 0) big.mul(1u << k);
    x.dig = big.str();
    // pt is taken while the trailing zeros are still there, since they count as integer digits:
    // 100 gives pt 3, then dig "1".
    x.pt = static_cast<int>(x.dig.size());
  } else {
    int k = -e;
    while (k >= 13) {
      // 5^13 is the largest power of 5 that fits the 32-bit factor of mul.
      big.mul(1220703125u);
      k -= 13;
    }  // 5^13
    uint32_t f = 1;
    while (k-- > 0) f *= 5;
    big.mul(f);
    x.dig = big.str();
    x.pt = static_cast<int>(x.dig.size()) + e;
  }
  while (!x.dig.empty() && x.dig.back() == '0') x.dig.pop_back();
  return x;
}

void round_digits(ExactDecimal& x, int n) {
  const int len = static_cast<int>(x.dig.size());
  if (n >= len) return;
  // The value is below a tenth of the last kept place, so it rounds to zero. With n = 0 the first
  // digit still decides: 0.6 becomes 1.
  if (n < 0) {
    x.dig.clear();
    return;
  }
  // One dropped digit settles it, because the digits are exact and ties go away from zero.
  const bool up = x.dig[static_cast<size_t>(n)] >= '5';
  x.dig.resize(static_cast<size_t>(n));
  if (up) {
    int i = n - 1;
    while (i >= 0 && x.dig[static_cast<size_t>(i)] == '9') {
      x.dig[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++x.dig[static_cast<size_t>(i)];
    } else {
      // All kept digits were nines: 9.96 to two digits goes from "99" to "00", then "100" with pt
      // 2, which is 10.
      x.dig.insert(x.dig.begin(), '1');
      ++x.pt;
    }
  }
  while (!x.dig.empty() && x.dig.back() == '0') x.dig.pop_back();
}

std::string edit_i(long long v, int w, int m) {
  const bool neg = v < 0;
  // Negated as unsigned, so that the most negative value, which has no positive counterpart in
  // long long, works too.
  unsigned long long mag =
      neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = (m == 0 && mag == 0) ? std::string() : std::to_string(mag);
  if (m > 0 && static_cast<int>(digits.size()) < m)
    digits.insert(0, static_cast<size_t>(m) - digits.size(), '0');
  if (w == 0 && digits.empty()) return " ";
  return justify((neg ? "-" : "") + digits, w);
}

std::string right_int(long long v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<size_t>(w) - s.size(), ' ');
  return s;
}

std::string edit_f(double v, int w, int d) {
  bool neg;
  const Kind k = kind_of(v, neg);
  if (k != Kind::finite) return special(k, neg, w);
  if (d < 0) return stars(w);
  ExactDecimal x = exact_decimal(v);
  // pt + d digits reach down to the last decimal. Rounding may raise pt, so the loops below read
  // it afresh: 9.99 with d = 1 gives "10.0".
  round_digits(x, x.pt + d);
  std::string ip;
  for (int i = 0; i < x.pt; ++i) ip += digit_at(x, i);
  std::string fp;
  for (int j = 0; j < d; ++j) fp += digit_at(x, x.pt + j);
  const std::string sign = (x.neg && !x.zero()) ? "-" : "";
  std::string s = sign + ip + "." + fp;
  // The optional zero goes in only where a column is free: 0.25 with d = 2 is "0.25" in width 4
  // but ".25" in width 3. With d = 0 it is required, as the point would otherwise stand without a
  // digit.
  if (ip.empty() && (w == 0 || static_cast<int>(s.size()) < w || d == 0)) s = sign + "0." + fp;
  return justify(s, w);
}

std::string edit_e(double v, int w, int d, int e, int k) {
  bool neg;
  const Kind kd = kind_of(v, neg);
  if (kd != Kind::finite) return special(kd, neg, w);
  // Outside these limits no significant digit would be left, or k would ask for more digits before
  // the point than the d + 1 kept.
  if (d < 0 || k <= -d || k >= d + 2) return stars(w);
  ExactDecimal x = exact_decimal(v);
  const int sig = k <= 0 ? d + k : d + 1;
  round_digits(x, sig);
  // Taken after rounding, which can raise pt: 9.996 with d = 2 and k = 1 becomes 1.00E+01. Zero
  // has no meaningful pt, so its exponent is set to 0.
  const int ex = x.zero() ? 0 : x.pt - k;
  const std::string expo = exponent_field(ex, e);
  if (expo.empty()) return stars(w);
  const std::string sign = (x.neg && !x.zero()) ? "-" : "";
  std::string mant;
  bool lead_optional = false;
  if (k <= 0) {
    mant = ".";
    for (int i = 0; i < -k; ++i) mant += '0';
    for (int i = 0; i < sig; ++i) mant += digit_at(x, i);
    lead_optional = true;
  } else {
    for (int i = 0; i < k; ++i) mant += digit_at(x, i);
    mant += '.';
    for (int i = k; i < sig; ++i) mant += digit_at(x, i);
  }
  std::string s = sign + mant + expo;
  if (lead_optional && (w == 0 || static_cast<int>(s.size()) < w)) s = sign + "0" + mant + expo;
  return justify(s, w);
}

std::string edit_g(double v, int w, int d, int e, int k) {
  bool neg;
  const Kind kd = kind_of(v, neg);
  if (kd != Kind::finite) return special(kd, neg, w);
  if (d <= 0) return edit_e(v, w, d, e, k);
  const int n = e <= 0 ? 4 : e + 2;
  ExactDecimal x = exact_decimal(v);
  // This rounded copy only chooses the form; edit_f and edit_e round again from v. 9.9999 with d =
  // 3 becomes 10 here (pt 2), so it is written with one decimal, "10.0".
  round_digits(x, d);
  if (x.zero())
    return edit_f(v, w == 0 ? 0 : w - n, d - 1) + std::string(static_cast<size_t>(n), ' ');
  if (x.pt >= 0 && x.pt <= d) {
    const int fw = w == 0 ? 0 : w - n;
    if (w != 0 && fw <= 0) return stars(w);
    // The scale factor k plays no part in the fixed form. The blanks fill the columns an exponent
    // would take, so that both forms line up.
    return edit_f(v, fw, d - x.pt) + std::string(static_cast<size_t>(n), ' ');
  }
  return edit_e(v, w, d, e, k);
}

std::string format_real_item(float v) {
  // Width 15 just holds the longest result, a sign, "1.", eight decimals and "E+nn"; a float's
  // exponent never needs three digits.
  const std::string s = edit_g(static_cast<double>(v), 15, 8, 0, 1);
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace kv
