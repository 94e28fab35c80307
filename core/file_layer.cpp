// The unit-numbered file layer on POSIX file descriptors.
#include "core/file_layer.hpp"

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

namespace {

constexpr size_t kMaxLine = size_t{1} << 24;  // longest text line accepted

std::string trim_name(std::string_view name) {
  size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::string(name.substr(0, n));
}

bool is_console(int unit) { return unit == 0 || unit == 5 || unit == 6; }

}  // namespace

int fl_errno_iostat(int err) {
  switch (err) {
    case ENOENT:
      return kIosNoFile;
    case EEXIST:
    case ELOOP:
      return kIosExists;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kIosAccess;
    case EISDIR:
      return kIosIsDir;
    case ENAMETOOLONG:
    case ENOTDIR:
    case EINVAL:
      return kIosBadName;
    case EMFILE:
    case ENFILE:
      return kIosNoFileHandle;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return kIosNoSpace;
    default:
      return kIosSystem;
  }
}

std::string fl_iomsg(int iostat) {
  switch (iostat) {
    case kIosEof:
      return "End of file";
    case kIosNotConnected:
      return "No file is connected to the unit";
    case kIosAlreadyConnected:
      return "A file is already connected to the unit";
    case kIosBadUnit:
      return "The unit number cannot be used for files";
    case kIosNoFile:
      return "File not found";
    case kIosExists:
      return "File already exists, or the name is a symbolic link";
    case kIosAccess:
      return "Permission denied";
    case kIosIsDir:
      return "The name is that of a directory";
    case kIosBadName:
      return "Not a usable file name";
    case kIosBadFirstByte:
      return "Not an unformatted sequential file of a known record framing";
    case kIosRecordShort:
      return "Read past the end of a record";
    case kIosTruncated:
      return "File ends inside a record";
    case kIosBadMarker:
      return "Record length marker is damaged";
    case kIosReadOnly:
      return "File is open for reading only";
    case kIosWrongAccess:
      return "Operation not allowed for this file's form or access";
    case kIosNoRecord:
      return "Record does not exist";
    case kIosBadRecl:
      return "Record length missing or too large";
    case kIosRecordTooLong:
      return "Record or line too long";
    case kIosNoSpace:
      return "No space left on device";
    case kIosSystem:
      return "Operating-system error";
    case kIosNoFileHandle:
      return "Too many open files";
    case kIosNotRegular:
      return "Not a regular file (a pipe, device or socket)";
    case kIosOpenForWriting:
      return "The file is open for writing in this run";
    case kIosReplaced:
      return "The file was replaced by another during the run";
    case kIosBusy:
      return "Another run is writing a file of this name";
    case kIosToBeReplaced:
      return "An output of this run is to replace the file";
    case kIosStopped:
      return "The run was stopped by a signal (SIGINT or SIGTERM)";
    case kIosKind:
      return "Not a regular file, a FIFO or a character device";
    case kIosFailedWrite:
      return "A write of this file failed: it is not complete";
    case kIosNoFolder:
      return "The folder of the file does not exist";
    default:
      return "";
  }
}

// ---- the operating-system calls ----

namespace {

int sys_open(void*, const char* name, int flags, int mode) { return ::open(name, flags, mode); }
int sys_close(void*, int fd) { return ::close(fd); }
int sys_fstat(void*, int fd, struct ::stat* sb) { return ::fstat(fd, sb); }
int sys_stat(void*, const char* name, struct ::stat* sb) { return ::stat(name, sb); }
int sys_lstat(void*, const char* name, struct ::stat* sb) { return ::lstat(name, sb); }
long sys_pread(void*, int fd, void* p, size_t n, int64_t off) { return ::pread(fd, p, n, off); }
long sys_pwrite(void*, int fd, const void* p, size_t n, int64_t off) {
  return ::pwrite(fd, p, n, off);
}
long sys_pwritev(void*, int fd, const struct ::iovec* iov, int cnt, int64_t off) {
  return ::pwritev(fd, iov, cnt, off);
}
long sys_preadv(void*, int fd, const struct ::iovec* iov, int cnt, int64_t off) {
  return ::preadv(fd, iov, cnt, off);
}
int sys_ftruncate(void*, int fd, int64_t len) { return ::ftruncate(fd, len); }
int sys_unlink(void*, const char* name) { return ::unlink(name); }
int sys_link(void*, const char* from, const char* to) { return ::link(from, to); }
int sys_rename(void*, const char* from, const char* to, unsigned flags) {
  return flags == 0 ? ::rename(from, to) : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}
long sys_write(void*, int fd, const void* p, size_t n) { return ::write(fd, p, n); }

// The first piece not moved whole when n more bytes of the pieces from i
// on have been moved; the one moved in part is changed to its rest.
int past_pieces(struct ::iovec* v, int cnt, int i, size_t n) {
  while (i < cnt && n >= v[i].iov_len) n -= v[i++].iov_len;
  if (i < cnt && n > 0) {
    v[i].iov_base = static_cast<unsigned char*>(v[i].iov_base) + n;
    v[i].iov_len -= n;
  }
  return i;
}

// Repeats a call while a signal interrupts it.
template <class Call>
auto retried(Call call) {
  for (;;) {
    const auto r = call();
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace

FlSys fl_system_calls() {
  FlSys s;
  s.open = sys_open;
  s.close = sys_close;
  s.fstat = sys_fstat;
  s.stat = sys_stat;
  s.lstat = sys_lstat;
  s.pread = sys_pread;
  s.pwrite = sys_pwrite;
  s.pwritev = sys_pwritev;
  s.preadv = sys_preadv;
  s.ftruncate = sys_ftruncate;
  s.unlink = sys_unlink;
  s.write = sys_write;
  s.link = sys_link;
  s.rename = sys_rename;
  return s;
}

// ---- FlFile ----

FlInputCache::~FlInputCache() {
  if (bytes != nullptr) large_free(bytes, static_cast<size_t>(size));
}

int FlFile::look_at(unsigned char* out, size_t n, int64_t off, size_t& got,
                    const unsigned char*& where) {
  got = 0;
  where = out;
  if (cache_ && off < cache_->size) {
    FlInputCache& c = *cache_;
    const size_t k = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), c.size - off));
    bool all = true;
    for (int64_t pg = off / FlInputCache::kPage;
         all && pg <= (off + static_cast<int64_t>(k) - 1) / FlInputCache::kPage; ++pg)
      all = c.have[static_cast<size_t>(pg)];
    if (all) {
      where = c.bytes + off;
      got = k;
      return 0;
    }
  }
  if (int e = flush()) return e;
  return fetch_straight(out, n, off, got);
}

int FlFile::fetch_straight(unsigned char* out, size_t n, int64_t off, size_t& got) {
  got = 0;
  while (got < n) {
    const long r = retried([&] {
      return sys_->pread(sys_->ctx, fd_, out + got, n - got, off + static_cast<int64_t>(got));
    });
    if (r < 0) return fl_errno_iostat(errno);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return 0;
}

int FlFile::fetch(unsigned char* out, size_t n, int64_t off, size_t& got) {
  got = 0;
  if (!cache_) return fetch_straight(out, n, off, got);
  if (int e = keep_pages(n, off, got)) return e;
  if (got > 0) std::memcpy(out, cache_->bytes + off, got);
  return 0;
}

const unsigned char* FlFile::kept_at(int64_t off, size_t n, size_t& got, int& e) {
  got = 0;
  e = 0;
  if (!cache_) return nullptr;
  if ((e = keep_pages(n, off, got))) return nullptr;
  return cache_->bytes + off;
}

int FlFile::keep_pages(size_t n, int64_t off, size_t& got) {
  got = 0;
  FlInputCache& c = *cache_;
  if (off >= c.size || n == 0) return 0;
  const int64_t k = std::min<int64_t>(static_cast<int64_t>(n), c.size - off);
  // Read a large page at a time: the copy has the large-page hint, and the
  // system backs a whole large page at its first touch.
  constexpr int64_t kSpan = static_cast<int64_t>(kLargeArrayBytes) / FlInputCache::kPage;
  const int64_t pages = static_cast<int64_t>(c.have.size());
  const int64_t last =
      std::min(((off + k - 1) / FlInputCache::kPage) / kSpan * kSpan + kSpan - 1, pages - 1);
  for (int64_t pg = off / FlInputCache::kPage / kSpan * kSpan; pg <= last;) {
    if (c.have[static_cast<size_t>(pg)]) {
      ++pg;
      continue;
    }
    int64_t end = pg;
    while (end <= last && !c.have[static_cast<size_t>(end)]) ++end;
    const int64_t from = pg * FlInputCache::kPage;
    const int64_t to = std::min(end * FlInputCache::kPage, c.size);
    int64_t at = from;
    while (at < to) {
      const long r = retried([&] {
        return sys_->pread(sys_->ctx, fd_, c.bytes + at, static_cast<size_t>(to - at), at);
      });
      if (r < 0) return fl_errno_iostat(errno);
      if (r == 0) return kIosTruncated;  // shorter than when it was opened
      at += r;
    }
    for (int64_t q = pg; q < end; ++q) c.have[static_cast<size_t>(q)] = true;
    pg = end;
  }
  got = static_cast<size_t>(k);
  return 0;
}

FlFile::FlFile(const FlSys& sys, int fd, bool writable, int64_t size)
    : sys_(&sys), fd_(fd), writable_(writable), size_(size) {}

FlFile::~FlFile() {
  if (fd_ >= 0) {
    flush();
    // Not repeated when interrupted: the descriptor is released either way.
    sys_->close(sys_->ctx, fd_);
  }
}

int FlFile::stream_out(const struct ::iovec* iov, int cnt) {
  for (int i = 0; i < cnt; ++i) {
    const auto* p = static_cast<const unsigned char*>(iov[i].iov_base);
    size_t done = 0;
    while (done < iov[i].iov_len) {
      const long w =
          retried([&] { return sys_->write(sys_->ctx, fd_, p + done, iov[i].iov_len - done); });
      if (w < 0) return noted(fl_errno_iostat(errno));
      if (w == 0) return noted(kIosNoSpace);
      done += static_cast<size_t>(w);
    }
  }
  return 0;
}

int FlFile::pwrite_all(const unsigned char* p, size_t n, int64_t off) {
  if (stream_) {
    const struct ::iovec v { const_cast<unsigned char*>(p), n };
    return stream_out(&v, 1);
  }
  size_t done = 0;
  while (done < n) {
    const long w = retried([&] {
      return sys_->pwrite(sys_->ctx, fd_, p + done, n - done, off + static_cast<int64_t>(done));
    });
    if (w < 0) return noted(fl_errno_iostat(errno));
    if (w == 0) return noted(kIosNoSpace);
    done += static_cast<size_t>(w);
  }
  return 0;
}

int FlFile::pwrite2_all(const unsigned char* a, size_t na, const unsigned char* b, size_t nb,
                        int64_t off) {
  if (stream_) {
    const struct ::iovec v[2] = {{const_cast<unsigned char*>(a), na},
                                 {const_cast<unsigned char*>(b), nb}};
    return stream_out(v, 2);
  }
  size_t done = 0;
  while (done < na + nb) {
    struct ::iovec iov[2];
    int cnt = 0;
    if (done < na) {
      iov[cnt].iov_base = const_cast<unsigned char*>(a + done);
      iov[cnt++].iov_len = na - done;
    }
    const size_t inb = done > na ? done - na : 0;
    iov[cnt].iov_base = const_cast<unsigned char*>(b + inb);
    iov[cnt++].iov_len = nb - inb;
    const long w = retried(
        [&] { return sys_->pwritev(sys_->ctx, fd_, iov, cnt, off + static_cast<int64_t>(done)); });
    if (w < 0) return noted(fl_errno_iostat(errno));
    if (w == 0) return noted(kIosNoSpace);
    done += static_cast<size_t>(w);
  }
  return 0;
}

int FlFile::pwritev_all(struct ::iovec* iov, int cnt, int64_t off) {
  if (stream_) return stream_out(iov, cnt);
  int i = 0;
  while (i < cnt) {
    const long w = retried([&] { return sys_->pwritev(sys_->ctx, fd_, iov + i, cnt - i, off); });
    if (w < 0) return noted(fl_errno_iostat(errno));
    if (w == 0) return noted(kIosNoSpace);
    off += w;
    i = past_pieces(iov, cnt, i, static_cast<size_t>(w));
  }
  return 0;
}

int FlFile::flush_gathered() {
  if (gv_.empty()) return 0;
  const int e = pwritev_all(gv_.data(), static_cast<int>(gv_.size()), gstart_);
  // The window's unwritten bytes, when they were the first piece, are
  // written (or lost with the failed write, as in a failed flush).
  dirty_ = false;
  gv_.clear();
  glen_ = 0;
  gused_ = 0;
  return e;
}

bool FlFile::gather(const unsigned char* p, size_t n, bool kept) {
  if (gv_.empty()) {
    // The window's unwritten bytes just before these are the first piece;
    // otherwise the window is written out and given up, as the bytes
    // gathered may overlap what it holds.
    if (dirty_ && wstart_ + static_cast<int64_t>(wlen_) == pos_) {
      gv_.push_back({buf_.get(), wlen_});
      gstart_ = wstart_;
      glen_ = static_cast<int64_t>(wlen_);
    } else {
      gstart_ = pos_;
      glen_ = 0;
    }
  } else if (gstart_ + glen_ != pos_ || static_cast<int>(gv_.size()) >= kPieces) {
    return false;
  }
  if (kept) {
    gv_.push_back({const_cast<unsigned char*>(p), n});
  } else {
    if (n > kGatherBuf - gused_) return false;
    if (!gbuf_) gbuf_ = std::make_unique_for_overwrite<unsigned char[]>(kGatherBuf);
    unsigned char* to = gbuf_.get() + gused_;
    std::memcpy(to, p, n);
    gused_ += n;
    if (!gv_.empty() && static_cast<unsigned char*>(gv_.back().iov_base) + gv_.back().iov_len == to)
      gv_.back().iov_len += n;
    else
      gv_.push_back({to, n});
  }
  glen_ += static_cast<int64_t>(n);
  pos_ += static_cast<int64_t>(n);
  size_ = std::max(size_, pos_);
  return true;
}

int FlFile::make_room() {
  if (gv_.empty()) return flush();
  const int64_t end = gstart_ + glen_;
  const int64_t cut = end / kCallEnd * kCallEnd;
  // A window with unwritten bytes that are not among the pieces goes out
  // before them, as in flush.
  const bool window = dirty_ && gv_.front().iov_base == buf_.get();
  if (pos_ != end || cut <= gstart_ || (dirty_ && !window)) return flush();
  // The pieces before the cut, the one it falls in shortened to end there.
  size_t i = 0;
  int64_t at = gstart_;
  while (at + static_cast<int64_t>(gv_[i].iov_len) <= cut)
    at += static_cast<int64_t>(gv_[i++].iov_len);
  const size_t part = static_cast<size_t>(cut - at);
  // The window's unwritten bytes are written whole: the window is given up
  // after them.
  if (i == 0 && window) return flush();
  std::vector<struct ::iovec> rest;
  rest.reserve(kPieces);
  rest.push_back({static_cast<unsigned char*>(gv_[i].iov_base) + part, gv_[i].iov_len - part});
  rest.insert(rest.end(), gv_.begin() + static_cast<std::ptrdiff_t>(i) + 1, gv_.end());
  gv_[i].iov_len = part;
  const int count = static_cast<int>(part > 0 ? i + 1 : i);
  const int e = pwritev_all(gv_.data(), count, gstart_);
  if (window) {
    dirty_ = false;
    wlen_ = 0;
  }
  if (e != 0) {
    // What was gathered is lost with the failed write, as in a failed flush.
    gv_.clear();
    glen_ = 0;
    gused_ = 0;
    return e;
  }
  // The copied bytes still to go are moved to the front of their buffer:
  // they are its last ones, in the order of the file.
  const unsigned char* g = gbuf_.get();
  size_t from = gused_;
  for (const struct ::iovec& v : rest) {
    const auto* b = static_cast<const unsigned char*>(v.iov_base);
    if (g != nullptr && b >= g && b < g + kGatherBuf)
      from = std::min(from, static_cast<size_t>(b - g));
  }
  if (from > 0 && from < gused_) {
    std::memmove(gbuf_.get(), g + from, gused_ - from);
    for (struct ::iovec& v : rest) {
      auto* b = static_cast<unsigned char*>(v.iov_base);
      if (b >= g && b < g + kGatherBuf) v.iov_base = b - from;
    }
  }
  gused_ -= from;
  gv_.swap(rest);
  gstart_ = cut;
  glen_ = end - cut;
  return 0;
}

int FlFile::write_kept(const void* p, size_t n) {
  if (!writable_) return kIosReadOnly;
  if (n == 0) return 0;
  const unsigned char* in = static_cast<const unsigned char*>(p);
  if (gather(in, n, true)) return 0;
  if (int e = make_room()) return e;
  if (gather(in, n, true)) return 0;
  if (int e = flush()) return e;
  if (!gather(in, n, true)) return kIosSystem;  // cannot happen after a flush
  return 0;
}

int FlFile::flush() {
  const int e = flush_window();
  // A stream's window starts again where the stream is: what it held is
  // sent, never sent again.
  if (e == 0 && stream_ && !dirty_) {
    wstart_ = pos_;
    wlen_ = 0;
  }
  return e;
}

int FlFile::flush_window() {
  if (!gv_.empty()) {
    const bool window = dirty_ && gv_.front().iov_base == buf_.get();
    if (!window && dirty_) {
      if (int e = pwrite_all(buf_.get(), wlen_, wstart_)) return e;
      dirty_ = false;
    }
    if (int e = flush_gathered()) return e;
    wlen_ = 0;  // the window may hold bytes the pieces have written over
    return 0;
  }
  if (!dirty_) return 0;
  if (int e = pwrite_all(buf_.get(), wlen_, wstart_)) return e;
  dirty_ = false;
  return 0;
}

int FlFile::load(int64_t at, size_t want) {
  if (int e = flush()) return e;
  want = std::min(want, kBuf);
  wstart_ = at;
  wlen_ = 0;
  size_t got = 0;
  if (cache_) {
    // An input's window is a view of the run's copy of it.
    if (int e = keep_pages(want, at, got)) return e;
    win_ = cache_->bytes + (got > 0 ? at : 0);
    wlen_ = got;
    return 0;
  }
  if (!buf_) buf_ = std::make_unique_for_overwrite<unsigned char[]>(kBuf);
  win_ = buf_.get();
  if (int e = fetch(buf_.get(), want, at, got)) return e;
  wlen_ = got;
  return 0;
}

int FlFile::read(void* p, size_t n, size_t& got) {
  unsigned char* out = static_cast<unsigned char*>(p);
  got = 0;
  if (!gv_.empty()) {
    if (int e = flush()) return e;
  }
  while (got < n) {
    if (pos_ >= wstart_ && pos_ < wstart_ + static_cast<int64_t>(wlen_)) {
      const size_t off = static_cast<size_t>(pos_ - wstart_);
      const size_t k = std::min(n - got, wlen_ - off);
      std::memcpy(out + got, win_ + off, k);
      got += k;
      pos_ += static_cast<int64_t>(k);
      continue;
    }
    if (pos_ >= size_) break;
    if (n - got >= kDirect) {
      if (int e = flush()) return e;
      size_t r = 0;
      if (int e = fetch(out + got, n - got, pos_, r)) return e;
      if (r == 0) break;
      got += r;
      pos_ += static_cast<int64_t>(r);
      continue;
    }
    // Reading on from the window's end takes a full window; a small read
    // elsewhere (a hop over records) a small one.
    const bool on = wlen_ > 0 && pos_ == wstart_ + static_cast<int64_t>(wlen_);
    if (int e = load(pos_, on || n - got > kHop ? kBuf : kHop)) return e;
    if (wlen_ == 0) break;
  }
  return 0;
}

int FlFile::read_at(void* p, size_t n, int64_t off, size_t& got) {
  got = 0;
  if (int e = flush()) return e;
  return fetch(static_cast<unsigned char*>(p), n, off, got);
}

int FlFile::read_scattered(const struct ::iovec* iov, int cnt, int64_t off, size_t& got) {
  got = 0;
  if (int e = flush()) return e;
  if (cache_) {
    // An input's copy serves the pieces one by one.
    for (int i = 0; i < cnt; ++i) {
      size_t g = 0;
      if (int e = fetch(static_cast<unsigned char*>(iov[i].iov_base), iov[i].iov_len,
                        off + static_cast<int64_t>(got), g))
        return e;
      got += g;
      if (g < iov[i].iov_len) break;
    }
    return 0;
  }
  std::vector<struct ::iovec> v(iov, iov + cnt);
  int i = 0;
  while (i < cnt) {
    const long r = retried([&] {
      return sys_->preadv(sys_->ctx, fd_, v.data() + i, cnt - i, off + static_cast<int64_t>(got));
    });
    if (r < 0) return fl_errno_iostat(errno);
    if (r == 0) break;
    got += static_cast<size_t>(r);
    i = past_pieces(v.data(), cnt, i, static_cast<size_t>(r));
  }
  return 0;
}

int FlFile::byte_at(int64_t off, unsigned char& b) {
  if (off < 0 || off >= size_) return kIosEof;
  if (!gv_.empty()) {
    if (int e = flush()) return e;
  }
  if (!(off >= wstart_ && off < wstart_ + static_cast<int64_t>(wlen_))) {
    const int64_t half = static_cast<int64_t>(kBuf / 2);
    if (int e = load(off >= half ? off - half : 0)) return e;
    if (!(off >= wstart_ && off < wstart_ + static_cast<int64_t>(wlen_))) return kIosEof;
  }
  b = win_[off - wstart_];
  return 0;
}

int FlFile::read_line(std::string& out, size_t cap) {
  out.clear();
  if (!gv_.empty()) {
    if (int e = flush()) return e;
  }
  bool any = false;
  for (;;) {
    if (!(pos_ >= wstart_ && pos_ < wstart_ + static_cast<int64_t>(wlen_))) {
      if (pos_ >= size_) break;
      if (int e = load(pos_)) return e;
      if (wlen_ == 0) break;
    }
    any = true;
    const size_t off = static_cast<size_t>(pos_ - wstart_);
    const unsigned char* s = win_ + off;
    const size_t avail = wlen_ - off;
    const void* nl = std::memchr(s, '\n', avail);
    const size_t k = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - s) : avail;
    // A line past the cap is kept to cap + 1 characters and the rest of it
    // skipped, so that memory stays bounded and the caller's own length
    // check reports it.
    if (out.size() <= cap)
      out.append(reinterpret_cast<const char*>(s), std::min(k, cap + 1 - out.size()));
    pos_ += static_cast<int64_t>(k);
    if (nl) {
      ++pos_;
      if (!out.empty() && out.back() == '\r') out.pop_back();
      return 0;
    }
  }
  if (!any) return kIosEof;
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return 0;
}

int FlFile::write(const void* p, size_t n) {
  if (!writable_) return kIosReadOnly;
  if (n == 0) return 0;
  const unsigned char* in = static_cast<const unsigned char*>(p);
  if (!gv_.empty()) {
    // Bytes that follow gathered ones are copied to go out with them.
    if (gather(in, n, false)) return 0;
    if (int e = make_room()) return e;
    if (!gv_.empty()) {
      if (gather(in, n, false)) return 0;
      if (int e = flush()) return e;
    }
  }
  if (n >= kDirect) {
    // What the window holds unwritten just before these bytes goes out with
    // them in one gathered write; the window may overlap what is written:
    // it is dropped.
    const bool joined = dirty_ && wstart_ + static_cast<int64_t>(wlen_) == pos_;
    if (joined) {
      if (int e = pwrite2_all(buf_.get(), wlen_, in, n, wstart_)) return e;
      dirty_ = false;
    } else if (int e = flush()) {
      return e;
    }
    wlen_ = 0;
    if (!joined) {
      if (int e = pwrite_all(in, n, pos_)) return e;
    }
    pos_ += static_cast<int64_t>(n);
    size_ = std::max(size_, pos_);
    return 0;
  }
  const bool fits = pos_ >= wstart_ && pos_ <= wstart_ + static_cast<int64_t>(wlen_) &&
                    pos_ + static_cast<int64_t>(n) <= wstart_ + static_cast<int64_t>(kBuf) &&
                    buf_ != nullptr;
  if (!fits) {
    if (int e = flush()) return e;
    if (!buf_) buf_ = std::make_unique_for_overwrite<unsigned char[]>(kBuf);
    win_ = buf_.get();
    wstart_ = pos_;
    wlen_ = 0;
  }
  const size_t off = static_cast<size_t>(pos_ - wstart_);
  std::memcpy(buf_.get() + off, in, n);
  wlen_ = std::max(wlen_, off + n);
  dirty_ = true;
  pos_ += static_cast<int64_t>(n);
  size_ = std::max(size_, pos_);
  return 0;
}

int FlFile::truncate_here() {
  if (!writable_) return kIosReadOnly;
  if (int e = flush()) return e;
  if (stream_) return 0;
  if (retried([&] { return sys_->ftruncate(sys_->ctx, fd_, pos_); }) != 0)
    return fl_errno_iostat(errno);
  size_ = pos_;
  if (wstart_ + static_cast<int64_t>(wlen_) > pos_) {
    wlen_ = pos_ > wstart_ ? static_cast<size_t>(pos_ - wstart_) : 0;
  }
  return 0;
}

int FlFile::cut(int64_t at) {
  gv_.clear();
  glen_ = 0;
  gused_ = 0;
  dirty_ = false;
  wlen_ = 0;
  if (stream_) {
    wstart_ = pos_;
    return 0;
  }
  struct stat sb {};
  if (retried([&] { return sys_->fstat(sys_->ctx, fd_, &sb); }) != 0) return fl_errno_iostat(errno);
  int e = 0;
  if (static_cast<int64_t>(sb.st_size) > at &&
      retried([&] { return sys_->ftruncate(sys_->ctx, fd_, at); }) != 0)
    e = fl_errno_iostat(errno);
  size_ = std::min<int64_t>(at, static_cast<int64_t>(sb.st_size));
  if (e != 0) size_ = static_cast<int64_t>(sb.st_size);
  pos_ = size_;
  wstart_ = pos_;
  return e;
}

int FlFile::close_fd() {
  int e = flush();
  if (fd_ >= 0) {
    if (sys_->close(sys_->ctx, fd_) != 0 && e == 0) e = fl_errno_iostat(errno);
    fd_ = -1;
  }
  return e;
}

// ---- module ----

KVFLAY::KVFLAY() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  began = int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  if (const char* v = std::getenv("KV_COMMIT_STOP_BEFORE"))
    stop_before = std::strcmp(v, "check") == 0 ? -1 : std::atoi(v);
}
KVFLAY::~KVFLAY() {
  for (auto& [u, fu] : units) {
    if (fu.lock >= 0) ::close(fu.lock);
    if (!fu.temporary) continue;
    fu.f->close_fd();
    sys.unlink(sys.ctx, fu.path.c_str());
  }
  // Outputs never committed stay under their temporary names.
  for (const FlStaged& e : staged)
    if (e.lock >= 0) ::close(e.lock);
  for (const int fd : scratch_locks) ::close(fd);
  for (const auto& [id, name] : scratch) {
    struct stat sb {};
    if (sys.lstat(sys.ctx, name.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) continue;
    if (std::make_pair(uint64_t(sb.st_dev), uint64_t(sb.st_ino)) == id)
      sys.unlink(sys.ctx, name.c_str());
  }
}

void fl_lock_scratch(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (u == nullptr || !u->f) return;
  // The lock belongs to the file's open description, which a copy of the
  // descriptor keeps while the unit is closed and opened again.
  const int fd = ::fcntl(u->f->fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  run.mod<KVFLAY>().scratch_locks.push_back(fd);
}

int fl_remove_stale(Run& run, std::string_view folder,
                    const std::function<bool(const std::string& name)>& stale) {
  const int64_t began = run.mod<KVFLAY>().began;
  const std::string dir = folder.empty() ? std::string(".") : std::string(folder);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  int removed = 0;
  while (const dirent* de = ::readdir(d)) {
    const std::string name = de->d_name;
    if (name == "." || name == ".." || !stale(name)) continue;
    const std::string full = (dir == "/" ? "" : dir) + "/" + name;
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat sb {
    }, now{};
    const bool old = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_uid == ::geteuid() &&
                     int64_t{sb.st_mtim.tv_sec} * 1000000000 + sb.st_mtim.tv_nsec < began;
    // Free of every lock, and still the file of that name: it goes.
    if (old && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(full.c_str(), &now) == 0 &&
        now.st_dev == sb.st_dev && now.st_ino == sb.st_ino && ::unlink(full.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(d);
  return removed;
}

void fl_set_temporary(Run& run, int unit) {
  if (FlUnit* u = fl_unit(run, unit)) {
    u->temporary = true;
    fl_lock_scratch(run, unit);
  }
}

void fl_set_scratch(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (u == nullptr) return;
  u->temporary = true;
  fl_lock_scratch(run, unit);
  run.mod<KVFLAY>().scratch.emplace_back(u->id, u->path);
}

void fl_keep_scratch(Run& run, std::string_view name) {
  KVFLAY& m = run.mod<KVFLAY>();
  const std::string abs = fl_absolute(trim_name(name));
  std::erase_if(m.scratch, [&](const auto& e) { return e.second == abs; });
  for (auto& [u, fu] : m.units)
    if (fu.path == abs) fu.temporary = false;
}

FlUnit* fl_unit(Run& run, int unit) {
  KVFLAY& m = run.mod<KVFLAY>();
  if (m.last != nullptr && m.last_unit == unit) return m.last;
  auto it = m.units.find(unit);
  if (it == m.units.end()) return nullptr;
  m.last_unit = unit;
  m.last = &it->second;
  return m.last;
}

bool fl_connected(Run& run, int unit) {
  if (is_console(unit)) return true;
  return fl_unit(run, unit) != nullptr;
}

namespace {

// Whether an absolute path is already in its lexically normal form: no
// empty, "." or ".." part.
bool plainly_normal(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t e = std::min(s.find('/', i + 1), s.size());
    const std::string_view part = s.substr(i + 1, e - i - 1);
    if (part == "." || part == ".." || (part.empty() && e < s.size())) return false;
    i = e;
  }
  return true;
}

}  // namespace

std::string fl_absolute(std::string_view name) {
  // The usual name (one in the current folder, or a plain absolute one)
  // without the general path machinery, which is kept for the rest.
  if (!name.empty()) {
    std::string s;
    if (name.front() == '/') {
      s.assign(name);
    } else {
      char dir[4096];
      if (::getcwd(dir, sizeof dir) != nullptr && dir[0] == '/') {
        s.assign(dir);
        if (s.back() != '/') s.push_back('/');
        s.append(name);
      }
    }
    if (!s.empty() && plainly_normal(s)) return s;
  }
  std::error_code ec;
  const std::filesystem::path p =
      std::filesystem::absolute(std::filesystem::path(std::string(name)), ec);
  if (ec) return std::string(name);
  return p.lexically_normal().string();
}

namespace {

// An unformatted input reads through the run's copy of it, made at its
// first opening; its index comes with it.
void keep_input(KVFLAY& m, FlFile& file, FlUnit& u, std::pair<uint64_t, uint64_t> id,
                const struct stat& sb) {
  if (u.how.form != FlForm::Unformatted) return;
  const int64_t size = static_cast<int64_t>(sb.st_size);
  if (size <= 1 || size > FlInputCache::kLargest) return;
  const int64_t changed = static_cast<int64_t>(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
  std::erase_if(m.kept, [&](const auto& c) {
    return c->id == id && (c->size != size || c->changed != changed);
  });
  std::shared_ptr<FlInputCache> c;
  for (const auto& k : m.kept)
    if (k->id == id) c = k;
  if (!c) {
    auto n = std::make_shared<FlInputCache>();
    n->bytes = static_cast<unsigned char*>(large_alloc(static_cast<size_t>(size)));
    if (n->bytes == nullptr) return;
    advise_large(n->bytes, static_cast<size_t>(size));
    n->id = id;
    n->size = size;
    n->changed = changed;
    n->have.assign(static_cast<size_t>((size + FlInputCache::kPage - 1) / FlInputCache::kPage),
                   false);
    m.kept.push_back(n);
    c = n;
  }
  file.keep_in(c);
  if (c->index.built) u.rec.index = c->index;
}

using FileId = std::pair<uint64_t, uint64_t>;

FileId id_of(const struct stat& sb) {
  return {static_cast<uint64_t>(sb.st_dev), static_cast<uint64_t>(sb.st_ino)};
}

FlStaged* staged_entry(KVFLAY& m, const std::string& abs) {
  for (FlStaged& e : m.staged)
    if (e.name == abs) return &e;
  return nullptr;
}

void drop_staged(KVFLAY& m, const std::string& temp) {
  std::erase_if(m.staged, [&](FlStaged& e) {
    if (e.temp != temp) return false;
    if (e.lock >= 0) ::close(e.lock);
    return true;
  });
}

// The longest name of a folder's entry.
constexpr size_t kNameMax = 255;

// A short fixed-length mark of a name (16 hexadecimal digits of its
// FNV-1a hash).
std::string name_mark(std::string_view base) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : base) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string m(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) m[static_cast<size_t>(i)] = kHex[h & 15];
  return m;
}

// The temporary name n of an output: beside it, "part-", the process
// number and n before the output's own name, so that it keeps its suffix.
// Where that passes the longest name a folder takes, the output's name is
// given by its mark and as much of its end as fits.
std::string temp_for(const std::string& name, int n) {
  const size_t slash = name.rfind('/');
  const size_t at = slash == std::string::npos ? 0 : slash + 1;
  const std::string head = "part-" + std::to_string(::getpid()) + "-" + std::to_string(n) + "-";
  const std::string_view base = std::string_view(name).substr(at);
  if (head.size() + base.size() <= kNameMax) return name.substr(0, at) + head + std::string(base);
  const size_t keep = kNameMax - head.size() - 17;
  return name.substr(0, at) + head + name_mark(base) + "-" +
         std::string(base.substr(base.size() - std::min(keep, base.size())));
}

// True when entry is a temporary name of an output named base, of any run.
bool is_temp_of(std::string_view entry, std::string_view base) {
  if (entry.substr(0, 5) != "part-") return false;
  // part-<digits>-<digits>-
  size_t i = 5;
  for (int dashes = 0; dashes < 2; ++dashes) {
    const size_t from = i;
    while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9') ++i;
    if (i == from || i >= entry.size() || entry[i] != '-') return false;
    ++i;
  }
  const std::string_view rest = entry.substr(i);
  if (rest == base) return true;
  return rest.size() > 17 && rest[16] == '-' && rest.substr(0, 16) == name_mark(base) &&
         base.ends_with(rest.substr(17));
}

// True when another process holds the lock of the named file.
bool locked_by_other(const std::string& full) {
  struct stat ls {};
  if (::lstat(full.c_str(), &ls) != 0 || !S_ISREG(ls.st_mode)) return false;
  const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat sb {};
  bool locked = false;
  if (::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode))
    locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

// True when full is a file the run itself writes or has staged.
bool own_file(const KVFLAY& m, const std::string& full) {
  for (const FlStaged& e : m.staged)
    if (e.temp == full) return true;
  for (const auto& [n, u] : m.units)
    if (u.path == full) return true;
  return false;
}

// The temporary file of the output named abs that another run is writing
// (it holds the file's lock), or "". A file left by a run that ended
// without taking its name is not locked and is passed over.
// The name itself counts too: a LOG or Report file that another run made
// where no file was is written, and locked, under its name.
std::string busy_other(const KVFLAY& m, const std::string& abs, const std::string& own) {
  if (abs != own && !own_file(m, abs) && locked_by_other(abs)) return abs;
  const size_t slash = abs.rfind('/');
  const std::string dir = slash == 0 ? "/" : abs.substr(0, slash);
  const std::string base = abs.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  while (const dirent* de = ::readdir(d)) {
    if (!is_temp_of(de->d_name, base)) continue;
    const std::string full = (dir == "/" ? "" : dir) + "/" + de->d_name;
    if (full == own || own_file(m, full)) continue;
    if (locked_by_other(full)) {
      found = full;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// Removes the file of the name when it goes while an exception it did not
// see begin passes.
class ForgetOnThrow {
 public:
  ForgetOnThrow(const FlSys& sys, const std::string& path, bool made)
      : sys_(sys), path_(path), made_(made), exceptions_(std::uncaught_exceptions()) {}
  ~ForgetOnThrow() {
    if (made_ && std::uncaught_exceptions() > exceptions_) sys_.unlink(sys_.ctx, path_.c_str());
  }
  ForgetOnThrow(const ForgetOnThrow&) = delete;
  ForgetOnThrow& operator=(const ForgetOnThrow&) = delete;

 private:
  const FlSys& sys_;
  const std::string& path_;
  bool made_;
  int exceptions_;
};

// The kinds of file an output may be named like, by the name's entry (a
// link followed): 'a' absent, 'r' a regular file, 's' a FIFO or character
// device, 'd' a directory, 'x' any other kind or a dangling link.
char output_kind(const FlSys& sys, const std::string& name) {
  struct stat ls {};
  if (retried([&] { return sys.lstat(sys.ctx, name.c_str(), &ls); }) != 0) return 'a';
  struct stat ts = ls;
  if (S_ISLNK(ls.st_mode) && retried([&] { return sys.stat(sys.ctx, name.c_str(), &ts); }) != 0)
    return 'x';
  if (S_ISREG(ts.st_mode)) return 'r';
  if (S_ISFIFO(ts.st_mode) || S_ISCHR(ts.st_mode)) return 's';
  if (S_ISDIR(ts.st_mode)) return 'd';
  return 'x';
}

// Opens an existing FIFO or character device for writing, as a stream. A
// FIFO without a reader waits for one: it is the stream the user chose.
int open_stream(const FlSys& sys, const std::string& name) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  int fd = retried([&] { return sys.open(sys.ctx, name.c_str(), flags | O_NONBLOCK, 0); });
  if (fd < 0 && errno == ENXIO)
    fd = retried([&] { return sys.open(sys.ctx, name.c_str(), flags, 0); });
  if (fd >= 0) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return fd;
}

// Holds the lock of a file the run has just made (a descriptor of its own;
// -1 when it could not be opened). Others only try the lock for a moment,
// so the wait is short.
int hold_lock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd >= 0) retried([&] { return ::flock(fd, LOCK_EX); });
  return fd;
}

// Connects the unit to the FIFO or character device of that name, written
// in order from its first byte; 0 or an iostat.
int open_stream_unit(Run& run, int unit, const std::string& name, const std::string& abs,
                     const FlOpenSpec& how, bool fresh) {
  KVFLAY& m = run.mod<KVFLAY>();
  const FlSys& sys = m.sys;
  const int fd = open_stream(sys, name);
  if (fd < 0) return fl_errno_iostat(errno);
  struct stat sb {};
  if (retried([&] { return sys.fstat(sys.ctx, fd, &sb); }) != 0) {
    const int e = fl_errno_iostat(errno);
    sys.close(sys.ctx, fd);
    return e;
  }
  auto file = std::make_unique<FlFile>(sys, fd, true, 0);
  file->set_stream();
  FlUnit u;
  u.name = name;
  u.absname = abs;
  u.path = abs;
  u.how = how;
  u.stream = true;
  u.id = id_of(sb);
  if (how.form == FlForm::Unformatted) {
    const unsigned char b = 0xFD;
    if (fresh)
      if (int e = file->write(&b, 1)) return e;
    u.rec.index.built = true;
    u.rec.index.whole = true;
  }
  u.f = std::move(file);
  m.units.emplace(unit, std::move(u));
  if (std::find(m.streams.begin(), m.streams.end(), abs) == m.streams.end())
    m.streams.push_back(abs);
  return 0;
}

}  // namespace

int fl_open(Run& run, int unit, std::string_view name_in, const FlOpenSpec& how) {
  if (unit <= 0 || is_console(unit)) return kIosBadUnit;
  KVFLAY& m = run.mod<KVFLAY>();
  if (m.units.count(unit)) return kIosAlreadyConnected;
  const std::string name = trim_name(name_in);
  if (name.empty() || name.find('\0') != std::string::npos) return kIosBadName;
  if (how.access == FlAccess::Direct && (how.recl <= 0)) return kIosBadRecl;
  const std::string abs = fl_absolute(name);
  const FlSys& sys = m.sys;
  const bool output = how.status == FlStatus::New && (how.output || how.staged);
  // A FIFO or character device named as an output is written directly.
  const char kind = output ? output_kind(sys, name) : 'a';
  if (kind == 'x') return kIosKind;
  if (kind == 'd') return kIosIsDir;
  if (kind == 's' && how.access != FlAccess::Sequential) return kIosKind;
  if (kind == 's') return open_stream_unit(run, unit, name, abs, how, true);
  if (how.status == FlStatus::Old && !how.readonly &&
      std::find(m.streams.begin(), m.streams.end(), abs) != m.streams.end())
    return open_stream_unit(run, unit, name, abs, how, false);
  const bool stage = how.status == FlStatus::New && how.staged;

  // Opening never waits: a FIFO without a writer is refused below as not
  // a regular file, like every pipe and device (the layer reads and
  // writes at offsets, and a Command file is read twice).
  int flags = O_CLOEXEC | O_NONBLOCK;
  bool writable = true;
  switch (how.status) {
    case FlStatus::Old:
      writable = !how.readonly;
      flags |= writable ? O_RDWR : O_RDONLY;
      break;
    case FlStatus::New:
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case FlStatus::Replace:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case FlStatus::Unknown:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  // The name on disk: a staged output of this run is reached under its
  // temporary name, and must still be the file the run made.
  std::string path = name;
  const FlStaged* mapped = nullptr;
  if (how.readonly) {
    // The run reads back an output of its own; but a file of that name
    // that the output is to replace is refused as an input.
    if (FlStaged* e = staged_entry(m, abs)) {
      struct stat fb {};
      if (sys.lstat(sys.ctx, name.c_str(), &fb) == 0) {
        e->held = true;
        m.other = abs;
        return kIosToBeReplaced;
      }
      mapped = e;
      path = e->temp;
    }
  } else if (!stage && how.status != FlStatus::New) {
    if (const FlStaged* e = staged_entry(m, abs)) {
      mapped = e;
      path = e->temp;
    }
  }
  if (stage) {
    // An earlier output of the name that this run made and closed gives
    // way to this one.
    if (FlStaged* e = staged_entry(m, abs)) {
      for (const auto& [n, other] : m.units)
        if (other.path == e->temp) return kIosExists;
      const std::string old = e->temp;
      sys.unlink(sys.ctx, old.c_str());
      drop_staged(m, old);
    }
  }
  int fd = -1;
  for (int tries = 0;; ++tries) {
    if (stage) path = temp_for(name, ++m.temps);
    fd = retried([&] { return sys.open(sys.ctx, path.c_str(), flags, 0666); });
    if (fd >= 0 || !stage || errno != EEXIST || tries >= 1000) break;
  }
  if (fd < 0) return errno == ENOENT && (flags & O_CREAT) ? kIosNoFolder : fl_errno_iostat(errno);
  // A file this open made goes again when an allocation fails before the
  // unit holds it (the exception passes on).
  const ForgetOnThrow made{sys, path, how.status == FlStatus::New};
  // From here a staged output's temporary file goes when the open fails.
  auto fail = [&](int e) {
    if (stage) sys.unlink(sys.ctx, path.c_str());
    return e;
  };
  struct stat sb {};
  if (retried([&] { return sys.fstat(sys.ctx, fd, &sb); }) != 0) {
    const int e = fl_errno_iostat(errno);
    sys.close(sys.ctx, fd);
    return fail(e);
  }
  if (S_ISDIR(sb.st_mode)) {
    sys.close(sys.ctx, fd);
    return kIosIsDir;
  }
  if (!S_ISREG(sb.st_mode)) {
    sys.close(sys.ctx, fd);
    return fail(kIosNotRegular);
  }
  const FileId id = id_of(sb);
  if (mapped != nullptr && mapped->id != id) {
    sys.close(sys.ctx, fd);
    return kIosReplaced;
  }
  if (how.readonly) {
    // A file this run has open for writing is never taken as an input,
    // nor one that an output of the run is to replace.
    for (const auto& [n, other] : m.units) {
      if (other.id == id && other.f->writable()) {
        sys.close(sys.ctx, fd);
        return kIosOpenForWriting;
      }
    }
    for (FlStaged& e : m.staged) {
      struct stat fb {};
      if (sys.stat(sys.ctx, e.name.c_str(), &fb) == 0 && id_of(fb) == id) {
        sys.close(sys.ctx, fd);
        e.held = true;
        m.other = e.name;
        return kIosToBeReplaced;
      }
    }
  }
  auto file = std::make_unique<FlFile>(sys, fd, writable, static_cast<int64_t>(sb.st_size));
  FlUnit u;
  u.name = name;
  u.absname = abs;
  u.path = stage || mapped ? fl_absolute(path) : abs;
  u.how = how;
  if (how.status == FlStatus::Old && how.readonly && mapped == nullptr)
    keep_input(m, *file, u, id, sb);
  if (how.form == FlForm::Unformatted && how.access == FlAccess::Sequential) {
    if (file->size() > 0) {
      unsigned char b = 0;
      size_t got = 0;
      int e = file->read(&b, 1, got);
      if (e == 0 && got != 1) e = kIosTruncated;
      if (e == 0 && b != 0xFD && b != 0xFC) e = kIosBadFirstByte;
      if (e != 0) return e;  // the file closes with its object
      u.rec.escape = (b == 0xFC);
    } else if (writable) {
      const unsigned char b = 0xFD;
      if (int e = file->write(&b, 1)) return fail(e);
      // A file the run makes has its index from the start, kept as the run
      // writes it: its headers are looked through at its close.
      u.rec.index.built = true;
      u.rec.index.whole = true;
    }
  }
  u.id = id;
  if (stage) {
    FlStaged e;
    e.name = abs;
    e.given = u.name;
    e.temp = u.path;
    e.id = id;
    e.user = how.output;
    // The lock tells other runs that this run may write the file; it is
    // held on a descriptor of its own, for as long as the run may reopen it.
    e.lock = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (e.lock >= 0) retried([&] { return ::flock(e.lock, LOCK_EX); });
    const std::string other = busy_other(m, abs, e.temp);
    if (!other.empty()) {
      if (e.lock >= 0) ::close(e.lock);
      file.reset();
      m.other = other;
      return fail(kIosBusy);
    }
    m.staged.push_back(std::move(e));
  } else if (output) {
    // Made under its own name (a LOG or Report file where no file was):
    // locked as the staged ones are, and given up where another run is
    // writing an output of the name.
    u.lock = hold_lock(path);
    const std::string other = busy_other(m, abs, abs);
    if (!other.empty()) {
      if (u.lock >= 0) ::close(u.lock);
      file.reset();
      sys.unlink(sys.ctx, path.c_str());
      m.other = other;
      return kIosBusy;
    }
  }
  if (how.status == FlStatus::Old && how.readonly && mapped == nullptr) {
    bool known = false;
    for (auto& in : m.inputs) known = known || in.first == id;
    if (!known) m.inputs.emplace_back(id, u.absname);
  }
  u.f = std::move(file);
  m.units.emplace(unit, std::move(u));
  return 0;
}

int fl_close(Run& run, int unit, bool del) {
  KVFLAY& m = run.mod<KVFLAY>();
  auto it = m.units.find(unit);
  if (it == m.units.end()) return 0;
  int e = it->second.f->close_fd();
  if (it->second.lock >= 0) ::close(it->second.lock);
  const std::string path = it->second.path;
  // A FIFO or device the user named is never deleted.
  if (it->second.stream) del = false;
  if (m.last == &it->second) m.last = nullptr;
  m.units.erase(it);
  if (del) {
    const FlSys& sys = m.sys;
    if (sys.unlink(sys.ctx, path.c_str()) != 0 && e == 0) e = fl_errno_iostat(errno);
    std::erase_if(m.scratch, [&](const auto& s) { return s.second == path; });
    drop_staged(m, path);
  }
  return e;
}

int fl_inquire(Run& run, std::string_view name_in, bool& exists, bool& opened, int& unit) {
  exists = false;
  opened = false;
  unit = -1;
  const std::string name = trim_name(name_in);
  if (name.empty()) return 0;
  KVFLAY& m = run.mod<KVFLAY>();
  const FlSys& sys = m.sys;
  const std::string abs = fl_absolute(name);
  struct stat sb {};
  if (retried([&] { return sys.stat(sys.ctx, name.c_str(), &sb); }) == 0) {
    exists = true;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return fl_errno_iostat(errno);
  } else {
    // A dangling link is an existing name too.
    if (retried([&] { return sys.lstat(sys.ctx, name.c_str(), &sb); }) == 0) exists = true;
  }
  // An output of the run under its temporary name is there by its name.
  if (staged_entry(m, abs) != nullptr) exists = true;
  for (auto& [u, fu] : m.units) {
    if (fu.absname == abs) {
      opened = true;
      unit = u;
      break;
    }
  }
  return 0;
}

bool fl_exists(std::string_view name_in) {
  const std::string name = trim_name(name_in);
  if (name.empty()) return false;
  struct stat sb {};
  return ::lstat(name.c_str(), &sb) == 0;
}

std::string fl_name(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  return u ? u->absname : std::string();
}

bool fl_is_run_input(Run& run, std::string_view name_in, std::string& input) {
  const std::string name = trim_name(name_in);
  const FlSys& sys = run.get<KVFLAY>().sys;
  struct stat sb {};
  if (name.empty() || retried([&] { return sys.stat(sys.ctx, name.c_str(), &sb); }) != 0)
    return false;
  const FileId id = id_of(sb);
  for (auto& in : run.mod<KVFLAY>().inputs) {
    if (in.first == id) {
      input = in.second;
      return true;
    }
  }
  return false;
}

bool fl_same_file(Run& run, std::string_view a_in, std::string_view b_in) {
  const std::string a = trim_name(a_in), b = trim_name(b_in);
  if (a.empty() || b.empty() || fl_names_stream(a)) return false;
  const FlSys& sys = run.get<KVFLAY>().sys;
  struct stat sa {
  }, sb{};
  if (sys.stat(sys.ctx, a.c_str(), &sa) == 0 && sys.stat(sys.ctx, b.c_str(), &sb) == 0)
    return id_of(sa) == id_of(sb);
  return fl_absolute(a) == fl_absolute(b);
}

bool fl_is_run_output(Run& run, std::string_view name_in, std::string& other) {
  const std::string name = trim_name(name_in);
  if (name.empty()) return false;
  KVFLAY& m = run.mod<KVFLAY>();
  const std::string abs = fl_absolute(name);
  struct stat sb {};
  const bool exists = m.sys.stat(m.sys.ctx, name.c_str(), &sb) == 0;
  // A stream is written as it is, by as many outputs as name it.
  if (exists && (S_ISFIFO(sb.st_mode) || S_ISCHR(sb.st_mode))) return false;
  const FileId id = exists ? id_of(sb) : FileId{};
  for (const auto& [n, u] : m.units) {
    if (!u.f->writable()) continue;
    struct stat fb {};
    if (u.absname == abs || (exists && u.id == id) ||
        (exists && u.path != u.absname && m.sys.stat(m.sys.ctx, u.absname.c_str(), &fb) == 0 &&
         id_of(fb) == id)) {
      other = u.absname;
      return true;
    }
  }
  return false;
}

std::string fl_staged_temp(Run& run, std::string_view name) {
  const FlStaged* e = staged_entry(run.mod<KVFLAY>(), fl_absolute(trim_name(name)));
  return e ? e->temp : std::string();
}

std::string fl_disk_name(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  return u ? u->path : std::string();
}

void fl_stage_always(Run& run, int unit) {
  if (FlUnit* u = fl_unit(run, unit))
    for (FlStaged& e : run.mod<KVFLAY>().staged)
      if (e.temp == u->path) e.always = true;
}

void fl_stage_noticed(Run& run, int unit) {
  if (FlUnit* u = fl_unit(run, unit)) fl_stage_noticed(run, u->path);
}

void fl_stage_noticed(Run& run, std::string_view temp) {
  for (FlStaged& e : run.mod<KVFLAY>().staged)
    if (e.temp == temp) e.noticed = true;
}

std::vector<std::string> fl_staged_names(Run& run) {
  std::vector<std::string> v;
  for (const FlStaged& e : run.get<KVFLAY>().staged) v.push_back(e.name);
  return v;
}

void fl_set_outputs_complete(Run& run, bool complete) { run.mod<KVFLAY>().complete = complete; }

bool fl_outputs_complete(Run& run) { return run.mod<KVFLAY>().complete; }

namespace {

// The checks of a staged output before the commit; 0 or the iostat of the
// first that fails. existed: a file is at the final name.
int commit_check(KVFLAY& m, const FlStaged& e, bool& existed) {
  const FlSys& sys = m.sys;
  existed = false;
  // What the run still holds of the file goes to the disk first, and all
  // it wrote must be there.
  for (auto& [n, u] : m.units) {
    if (u.path != e.temp) continue;
    if (int err = u.f->flush()) return err;
    if (u.f->failed()) return kIosFailedWrite;
  }
  struct stat sb {};
  if (sys.lstat(sys.ctx, e.temp.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode) || id_of(sb) != e.id)
    return kIosReplaced;
  if (e.held) return kIosToBeReplaced;
  switch (output_kind(sys, e.name)) {
    case 'a':
      break;
    case 'r':
      existed = true;
      if (e.user && sys.stat(sys.ctx, e.name.c_str(), &sb) == 0)
        for (const auto& in : m.inputs)
          if (in.first == id_of(sb)) return kIosToBeReplaced;
      break;
    case 'd':
      return kIosIsDir;
    default:
      return kIosKind;
  }
  if (locked_by_other(e.name)) return kIosBusy;
  const size_t slash = e.name.rfind('/');
  const std::string dir = slash == 0 ? "/" : e.name.substr(0, slash);
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return fl_errno_iostat(errno);
  return 0;
}

// Removes the temporary files of outputs named abs in its folder that no
// run holds (left by runs that ended without their commit); the count.
int remove_stale(const KVFLAY& m, const std::string& abs) {
  const size_t slash = abs.rfind('/');
  const std::string dir = slash == 0 ? "/" : abs.substr(0, slash);
  const std::string base = abs.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  std::vector<std::string> found;
  while (const dirent* de = ::readdir(d))
    if (is_temp_of(de->d_name, base)) found.push_back((dir == "/" ? "" : dir) + "/" + de->d_name);
  ::closedir(d);
  int removed = 0;
  for (const std::string& full : found) {
    struct stat ls {};
    if (own_file(m, full) || ::lstat(full.c_str(), &ls) != 0 || !S_ISREG(ls.st_mode)) continue;
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat fb {
    }, lb{};
    // Held while it goes, so that no run takes it up meanwhile.
    if (::fstat(fd, &fb) == 0 && S_ISREG(fb.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(full.c_str(), &lb) == 0 && id_of(lb) == id_of(fb) && ::unlink(full.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

// One output's way through the commit.
struct CommitStep {
  FlStaged* e = nullptr;
  bool existed = false;
  std::string aside;      // the earlier file's second name, or ""
  bool exchange = false;  // the two names are exchanged instead
};

// The rename of a step (g says how it goes, for a put-back); 0 or -1.
int rename_in(const FlSys& sys, CommitStep& s, GuardRename& g) {
  if (s.exchange) {
    if (sys.rename(sys.ctx, s.e->temp.c_str(), s.e->name.c_str(), RENAME_EXCHANGE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    // The file system cannot: the earlier file goes in the rename.
    s.exchange = false;
    __atomic_store_n(&g.way, static_cast<int>(GuardWay::Freed), __ATOMIC_RELAXED);
  }
  return sys.rename(sys.ctx, s.e->temp.c_str(), s.e->name.c_str(), 0);
}

}  // namespace

bool fl_commit_all(Run& run, const std::vector<std::string>& names, std::vector<FlCommit>& out) {
  KVFLAY& m = run.mod<KVFLAY>();
  out.assign(names.size(), FlCommit{});
  if (m.stop_before < 0) {
    m.stop_before = 0;
    ::raise(SIGSTOP);
  }
  std::vector<CommitStep> steps(names.size());
  bool ok = true;
  for (size_t i = 0; i < names.size(); ++i) {
    FlCommit& c = out[i];
    c.name = fl_absolute(trim_name(names[i]));
    steps[i].e = staged_entry(m, c.name);
    if (steps[i].e == nullptr) {
      c.ios = kIosNoFile;
      ok = false;
      continue;
    }
    c.temp = steps[i].e->temp;
    c.given = steps[i].e->given;
    c.ios = commit_check(m, *steps[i].e, steps[i].existed);
    ok = ok && c.ios == 0;
  }
  if (!ok) return false;
  // Each earlier file gets a second name beside it, so that no rename
  // frees its blocks (which takes long for a large file).
  for (CommitStep& s : steps) {
    if (!s.existed) continue;
    for (int tries = 0; tries < 100; ++tries) {
      s.aside = temp_for(s.e->name, ++m.temps);
      if (m.sys.link(m.sys.ctx, s.e->name.c_str(), s.aside.c_str()) == 0) break;
      const bool taken = errno == EEXIST;
      s.aside.clear();
      if (!taken) break;
    }
    s.exchange = s.aside.empty();
  }
  // The renames, one after another with nothing between them. Where there
  // are several, a guardian puts back those made should the run die among
  // them.
  std::unique_ptr<GuardRename[]> plan(new GuardRename[steps.size()]);
  for (size_t i = 0; i < steps.size(); ++i) {
    const CommitStep& s = steps[i];
    GuardRename& g = plan[i];
    g.temp = s.e->temp.c_str();
    g.name = s.e->name.c_str();
    g.aside = s.aside.empty() ? nullptr : s.aside.c_str();
    g.dev = s.e->id.first;
    g.ino = s.e->id.second;
    g.way = static_cast<int>(s.exchange ? GuardWay::Exchange : GuardWay::Rename);
  }
  CommitGuard guard;
  if (steps.size() > 1) guard.start(plan.get(), steps.size());
  size_t done = 0;
  int err = 0;
  for (; done < steps.size(); ++done) {
    if (m.stop_before == static_cast<int>(done) + 1) ::raise(SIGSTOP);
    if (rename_in(m.sys, steps[done], plan[done]) != 0) {
      err = fl_errno_iostat(errno);
      break;
    }
  }
  if (err != 0) {
    // Those made are put back and the earlier files' second names go.
    out[done].ios = err;
    guard_put_back(plan.get(), steps.size());
    guard.release();
    return false;
  }
  guard.release();
  // The earlier files go, then the run's own records follow the names.
  for (size_t i = 0; i < steps.size(); ++i) {
    CommitStep& s = steps[i];
    FlStaged& e = *s.e;
    if (!s.aside.empty()) {
      ::unlink(s.aside.c_str());
    } else if (s.exchange) {
      struct stat sb {};
      if (::lstat(e.temp.c_str(), &sb) == 0 && id_of(sb) != e.id) ::unlink(e.temp.c_str());
    }
    out[i].committed = true;
    out[i].replaced = s.existed;
    // A unit still open on it (a LOG) now writes the file by its name,
    // and holds its lock.
    for (auto& [n, u] : m.units) {
      if (u.path != e.temp) continue;
      u.path = e.name;
      if (u.lock < 0) std::swap(u.lock, e.lock);
    }
    for (auto& sc : m.scratch)
      if (sc.second == e.temp) sc.second = e.name;
  }
  for (FlCommit& c : out) {
    drop_staged(m, c.temp);
    c.stale = remove_stale(m, c.name);
  }
  return true;
}

int fl_commit(Run& run, std::string_view name, bool& replaced) {
  std::vector<FlCommit> c;
  fl_commit_all(run, {std::string(name)}, c);
  replaced = c[0].replaced;
  if (c[0].committed) return 0;
  if (!c[0].temp.empty()) drop_staged(run.mod<KVFLAY>(), c[0].temp);
  return c[0].ios != 0 ? c[0].ios : kIosSystem;
}

std::string fl_kind(std::string_view name_in) {
  const std::string name = trim_name(name_in);
  struct stat ls {};
  if (::lstat(name.c_str(), &ls) != 0) return "";
  struct stat ts = ls;
  if (S_ISLNK(ls.st_mode) && ::stat(name.c_str(), &ts) != 0) return "a dangling symbolic link";
  if (S_ISDIR(ts.st_mode)) return "a directory";
  if (S_ISSOCK(ts.st_mode)) return "a socket";
  if (S_ISBLK(ts.st_mode)) return "a block device";
  if (S_ISREG(ts.st_mode) || S_ISFIFO(ts.st_mode) || S_ISCHR(ts.st_mode)) return "";
  return "not a regular file";
}

bool fl_is_stream(Run& run, int unit) {
  const FlUnit* u = fl_unit(run, unit);
  return u != nullptr && u->stream;
}

bool fl_names_stream(std::string_view name_in) {
  const std::string name = trim_name(name_in);
  struct stat sb {};
  return !name.empty() && ::stat(name.c_str(), &sb) == 0 &&
         (S_ISFIFO(sb.st_mode) || S_ISCHR(sb.st_mode));
}

int fl_cut(Run& run, int unit, int64_t at) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  u->rec.reading = false;
  u->rec.writing = false;
  u->rec.index = FlRecIndex{};
  return u->f->cut(at);
}

int fl_delete(std::string_view name_in) {
  const std::string name = trim_name(name_in);
  if (name.empty()) return kIosBadName;
  // A FIFO, device or socket the user named is never deleted.
  struct stat sb {};
  if (::lstat(name.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode) && !S_ISLNK(sb.st_mode))
    return kIosNotRegular;
  if (::unlink(name.c_str()) != 0) return fl_errno_iostat(errno);
  return 0;
}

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
  if (u->how.access == FlAccess::Sequential && f.pos() < f.size()) {
    if (int e = f.truncate_here()) return e;
  }
  if (int e = f.write(line.data(), line.size())) return e;
  const char nl = '\n';
  return f.write(&nl, 1);
}

bool fl_console_written(const std::ostream& o) {
  return o.good() || &o == &std::cout || &o == &std::cerr;
}

bool fl_getline_bounded(std::istream& in, std::string& line, size_t cap) {
  line.clear();
  bool any = false;
  // get() goes through the stream's guard, so a failing device sets the
  // stream's bad state rather than throwing.
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    any = true;
    if (c == '\n') break;
    if (line.size() <= cap) line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  if (in.eof()) in.clear(in.rdstate() & ~std::ios::failbit);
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
  if (u->how.form == FlForm::Unformatted && u->how.access == FlAccess::Sequential)
    return rl_rewind(run, unit);
  u->f->seek(0);
  return 0;
}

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
  if (n > static_cast<size_t>(u->how.recl)) return kIosRecordTooLong;
  if (recno < 1) return kIosNoRecord;
  return 0;
}

}  // namespace

int fl_read_rec(Run& run, int unit, int recno, void* buf, size_t n) {
  FlUnit* u = nullptr;
  if (const int e = direct_unit(run, unit, recno, n, u)) return e;
  const int64_t recl = u->how.recl;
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
  return (got == 0 && n > 0) ? kIosEof : 0;
}

int fl_write_bytes(Run& run, int unit, const void* buf, size_t n) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  u->rec.index = FlRecIndex{};  // bytes written past the records' framing
  return u->f->write(buf, n);
}

int64_t fl_tell(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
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
