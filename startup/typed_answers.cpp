// Text answers, choices and integers typed at the terminal or read from the
// Stored-input file or a unit.
#include "startup/typed_answers.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "startup/input_lines.hpp"

namespace kv {

namespace {

// Reads one-character choices and integers, checks them and asks again when an answer does not
// fit. Choices go from KVDFNM through ANSCK to KVINCS; integers go from KVBET or KVINIM through
// KVINNT and KVINIA to KVINI2, which does the parsing. Both paths get their text lines from
// KVINC2, while KVINI2 can also take a binary record from a unit. The run's recovery mode decides
// whether a refused answer is asked for again or ends in an error. Errors travel back in st, so a
// result counts only once st has been tested.
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

char swap_case(char c) {
  const char* p = std::strchr(kAlphabet, c);
  // strchr also finds the terminating zero of the alphabet, so '\0' needs its own test; without it
  // k would be 53 and the zero would turn into 'Z'.
  if (c == '\0' || p == nullptr) return c;
  // k counts from 1, hence the -1 in both indexes: 'c' has k = 3 and gives index 28, 'C'; 'C' has
  // k = 29 and gives index 2, 'c'.
  const int k = static_cast<int>(p - kAlphabet) + 1;
  return k <= 26 ? kAlphabet[k + 26 - 1] : kAlphabet[k - 26 - 1];
}

// True when the digits (with an optional "-") stand for a 4-byte integer.
bool fits_int(const std::string& t) {
  size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return true;  // not digits: left to the caller's test
    v = v * 10 + (t[i] - '0');
    // Leaving as soon as the limit is passed keeps v far from overflow, however many digits
    // follow. The limit is the magnitude of the smallest integer, one more than the largest.
    if (v > 2147483648LL) return false;
  }
  // Only a negative number may have the magnitude 2147483648: "-2147483648" fits, "2147483648"
  // does not.
  return (!t.empty() && t[0] == '-') || v <= 2147483647LL;
}

// The value means something only when st is clear, so callers test st before they use it.
bool recovery_mode(Run& run, Status& st) {
  bool r = true;
  KVREC(run, r, st);
  return r;
}

}  // namespace

void KVINCS(Run& run, MutText answer, Status& st) {
  Trace tr(run, "KVINCS", st);
  bool obtained = false;
  KVINC2(run, 0, answer, obtained, st);
  if (st.error()) return;
  // Unit 0 is expected to give an answer or an error; neither of the two is treated as an internal
  // error.
  if (!obtained) {
    tr.internal("E-DONEOK problem");
  }
}

void CHCS1(Run& run, Text input, MutText output, Status& st) {
  (void)run;
  (void)st;
  // With an empty input or output nothing is written.
  if (input.len < 1 || output.len < 1) return;
  output.p[0] = swap_case(input.p[0]);
}

// Changes the case of as many characters as the shorter of the two texts has; the rest of a longer
// output keeps what it held.
void CHCS(Run& run, Text input, MutText output, Status& st) {
  Trace tr(run, "CHCS  ", st);
  for (int i = 1; i <= input.len && i <= output.len; ++i) {
    MutText o(output.p + i - 1, 1);
    CHCS1(run, input.sub(i, i), o, st);
    if (st.error()) return;
  }
}

// Accepts an answer that is in choices as typed, or else with its case swapped. The exact test
// comes first, so a list holding both 'a' and 'A' keeps them apart.
void ANSCK(Run& run, MutText answer, Text choices, Status& st) {
  Trace tr(run, "ANSCK ", st);
  TSTEQI(run, answer.len, 1, "E 1 130", st);
  if (st.error()) return tr.fail();
  const bool recovery = recovery_mode(run, st);
  if (st.error()) return;
  for (;;) {
    KVINCS(run, answer, st);
    if (st.error()) return;
    const char a = answer.p[0];
    if (std::memchr(choices.p, a, static_cast<size_t>(choices.len)) != nullptr) return;
    const char s = swap_case(a);
    if (std::memchr(choices.p, s, static_cast<size_t>(choices.len)) != nullptr) {
      // The caller gets the spelling used in choices: with " yn", a typed 'Y' comes back as 'y',
      // so only that case need be compared.
      answer.p[0] = s;
      return;
    }
    KVTO1(run, " Your choice '%t' is not one of those expected.", Text(answer.p, 1), 0, st);
    if (st.error()) return;
    if (choices.len <= 20) {
      KVTO(run, " Your choice must be one of the following:", st);
      if (st.error()) return;
      std::string list(200, ' ');
      // Choice i lands in column 3i, after two blanks: " yn" fills columns 3, 6 and 9. The limit
      // of 20 choices uses 60 of the 200 columns.
      for (int i = 1; i <= choices.len; ++i) list[static_cast<size_t>(3 * i - 1)] = choices.at(i);
      KVTO1(run, "%s", Text(list).sub(1, 3 * choices.len), 0, st);
      if (st.error()) return;
    }
    if (!recovery) {
      return tr.fail("E-Unexpected choice in batch");
    }
    KVTO(run, "Please enter your choice again.", st);
    if (st.error()) return;
  }
}

void KVDFNM(Run& run, bool& yes, Status& st) {
  Trace tr(run, "KVDFNM", st);
  const bool recovery = recovery_mode(run, st);
  if (st.error()) return;
  if (!recovery) {
    return tr.fail("E-Unexpected input in non-recovery mode");
  }
  KVTO(run, "\\n Do you wish to enter a different file name?    [Y/n]", st);
  if (st.error()) return;
  FixedStr<1> a;
  ANSCK(run, a, " yn", st);
  if (st.error()) return;
  // ANSCK returns only a blank, 'y' or 'n' here, so an empty reply counts as yes.
  if (a[1] == 'n') {
    KVTO(run, "  (Not attempting again to open the file.)", st);
    if (st.error()) return;
    yes = false;
  } else {
    yes = true;
  }
}

// Fills count elements, beginning at the 1-based start and stride apart, from a text unit or the
// terminal ("gp") or from one binary record ("ft"). Elements may already be overwritten when the
// call fails or returns with done false.
void KVINI2(Run& run, int unit, Text style, int size, int* array, int start, int count, int stride,
            bool& done, Status& st) {
  Trace tr(run, "KVINI2", st);
  const bool gp = eq_fixed(style, "gp");
  const bool ft = eq_fixed(style, "ft");
  if (!gp && !ft) {
    return tr.internal("E-Unexpected STYLE");
  }
  if (unit == 0 && !gp) {
    return tr.internal("E-Bad terminal STYLE");
  }
  TSTLEI(run, 1, start, "E 1 110", st);
  if (!st.error()) TSTLEI(run, 0, count, "E 1 120", st);
  if (!st.error()) TSTLEI(run, start + count - 1, size, "E 1 130", st);
  if (st.error()) return tr.fail();
  // The last element filled must lie within the array as well.
  if (count > 0 &&
      static_cast<long long>(start) + static_cast<long long>(count - 1) * stride > size) {
    TSTLEI(run, start + (count - 1) * stride, size, "E 1 130", st);
    if (st.error()) return tr.fail();
  }
  const bool recovery = recovery_mode(run, st);
  if (st.error()) return;
  // k counts from 0: with start 2 and stride 3 the elements filled are 2, 5 and 8, at indexes 1, 4
  // and 7.
  auto elem = [&](int k) -> int& { return array[start - 1 + k * stride]; };

  if (ft) {
    std::vector<unsigned char> rec;
    const int ios = rl_read(run, unit, rec);
    // The integers are taken as 4 bytes each in the machine's own byte order. A shorter record is
    // refused; bytes beyond count * 4 are ignored.
    if (ios == 0 && rec.size() >= static_cast<size_t>(count) * 4) {
      for (int k = 0; k < count; ++k) {
        int32_t v = 0;
        std::memcpy(&v, rec.data() + 4 * k, 4);
        elem(k) = v;
      }
      done = true;
      return;
    }
    KVTO1(run,
          ios < 0 ? "\\n  End of file reached unexpectedly while reading %s"
                  : "\\n  There was an error reading %s",
          "data from a text file.", 0, st);
    // Neither st nor done is set on this path, so the caller sees the done it passed in.
    return;
  }

  // Counted in 64 bits: repeat counts may add up past the integer range.
  int64_t found = 0;
  int lastend_line = 1;  // last character of the last item of the last line
  std::string work(510, ' ');
  for (;;) {
    // Tested before a line is read, so a count of 0 is done without any input, and a complete list
    // does not wait for another line.
    if (found == count) {
      done = true;
      return;
    }
    std::string msg;
    std::string lastitem;
    int errpos = 0;
    int lastend = 1;
    bool too_long = false;
    if (found > count) {
      msg = "Expecting " + std::to_string(count) + " integers but found (at least) " +
            std::to_string(found) + ".";
      // The surplus is noticed one pass after the line was parsed; work still holds that line, and
      // the mark goes under its last item.
      errpos = lastend_line;
    }
    if (msg.empty()) {
      bool obtained = false;
      work.assign(510, ' ');
      KVINC2(run, unit, work, obtained, st);
      if (st.error()) return;
      if (!obtained) {
        done = false;
        return;
      }
      // The buffer is 10 characters longer than the 500 allowed, so that text past the limit shows
      // up here.
      if (!trimmed(Text(work).sub(501, 510)).empty()) {
        too_long = true;
      } else {
        bool prev_value = false;
        int col = 1;
        for (;;) {
          int f = 0, ws = 0, we = 0;
          KVGNW2(run, Text(work), col, 1, ",", f, ws, we, st);
          if (st.error()) return;
          if (f == 0) break;
          col = we + 1;
          const std::string item = Text(work).sub(ws, we).str();
          lastitem = item;
          lastend = we;
          // One comma after a value is a separator. A second one, or one that starts a line, goes
          // on to the conversion as an item of its own.
          if (item == "," && prev_value) {
            prev_value = false;
            continue;
          }
          // "3*7" stands for three sevens: repeat becomes 3, vtext "7", and vpos points at the 7
          // for the error mark.
          const size_t star = item.find('*');
          int repeat = 1;
          std::string vtext = item;
          int vpos = ws;
          if (star != std::string::npos) {
            if (star == 0) {
              msg = "Expecting a (positive) integer.";
              errpos = ws;
              break;
            }
            if (star + 1 == item.size()) {
              msg = "Expecting an integer.";
              errpos = we;
              break;
            }
            int ok = 0;
            KVCTIP(run, Text(item.substr(0, star)), ok, repeat, st);
            if (st.error()) return;
            // A count beyond the range of an integer is no count.
            if (ok == 0 || !fits_int(item.substr(0, star))) {
              msg = "Expecting a (positive) integer.";
              errpos = ws;
              break;
            }
            vtext = item.substr(star + 1);
            vpos = ws + static_cast<int>(star) + 1;
          }
          int ok = 0, v = 0;
          KVCTAI(run, Text(vtext), ok, v, st);
          if (st.error()) return;
          // A number beyond the range of an integer is refused, never
          // taken as the nearest one; the smallest integer is read exactly.
          if (ok == 1 && !fits_int(vtext)) ok = 0;
          if (ok == 1 && vtext == "-2147483648") v = INT32_MIN;
          if (ok == 0) {
            msg = "Expecting an integer.";
            errpos = vpos;
            break;
          }
          const int64_t room = count - found;
          // Storing stops at count while found goes on counting. With count 5 and found 3, "4*7"
          // stores two values and makes found 7, which is then reported as too many.
          const int64_t store = repeat < room ? repeat : (room > 0 ? room : 0);
          for (int64_t k = 0; k < store; ++k) elem(static_cast<int>(found + k)) = v;
          found += repeat;
          prev_value = true;
        }
        lastend_line = lastend;
        if (msg.empty()) continue;  // the list may go on on the next line
      }
    }
    if (too_long) {
      if (unit != 0) {
        KVTO(run, "\\n (Reading integer data from a text file.)", st);
        if (st.error()) return;
      }
      KVTO1(run, " \\%\\% Line is too long. Line length should not exceed %i.", " ", 500, st);
      if (!st.error())
        KVTO1(run, " Positions 1 to 70 in this line are \\n '%s'", Text(work).sub(1, 70), 0, st);
      if (!st.error())
        KVTO2(run, " Positions %i to %i in this line are \\n '%s'", "\\x", Text(work).sub(460, 510),
              " ", 460, 510, st);
      if (st.error()) return;
    } else {
      // Show where the problem is.
      const int P = errpos < 1 ? 1 : errpos;
      const int L = QBSLL(Text(work));
      // The whole line is shown when the mark fits on a terminal row, and for unit 0 in any case;
      // otherwise only the last item is, with the mark under its end.
      if ((P < 79 && L < 80) || unit == 0) {
        KVTO1(run, "\\n%t", Text(work).sub(1, L), 0, st);
        std::string marker(static_cast<size_t>(P), ' ');
        // Tabs are copied into the marker line so that the '?' stays under the faulty position.
        for (int i = 1; i < P; ++i)
          if (work[static_cast<size_t>(i - 1)] == '\t') marker[static_cast<size_t>(i - 1)] = '\t';
        marker[static_cast<size_t>(P - 1)] = '?';
        if (!st.error()) KVTO1(run, "%t", Text(marker), 0, st);
      } else {
        KVTO1(run, "%t", Text(lastitem), 0, st);
        std::string marker(lastitem.empty() ? 1 : lastitem.size(), ' ');
        marker.back() = '?';
        if (!st.error()) KVTO1(run, "%t", Text(marker), 0, st);
      }
      if (!st.error()) KVTO1(run, "%t", Text(msg), 0, st);
      if (st.error()) return;
    }
    if (!recovery) {
      return tr.fail("E-Unexpected input in non-recovery mode");
    }
    // A line from a file cannot be typed again, so the caller is told by done being false, with st
    // clear.
    if (unit != 0) {
      done = false;
      return;
    }
    if (count != 1) {
      KVTO1(run, "\\n Please input the %i integers again.", " ", count, st);
    } else {
      KVTO(run, "\\n Please input the integer again.", st);
    }
    if (st.error()) return;
    // The list starts afresh; values kept from the refused attempt are overwritten by the new
    // ones.
    found = 0;
  }
}

void KVINIA(Run& run, int size, int* array, int start, int count, int stride, Status& st) {
  Trace tr(run, "KVINIA", st);
  bool done = false;
  KVINI2(run, 0, "gp", size, array, start, count, stride, done, st);
  if (st.error()) return;
  if (!done) {
    tr.internal("E-DONEOK problem");
  }
}

void KVINNT(Run& run, int& value, Status& st) {
  Trace tr(run, "KVINNT", st);
  // A local takes the input, so value stays unchanged when the read fails.
  int v = 0;
  KVINIA(run, 1, &v, 1, 1, 1, st);
  if (st.error()) return;
  value = v;
}

// Text that is no integer is dealt with below KVINNT; only the lower bound is tested here. After a
// failure value may hold the refused number.
void KVINIM(Run& run, int& value, int minimum, Status& st) {
  Trace tr(run, "KVINIM", st);
  const bool recovery = recovery_mode(run, st);
  if (st.error()) return;
  for (;;) {
    KVINNT(run, value, st);
    if (st.error()) return;
    if (value >= minimum) return;
    KVTOG(run, 't', 0, "\\n Your response must be greater than or equal to %i.", "\\x", "\\x", " ",
          " ", " ", minimum, 0, 0.0f, 0.0f, st);
    if (st.error()) return;
    if (!recovery) {
      return tr.fail("E-Unexpected input in non-recovery mode");
    }
    KVTO(run, " Please enter your response again.", st);
    if (st.error()) return;
  }
}

// Both bounds are allowed: with 1 and 5, the answers 1 and 5 pass while 0 and 6 are refused. low
// may equal high but not exceed it, since no answer could then end the loop.
void KVBET(Run& run, int low, int high, int& value, Status& st) {
  Trace tr(run, "KVBET ", st);
  TSTLEI(run, low, high, "E 1 110", st);
  if (st.error()) return tr.fail();
  const bool recovery = recovery_mode(run, st);
  if (st.error()) return;
  for (;;) {
    KVINNT(run, value, st);
    if (st.error()) return;
    if (value < low) {
      KVTO2(run, "\\n Your input %i is lower than expected.", "\\n  It must be at least %i.", " ",
            " ", value, low, st);
    } else if (value > high) {
      KVTO2(run, "\\n Your input %i is larger than expected.", "\\n  It must not be more than %i.",
            " ", " ", value, high, st);
    } else {
      return;
    }
    if (st.error()) return;
    if (!recovery) {
      return tr.fail("E-INVALID INPUT IN NON-RECOVERY MODE");
    }
    KVTO2(run, "\\n Please input the integer again.", "\\n  (It must be between %i and %i.)", " ",
          " ", low, high, st);
    if (st.error()) return;
  }
}

}  // namespace kv
