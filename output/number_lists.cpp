// Lists of numbers on text lines: the checked line reader of real lists,
// the word-to-number step, the part text of prompts and headings, and the
// free-form reads of spreadsheet rows.
#include "output/number_lists.hpp"

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/fp_flags.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "startup/input_lines.hpp"

namespace kv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// A repeat count: digits only, within the range of an integer.
bool repeat_count(std::string_view s, int& n) {
  if (!all_digits(s)) return false;
  long long v = 0;
  for (char c : s) {
    v = v * 10 + (c - '0');
    // Testing after each digit stops long before v could overflow, however many digits the word
    // has.
    if (v > INT_MAX) return false;
  }
  n = static_cast<int>(v);
  return true;
}

// An integer with an optional sign, within the range of a 4-byte integer.
bool text_to_int(std::string_view s, int& value) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (!all_digits(s)) return false;
  long long v = 0;
  for (char c : s) {
    v = v * 10 + (c - '0');
    // One more than INT_MAX is let through here because -2147483648 is valid; the range test after
    // the sign is applied refuses +2147483648.
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

template <class T>
bool to_value(std::string_view s, T& v) {
  if constexpr (std::is_same_v<T, float>) {
    return text_to_real(s, v);
  } else {
    return text_to_int(s, v);
  }
}

// Reads as many lines as n values need and drops what is left on the last one. Returns 0 on
// success, the code of a failed read, or 1 for a malformed word. Values stored before a fault stay
// in the array, and with n 0 no line is read.
template <class T>
int read_free(Run& run, int unit, T* base, int first, int n, int step) {
  int got = 0;
  while (got < n) {
    std::string line;
    const int ios = fl_read_line(run, unit, line);
    if (ios != 0) return ios;
    // Starts false on each line, so a comma at the start of a line is refused, as is a second
    // comma in a row.
    bool after_value = false;  // a comma may follow a value once
    size_t i = 0;
    while (got < n) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i >= line.size()) break;
      if (line[i] == ',') {
        if (!after_value) return 1;
        after_value = false;
        ++i;
        continue;
      }
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',') ++j;
      const std::string_view w(line.data() + i, j - i);
      i = j;
      int rep = 1;
      std::string_view vtext = w;
      const size_t star = w.find('*');
      if (star != std::string_view::npos) {
        // A count such as the 3 in "3*1.5" must be at least 1. In "3*" the value part is empty and
        // fails the conversion below.
        if (!repeat_count(w.substr(0, star), rep) || rep < 1) return 1;
        vtext = w.substr(star + 1);
      }
      T v{};
      if (!to_value(vtext, v)) return 1;
      // Repeats beyond n are dropped: with n 4, "3*1 2*7" stores 1 1 1 7. KVINRA treats such a
      // surplus as a fault instead.
      for (int k = 0; k < rep && got < n; ++k, ++got) base[first - 1 + got * step] = v;
      after_value = true;
    }
  }
  return 0;
}

}  // namespace

// Checks the form itself and builds a copy for strtof, which does not know a D exponent and would
// also accept forms such as "inf" or hexadecimal. "+1.5D3" becomes "1.5e3" and gives 1500. value
// is set only on success.
bool text_to_real(std::string_view s, float& value) {
  size_t i = 0;
  const size_t n = s.size();
  std::string c;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') c += '-';
    ++i;
  }
  int digits = 0, points = 0;
  for (; i < n && (is_digit(s[i]) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      if (++points > 1) return false;
    } else {
      ++digits;
    }
    c += s[i];
  }
  // A digit is needed on one side of the point: "5." and ".5" pass, "." and "-" do not.
  if (digits == 0) return false;
  if (i < n) {
    const char e = s[i];
    if (e != 'E' && e != 'e' && e != 'D' && e != 'd') return false;
    c += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) c += s[i++];
    if (i >= n) return false;
    for (; i < n; ++i) {
      if (!is_digit(s[i])) return false;
      c += s[i];
    }
  }
  float v;
  {
    KeepFpFlags keep;
    char* end = nullptr;
    v = std::strtof(c.c_str(), &end);
    // The whole copy must have been used. A number too large for a float, such as 1e99, comes back
    // infinite and is refused.
    if (end != c.c_str() + c.size() || !std::isfinite(v)) return false;
  }
  value = v;
  return true;
}

// The result is exact up to room and room + 1 for anything larger, so callers can compare it
// without fear of overflow. A zero or negative size makes it 0.
long long sizes_product(const int* sizes, int n, long long room) {
  long long t = 1;
  for (int i = 0; i < n; ++i) {
    const long long s = sizes[i] < 0 ? 0 : sizes[i];
    if (s == 0) return 0;
    // Dividing tests t * s > room without forming the product. With room 100 and sizes 20 and 6,
    // 20 exceeds 100 / 6 = 16, so the result is 101.
    if (t > room / s) {
      // Past the room; a later zero still makes the product empty.
      for (int k = i + 1; k < n; ++k)
        if (sizes[k] <= 0) return 0;
      return room + 1;
    }
    t *= s;
  }
  return t;
}

int read_free_reals(Run& run, int unit, float* base, int first, int n, int step) {
  return read_free(run, unit, base, first, n, step);
}
int read_free_ints(Run& run, int unit, int* base, int first, int n, int step) {
  return read_free(run, unit, base, first, n, step);
}

// Splits a word at its first '*' into repeat count and value. On a fault vok stays 0 and errpos is
// the 1-based position in the word where the faulty part starts; rvalue is left alone. The status
// is not used.
void KVCTMR(Run& run, Text word, int& vok, int& nrep, float& rvalue, std::string& msg, int& errpos,
            Status& st) {
  (void)run;
  (void)st;
  vok = 0;
  const std::string_view w = word.sv();
  const int W = word.len;
  const size_t k0 = w.find('*');
  int start = 1;
  nrep = 1;
  if (k0 != std::string_view::npos) {
    const int K = static_cast<int>(k0) + 1;
    if (K == 1) {
      msg = "Expecting a (positive) integer.";
      errpos = 1;
      return;
    }
    if (K == W) {
      msg = "Expecting a real number.";
      errpos = W;
      return;
    }
    // A count too large for an integer is as wrong as one with a sign.
    if (!repeat_count(w.substr(0, k0), nrep)) {
      msg = "Expecting a (positive) integer.";
      errpos = 1;
      return;
    }
    start = K + 1;
  }
  float v = 0.0f;
  // For "3*x" the value starts at position 3, so errpos is 3. A second '*' is left in this part
  // and fails here too.
  if (!text_to_real(w.substr(static_cast<size_t>(start - 1)), v)) {
    msg = "Expecting a real number.";
    errpos = start;
    return;
  }
  vok = 1;
  rvalue = v;
}

// Builds the text for a part of an array. A negative position becomes a numbered placeholder, so
// ipos -1,3,2 with n 1,1,4 gives "(%1, 3, 2-5)". An extent of 0 shows as 0.
void KVCPSZ(Run& run, int acdim, const int ipos[7], const int n[7], MutText cptext, int& lcptxt,
            Status& st) {
  Trace tr(run, "KVCPSZ", st);
  if (acdim < 1) return tr.internal("E-Expected ACDIM at least 1");
  cptext.assign("(");
  std::string t = "(";
  int k = 0;
  for (int i = 0; i < acdim && i < 7; ++i) {
    if (ipos[i] < 0) {
      t += "%" + edit_i(++k, 0);
    } else if (n[i] == 1) {
      t += edit_i(ipos[i], 0);
    } else if (n[i] == 0) {
      t += "0";
    } else if (n[i] >= 2) {
      t += edit_i(ipos[i], 0) + "-" + edit_i(static_cast<long long>(ipos[i]) + n[i] - 1, 0);
    } else {
      return tr.internal("E-Unexpected N value");
    }
    t += i + 1 < acdim ? ", " : ")";
    // Tested after each part and before anything but "(" is stored, so the caller does not get a
    // list cut off in the middle.
    if (static_cast<int>(t.size()) > cptext.len) return tr.fail("E-CHAR not long enough");
  }
  cptext.assign(t);
  lcptxt = static_cast<int>(t.size());
}

// Reads whole lines until nval numbers are in place, and checks each word through KVCTMR. After a
// fault in recovery mode a terminal read starts the list again, while a file read returns rdok 0
// with a clean status.
void KVINRA(Run& run, int unit, Text style, int ncap, float* rvals, int istart, int nval, int istep,
            int& rdok, Status& st) {
  Trace tr(run, "KVINRA", st);
  if (!eq_fixed(style, "kv")) return tr.internal("E-Unexpected STYLE");
  TSTLEI(run, 1, istart, "E 1 110", st);
  if (!st.error()) TSTLEI(run, 0, nval, "E 1 120", st);
  if (!st.error()) {
    const long long last = static_cast<long long>(istart) + nval - 1;
    // The sum is formed in long long and capped at INT_MAX, because TSTLEI is given an int.
    TSTLEI(run, last > INT_MAX ? INT_MAX : static_cast<int>(last), ncap, "E 1 130", st);
  }
  // Every place filled must lie within the array, whatever the step.
  if (!st.error() && nval > 0) {
    // With istart 1, nval 3 and istep 4 the last place is 9, although the test above asks for just
    // 3 places.
    const long long last =
        static_cast<long long>(istart) + static_cast<long long>(nval - 1) * istep;
    if (last < 1 || last > ncap)
      TSTLEI(run, last > INT_MAX ? INT_MAX : static_cast<int>(last), ncap, "E 1 130", st);
  }
  if (st.error()) return tr.fail();
  bool recovery = false;
  KVREC(run, recovery, st);
  if (st.error()) return;
  int tabc = 9;
  KVBNF1(run, "tab", tabc, st);
  if (st.error()) return;
  const char tab = static_cast<char>(tabc);

  for (;;) {  // one attempt at the whole list
    long long count = 0;
    std::string line(510, ' ');
    std::string reason, word;
    int fault = 0;  // column of the fault
    bool too_long = false;
    int lastend = 1;
    std::string lastword;
    for (;;) {
      // The count is looked at between lines, so a line is worked through to its end and surplus
      // numbers on it are noticed. With nval 0 it succeeds without reading.
      if (count == nval) {
        rdok = 1;
        return;
      }
      if (count > nval) {
        reason = "Expecting " + edit_i(nval, 0) + " real numbers but found (at least) " +
                 edit_i(count, 0) + ".";
        // For a surplus the mark goes to the end of the last word on the line.
        fault = lastend;
        word = lastword;
        break;
      }
      bool obtained = false;
      line.assign(510, ' ');
      KVINC2(run, unit, MutText(line), obtained, st);
      if (st.error()) return;
      if (!obtained) {
        rdok = 0;
        return;
      }
      if (!trimmed(Text(line).sub(501, 510)).empty()) {
        too_long = true;
        break;
      }
      bool after_number = false;
      int col = 1;
      for (;;) {
        int f = 0, ws = 0, we = 0;
        KVGNW2(run, Text(line), col, 1, ",", f, ws, we, st);
        if (st.error()) return;
        if (f == 0) break;
        col = we + 1;
        const Text w = Text(line).sub(ws, we);
        lastword = w.str();
        lastend = we;
        // One comma may follow a number. Any other comma goes on to KVCTMR, which refuses it as
        // not being a number.
        if (w.len == 1 && w.at(1) == ',' && after_number) {
          after_number = false;
          continue;
        }
        int vok = 0, nrep = 1, errpos = 1;
        float v = 0.0f;
        std::string msg;
        KVCTMR(run, w, vok, nrep, v, msg, errpos, st);
        if (st.error()) return;
        if (vok == 0) {
          reason = "Expecting one or more real numbers.";
          // Turns the position in the word into a column of the line: "3*x" starting in column 10
          // with errpos 3 gives 12.
          fault = ws + errpos - 1;
          word = w.str();
          break;
        }
        const long long room = nval - count;
        // Storing stops at the room left while count takes the full repeat. With nval 5 and 3
        // read, "4*0" stores two values and makes count 7, which the test above then reports.
        const long long m = nrep < room ? nrep : room;
        for (long long k = 0; k < m; ++k) rvals[istart - 1 + (count + k) * istep] = v;
        count += nrep;
        after_number = true;
      }
      if (!reason.empty()) break;
    }
    if (too_long) {
      if (unit != 0) {
        KVTO(run, "\\n (Reading real data from a text file.)", st);
        if (st.error()) return;
      }
      KVTO1(run, " \\%\\% Line is too long. Line length should not exceed %i.", " ", 500, st);
      if (!st.error())
        KVTO1(run, " Positions 1 to 70 in this line are \\n '%s'", Text(line).sub(1, 70), 0, st);
      if (!st.error())
        KVTO2(run, " Positions %i to %i in this line are \\n '%s'", "\\x", Text(line).sub(460, 510),
              " ", 460, 510, st);
      if (st.error()) return;
    } else {
      const int L = QBSLL(Text(line));
      // The line is echoed with a '?' under the fault when it is terminal input or short enough.
      // Otherwise just the word is shown, with the '?' under its last character.
      if (unit == 0 || (fault <= 78 && L <= 79)) {
        std::string marker;
        for (int c = 1; c < fault; ++c)
          marker += line[static_cast<size_t>(c - 1)] == tab ? tab : ' ';
        marker += '?';
        KVTO1(run, "\\n%t", Text(line).sub(1, L), 0, st);
        if (!st.error()) KVTO1(run, "%t", marker, 0, st);
      } else {
        KVTO1(run, "%t", word, 0, st);
        if (!st.error())
          KVTO1(run, "%t", std::string(word.empty() ? 0 : word.size() - 1, ' ') + "?", 0, st);
      }
      if (!st.error()) KVTO1(run, "%t", reason, 0, st);
      if (st.error()) return;
    }
    if (!recovery) return tr.fail("E-Unexpected input in non-recovery mode");
    // A file cannot be asked to repeat its input; on the terminal the loop starts afresh with
    // count 0 and overwrites what was stored.
    if (unit != 0) {
      rdok = 0;
      return;
    }
    if (nval == 1) {
      KVTO(run, "\\n Please input the number again.", st);
    } else {
      KVTO1(run, "\\n Please input the %i numbers again.", " ", nval, st);
    }
    if (st.error()) return;
  }
}

}  // namespace kv
