// The file layer's buffered file (FlFile): its window, its gathered writes
// and the kept pages of an input.
#include "core/file_layer.hpp"
#include "core/file_layer_calls.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <istream>
#include <mutex>
#include <new>
#include <ostream>
#include <utility>

#include "core/commit_guard.hpp"
#include "core/large_memory.hpp"
#include "core/record_layer.hpp"
#include "core/stop_signals.hpp"

namespace kv {

using fl_detail::past_pieces;
using fl_detail::retried;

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

namespace {
// Windows given back after little use, kept for the next files: a file
// opened, written a little and closed again and again maps nothing anew
// and finds its few pages in memory; a window used further goes back to
// the system, so that what is kept is never more than kSpareBytes of
// pages in memory. A small file's writes reach no further than that
// (FlFile::kSmallSpan), so its window is always kept.
struct SpareWindows {
  static constexpr size_t kSpareBytes = FlFile::kSmallSpan;
  std::mutex m;
  unsigned char* w = nullptr;
};
SpareWindows& spare_windows() {
  static SpareWindows* s = new SpareWindows;  // outlives every file
  return *s;
}
}  // namespace

void FlFile::Unmap::operator()(unsigned char* p) const { large_free(p, kBuf); }
void FlFile::UnmapGather::operator()(unsigned char* p) const { large_free(p, kGatherBuf); }

void FlFile::make_window() {
  SpareWindows& s = spare_windows();
  {
    const std::lock_guard<std::mutex> l(s.m);
    if (s.w != nullptr) {
      buf_.reset(std::exchange(s.w, nullptr));
      return;
    }
  }
  void* p = large_alloc(kBuf);
  if (p == nullptr) throw std::bad_alloc();
  buf_.reset(static_cast<unsigned char*>(p));
}

void FlFile::give_back_window() {
  if (!buf_ || reach_ > SpareWindows::kSpareBytes) return;
  SpareWindows& s = spare_windows();
  const std::lock_guard<std::mutex> l(s.m);
  if (s.w == nullptr) s.w = buf_.release();
}

FlFile::~FlFile() {
  if (fd_ >= 0) {
    flush();
    // Not repeated when interrupted: the descriptor is released either way.
    sys_->close(sys_->ctx, fd_);
  }
  give_back_window();
}

bool FlFile::wait_for_reader() {
  if (stop_signal_noted() == 0) return stop_wait(fd_, POLLOUT, -1);
  if (grace_ms_ <= 0) return false;
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = stop_wait(fd_, POLLOUT, grace_ms_);
  grace_ms_ -= static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - t0)
                                    .count()) +
               1;
  return ok;
}

int FlFile::stream_out(const struct ::iovec* iov, int cnt) {
  for (int i = 0; i < cnt; ++i) {
    const auto* p = static_cast<const unsigned char*>(iov[i].iov_base);
    size_t done = 0;
    while (done < iov[i].iov_len) {
      const long w =
          retried([&] { return sys_->write(sys_->ctx, fd_, p + done, iov[i].iov_len - done); });
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!wait_for_reader()) return noted(kIosStopped);
        continue;
      }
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
    if (!gbuf_) {
      void* g = large_alloc(kGatherBuf);
      if (g == nullptr) throw std::bad_alloc();
      gbuf_.reset(static_cast<unsigned char*>(g));
    }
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
  if (!buf_) make_window();
  win_ = buf_.get();
  if (int e = fetch(buf_.get(), want, at, got)) return e;
  wlen_ = got;
  reach_ = std::max(reach_, wlen_);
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
  // A byte-order mark that some editors put at the start of a text file
  // is dropped as the CR of a CRLF line is; room is kept for it.
  const bool first = pos_ == 0;
  const size_t keep = cap + 1 + (first ? fl_bom_size : 0);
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
    if (out.size() < keep)
      out.append(reinterpret_cast<const char*>(s), std::min(k, keep - out.size()));
    pos_ += static_cast<int64_t>(k);
    if (nl) {
      ++pos_;
      break;
    }
  }
  if (!any) return kIosEof;
  if (first) fl_drop_bom(out);
  if (out.size() > cap + 1) out.resize(cap + 1);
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
  static_assert(kSmallSpan >= kDirect && kSmallSpan <= kBuf, "a write under kDirect fits a window");
  const size_t span = size_ < kGrowAt ? kSmallSpan : kBuf;
  const bool fits = pos_ >= wstart_ && pos_ <= wstart_ + static_cast<int64_t>(wlen_) &&
                    pos_ + static_cast<int64_t>(n) <= wstart_ + static_cast<int64_t>(span) &&
                    buf_ != nullptr;
  if (!fits) {
    if (int e = flush()) return e;
    if (!buf_) make_window();
    win_ = buf_.get();
    wstart_ = pos_;
    wlen_ = 0;
  }
  const size_t off = static_cast<size_t>(pos_ - wstart_);
  std::memcpy(buf_.get() + off, in, n);
  wlen_ = std::max(wlen_, off + n);
  reach_ = std::max(reach_, wlen_);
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

}  // namespace kv
