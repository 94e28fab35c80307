// The file layer's calls on an open unit: text lines, positioning, direct
// records and bytes.
#include "core/file_layer.hpp"
#include "core/file_layer_calls.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <istream>
#include <ostream>

#include "core/commit_guard.hpp"
#include "core/large_memory.hpp"
#include "core/record_layer.hpp"

namespace kv {

using fl_detail::is_console;
using fl_detail::kMaxLine;
using fl_detail::retried;

// ---- formatted sequential ----

int fl_write_line(Run& run, int unit, std::string_view line) {
  if (unit == 0 || unit == 6) {
    std::ostream& o = unit == 0 ? *run.err : *run.out;
    o.write(line.data(), static_cast<std::streamsize>(line.size()));
    o.put('\n');
    return fl_console_written(o) ? 0 : kIosSystem;
  }
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  if (u->how.form != FlForm::Formatted || u->how.access == FlAccess::Direct) return kIosWrongAccess;
  FlFile& f = *u->f;
  if (!f.writable()) return kIosReadOnly;
  // A sequential write makes its line the last one, so what lies past the position is cut off
  // before the write: after a rewind of a 100-byte file, writing "ab" leaves 3 bytes. Stream
  // access skips this and overwrites in place.
  if (u->how.access == FlAccess::Sequential && f.pos() < f.size()) {
    if (int e = f.truncate_here()) return e;
  }
  if (int e = f.write(line.data(), line.size())) return e;
  const char nl = '\n';
  return f.write(&nl, 1);
}

// A failed stream counts as written when it is the process's own std::cout or std::cerr, told by
// address; on other streams the failure makes fl_write_line return kIosSystem.
bool fl_console_written(const std::ostream& o) {
  return o.good() || &o == &std::cout || &o == &std::cerr;
}

// A line shorter than the mark compares unequal, so it is left as it is, an empty one included.
bool fl_drop_bom(std::string& line) {
  if (line.compare(0, fl_bom_size, "\xEF\xBB\xBF") != 0) return false;
  line.erase(0, fl_bom_size);
  return true;
}

// Takes one line without its line end, be it "\n" or "\r\n". False means that not one character
// could be read; an empty line still gives true.
bool fl_getline_bounded(std::istream& in, std::string& line, size_t cap) {
  line.clear();
  // Whether the stream's first line was read, kept with the stream itself.
  static const int begun = std::ios_base::xalloc();
  const bool first = in.iword(begun) == 0;
  in.iword(begun) = 1;
  // The one place beyond cap holds the '\r' of a line that just fits: with a cap of 4, "abcd\r\n"
  // is kept as five characters and ends as "abcd". The first line gets further room for the mark,
  // which is dropped before the length is cut.
  const size_t keep = cap + 1 + (first ? fl_bom_size : 0);
  bool any = false;
  // get() goes through the stream's guard, so a failing device sets the
  // stream's bad state rather than throwing.
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    any = true;
    if (c == '\n') break;
    // Characters past the room are read and dropped, so memory stays bounded and the next call
    // starts at the next line.
    if (line.size() < keep) line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  // Meeting the end sets failbit too, but a last line without a newline is still a line. The end
  // bit stays, so the next call reads nothing and returns false.
  if (in.eof()) in.clear(in.rdstate() & ~std::ios::failbit);
  if (first) fl_drop_bom(line);
  if (line.size() > cap + 1) line.resize(cap + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

int fl_read_line(Run& run, int unit, std::string& line) {
  line.clear();
  if (unit == 5) return fl_getline_bounded(*run.in, line, kMaxLine) ? 0 : kIosEof;
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  if (u->how.form != FlForm::Formatted || u->how.access == FlAccess::Direct) return kIosWrongAccess;
  return u->f->read_line(line, kMaxLine);
}

// ---- positioning ----

int fl_rewind(Run& run, int unit) {
  if (is_console(unit)) return 0;
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  // Unformatted sequential units are left to the record layer, as byte 0 is not where their
  // records start: fl_restart_new puts them at byte 1.
  if (u->how.form == FlForm::Unformatted && u->how.access == FlAccess::Sequential)
    return rl_rewind(run, unit);
  u->f->seek(0);
  return 0;
}

// Walks back byte by byte to the newline before the line being stepped over, or to -1 at the
// file's start, and seeks to the byte after it. In "ab\ncd\n" position 6 goes to 3, then to 0,
// where it stays.
int fl_backspace(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  if (u->how.access != FlAccess::Sequential) return kIosWrongAccess;
  if (u->how.form == FlForm::Unformatted) return rl_backspace(run, unit);
  FlFile& f = *u->f;
  int64_t p = f.pos();
  if (p <= 0) return 0;
  unsigned char b = 0;
  int64_t q = p - 1;
  if (int e = f.byte_at(q, b); e > 0) return e;
  // Without this step the search would stop at this same newline and leave the position unchanged.
  if (b == '\n') --q;  // the end of the line being stepped over
  while (q >= 0) {
    if (int e = f.byte_at(q, b); e > 0) return e;
    if (b == '\n') break;
    --q;
  }
  f.seek(q + 1);
  return 0;
}

int fl_endfile(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  if (u->how.access != FlAccess::Sequential) return kIosWrongAccess;
  u->rec.reading = false;
  u->rec.writing = false;
  const int64_t at = u->f->pos();
  const int e = u->f->truncate_here();
  // The records before the end stay known (a header-array file's headers
  // are looked through again when it is closed); otherwise the index is
  // made again when next needed.
  if (e == 0 && at >= 1 && u->rec.index.built && !u->rec.index.refused)
    rl_index_ended(u->rec.index, at);
  else
    u->rec.index = FlRecIndex{};
  return e;
}

// Empties a file for writing anew, only for a sequential unit opened as new. The record state is
// replaced only after the cut succeeded.
int fl_restart_new(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  if (u->how.status != FlStatus::New || u->how.access != FlAccess::Sequential)
    return kIosWrongAccess;
  const bool records = u->how.form == FlForm::Unformatted;
  FlFile& f = *u->f;
  if (int e = f.flush()) return e;
  f.seek(records ? 1 : 0);
  if (int e = f.truncate_here()) return e;
  u->rec = FlRecState{};
  if (records) {
    // With no record left, the empty index already describes the file, so it counts as built and
    // whole.
    u->rec.index.built = true;
    u->rec.index.whole = true;
  } else {
    // Some file systems write a file cut to nothing out whole at its next
    // close (their guard for files replaced by truncation): a descriptor
    // opened and closed now, while the file holds nothing, takes that close.
    const FlSys& sys = run.mod<KVFLAY>().sys;
    const int fd = retried([&] {
      return sys.open(sys.ctx, u->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
    });
    // A failed open is passed over, as the descriptor serves only for its close.
    if (fd >= 0) sys.close(sys.ctx, fd);
  }
  return 0;
}

int fl_seek_end(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  u->rec.reading = false;
  u->rec.writing = false;
  u->f->seek(u->f->size());
  return 0;
}

// ---- direct access ----

namespace {

// The checks of a transfer of n bytes with record recno: 0 and the unit, or
// an iostat.
int direct_unit(Run& run, int unit, int recno, size_t n, FlUnit*& u) {
  u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  if (u->how.access != FlAccess::Direct) return kIosWrongAccess;
  // An over-long transfer is reported before a bad record number. Numbers start at 1, which keeps
  // the callers' offsets from going negative.
  if (n > static_cast<size_t>(u->how.recl)) return kIosRecordTooLong;
  if (recno < 1) return kIosNoRecord;
  return 0;
}

}  // namespace

int fl_read_rec(Run& run, int unit, int recno, void* buf, size_t n) {
  FlUnit* u = nullptr;
  if (const int e = direct_unit(run, unit, recno, n, u)) return e;
  const int64_t recl = u->how.recl;
  // Widened before multiplying, as the offset can outgrow an int. Record 3 of length 80 starts at
  // 160 and needs a file of at least 240 bytes, even when fewer bytes are asked for.
  const int64_t off = (static_cast<int64_t>(recno) - 1) * recl;
  FlFile& f = *u->f;
  if (off + recl > f.size()) return kIosNoRecord;
  f.seek(off);
  size_t got = 0;
  if (int e = f.read(buf, n, got)) return e;
  return got == n ? 0 : kIosNoRecord;
}

int fl_write_rec(Run& run, int unit, int recno, const void* buf, size_t n) {
  FlUnit* u = nullptr;
  if (const int e = direct_unit(run, unit, recno, n, u)) return e;
  const int64_t recl = u->how.recl;
  FlFile& f = *u->f;
  f.seek((static_cast<int64_t>(recno) - 1) * recl);
  if (int e = f.write(buf, n)) return e;
  // A short write is filled up to the record's full length, so nothing of an older record remains
  // behind it: 72 bytes in a record of 80 get 8 spaces when formatted, 8 zero bytes otherwise.
  if (n < static_cast<size_t>(recl)) {
    const std::string pad(static_cast<size_t>(recl) - n,
                          u->how.form == FlForm::Formatted ? ' ' : '\0');
    return f.write(pad.data(), pad.size());
  }
  return 0;
}

// ---- bytes ----

int fl_read_bytes(Run& run, int unit, void* buf, size_t n, size_t& got) {
  got = 0;
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  if (int e = u->f->read(buf, n, got)) return e;
  // A short read is no error, got tells its length; asking for 0 bytes never reports the end.
  return (got == 0 && n > 0) ? kIosEof : 0;
}

int fl_write_bytes(Run& run, int unit, const void* buf, size_t n) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  // Dropped before the write, so the index is gone even when the write fails.
  u->rec.index = FlRecIndex{};  // bytes written past the records' framing
  return u->f->write(buf, n);
}

int64_t fl_tell(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  // -1 stands for a unit not connected, since 0 is a valid position.
  return u ? u->f->pos() : -1;
}

int fl_seek(Run& run, int unit, int64_t pos) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  if (pos < 0) return kIosBadMarker;
  u->f->seek(pos);
  return 0;
}

int64_t fl_size(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  return u ? u->f->size() : -1;
}

int fl_flush(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  return u->f->flush();
}

int fl_flush_all(Run& run) {
  int failed = 0;
  return fl_flush_all(run, failed);
}

// A failure does not stop the round: the remaining units are still flushed. The first error is
// returned, and failed is set to its unit; without an error failed is left untouched.
int fl_flush_all(Run& run, int& failed) {
  int first = 0;
  for (auto& [u, fu] : run.mod<KVFLAY>().units) {
    const int e = fu.f->flush();
    if (first == 0 && e != 0) {
      first = e;
      failed = u;
    }
  }
  return first;
}

}  // namespace kv
