// Number-to-text conversion in the manner of the Fortran edit descriptors
// I, F, E and G (with a scale factor such as 1P).
//
// Reals are converted from their exact binary value: the exact decimal
// expansion is formed with integer arithmetic only (no floating-point
// operation, so no exception flag is ever raised) and rounded to the digits
// the descriptor keeps, to nearest with ties away from zero.
//
// Every function returns a text of exactly w characters, right-justified
// (w = 0: the shortest form, as for I0 or F0.d). A value that does not fit
// its field gives w asterisks. Infinities are written "Infinity"/"-Infinity"
// (or "Inf"/"-Inf" in a narrow field) and not-a-number "NaN".
#pragma once

#include <cstdint>
#include <string>

namespace kv {

// Iw.m: an integer, "-" for a negative value, at least m digits (m < 0: no
// minimum; m = 0 and a value 0: an all-blank field).
std::string edit_i(long long v, int w, int m = -1);

// A whole number right-justified in at least w characters: unlike Iw, a
// value wider than the field keeps all its digits (the field grows).
std::string right_int(long long v, int w);

// Fw.d: fixed point with d decimals; a leading "0" before the point only
// when the field has room for it. A value rounding to zero has no sign.
std::string edit_f(double v, int w, int d);

// Ew.d (Ee when e > 0) with scale factor k (k = 1 is 1P: one digit before
// the point, d after it). Without e the exponent is "E+nn", or "+nnn" when
// its magnitude exceeds 99.
std::string edit_e(double v, int w, int d, int e = 0, int k = 0);

// Gw.d (Ee) with scale factor k: the fixed form F(w-n).(d-p) followed by n
// blanks (n = 4, or e + 2) when the value rounded to d significant digits
// is zero or lies in [0.1, 10^d), with p its number of integer digits;
// otherwise the exponent form Ew.d (Ee) with the scale factor.
std::string edit_g(double v, int w, int d, int e = 0, int k = 0);

// The "%r" item of the message engine: 1PG15.8 stripped of leading and
// trailing blanks, e.g. "5.0000000", "123.45600", "12345678.",
// "1.23456789E+09", "0.0000000", "-Infinity", "NaN".
std::string format_real_item(float v);

// The exact decimal value of a finite double: value = 0.dig x 10^pt with
// dig holding no leading or trailing zeros (empty for zero).
struct ExactDecimal {
  bool neg = false;
  std::string dig;
  int pt = 0;
  bool zero() const { return dig.empty(); }
};

// The exact decimal digits of v.
ExactDecimal exact_decimal(double v);
// Keeps the first n digits (n may be 0 or negative), rounding to nearest
// with ties away from zero.
void round_digits(ExactDecimal& x, int n);

}  // namespace kv
