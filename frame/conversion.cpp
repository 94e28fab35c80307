// Conversions between numbers and fixed-length texts.
#include "frame/conversion.hpp"

#include <cerrno>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/edit_format.hpp"
#include "frame/fp_flags.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Formats the value right-justified in 20 columns, finds the last blank and copies what follows
// it. 4711 fills columns 17 to 20, so p is 16 and length 4.
void KVPITC(Run& run, int value, MutText text, int& length, Status& st) {
  Trace tr(run, "KVPITC", st);
  if (value < 0) return tr.internal("E-Negative integer not allowed here");
  // The value right-justified in a working field of 20.
  const std::string field = edit_i(value, 20);
  int p = 0;
  for (int i = 20; i >= 1; --i) {
    if (field[static_cast<size_t>(i - 1)] == ' ') {
      p = i;
      break;
    }
  }
  if (p == 20) return tr.internal("E-CHNT is all blank");
  text.assign(Text(field.data() + p, 20 - p));
  length = 20 - p;
  if (length > text.len) return tr.internal("E-CHAR not long enough");
}

void KVAITC(Run& run, int value, MutText text, int& length, Status& st) {
  Trace tr(run, "KVAITC", st);
  // INT_MIN has no positive counterpart in an int, so it is not negated here; KVPITC refuses it as
  // negative.
  if (value >= 0 || value == INT_MIN) {
    KVPITC(run, value, text, length, st);
    return;
  }
  if (text.len >= 1) text.p[0] = '-';
  // With no room for the sign the rest is an empty view, and KVPITC then fails because at least
  // one digit is needed.
  MutText rest(text.len >= 1 ? text.p + 1 : text.p, text.len >= 1 ? text.len - 1 : 0);
  KVPITC(run, -value, rest, length, st);
  if (st.error()) return;
  length += 1;
}

std::string int_text(int value) { return edit_i(value, 0); }

void KVCHTI(Run& run, Text text, int& value, Status& st) {
  Trace tr(run, "KVCHTI", st);
  // Accumulated in 64 bits and held at the largest 32-bit integer, so that
  // a number too large for an integer never wraps to a plausible value.
  long long v = 0;
  long long mult = 1;
  bool big = false;
  for (int i = text.len; i >= 1; --i) {
    const char c = text.at(i);
    if (!is_digit(c)) return tr.internal("E-Character is not a digit");
    // mult stops growing at 10000000000, so extra leading zeros do no harm, while a nonzero digit
    // that far left makes the number too big. The scan still goes on, to find any non-digit.
    if (c != '0' && mult > INT_MAX) big = true;
    if (!big) {
      v += (c - '0') * mult;
      if (v > INT_MAX) big = true;
    }
    if (mult <= INT_MAX) mult *= 10;
  }
  value = big ? INT_MAX : static_cast<int>(v);
}

void KVCTIP(Run& run, Text text, int& ok, int& value, Status& st) {
  Trace tr(run, "KVCTIP", st);
  const int L = QBSLL(text);
  for (int i = 1; i <= L; ++i) {
    // A wrong character is an answer here, not an error: ok becomes 0 and value keeps what it had.
    // Testing first also keeps KVCHTI from raising its internal error.
    if (!is_digit(text.at(i))) {
      ok = 0;
      return;
    }
  }
  ok = 1;
  KVCHTI(run, text.sub(1, L), value, st);
}

void KVCTAI(Run& run, Text text, int& ok, int& value, Status& st) {
  Trace tr(run, "KVCTAI", st);
  if (text.len >= 1 && text.at(1) == '-') {
    if (text.len == 1) {
      ok = 0;
      return;
    }
    // Works on a copy so that value changes only when the digits are accepted. KVCHTI stops at
    // INT_MAX, so the negation cannot overflow: "-2147483648" gives -2147483647.
    int v = value;
    KVCTIP(run, text.sub(2, text.len), ok, v, st);
    if (st.error()) return;
    if (ok == 1) value = -v;
    return;
  }
  KVCTIP(run, text, ok, value, st);
}

// Takes the item before the first comma, then moves the rest to the front of the buffer and
// repeats. "3,14" gives 3 at k = 2, then 14 at k = 0, which ends the list with ok 1.
void KVPLI(Run& run, Text text, int capacity, int& count, int* values, int& ok, Status& st) {
  Trace tr(run, "KVPLI", st);
  count = 0;
  ok = 0;
  const int L = QBSLL(text);
  if (L > 128) return tr.internal("E-TempString is not long enough");
  FixedStr<128> work(text);
  for (;;) {
    int k = 0;
    for (int i = 1; i <= 128; ++i) {
      if (work[i] == ',') {
        k = i;
        break;
      }
    }
    // An empty item, as after a leading or doubled comma, ends the call with ok 0 and no error;
    // the values read before it stay.
    if (k == 1) return;
    const Text item = k > 1 ? work.text().sub(1, k - 1) : work.text().sub(1, QBSLL(work.text()));
    ++count;
    // Must come before the conversion, which writes to values[count - 1].
    if (count > capacity) return tr.internal("E-MaxNumValues is not large enough");
    int itemok = 0;
    KVCTIP(run, item, itemok, values[count - 1], st);
    if (st.error()) return;
    if (itemok == 0) return;
    if (k == 0) {
      ok = 1;
      return;
    }
    const FixedStr<128> rest(work.text().sub(k + 1, 128));
    work = rest;
  }
}

void KVCHTR(Run& run, Text text, int& ok, float& value, Status& st) {
  Trace tr(run, "KVCHTR", st);
  ok = 0;
  const int L = text.len == 0 ? 0 : QBSLL(text);
  if (L == 0) return;
  // One past the end stands for no exponent: no position can then pass as an exponent sign, and
  // every digit counts as mantissa.
  int e = L + 1;
  int npoint = 0, nexp = 0, ppoint = 0;
  for (int i = 1; i <= L; ++i) {
    const char c = text.at(i);
    if (i == 1 && (c == '+' || c == '-')) {
      if (L == 1) return;
    } else if (c == '.') {
      ++npoint;
      ppoint = i;
    } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++nexp;
      e = i;
    } else if ((c == '+' || c == '-') && i == e + 1) {
      // the exponent's sign
    } else if (!is_digit(c)) {
      return;
    }
  }
  if (npoint > 1 || nexp > 1 || (npoint == 1 && nexp == 1 && ppoint > e) || e == L) return;
  ok = 1;
  // The mantissa needs a digit, and an exponent letter needs digits after
  // it; a value beyond the range of a real is not converted.
  std::string s;
  // "." and "1E+" pass the shape test but lack a digit, so they end in an error, with ok already
  // 1.
  bool mant_digit = false, exp_digit = false;
  for (int i = 1; i <= L; ++i) {
    char c = text.at(i);
    if (c == 'D' || c == 'd' || c == 'e') c = 'E';
    if (is_digit(c)) (i < e ? mant_digit : exp_digit) = true;
    s += c;
  }
  if (!mant_digit || (nexp == 1 && !exp_digit)) return tr.internal("E-Conversion error");
  float v;
  {
    KeepFpFlags keep;
    errno = 0;
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size() || std::isinf(v)) {
      return tr.internal("E-Conversion error");
    }
  }
  value = v;
}

void RTOCH(Run& run, float value, int decimals, MutText text, Status& st) {
  Trace tr(run, "RTOCH ", st);
  const int n = text.len;
  const int w = n - 1;
  text.assign(Text(""));
  // The zero form below ("0.", the decimals and a star) takes decimals + 3 places, so this test
  // must come first.
  if (decimals + 3 > n) return tr.fail("E-NDEC too large");
  if (decimals < 0) return tr.fail("E-NDEC too small");
  if (value == 0.0f) {
    const std::string z = "0." + std::string(static_cast<size_t>(decimals), '0') + "*";
    assign_fixed(text.p + n - static_cast<int>(z.size()), static_cast<int>(z.size()), z);
    return;
  }
  bool fits;
  {
    KeepFpFlags keep;
    const bool pos = value > 0.0f;
    // Digits that fit before the point. A text of 8 with 2 decimals gives w 7 and k 4, so 9400 is
    // written plainly and 9600 in exponent form; a negative value also needs its sign, so k is 3
    // and the limit 950.
    const int k = pos ? w - decimals - 1 : w - decimals - 2;
    const float p = static_cast<float>(std::pow(10.0, k));
    // Keeps clear of the power of ten, where rounding could add a digit: 9999.999 would become
    // 10000.00, too wide for 7.
    const float limit = 0.95f * p;
    fits = pos ? value < limit : std::fabs(value) < limit;
  }
  std::string s;
  if (fits) {
    s = edit_f(value, w, decimals);
  } else if (decimals == 0 && !std::isnan(value) && !std::isinf(value)) {
    // No digit of the mantissa could be written.
    s = std::string(1, value > 0.0f ? '+' : '-') + std::string(static_cast<size_t>(w - 1), '*');
  } else {
    s = edit_e(value, w, decimals, 0, 0);
  }
  assign_fixed(text.p, w, s);
}

void KVCLOG(int32_t& flag) { flag = (static_cast<uint32_t>(flag) & 0xffu) != 0 ? 1 : 0; }

void KVCMN(Text text, int& month, int& ok, Status& st) {
  (void)st;
  static constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  ok = 1;
  // Only the first three characters count, so "JANUARY" gives 1. Without a match month is left as
  // it was.
  const Text head = text.sub(1, 3);
  for (int m = 0; m < 12; ++m) {
    if (eq_fixed(head, Text(kMonths[m], 3)) && head.len == 3) {
      month = m + 1;
      return;
    }
  }
  ok = 0;
}

}  // namespace kv
