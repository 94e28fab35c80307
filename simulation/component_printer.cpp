// Compact lists of component numbers.
#include "simulation/component_printer.hpp"

#include <algorithm>

#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "simulation/choice_support.hpp"

namespace kv {

namespace {

// Builds lines of numbers by two separate paths. PRCMP has PRCMPC fill one line at a time: it cuts
// the array into runs of consecutive values and passes each to PRSEQC, which places it through
// PRDSHC as a range or through PRNUMC number by number. These share line and room, and whatever is
// appended to line must be taken off room. KVLSTC and KVLSPR instead keep their state in the
// caller's ListLine, so a last call with have 0 is needed to bring out the open run.
constexpr int kMaxLine = 200;

// The decimal digits of a number that is not negative.
bool digits(Run& run, int v, std::string& out, Status& st) {
  FixedStr<12> d;
  int n = 0;
  KVPITC(run, v, d, n, st);
  if (st.error()) return false;
  out.assign(d.c, static_cast<size_t>(n));
  return true;
}

}  // namespace

// The separator is placed before the number is known to fit, so a line that has to break here
// already ends with its comma. room < width is how a line that holds something is recognised.
void PRNUMC(Run& run, int number, int sep, int width, int& room, std::string& line, bool& fits,
            Status& st) {
  Trace tr(run, "PRNUMC", st);
  fits = false;
  if (sep == 1 && room < width) {
    if (room >= 2) {
      line += ", ";
      room -= 2;
    } else if (room == 1) {
      line += ",";
      room -= 1;
    } else {
      return;
    }
  }
  std::string d;
  if (!digits(run, number, d, st)) return;
  const int n = static_cast<int>(d.size());
  // One place beyond the digits is kept for the comma of a continued line: with room 3, 12 is
  // placed and 123 is refused.
  if (room < n + 1) return;
  line += d;
  room -= n;
  fits = true;
}

void PRDSHC(Run& run, int m, int n, int width, int& room, std::string& line, bool& fits,
            Status& st) {
  Trace tr(run, "PRDSHC", st);
  fits = false;
  std::string dm, dn;
  if (!digits(run, m, dm, st) || !digits(run, n, dn, st)) return;
  const bool holds = room < width;
  // The 6 is ", " and " - " and one spare place for a later comma; an empty line needs no
  // separator, hence 4. For 7 and 12 on a line in use, need is 9: ", 7 - 12" takes 8 and leaves 1.
  const int need = static_cast<int>(dm.size() + dn.size()) + (holds ? 6 : 4);
  if (room < need) {
    if (holds) {
      line += ",";
      room -= 1;
    }
    return;
  }
  bool ok = false;
  PRNUMC(run, m, 1, width, room, line, ok, st);
  if (st.error()) return;
  // The test of need above covers both numbers, so a refusal here means that the two counts of
  // room disagree.
  if (!ok) return tr.internal("E-Expected room");
  line += " - ";
  room -= 3;
  PRNUMC(run, n, 0, width, room, line, ok, st);
  if (st.error()) return;
  if (!ok) return tr.internal("E-Expected room");
  fits = true;
}

void PRSEQC(Run& run, const int32_t* list, int rs, int re, int width, int& room, std::string& line,
            int& written, bool& fits, Status& st) {
  Trace tr(run, "PRSEQC", st);
  written = 0;
  fits = false;
  if (!check_le(run, tr, 1, rs, "E 1 110", st)) return;
  if (!check_le(run, tr, rs, re, "E 1 120", st)) return;
  // A range is placed whole or not at all, but a run of two goes number by number and may be
  // split: written is then 1 and fits false.
  if (re - rs + 1 >= 3) {
    PRDSHC(run, list[rs - 1], list[re - 1], width, room, line, fits, st);
    if (fits) written = re - rs + 1;
    return;
  }
  for (int k = rs; k <= re; ++k) {
    bool ok = false;
    PRNUMC(run, list[k - 1], 1, width, room, line, ok, st);
    if (st.error() || !ok) return;
    ++written;
  }
  fits = true;
}

void PRCMPC(Run& run, int lsize, const int32_t* list, int count, int first, int width,
            std::string& line, int& used, int& done, Status& st) {
  Trace tr(run, "PRCMPC", st);
  used = 0;
  done = 0;
  line.clear();
  if (!check_le(run, tr, 0, first, "E 1 110", st)) return;
  if (!check_le(run, tr, 1, count, "E 1 120", st)) return;
  if (!check_le(run, tr, first + count, lsize, "E 1 130", st)) return;
  if (!check_le(run, tr, 1, width, "E 1 140", st)) return;
  int room = width;
  const int last = first + count;
  int k = first + 1;
  while (k <= last) {
    // Positions count from 1, so list[e] is the entry after position e. For 4 5 6 9 the first run
    // ends at e = 3 and the line becomes "4 - 6, 9", with used 8 and done 4.
    int e = k;
    while (e < last && list[e] == list[e - 1] + 1) ++e;
    int written = 0;
    bool fits = false;
    PRSEQC(run, list, k, e, width, room, line, written, fits, st);
    if (st.error()) return;
    done += written;
    if (!fits) break;
    k = e + 1;
  }
  used = width - room;
}

void PRCMP(Run& run, int unit, int lsize, const int32_t* list, int count, int first, int width,
           Status& st) {
  Trace tr(run, "PRCMP ", st);
  const int w = std::min(width, kMaxLine);
  while (true) {
    std::string line;
    int used = 0, done = 0;
    PRCMPC(run, lsize, list, count, first, w, line, used, done, st);
    if (st.error()) return;
    // Without this stop the loop would repeat for ever, as first and count would not move. The run
    // 100 to 102 needs 10 places even on an empty line.
    if (done == 0) return tr.fail("E-No room to write next part");
    // The line without the blank of a separator that ends it, so that a
    // full line stays within the unit's width.
    KVTOG(run, 'u', unit, " %s", "\\x", "\\x", trimmed(Text(line.data(), used)), " ", " ", 0, 0, 0,
          0, st);
    if (st.error()) return;
    count -= done;
    first += done;
    if (count <= 0) return;
  }
}

void KVLSPR(Run& run, int unit, ListLine& acc, int width, int from, int to, int flush, Status& st) {
  Trace tr(run, "KVLSPR", st);
  std::string item, d;
  if (!digits(run, from, item, st)) return;
  if (from < to) {
    if (!digits(run, to, d, st)) return;
    item += "-" + d;
  }
  const int L = static_cast<int>(item.size());
  std::string& line = acc.line;
  // acc.used can count past the end of the line after an item that is too wide, so put and write
  // both stop at cap.
  const size_t cap = line.size();
  auto put = [&](int at, const std::string& s) {
    // Characters at + 1 onwards; nothing beyond the line's declared length.
    for (size_t i = 0; i < s.size() && at + i < cap; ++i) line[static_cast<size_t>(at) + i] = s[i];
  };
  auto write = [&](int n) {
    const int m = std::min<int>(n, static_cast<int>(cap));
    KVTOG(run, 'u', unit, "%t", "\\x", "\\x", Text(line.data(), m), " ", " ", 0, 0, 0, 0, st);
  };
  // The 2 is for ", " and the last column is kept for a closing comma. With width 20 and 12 used,
  // "15-17" gives 19 and still fits.
  if (acc.used > 0 && acc.used + 2 + L > width - 1) {
    put(acc.used, ",");
    write(acc.used + 1);
    if (st.error()) return;
    std::fill(line.begin(), line.end(), ' ');
    put(0, item);
    acc.used = L;
  } else if (acc.used == 0) {
    // An item too wide for any line still stands alone on one.
    std::fill(line.begin(), line.end(), ' ');
    put(0, " " + item);
    acc.used = L + 1;
  } else {
    put(acc.used, ", " + item);
    acc.used += L + 2;
  }
  if (flush != 0) {
    write(acc.used);
    if (st.error()) return;
    acc.used = 0;
  }
}

// A run is handed on only when a number breaks it or have is 0; a repeated number breaks it too.
// Feeding 3, 4, 5, 9 and then have 0 writes " 3-5, 9".
void KVLSTC(Run& run, int unit, int width, ListLine& acc, int have, int number, Status& st) {
  Trace tr(run, "KVLSTC", st);
  const int w = std::min(width, static_cast<int>(acc.line.size()));
  if (have != 0) {
    if (acc.active == 0) {
      acc.active = 1;
      acc.first = acc.last = number;
      acc.used = 0;
    } else if (number == acc.last + 1) {
      acc.last = number;
    } else {
      KVLSPR(run, unit, acc, w, acc.first, acc.last, 0, st);
      if (st.error()) return;
      acc.first = acc.last = number;
    }
    return;
  }
  if (acc.active != 0) {
    KVLSPR(run, unit, acc, w, acc.first, acc.last, 1, st);
    if (st.error()) return;
    // Closing the run lets the same ListLine start a new list; a further call with have 0 writes
    // nothing.
    acc.active = 0;
  }
}

}  // namespace kv
