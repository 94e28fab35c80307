// Text files kept at one header of a header-array file (the Command file at
// "CMDF" on a coefficient-values file), and back to text.
#include <algorithm>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "hafile/text_blocks.hpp"
#include "startup/close_position.hpp"

namespace kv {

namespace {

// Strings of a header are held at this length while they are moved.
constexpr int kHeldLen = 512;

enum class BlockAction { TextToHa, HaToText, Other, Unknown };

BlockAction block_action(Text action) {
  static const char* const kOther[] = {"dtoha", "tto4b", "dto4b", "hatod",
                                       "4btot", "4btod", "4bto4b"};
  const std::string_view a = trimmed(action);
  if (a == "ttoha") return BlockAction::TextToHa;
  if (a == "hatot") return BlockAction::HaToText;
  for (const char* o : kOther)
    if (a == o) return BlockAction::Other;
  return BlockAction::Unknown;
}

Text block_long_name(Text header) {
  if (eq_fixed(header, "QBFL")) return "Lines of the QORDA Input file";
  if (eq_fixed(header, "CMDF")) return "Lines of the Command file";
  if (eq_fixed(header, "STFL")) return "Lines of the STI file used to run QORDA";
  return "[Written by KVDT4B]";
}

// One line of the text file in the 256-character buffer (blank-filled).
// Returns the iostat of the read.
int read_block_line(Run& run, int unit, FixedStr<kBlockLineLen>& buf) {
  std::string line;
  const int ios = fl_read_line(run, unit, line);
  buf = Text(line);  // cut to 256 or padded with blanks
  return ios;
}

void text_to_ha(Run& run, int tunit, int haunit, Text header, int& nlines, Trace& tr, Status& st) {
  KVREW(run, tunit, st);
  if (st.error()) return;
  // Pass 1: the number of lines and the longest line.
  FixedStr<kBlockLineLen> buf;
  int longest = 1;
  int64_t count = 0;
  for (;;) {
    const int ios = read_block_line(run, tunit, buf);
    if (ios == kIosEof) break;
    if (ios != 0) {
      KVRERR(run, tunit, ios, st);
      return tr.fail(st.text());
    }
    longest = std::max(longest, QBSLL(buf));
    if (++count > INT32_MAX - 1) {
      KVRERR(run, tunit, kIosRecordTooLong, st);
      return tr.fail(st.text());
    }
  }
  nlines = static_cast<int>(count);
  KVREW(run, tunit, st);
  if (st.error()) return;
  // Pass 2: the lines again, each cut to the longest length. A file that
  // holds no line has nothing to keep: its end is reported as for a file
  // that ends too soon.
  if (nlines == 0) {
    KVEOFE(run, tunit, st);
    return tr.fail(st.text());
  }
  std::vector<char> store(static_cast<size_t>(nlines) * kHeldLen, ' ');
  for (int i = 1; i <= nlines; ++i) {
    const int ios = read_block_line(run, tunit, buf);
    if (ios == kIosEof) {
      KVEOFE(run, tunit, st);
      return tr.fail(st.text());
    }
    if (ios != 0) {
      KVRERR(run, tunit, ios, st);
      return tr.fail(st.text());
    }
    assign_fixed(store.data() + static_cast<size_t>(i - 1) * kHeldLen, kHeldLen,
                 Text(buf.c, longest));
  }
  PUTCV(run, haunit, header, CStrs(store.data(), kHeldLen), nlines, 1, nlines, longest,
        block_long_name(header), st);
}

void ha_to_text(Run& run, int tunit, int haunit, Text header, int& found, int& nlines, Trace& tr,
                Status& st) {
  int64_t count = 0;
  HAHMD1(run, haunit, header, count, st);
  if (st.error()) return;
  found = 1;
  // The count comes from the file: every string takes at least one byte of
  // it, so a count beyond the file's size marks a damaged file.
  if (count < 0 || count > std::max<int64_t>(fl_size(run, haunit), 0) || count > INT32_MAX / 2) {
    KVRERR(run, haunit, kIosBadMarker, st);
    return tr.fail(st.text());
  }
  const int n = static_cast<int>(count);
  std::vector<char> store(static_cast<size_t>(std::max(n, 1)) * kHeldLen, ' ');
  int nread = 0, slen = 0;
  FixedStr<70> ln;
  GETCVN(run, haunit, header, Strs(store.data(), kHeldLen), std::max(n, 1), 1, nread, slen, ln, st);
  if (st.error()) return;
  if (nread != n) return tr.internal("E-NSRead problem");
  nlines = n;
  for (int i = 1; i <= n; ++i) {
    const Text line(store.data() + static_cast<size_t>(i - 1) * kHeldLen, kBlockLineLen);
    const int ios = fl_write_line(run, tunit, trimmed(line));
    if (ios != 0) {
      KVWERR(run, tunit, ios, st);
      return tr.fail(st.text());
    }
  }
}

}  // namespace

void KVDT4B(Run& run, Text action, int unit1, int unit2, int reclen, Text header, int& found,
            int& nlines, Status& st) {
  Trace tr(run, "KVDT4B", st);
  const BlockAction act = block_action(action);
  if (act == BlockAction::Unknown)
    return tr.internal("E-Unexpected ACTION: " + std::string(trimmed(action)));
  if (trimmed(action).find('d') != std::string_view::npos && reclen > kBlockLineLen)
    return tr.internal("E-MMLINE is too small");
  if (header.len != 4) return tr.internal("E-HEADER problem");
  switch (act) {
    case BlockAction::TextToHa:
      return text_to_ha(run, unit1, unit2, header, nlines, tr, st);
    case BlockAction::HaToText:
      return ha_to_text(run, unit1, unit2, header, found, nlines, tr, st);
    default:
      // The direct-access and plain-record forms belong to the simulation
      // files; no data-only run asks for them.
      return tr.internal("E-Unexpected ACTION: " + std::string(trimmed(action)));
  }
}

}  // namespace kv
