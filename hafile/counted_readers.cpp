// Counted data records read into the caller's stores, every count checked
// as it comes, and whole counted sequences skipped.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/le_bytes.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {
namespace {

// Compares the record's leading bytes with the expected blanks. It moves the reader it is given,
// so callers pass a fresh one set to the start of the record and keep their own place in the
// items.
bool blanks_ok(Run& run, int unit, PayloadIn& in, Text blanks, Text code, Trace& tr) {
  const unsigned char* b = in.take(static_cast<size_t>(blanks.len));
  if (!b) return true;  // a short record is reported by the caller
  if (std::memcmp(b, blanks.p, static_cast<size_t>(blanks.len)) == 0) return true;
  return ha::no_blanks(run, unit, code, tr);
}

// What the checks of the counted records say is wrong with a record.
constexpr const char* kToCome = "a record counts %1 records to come where %2 are due.";

// How a 1-dimensional reader stores and checks.
struct Counted1 {
  Trace& tr;
  // Addressing in bytes lets one routine serve strings, integers and reals.
  char* base;  // element i at base + (i - 1) * stride
  int stride;
  int width;  // bytes read per value
  // Stride, width and store differ only for strings of another length than the elements. With
  // 8-character strings and 20-byte elements, stride is 20 and width and store are 8; the other 12
  // bytes of an element are not written.
  int store;  // bytes stored per value (<= stride)
  bool hasblanks;
  Text blanks;
  bool incpar;  // capacity by INCPAR with capname, else "E 3 240"
  Text capname;
  char form;  // read-failure reports
};

// A record holds the blanks if any, the number of records to come with itself included, the
// array's total, the number h held here, and h values. Records are read until that first number
// reaches 1. p is the store position of the next value and sum the values counted so far, both in
// 64 bits. nread is the total stated by the first record, so after a failure it may exceed what
// was stored.
void read_counted(Run& run, const Counted1& c, int unit, int cap, int first, int& nread,
                  Status& st) {
  Trace& tr = c.tr;
  int64_t p = first, sum = 0;
  int prev = 0;
  bool firstrec = true;
  std::vector<unsigned char> buf;
  nread = 0;
  for (;;) {
    int ios = ha::read_record(run, unit, buf);
    // The end of the file met before the countdown is over also leaves here, as a failed read.
    if (ios != 0) return ha::read_report(run, unit, ios, c.form, tr, st);
    PayloadIn in(buf);
    if (c.hasblanks) in.take(static_cast<size_t>(c.blanks.len));
    const int tocome = in.int4();
    const int total = in.int4();
    const int h = in.int4();
    const unsigned char* vals = nullptr;
    // A negative h must not be turned into a size_t, where it would become huge; it skips the take
    // and is refused by the check against 0 below.
    if (h > 0) vals = in.take(static_cast<size_t>(h) * static_cast<size_t>(c.width));
    if (!in.ok()) return ha::read_report(run, unit, ha::short_record_ios(), c.form, tr, st);
    if (!ha::record_le(run, unit, 0, h, "a record holds %2 values.", "E 1 210", tr)) return;
    if (!ha::record_le(run, unit, h, total, "a record holds %1 values of an array of %2.",
                       "E 1 220", tr))
      return;
    // Checked after the length, so that a short record is reported as such and not as one without
    // blanks.
    if (c.hasblanks) {
      PayloadIn b(buf);
      if (!blanks_ok(run, unit, b, c.blanks, "E 2 225", tr)) return;
    }
    // Counts must fall by one: after 3 come 2 and 1. A lost or repeated record breaks the
    // sequence. The first record has nothing before it to compare with.
    if (!firstrec && !ha::record_eq(run, unit, tocome, int64_t(prev) - 1, kToCome, "E 2 230", tr))
      return;
    // Room is checked for the whole array before its first value is stored. With first 5 and a
    // total of 10, the store needs 14 places.
    if (firstrec) {
      nread = total;
      if (c.incpar) {
        if (!ha::room_for(run, unit, int64_t(first) - 1 + total, cap, c.capname, tr)) return;
      } else if (!ha::record_le(run, unit, int64_t(first) - 1 + total, cap,
                                "a record asks for %1 places where the store has %2.", "E 3 240",
                                tr)) {
        return;
      }
    }
    if (!ha::record_eq(run, unit, total, nread,
                       "a record gives the array %1 values where the first gave %2.", "E 4 250",
                       tr))
      return;
    // Values within the capacity only.
    const int64_t room = std::max<int64_t>(0, int64_t(cap) - p + 1);
    // The total fits, but the values held by the records together are compared with it only after
    // the loop, so each copy is cut to the room left. With cap 12, first 1, a total of 12 and
    // records of 10 and 5 values, the second has room for 2 and stores those.
    const int64_t n = std::min<int64_t>(std::max(h, 0), room);
    if (n > 0 && c.store == c.width && c.stride == c.width) {
      // Values stored as they lie in the record: one copy.
      std::memcpy(c.base + (p - 1) * c.stride, vals, static_cast<size_t>(n * c.width));
    } else {
      for (int64_t i = 0; i < n; ++i)
        std::memcpy(c.base + (p - 1 + i) * c.stride, vals + i * c.width,
                    static_cast<size_t>(c.store));
    }
    // Both advance by the full h, not by the number stored, so surplus values show in the final
    // comparison: in the example above, 15 against 12.
    sum += std::max(h, 0);
    p += std::max(h, 0);
    prev = tocome;
    firstrec = false;
    // A first record that states 0 or less also ends the loop; later ones reach 1 first because of
    // the countdown check.
    if (tocome <= 1) break;
  }
  ha::record_eq(run, unit, sum, nread, "the records hold %1 values of an array of %2.", "E 4 260",
                tr);
}

// Two-dimensional records; put(i, j, src) stores value (i, j) of the array.
template <class Place>
void read_2d(Run& run, Trace& tr, int unit, Text blanks, int& rows, int& cols, Place place,
             Status& st) {
  // Place decides where values go: room() is called once with the first record's sizes, before
  // anything is stored, and column() copies one column's piece of a block. count is in 64 bits
  // because it adds up products of two extents.
  int64_t count = 0;
  int prev = 0;
  bool firstrec = true;
  std::vector<unsigned char> buf;
  for (;;) {
    int ios = ha::read_record(run, unit, buf);
    if (ios != 0) return ha::read_report(run, unit, ios, 's', tr, st);
    PayloadIn in(buf);
    in.take(static_cast<size_t>(blanks.len));
    // After the blanks come the records to come, the array's two sizes, the block's first and last
    // index in each dimension, and then its values.
    const int tocome = in.int4();
    const int n1 = in.int4(), n2 = in.int4();
    const int lo1 = in.int4(), hi1 = in.int4(), lo2 = in.int4(), hi2 = in.int4();
    if (!in.ok()) return ha::read_report(run, unit, ha::short_record_ios(), 's', tr, st);
    PayloadIn b(buf);
    if (!blanks_ok(run, unit, b, blanks, "E 2 205", tr)) return;
    if (!firstrec && !ha::record_eq(run, unit, tocome, int64_t(prev) - 1, kToCome, "E 2 210", tr))
      return;
    // In these texts %1 and %2 stand for the two numbers compared, in the order of the call.
    const char* const from = "a record's block begins at %2 in a dimension.";
    const char* const to = "a record's block ends at %2 in a dimension before it begins at %1.";
    const char* const past = "a record's block ends at %1 in a dimension of size %2.";
    if (!ha::record_le(run, unit, 1, lo1, from, "E 2 220", tr)) return;
    if (!ha::record_le(run, unit, 1, lo2, from, "E 2 230", tr)) return;
    // An empty dimension has bounds such as 1 to 0, so the order of first and last is required
    // only where the size is positive. With the checks of hi1 and hi2 against the sizes, this
    // keeps the block inside the array.
    if (n1 > 0 && !ha::record_le(run, unit, lo1, hi1, to, "E 2 240", tr)) return;
    if (n2 > 0 && !ha::record_le(run, unit, lo2, hi2, to, "E 2 250", tr)) return;
    if (!ha::record_le(run, unit, hi1, n1, past, "E 2 260", tr)) return;
    if (!ha::record_le(run, unit, hi2, n2, past, "E 2 270", tr)) return;
    if (firstrec) {
      rows = n1;
      cols = n2;
      if (!place.room(unit, n1, n2, tr)) return;
    }
    const char* const sizes = "a record gives a dimension the size %1 where the first gave %2.";
    // The block was checked against this record's own sizes; only their equality with the first
    // record's makes the earlier room() check hold for it too.
    if (!ha::record_eq(run, unit, n1, rows, sizes, "E 3 330", tr)) return;
    if (!ha::record_eq(run, unit, n2, cols, sizes, "E 3 340", tr)) return;
    const int64_t r = std::max<int64_t>(0, int64_t(hi1) - lo1 + 1);
    const int64_t c = std::max<int64_t>(0, int64_t(hi2) - lo2 + 1);
    // The values are taken last, when the bounds that give their number have passed. An empty
    // block takes nothing and leaves v null.
    const unsigned char* v = (r * c > 0) ? in.take(static_cast<size_t>(r * c * 4)) : nullptr;
    if (r * c > 0 && !v) return ha::read_report(run, unit, ha::short_record_ios(), 's', tr, st);
    // Values lie column by column. For rows 3 to 5 and columns 2 to 3, r is 3, so the second
    // column starts 12 bytes on and goes to column 3 from row 3.
    if (v)
      for (int64_t j = 0; j < c; ++j)
        place.column(lo1, static_cast<int>(lo2 + j), r, v + j * r * 4);
    count += r * c;
    prev = tocome;
    firstrec = false;
    if (tocome <= 1) break;
  }
  ha::record_eq(run, unit, count, int64_t(rows) * cols,
                "the records hold %1 values of an array of %2.", "E 4 360", tr);
}

constexpr const char* kRoom = "a record asks for %1 places where the store has %2.";

// Places the array in a vector from position first, columns following each other without gaps.
// room() must come before column(), because it records the column length.
template <class T>
struct Place1 {
  Run& run;
  T* store;
  int cap, first;
  int n1 = 0;
  bool room(int unit, int r, int c, Trace& tr) {
    n1 = r;
    return ha::record_le(run, unit, int64_t(first) + int64_t(r) * c - 1, cap, kRoom, "E 3 310", tr);
  }
  void column(int lo1, int j, int64_t n, const unsigned char* src) {
    if (n <= 0) return;  // an empty array may have no store at all
    // With first 11, columns of 4 and a piece that starts at row 2 of column 3, the offset is 10 +
    // 8 + 1 = 19, which is position 20.
    std::memcpy(store + (first - 1) + int64_t(j - 1) * n1 + (lo1 - 1), src,
                static_cast<size_t>(n) * 4);
  }
};

// Places the array as a section of a d1 by d2 matrix, its element (1, 1) at (i0, j0). Here columns
// lie d1 apart whatever the array's own size, so nothing has to be remembered from room().
template <class T>
struct Place2 {
  Run& run;
  T* store;
  int d1, d2, i0, j0;
  bool room(int unit, int r, int c, Trace& tr) {
    if (!ha::record_le(run, unit, int64_t(i0) - 1 + r, d1, kRoom, "E 3 310", tr)) return false;
    return ha::record_le(run, unit, int64_t(j0) - 1 + c, d2, kRoom, "E 3 320", tr);
  }
  void column(int lo1, int j, int64_t n, const unsigned char* src) {
    if (n <= 0) return;
    // With d1 10, i0 3 and j0 2, element (1, 2) goes to offset 2 + 2 * 10 = 22, which is row 3,
    // column 3 of the store.
    std::memcpy(store + (int64_t(i0) - 1 + lo1 - 1) + (int64_t(j0) - 1 + j - 1) * d1, src,
                static_cast<size_t>(n) * 4);
  }
};

// T must be a 4-byte type, as the copies count 4 bytes a value. first must lie in the store even
// for an empty array, so a caller with nothing to place still has to offer one place.
template <class T>
void xr1(Run& run, Text name, int unit, int cap, T* store, int first, int& rows, int& cols,
         Text blanks, Status& st) {
  Trace tr(run, name, st);
  if (!ha::check_le(run, 1, first, "E 1 110", tr, st)) return;
  if (!ha::check_le(run, first, cap, "E 1 120", tr, st)) return;
  Place1<T> p{run, store, cap, first};
  read_2d(run, tr, unit, blanks, rows, cols, p, st);
}

// The start must lie inside the store in both dimensions before a record is read; whether the
// whole array fits is known only from the first record. rows and cols stay unset if that record
// fails its own checks.
template <class T>
void xr2(Run& run, Text name, int unit, int d1, int d2, T* store, int i0, int j0, int& rows,
         int& cols, Text blanks, Status& st) {
  Trace tr(run, name, st);
  if (!ha::check_le(run, 1, i0, "E 1 110", tr, st)) return;
  if (!ha::check_le(run, 1, j0, "E 1 120", tr, st)) return;
  if (!ha::check_le(run, i0, d1, "E 1 130", tr, st)) return;
  if (!ha::check_le(run, j0, d2, "E 1 140", tr, st)) return;
  Place2<T> p{run, store, d1, d2, i0, j0};
  read_2d(run, tr, unit, blanks, rows, cols, p, st);
}

// The counted 1-dimensional readers but XMRCBD: values of elen bytes each,
// stored whole; the capacity checked by INCPAR (incpar) or with "E 3 240".
void read_1d(Run& run, Text name, int unit, int cap, char* base, int elen, int first, int& nread,
             bool hasblanks, Text blanks, bool incpar, Text capname, Status& st) {
  Trace tr(run, name, st);
  nread = 0;
  if (!ha::check_le(run, 1, first, "E 1 110", tr, st)) return;
  if (!ha::check_le(run, first, cap, "E 1 120", tr, st)) return;
  // Stride, width and store are all elen here, so read_counted copies each record's values in one
  // piece. Strings on the file must therefore have the length of the store's elements.
  Counted1 c{tr, base, elen, elen, elen, hasblanks, blanks, incpar, capname, 'k'};
  read_counted(run, c, unit, cap, first, nread, st);
}

// Passes over nseq counted sequences, reading just the blanks and the count of records to come at
// the head of each record. The countdown is still checked, so a break in a sequence is noticed.
void skip(Run& run, Text name, int unit, int nseq, bool hasblanks, Text blanks, Status& st) {
  Trace tr(run, name, st);
  if (!ha::check_le(run, 1, nseq, "E 1 110", tr, st)) return;
  const int bl = hasblanks ? blanks.len : 0;
  std::vector<unsigned char> b(static_cast<size_t>(bl + 4));
  // Reads the head of the next record and sets t to its count. bcode is the code reported for
  // wrong blanks, so each call site can be told apart; t is unchanged on failure.
  auto rec = [&](int& t, Text bcode) -> bool {
    const int ios = ha::read_prefix(run, unit, b.data(), bl + 4);
    if (ios != 0) {
      ha::read_report(run, unit, ios, 's', tr, st);
      return false;
    }
    if (hasblanks && std::memcmp(b.data(), blanks.p, static_cast<size_t>(bl)) != 0)
      return ha::no_blanks(run, unit, bcode, tr);
    t = get_int4(b.data() + bl);
    return true;
  };
  for (int s = 0; s < nseq; ++s) {
    int t = 0;
    if (!rec(t, "E 2 115")) return;
    if (!ha::record_le(run, unit, 1, t, "a record counts %2 records to come.", "E 2 120", tr))
      return;
    // A count of 1 means that the sequence is this one record.
    if (t == 1) continue;
    int prev = t;
    // The records between the first and the last. With t 4 the loop expects 3 and 2, and the read
    // after it expects 1; with t 2 the loop does not run.
    for (int k = 0; k < t - 2; ++k) {
      int u = 0;
      if (!rec(u, "E 2 125")) return;
      if (!ha::record_eq(run, unit, u, int64_t(prev) - 1, kToCome, "E 2 130", tr)) return;
      prev = u;
    }
    int u = 0;
    if (!rec(u, "E 2 135")) return;
    if (!ha::record_eq(run, unit, u, int64_t(prev) - 1, kToCome, "E 2 140", tr)) return;
    if (!ha::record_eq(run, unit, u, 1, kToCome, "E 2 150", tr)) return;
  }
}

}  // namespace

// Reads strings of lentoread bytes into elements of store.elen bytes. Unlike read_1d it does not
// require first to be within cap, so an empty array can be read with first 1 and cap 0; the room
// is checked when the first record gives the total.
void XMRCBD(Run& run, int unit, int cap, Text capname, Strs store, int first, int lentoread,
            int& nread, Text blanks, Status& st) {
  Trace tr(run, "XMRCBD", st);
  nread = 0;
  if (!ha::check_le(run, 1, first, "E 1 110", tr, st)) return;
  if (!ha::check_le(run, 1, lentoread, "E 1 140", tr, st)) return;
  if (cap >= 1 && lentoread > store.elen) {
    // The report lines use a Status of their own, so an error in writing one does not reach st,
    // and the closing fail follows in any case.
    Status ms;
    KVTO(run, "\\n  **STOP because of attempt to read", ms);
    KVTO1(run, "  more characters from unit %i", " ", unit, ms);
    KVTO(run, "   than there is room for in the receiving", ms);
    KVTO(run, "    character variables.", ms);
    KVTO1(run, "    LENTOREAD = %i", " ", lentoread, ms);
    KVTO1(run, "    LEN(ARR(1)) = %i", " ", store.elen, ms);
    return tr.fail("E-ATTEMPT TO READ TOO MANY CHARACTERS");
  }
  // Where cap is at least 1, the check above has made this lentoread. The smaller length matters
  // for a store without elements, which that check lets through.
  const int w = std::min(lentoread, store.elen);
  Counted1 c{tr, store.p, store.elen, lentoread, w, true, blanks, true, capname, 's'};
  read_counted(run, c, unit, cap, first, nread, st);
}

void R1C1BD(Run& run, int unit, int cap, Text capname, Strs store, int first, int& nread,
            Text blanks, Status& st) {
  read_1d(run, "R1C1BD", unit, cap, store.p, store.elen, first, nread, true, blanks, true, capname,
          st);
}
void R1I1BD(Run& run, int unit, int cap, Text capname, int32_t* store, int first, int& nread,
            Text blanks, Status& st) {
  read_1d(run, "R1I1BD", unit, cap, reinterpret_cast<char*>(store), 4, first, nread, true, blanks,
          true, capname, st);
}
void R1R1BD(Run& run, int unit, int cap, Text capname, float* store, int first, int& nread,
            Text blanks, Status& st) {
  read_1d(run, "R1R1BD", unit, cap, reinterpret_cast<char*>(store), 4, first, nread, true, blanks,
          true, capname, st);
}
// Without a name for the capacity, too little room is reported under "E 3 240" and not by way of
// room_for.
void RD1I1B(Run& run, int unit, int cap, int32_t* store, int first, int& nread, Text blanks,
            Status& st) {
  read_1d(run, "RD1I1B", unit, cap, reinterpret_cast<char*>(store), 4, first, nread, true, blanks,
          false, Text(), st);
}
// Records of this form have no leading blanks and begin directly with the count of records to
// come.
void RD1C1(Run& run, int unit, int cap, Strs store, int first, int& nread, Status& st) {
  read_1d(run, "RD1C1", unit, cap, store.p, store.elen, first, nread, false, Text(), false, Text(),
          st);
}
void RD1I1(Run& run, int unit, int cap, int32_t* store, int first, int& nread, Status& st) {
  read_1d(run, "RD1I1", unit, cap, reinterpret_cast<char*>(store), 4, first, nread, false, Text(),
          false, Text(), st);
}
// The reals are copied byte for byte as they lie in the record, without conversion, just as the
// integers are.
void RD1R1(Run& run, int unit, int cap, float* store, int first, int& nread, Status& st) {
  read_1d(run, "RD1R1", unit, cap, reinterpret_cast<char*>(store), 4, first, nread, false, Text(),
          false, Text(), st);
}

void XR2I1B(Run& run, int unit, int cap, int32_t* store, int first, int& rows, int& cols,
            Text blanks, Status& st) {
  xr1(run, "XR2I1B", unit, cap, store, first, rows, cols, blanks, st);
}
void XR2R1B(Run& run, int unit, int cap, float* store, int first, int& rows, int& cols, Text blanks,
            Status& st) {
  xr1(run, "XR2R1B", unit, cap, store, first, rows, cols, blanks, st);
}
void XR2I2B(Run& run, int unit, int d1, int d2, int32_t* store, int i0, int j0, int& rows,
            int& cols, Text blanks, Status& st) {
  xr2(run, "XR2I2B", unit, d1, d2, store, i0, j0, rows, cols, blanks, st);
}
void XR2R2B(Run& run, int unit, int d1, int d2, float* store, int i0, int j0, int& rows, int& cols,
            Text blanks, Status& st) {
  xr2(run, "XR2R2B", unit, d1, d2, store, i0, j0, rows, cols, blanks, st);
}

void SKAR(Run& run, int unit, int nseq, Status& st) {
  skip(run, "SKAR", unit, nseq, false, Text(), st);
}
void SKARB(Run& run, int unit, int nseq, Text blanks, Status& st) {
  skip(run, "SKARB", unit, nseq, true, blanks, st);
}

}  // namespace kv
