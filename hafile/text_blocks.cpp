// Blocks of text lines moved between a text file, a direct-access scratch
// file, one header of a header-array file and the plain record form.
#include <algorithm>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"
#include "hafile/text_blocks.hpp"
#include "startup/close_position.hpp"
#include "startup/direct_records.hpp"

namespace kv {

namespace {

// Strings of a header are held at this length while they are moved.
constexpr int kHeldLen = 512;

using Line = FixedStr<kBlockLineLen>;

// Where a block comes from or goes to.
enum class Carrier { Text, Direct, Ha, FourB };

struct BlockAction {
  const char* name;
  Carrier from, to;
};

constexpr BlockAction kActions[] = {
    {"ttoha", Carrier::Text, Carrier::Ha},      {"dtoha", Carrier::Direct, Carrier::Ha},
    {"tto4b", Carrier::Text, Carrier::FourB},   {"dto4b", Carrier::Direct, Carrier::FourB},
    {"hatot", Carrier::Ha, Carrier::Text},      {"hatod", Carrier::Ha, Carrier::Direct},
    {"4btot", Carrier::FourB, Carrier::Text},   {"4btod", Carrier::FourB, Carrier::Direct},
    {"4bto4b", Carrier::FourB, Carrier::FourB},
};

const BlockAction* find_action(Text action) {
  const std::string_view a = trimmed(action);
  for (const BlockAction& b : kActions)
    if (a == b.name) return &b;
  return nullptr;
}

Text block_long_name(Text header) {
  if (eq_fixed(header, "QBFL")) return "Lines of the QORDA Input file";
  if (eq_fixed(header, "CMDF")) return "Lines of the Command file";
  if (eq_fixed(header, "STFL")) return "Lines of the STI file used to run QORDA";
  return "[Written by KVDT4B]";
}

// The failure of a read on unit (end of file or an error), traced.
void read_failed(Run& run, int unit, int ios, Trace& tr, Status& st) {
  if (ios == kIosEof)
    KVEOFE(run, unit, st);
  else
    KVRERR(run, unit, ios, st);
  tr.fail();
}

void write_failed(Run& run, int unit, int ios, Trace& tr, Status& st) {
  KVWERR(run, unit, ios, st);
  tr.fail();
}

// The next line of a text file, or record i of a direct-access file, in
// the 256-character buffer (cleared to blanks first); false after a
// failure (reported; an end of file only when eofok is not set).
bool read_line(Run& run, Carrier c, int unit, int reclen, int i, Line& buf, bool& eof, bool eofok,
               Trace& tr, Status& st) {
  buf.blank();
  eof = false;
  if (c == Carrier::Direct) {
    QBGTRC(run, unit, i, MutText(buf.c, reclen), st);
    return !st.error();
  }
  std::string line;
  const int ios = fl_read_line(run, unit, line);
  if (ios == kIosEof && eofok) {
    eof = true;
    return true;
  }
  if (ios != 0) {
    read_failed(run, unit, ios, tr, st);
    return false;
  }
  buf = Text(line);  // cut to 256 characters
  return true;
}

// Line i to a text file (up to its last non-blank character) or as record
// i of a direct-access file.
bool write_line(Run& run, Carrier c, int unit, int reclen, int i, Text line, Trace& tr,
                Status& st) {
  if (c == Carrier::Direct) {
    const std::string rec = [&] {
      std::string r(static_cast<size_t>(reclen), ' ');
      assign_fixed(r.data(), reclen, line);
      return r;
    }();
    QBPTRC(run, unit, i, Text(rec), st);
    return !st.error();
  }
  const int ios = fl_write_line(run, unit, trimmed(line));
  if (ios != 0) {
    write_failed(run, unit, ios, tr, st);
    return false;
  }
  return true;
}

// The record of the number of lines and their length in the plain record
// form.
bool put_count_record(Run& run, int unit, int n, int len, Trace& tr, Status& st) {
  PayloadOut o;
  o.blanks(4);
  o.int4(n);
  o.int4(len);
  const int ios = ha::write_record(run, unit, o, true);
  if (ios != 0) write_failed(run, unit, ios, tr, st);
  return ios == 0;
}

bool put_line_record(Run& run, int unit, Text line, int len, Trace& tr, Status& st) {
  PayloadOut o;
  o.blanks(4);
  o.text(line, len);
  const int ios = ha::write_record(run, unit, o, true);
  if (ios != 0) write_failed(run, unit, ios, tr, st);
  return ios == 0;
}

// After the header record of a plain-record block: the number of lines and
// their length. Both come from the file: negative ones mark it damaged.
bool get_count_record(Run& run, int unit, int& n, int& len, Trace& tr, Status& st) {
  std::vector<unsigned char> rec;
  int ios = ha::read_record(run, unit, rec);
  PayloadIn in(rec);
  in.take(4);
  n = in.int4();
  len = in.int4();
  if (ios == 0 && !in.ok()) ios = ha::short_record_ios();
  if (ios == 0 && (n < 0 || len < 0)) ios = kIosBadMarker;
  if (ios != 0) read_failed(run, unit, ios, tr, st);
  return ios == 0;
}

// The next line record: its L characters into buf (cleared first).
bool get_line_record(Run& run, int unit, int len, Line& buf, Trace& tr, Status& st) {
  buf.blank();
  std::vector<unsigned char> rec;
  int ios = ha::read_record(run, unit, rec);
  PayloadIn in(rec);
  in.take(4);
  in.text(buf.c, kBlockLineLen, len);
  if (ios == 0 && !in.ok()) ios = ha::short_record_ios();
  if (ios != 0) read_failed(run, unit, ios, tr, st);
  return ios == 0;
}

// The block at the header of a plain-record file: found, the number of
// lines and their length; false when there is nothing to read (not found,
// or a failure).
bool find_block(Run& run, int src, Text header, int& found, int& n, int& len, Trace& tr,
                Status& st) {
  bool there = false;
  PS4BFS(run, src, header, there, st);
  if (st.error()) return false;
  found = there ? 1 : 0;
  return there && get_count_record(run, src, n, len, tr, st);
}

// Text or direct-access lines to a header or a plain-record block.
void lines_to_block(Run& run, const BlockAction& a, int src, int dst, int reclen, Text header,
                    int& nlines, Trace& tr, Status& st) {
  const bool text = a.from == Carrier::Text;
  if (text) {
    KVREW(run, src, st);
    if (st.error()) return;
  }
  // Pass 1: the number of lines (of a text file) and the longest line.
  Line buf;
  bool eof = false;
  int longest = 1;
  int64_t count = 0;
  for (;;) {
    if (!text && count >= nlines) break;
    if (!read_line(run, a.from, src, reclen, static_cast<int>(count) + 1, buf, eof, true, tr, st))
      return;
    if (eof) break;
    longest = std::max(longest, QBSLL(buf));
    if (++count > INT32_MAX - 1) return read_failed(run, src, kIosRecordTooLong, tr, st);
  }
  const int n = static_cast<int>(count);
  if (text) {
    nlines = n;
    KVREW(run, src, st);
    if (st.error()) return;
  }

  // Pass 2: the lines again, each cut to the longest length. A text file
  // without lines is an empty block.
  const bool toha = a.to == Carrier::Ha;
  std::vector<char> store;
  if (toha) {
    store.assign(static_cast<size_t>(std::max(n, 1)) * kHeldLen, ' ');
  } else {
    PayloadOut h;
    h.text(header, 4);
    if (!ha::put(run, dst, h, true, tr, st)) return;
    if (!put_count_record(run, dst, n, longest, tr, st)) return;
  }
  for (int i = 1; i <= n; ++i) {
    if (!read_line(run, a.from, src, reclen, i, buf, eof, false, tr, st)) return;
    const Text line(buf.c, longest);
    if (toha) {
      assign_fixed(store.data() + static_cast<size_t>(i - 1) * kHeldLen, kHeldLen, line);
    } else if (!put_line_record(run, dst, line, longest, tr, st)) {
      return;
    }
  }
  if (toha)
    PUTCV(run, dst, header, CStrs(store.data(), kHeldLen), std::max(n, 1), 1, n, longest,
          block_long_name(header), st);
}

// A plain-record block to text or direct-access lines.
void block_to_lines(Run& run, const BlockAction& a, int src, int dst, int reclen, Text header,
                    int& found, int& nlines, Trace& tr, Status& st) {
  int n = 0, len = 0;
  if (!find_block(run, src, header, found, n, len, tr, st)) return;
  if (a.to == Carrier::Direct && len > reclen) return tr.internal("E-LLDAF,MAXL problem");
  if (len > kBlockLineLen) return tr.internal("E-MMLINE is too small");
  nlines = n;
  Line buf;
  for (int i = 1; i <= n; ++i) {
    if (!get_line_record(run, src, len, buf, tr, st)) return;
    if (!write_line(run, a.to, dst, reclen, i, buf.text(), tr, st)) return;
  }
}

// A header of a header-array file to text or direct-access lines.
void header_to_lines(Run& run, const BlockAction& a, int src, int dst, int reclen, Text header,
                     int& found, int& nlines, Trace& tr, Status& st) {
  int64_t count = 0;
  HAHMD1(run, src, header, count, st);
  if (st.error()) return;
  found = 1;
  // The count comes from the file: every string takes at least one byte of
  // it, so a count beyond the file's size marks a damaged file.
  if (count < 0 || count > std::max<int64_t>(fl_size(run, src), 0) || count > INT32_MAX / 2)
    return read_failed(run, src, kIosBadMarker, tr, st);
  const int n = static_cast<int>(count);
  std::vector<char> store(static_cast<size_t>(std::max(n, 1)) * kHeldLen, ' ');
  int nread = 0, slen = 0;
  FixedStr<70> ln;
  GETCVN(run, src, header, Strs(store.data(), kHeldLen), std::max(n, 1), 1, nread, slen, ln, st);
  if (st.error()) return;
  if (nread != n) return tr.internal("E-NSRead problem");
  if (a.to == Carrier::Direct && slen > reclen) return tr.internal("E-ChLRead is too large");
  nlines = n;
  for (int i = 1; i <= n; ++i) {
    const Text line(store.data() + static_cast<size_t>(i - 1) * kHeldLen, kBlockLineLen);
    if (!write_line(run, a.to, dst, reclen, i, line, tr, st)) return;
  }
}

// A plain-record block copied from one file to another.
void block_to_block(Run& run, int src, int dst, Text header, int& found, int& nlines, Trace& tr,
                    Status& st) {
  KVREW(run, src, st);
  if (st.error()) return;
  int n = 0, len = 0;
  if (!find_block(run, src, header, found, n, len, tr, st)) return;
  if (len > kBlockLineLen) return tr.internal("E-MMLINE is too small");
  PayloadOut h;
  h.text(header, 4);
  if (!ha::put(run, dst, h, true, tr, st)) return;
  if (!put_count_record(run, dst, n, len, tr, st)) return;
  nlines = n;
  Line buf;
  for (int i = 1; i <= n; ++i) {
    if (!get_line_record(run, src, len, buf, tr, st)) return;
    if (!put_line_record(run, dst, buf.text(), len, tr, st)) return;
  }
}

}  // namespace

void KVDT4B(Run& run, Text action, int unit1, int unit2, int reclen, Text header, int& found,
            int& nlines, Status& st) {
  Trace tr(run, "KVDT4B", st);
  const BlockAction* a = find_action(action);
  if (!a) return tr.internal("E-Unexpected ACTION: " + std::string(trimmed(action)));
  const bool direct = a->from == Carrier::Direct || a->to == Carrier::Direct;
  if (direct && reclen > kBlockLineLen) return tr.internal("E-MMLINE is too small");
  if (direct && reclen < 1) return tr.internal("E-Unexpected record length");
  if (header.len != 4) return tr.internal("E-HEADER problem");
  switch (a->from) {
    case Carrier::Text:
    case Carrier::Direct:
      return lines_to_block(run, *a, unit1, unit2, reclen, header, nlines, tr, st);
    case Carrier::Ha:
      return header_to_lines(run, *a, unit2, unit1, reclen, header, found, nlines, tr, st);
    case Carrier::FourB:
      if (a->to == Carrier::FourB)
        return block_to_block(run, unit1, unit2, header, found, nlines, tr, st);
      return block_to_lines(run, *a, unit2, unit1, reclen, header, found, nlines, tr, st);
  }
}

}  // namespace kv
