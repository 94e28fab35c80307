// Header listing and array-size queries: item counts without reading data,
// the list of headers in file order, shape comparison, the sizes text
// (3x4x5) and the echo line of an array read or written.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/le_bytes.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {

// The search leaves the file just past the header record, which is where HAHMD0 has to start. If
// the length check or the search fails, count keeps the caller's value.
void HAHMD1(Run& run, int unit, Text header, int64_t& count, Status& st) {
  Trace tr(run, "HAHMD1", st);
  if (header.len != 4) return tr.fail("E-UNEXPECTED HEADER LENGTH");
  bool found = false;
  PS4BFS(run, unit, header, found, st);
  if (st.error()) return;
  if (!found) {
    // A separate status takes the outcome of printing, so the caller gets the "not found" error
    // set below whatever the message calls do.
    Status ms;
    KVTO1(run, "\\n There is no header '%s' on the file.", header, 0, ms);
    KVTUN(run, unit);
    return tr.fail("E-HEADER NOT FOUND");
  }
  HAHMD0(run, unit, count, st);
}

// The file must stand just after a header record. The number of items comes from the type and
// sizes that RDR2HA returns, so the array's data is not read.
void HAHMD0(Run& run, int unit, int64_t& count, Status& st) {
  Trace tr(run, "HAHMD0", st);
  FixedStr<2> type;
  FixedStr<4> stor;
  FixedStr<70> ln;
  int ndim = 0;
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
  RDR2HA(run, unit, type, stor, 7, ndim, sizes, ln, st);
  if (st.error()) return;
  // For 1C only the first size counts: sizes 10 and 12 give 10, not 120.
  if (type == "1C") {
    count = sizes[0];
  } else {
    count = 1;
    for (int i = 0; i < ndim && i < 7; ++i) {
      const int64_t v = sizes[i];
      // Dividing the limit before multiplying keeps the product from overflowing and holds it at
      // 2^40. With sizes 2^20, 2^20 and 2 the count reaches 2^40 after two steps; then 2^40
      // exceeds 2^40 / 2, so it stays there. The test for zero prevents a division by zero, and a
      // zero size makes the count 0.
      count = (v != 0 && std::abs(count) > (int64_t{1} << 40) / std::abs(v)) ? (int64_t{1} << 40)
                                                                             : count * v;
    }
  }
  // Steps back to before the header. When an earlier step fails this is not reached, and the file
  // stays where that step left it.
  ha::backspace(run, unit, 2, st);
}

void RHMD1(Run& run, int unit, bool blanks, int64_t& count, Status& st) {
  Trace tr(run, "RHMD1", st);
  const int n = blanks ? 12 : 8;
  unsigned char b[12];
  const int ios = ha::read_prefix(run, unit, b, n);
  if (ios != 0) return ha::read_report(run, unit, ios, 's', tr, st);
  // With blanks the two integers are at bytes 4 and 8 of the record, otherwise at 0 and 4.
  const int off = blanks ? 4 : 0;
  const int tocome = get_int4(b + off);
  count = get_int4(b + off + 4);
  // tocome includes the record just read, so 1 means the array ends here and there is nothing to
  // skip.
  if (tocome >= 2) {
    // The skipper starts at the array's second record and passes exactly
    // the remaining records.
    if (blanks)
      SKARB(run, unit, 1, "    ", st);
    else
      SKAR(run, unit, 1, st);
  }
}

// The two styles leave the file in different places: HAHMD0 steps back to the header, while RHMD1
// goes on past the array. A header that may be absent gives found false and count -1 without an
// error.
void RHMDV2(Run& run, int unit, Text wtype, Text header, bool mustfind, bool& found, int64_t& count,
            Status& st) {
  Trace tr(run, "RHMDV2", st);
  PS4BFS(run, unit, header, found, st);
  if (st.error()) return;
  if (!found) {
    count = -1;
    if (!mustfind) return;
    Status ms;
    KVTO1(run, "%s", "Header \"" + header.str() + "\" not found.", 0, ms);
    return tr.internal("E-Header not found");
  }
  if (wtype.sv() == "ha") {
    HAHMD0(run, unit, count, st);
  } else if (wtype.sv() == "4b") {
    RHMD1(run, unit, true, count, st);
  } else {
    return tr.internal("E-Unexpected ReadStyle:" + wtype.str());
  }
}

// With countonly set, list is not touched and cap is not checked. The file is rewound before and
// after the listing, but a failure returns without the second rewind.
void LSTHD2(Run& run, int unit, bool countonly, int cap, Text capname, FixedStr<4>* list,
            int& count, Status& st) {
  Trace tr(run, "LSTHD2", st);
  count = 0;
  ha::rewind(run, unit, st);
  if (st.error()) return;
  unsigned char b[4];
  int next = 0;
  while ((next = ha::next_header(run, unit, b, tr, st)) == 1) {
    const Text h(reinterpret_cast<char*>(b), 4);
    ++count;
    if (!countonly) {
      // The count is already raised here, and this check is the only guard on the store below. If
      // it fails, count includes a header that is not in list.
      INCPAR(run, count, cap, capname, st);
      if (st.error()) return;
      list[count - 1] = h;
    }
  }
  if (next < 0) return;
  ha::rewind(run, unit, st);
}

// The vector grows as needed, so no capacity is checked. After a failed read it holds the headers
// met so far.
void LSTHD2(Run& run, int unit, std::vector<FixedStr<4>>& list, Status& st) {
  Trace tr(run, "LSTHD2", st);
  list.clear();
  ha::rewind(run, unit, st);
  if (st.error()) return;
  unsigned char b[4];
  int next = 0;
  while ((next = ha::next_header(run, unit, b, tr, st)) == 1)
    list.emplace_back(Text(reinterpret_cast<char*>(b), 4));
  if (next < 0) return;
  ha::rewind(run, unit, st);
}

// exact compares position by position, taking sizes beyond fdim as 1; same compares only the sizes
// above 1, in order. Expected 3x1x4 against found 3x4 is same but not exact, while 4x3 against 3x4
// is neither. A mismatch prints a message but does not itself set an error in st.
void KVCHMD(Run& run, const int expected[7], int fdim, const int found[7], bool& same, bool& exact,
            Status& st) {
  Trace tr(run, "KVCHMD", st);
  const int fd = fdim < 0 ? 0 : (fdim > 7 ? 7 : fdim);
  exact = true;
  for (int i = 0; i < fd; ++i)
    if (found[i] != expected[i]) exact = false;
  for (int i = fd; i < 7; ++i)
    if (expected[i] != 1) exact = false;
  if (exact) {
    same = true;
    return;
  }
  std::vector<int> e, f;
  for (int i = 0; i < 7; ++i)
    if (expected[i] > 1) e.push_back(expected[i]);
  for (int i = 0; i < fd; ++i)
    if (found[i] > 1) f.push_back(found[i]);
  same = e == f;
  if (same) return;
  int es[7] = {1, 1, 1, 1, 1, 1, 1};
  for (size_t i = 0; i < e.size(); ++i) es[i] = e[i];
  // Seven sizes of up to ten digits and their six "x"s.
  constexpr int kLen = 7 * 10 + 6;
  char t1[kLen], t2[kLen];
  int u1 = 0, u2 = 0;
  Status ms;
  KVCXSZ(run, static_cast<int>(e.size()), es, t1, kLen, u1, ms);
  KVCXSZ(run, fd, found, t2, kLen, u2, ms);
  if (ms.error()) {
    st = ms;
    return;
  }
  KVTO2(run, "\\n Expecting data of size %s but found data of size %s", " on the file.",
        Text(t1, u1), Text(t2, u2), 0, 0, ms);
  if (ms.error()) st = ms;
}

// Works on a copy of ndim, because KVCXSZ2 changes its argument, for example from 0 to 1. A
// negative ndim is refused here, though KVCXSZ2 accepts it.
void KVCXSZ(Run& run, int ndim, const int sizes[7], char* text, int textlen, int& used,
            Status& st) {
  Trace tr(run, "KVCXSZ", st);
  if (ndim < 0 || ndim > 7) return tr.internal("E-ACDIM is out of range");
  int n = ndim;
  KVCXSZ2(run, n, sizes, text, textlen, used, st);
}

void KVCXSZ2(Run& run, int& ndim, const int sizes[7], char* text, int textlen, int& used,
             Status& st) {
  Trace tr(run, "KVCXSZ2", st);
  if (ndim < 0) {
    ndim = 0;
    // A negative ndim asks for trailing ones to be dropped: 3,1,4,1,1,1,1 gives ndim 3 and the
    // text 3x1x4. If all sizes are 1, ndim becomes 0 and the text is a single 1.
    for (int i = 0; i < 7; ++i)
      if (sizes[i] == 0 || sizes[i] > 1) ndim = i + 1;
  }
  if (ndim > 7) ndim = 7;
  // Seven sizes of up to ten digits and their six "x"s.
  char s[7 * 10 + 6];
  char* e = s;
  if (ndim == 0) {
    *e++ = '1';
    ndim = 1;
  } else {
    for (int i = 0; i < ndim; ++i) {
      if (sizes[i] < 0) return tr.internal("E-Negative integer not allowed here");
      if (i > 0) *e++ = 'x';
      // to_chars adds no terminating null, so the text's length is known only from the returned
      // end pointer, and callers must rely on used.
      e = std::to_chars(e, s + sizeof s, sizes[i]).ptr;
    }
  }
  const int n = static_cast<int>(e - s);
  if (n > textlen) return tr.internal("E-CHAR not long enough");
  assign_fixed(text, textlen, Text(s, n));
  used = n;
}

void RPRWHS(Run& run, Text action, Text vtype, int ndim, const int sizes[7], bool hasheader,
            Text header, int linelimit, Status& st) {
  Trace tr(run, "RPRWHS", st);
  FixedStr<5> e;
  Status es;
  KVEHA(run, e, es);
  // With the echo off, the routine returns before its arguments are checked.
  if (e.trim() == "off") return;
  if (action.len != 1 || vtype.len != 1 || (hasheader && header.len != 4))
    return tr.internal("E-length error");
  // The line is built in place: its parts are at most 9 + 20 + 200 + 10 +
  // 4 + 3 characters.
  char line[256];
  int len = 0;
  auto add = [&](std::string_view t) {
    std::memcpy(line + len, t.data(), t.size());
    len += static_cast<int>(t.size());
  };
  if (action.at(1) == 'r')
    add("(Read ");
  else if (action.at(1) == 'w')
    add("(Written ");
  else
    return tr.internal("E-ACT or TYPE incorrect");
  if (vtype.at(1) == 'r')
    add("real array, size ");
  else if (vtype.at(1) == 'i')
    add("integer array, size ");
  else
    return tr.internal("E-ACT or TYPE incorrect");
  if (ndim > 7) {
    TSTLEI(run, ndim, 7, "E 1 110", st);
    return tr.fail();
  }
  int sz[7] = {1, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < ndim; ++i) sz[i] = sizes[i];
  char t[200];
  int used = 0;
  // The -1 makes KVCXSZ2 work out the dimensions, so sizes 5 and 1 print as 5. A finished line
  // reads (Read real array, size 3x4, header 'ABCD'.)
  int n = -1;
  KVCXSZ2(run, n, sz, t, 200, used, st);
  if (st.error()) return;
  add(std::string_view(t, static_cast<size_t>(used)));
  if (hasheader) {
    if (len > linelimit) {
      TSTLEI(run, len, linelimit, "E 3 120", st);
      return tr.fail();
    }
    add(", header '");
    add(header.sv());
    add("'");
  }
  add(".)");
  KVTO1(run, "%s", Text(line, len), 0, st);
}

}  // namespace kv
