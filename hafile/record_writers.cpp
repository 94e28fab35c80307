// Counted data record writers: one- and two-dimensional arrays cut into
// records no larger than a capacity, each carrying the count of records of
// the array still to come (down to 1).
#include <algorithm>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {
namespace {

// Counted 1-dimensional (and 1C) records. Item i of the store is at
// base + (i - 1) * stride; each is written with width bytes.
void write_counted(Run& run, Trace& tr, int unit, const char* base, int stride, int width,
                   int first, int n, int perrec, bool hasblanks, Text blanks, bool always4,
                   Status& st) {
  // Rounds n / perrec up, but gives 1 for an empty array: n = 10 and perrec = 4 give k = 2 + 1 =
  // 3, so the records hold 4, 4 and 2 items and carry 3, 2 and 1. The callers have already refused
  // n below 0 and perrec below 1, on which this division and the loop rely.
  const int k = n == 0 ? 1 : (n - 1) / perrec + 1;
  int tocome = k;
  int64_t pos = first;
  int remaining = n;
  PayloadOut o;
  // The test stands at the end so that n = 0 still writes one record, with tocome 1, an item count
  // of 0 and no data.
  do {
    const int cnt = std::min(perrec, remaining);
    o.clear();
    if (hasblanks) o.bytes(blanks.p, static_cast<size_t>(blanks.len));
    o.int4(tocome);
    o.int4(n);
    o.int4(cnt);
    if (cnt > 0) {
      const char* p = base + (pos - 1) * stride;
      // Items without gaps go out in one copy. With width below stride, which XMPWCB can ask for,
      // each is copied alone so that the unused tail of its slot stays out of the record.
      if (stride == width) {
        o.bytes(p, static_cast<size_t>(cnt) * static_cast<size_t>(width));
      } else {
        for (int i = 0; i < cnt; ++i)
          o.bytes(p + static_cast<int64_t>(i) * stride, static_cast<size_t>(width));
      }
    }
    // Set only for an empty array, and not even then when the caller passes always4, as XMPWCB
    // does.
    const bool known = !always4 && n == 0;
    if (!ha::put(run, unit, o, known, tr, st)) return;
    // Lowered only after the record is out, so a record counts itself and the last one carries 1.
    --tocome;
    pos += cnt;
    remaining -= cnt;
  } while (remaining > 0);
  if (tocome != 0) {
    TSTEQI(run, tocome, 0, "E 4 210", st);
    tr.fail();
  }
}

// Checks of the six 1-dimensional writers.
bool check_1d(Run& run, Trace& tr, int dsize, int first, int n, int perrec, Status& st) {
  // With n = 0 no item is fetched from the store, so first may then hold any value.
  if (n > 0) {
    if (!ha::check_le(run, 1, first, "E 1 110", tr, st)) return false;
    if (!ha::check_le(run, first, dsize, "E 1 120", tr, st)) return false;
  }
  if (!ha::check_le(run, 0, n, "E 1 130", tr, st)) return false;
  // Widened to 64 bits because first + n can pass the int range before the check has a chance to
  // refuse it.
  if (n > 0 && !ha::check_le(run, int64_t(first) + n - 1, dsize, "E 1 140", tr, st)) return false;
  // A capacity too small for the header and one item arrives here as perrec below 1; it must be
  // refused before write_counted divides by it.
  return ha::check_le(run, 1, perrec, "E 1 150", tr, st);
}

// Two-dimensional records; col(j) points at row 1 of column j of the section.
template <class T, class Col>
void write_2d(Run& run, Trace& tr, int unit, Col col, int n1, int n2, int p, Text blanks,
              Status& st) {
  PayloadOut o;
  // Builds the head of a record: the sizes of the whole section, then the row and column range
  // held by this record alone. Clearing o first lets one buffer serve all records.
  auto head = [&](int tocome, int lo1, int hi1, int lo2, int hi2) {
    o.clear();
    o.bytes(blanks.p, static_cast<size_t>(blanks.len));
    o.int4(tocome);
    o.int4(n1);
    o.int4(n2);
    o.int4(lo1);
    o.int4(hi1);
    o.int4(lo2);
    o.int4(hi2);
  };
  // An empty section is one record with an upper bound of 0: n1 = 0 and n2 = 5 give rows 1 to 0
  // and columns 1 to 5. Leaving here also keeps n1 = 0 away from the division below.
  if (n1 == 0 || n2 == 0) {
    head(1, 1, n1, 1, n2);
    ha::put(run, unit, o, false, tr, st);
    return;
  }
  if (n1 <= p) {
    // Whole columns fit, so a record takes as many as it can: p = 11, n1 = 4 and n2 = 5 give c = 2
    // and k = 3, for columns 1 to 2, 3 to 4 and 5.
    const int c = p / n1;
    const int k = (n2 - 1) / c + 1;
    int tocome = k;
    for (int j = 1; j <= n2; j += c) {
      const int cnt = std::min(c, n2 - j + 1);
      head(tocome, 1, n1, j, j + cnt - 1);
      o.reserve(o.size() + static_cast<size_t>(cnt) * n1 * 4);
      // Copied column by column because in xw2 neighbouring columns lie d1 items apart, not n1.
      for (int jj = j; jj < j + cnt; ++jj) o.bytes(col(jj), static_cast<size_t>(n1) * sizeof(T));
      if (!ha::put(run, unit, o, false, tr, st)) return;
      --tocome;
    }
    if (tocome != 0) {
      TSTEQI(run, tocome, 0, "E 4 210", st);
      tr.internal();
    }
    return;
  }
  // A column longer than a record is cut into pieces, and no record spans two columns. p = 11, n1
  // = 25 and n2 = 2 give three pieces a column (rows 1 to 11, 12 to 22, 23 to 25), so k = 6.
  const int64_t k = int64_t((n1 - 1) / p + 1) * n2;
  int64_t tocome = k;
  for (int j = 1; j <= n2; ++j) {
    for (int i = 1; i <= n1; i += p) {
      const int cnt = std::min(p, n1 - i + 1);
      head(static_cast<int>(tocome), i, i + cnt - 1, j, j);
      o.bytes(col(j) + (i - 1), static_cast<size_t>(cnt) * sizeof(T));
      if (!ha::put(run, unit, o, false, tr, st)) return;
      --tocome;
    }
  }
  if (tocome != 0) {
    TSTEQI(run, static_cast<int>(tocome), 0, "E 4 310", st);
    tr.internal();
  }
}

// Treats n1 * n2 consecutive items of a one-dimensional store, from item first on, as a matrix
// held by columns. The position is checked only when both counts are at least 1, since otherwise
// no item is read.
template <class T>
void xw1(Run& run, Text name, int unit, int dsize, const T* store, int first, int n1, int n2,
         int cap, Text blanks, Status& st) {
  Trace tr(run, name, st);
  if (!ha::check_le(run, 0, n1, "E 1 120", tr, st, true)) return;
  if (!ha::check_le(run, 0, n2, "E 1 130", tr, st, true)) return;
  if (n1 >= 1 && n2 >= 1) {
    if (!ha::check_le(run, 1, first, "E 1 110", tr, st, true)) return;
    if (!ha::check_le(run, int64_t(first) + int64_t(n1) * n2 - 1, dsize, "E 1 140", tr, st, true))
      return;
  }
  // The most matrix values one record may hold; cap = 20 gives 11. It must be at least 1 because
  // write_2d divides by it and steps its row loop by it.
  const int p = cap - 9;
  if (!ha::check_le(run, 1, p, "E 1 150", tr, st, true)) return;
  // With first = 5 and n1 = 3, column 2 starts at offset 4 + 3 = 7, which is item 8 of the store.
  auto col = [&](int j) { return store + (first - 1) + int64_t(j - 1) * n1; };
  write_2d<T>(run, tr, unit, col, n1, n2, p, blanks, st);
}

// Writes the n1 by n2 section that starts at row i0, column j0 of a store of d1 rows held by
// columns. Each dimension is checked on its own, so unlike in xw1 an empty row range does not
// excuse a bad column range.
template <class T>
void xw2(Run& run, Text name, int unit, int d1, int d2, const T* store, int i0, int j0, int n1,
         int n2, int cap, Text blanks, Status& st) {
  Trace tr(run, name, st);
  if (!ha::check_le(run, 0, n1, "E 1 150", tr, st, true)) return;
  if (!ha::check_le(run, 0, n2, "E 1 160", tr, st, true)) return;
  if (n1 >= 1) {
    if (!ha::check_le(run, 1, i0, "E 1 110", tr, st, true)) return;
    if (!ha::check_le(run, i0, d1, "E 1 130", tr, st, true)) return;
    if (!ha::check_le(run, int64_t(i0) + n1 - 1, d1, "E 1 170", tr, st, true)) return;
  }
  if (n2 >= 1) {
    if (!ha::check_le(run, 1, j0, "E 1 120", tr, st, true)) return;
    if (!ha::check_le(run, j0, d2, "E 1 140", tr, st, true)) return;
    if (!ha::check_le(run, int64_t(j0) + n2 - 1, d2, "E 1 180", tr, st, true)) return;
  }
  const int p = cap - 9;
  if (!ha::check_le(run, 1, p, "E 1 190", tr, st, true)) return;
  // With n1 = 0 the checks above leave d1 unexamined, so it can be negative here; write_2d does
  // not call col in that case.
  const int64_t rows = d1 < 0 ? 0 : d1;
  // With d1 = 10, i0 = 3 and j0 = 4, column 1 of the section starts at offset 2 + 3 * 10 = 32.
  auto col = [&](int j) { return store + (i0 - 1) + (int64_t(j0) + j - 2) * rows; };
  write_2d<T>(run, tr, unit, col, n1, n2, p, blanks, st);
}

}  // namespace

// Writes only the first used characters of each string. The position is checked even for n = 0, so
// unlike with check_1d an empty write still needs first within 1 to dcount.
void XMPWCB(Run& run, int unit, int dcount, CStrs store, int first, int n, int used, int cap,
            Text blanks, Status& st) {
  Trace tr(run, "XMPWCB", st);
  if (!ha::check_le(run, 1, first, "E 1 110", tr, st)) return;
  if (!ha::check_le(run, first, dcount, "E 1 120", tr, st)) return;
  if (!ha::check_le(run, 0, n, "E 1 130", tr, st)) return;
  if (!ha::check_le(run, int64_t(first) + n - 1, dcount, "E 1 140", tr, st)) return;
  if (!ha::check_le(run, 1, used, "E 1 142", tr, st)) return;
  // With the check before it, this makes elen at least 1 ahead of the division below.
  if (!ha::check_le(run, used, store.elen, "E 1 145", tr, st)) return;
  // Reckoned with the full length, not with used: cap = 100 and elen = 12 give 8 strings a record,
  // however small used is.
  const int s = (cap - 4) / store.elen;
  if (!ha::check_le(run, 1, s, "E 1 150", tr, st)) return;
  write_counted(run, tr, unit, store.p, store.elen, used, first, n, s, true, blanks, true, st);
}

void XW1I2B(Run& run, int unit, int dsize, const int32_t* store, int first, int n1, int n2, int cap,
            Text blanks, Status& st) {
  xw1(run, "XW1I2B", unit, dsize, store, first, n1, n2, cap, blanks, st);
}
void XW1R2B(Run& run, int unit, int dsize, const float* store, int first, int n1, int n2, int cap,
            Text blanks, Status& st) {
  xw1(run, "XW1R2B", unit, dsize, store, first, n1, n2, cap, blanks, st);
}
void XW2I2B(Run& run, int unit, int d1, int d2, const int32_t* store, int i0, int j0, int n1,
            int n2, int cap, Text blanks, Status& st) {
  xw2(run, "XW2I2B", unit, d1, d2, store, i0, j0, n1, n2, cap, blanks, st);
}
void XW2R2B(Run& run, int unit, int d1, int d2, const float* store, int i0, int j0, int n1, int n2,
            int cap, Text blanks, Status& st) {
  xw2(run, "XW2R2B", unit, d1, d2, store, i0, j0, n1, n2, cap, blanks, st);
}

void WR1C1B(Run& run, int unit, int dsize, CStrs store, int first, int n, int cap, Text blanks,
            Status& st) {
  Trace tr(run, "WR1C1B", st);
  // Whole strings only, the remainder being dropped: cap = 100 and elen = 12 give 96 / 12 = 8.
  const int q = (cap - 4) / store.elen;
  if (!check_1d(run, tr, dsize, first, n, q, st)) return;
  write_counted(run, tr, unit, store.p, store.elen, store.elen, first, n, q, true, blanks, false,
                st);
}
void WR1I1B(Run& run, int unit, int dsize, const int32_t* store, int first, int n, int cap,
            Text blanks, Status& st) {
  Trace tr(run, "WR1I1B", st);
  // Four places of the capacity are set aside for the blanks and the three counts; the rest take
  // one number each.
  if (!check_1d(run, tr, dsize, first, n, cap - 4, st)) return;
  write_counted(run, tr, unit, reinterpret_cast<const char*>(store), 4, 4, first, n, cap - 4, true,
                blanks, false, st);
}
void WR1R1B(Run& run, int unit, int dsize, const float* store, int first, int n, int cap,
            Text blanks, Status& st) {
  Trace tr(run, "WR1R1B", st);
  if (!check_1d(run, tr, dsize, first, n, cap - 4, st)) return;
  write_counted(run, tr, unit, reinterpret_cast<const char*>(store), 4, 4, first, n, cap - 4, true,
                blanks, false, st);
}
void WR1C1(Run& run, int unit, int dsize, CStrs store, int first, int n, int cap, Status& st) {
  Trace tr(run, "WR1C1", st);
  // Without leading blanks only three places are set aside: cap = 99 and elen = 12 give 8 strings,
  // where WR1C1B would get 7.
  const int q = (cap - 3) / store.elen;
  if (!check_1d(run, tr, dsize, first, n, q, st)) return;
  write_counted(run, tr, unit, store.p, store.elen, store.elen, first, n, q, false, Text(), false,
                st);
}
void WR1I1(Run& run, int unit, int dsize, const int32_t* store, int first, int n, int cap,
           Status& st) {
  Trace tr(run, "WR1I1", st);
  if (!check_1d(run, tr, dsize, first, n, cap - 3, st)) return;
  write_counted(run, tr, unit, reinterpret_cast<const char*>(store), 4, 4, first, n, cap - 3, false,
                Text(), false, st);
}
void WR1R1(Run& run, int unit, int dsize, const float* store, int first, int n, int cap,
           Status& st) {
  Trace tr(run, "WR1R1", st);
  if (!check_1d(run, tr, dsize, first, n, cap - 3, st)) return;
  write_counted(run, tr, unit, reinterpret_cast<const char*>(store), 4, 4, first, n, cap - 3, false,
                Text(), false, st);
}

}  // namespace kv
