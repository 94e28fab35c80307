// A disk that misbehaves for the files of one run whose names end in a given
// text: it fills up at a given file size, moves at most a few bytes per
// write, has every call interrupted once by a signal, or refuses to create
// files in a folder. It takes the place
// of the run's operating-system calls while it lives; other files go to the
// real calls untouched.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <string>

#include "core/file_layer.hpp"
#include "core/run.hpp"

namespace faults {

class Disk {
 public:
  // limit: the size the target files can reach (-1: no limit); a write
  // crossing it moves what still fits, the next fails with ENOSPC, or moves
  // nothing when stall is set.
  int64_t limit = -1;
  bool stall = false;
  // Most bytes one write moves (0: all asked for).
  size_t chunk = 0;
  // Every call on a target file fails once with EINTR before it goes through.
  bool interrupt = false;
  int interrupted = 0;  // calls interrupted so far
  int full = 0;         // writes refused for want of room
  // A file whose name holds this text cannot be created (EACCES), as in a
  // folder the run may not write.
  std::string unwritable;
  int refused = 0;  // creations refused

  Disk(kv::Run& run, std::string target)
      : sys_(run.mod<kv::KVFLAY>().sys), saved_(sys_), target_(std::move(target)) {
    kv::FlSys s = saved_;
    s.ctx = this;
    s.open = [](void* c, const char* name, int flags, int mode) {
      Disk& d = *static_cast<Disk*>(c);
      // An unnamed file made in a folder is a creation there too.
      const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
      if (((flags & O_CREAT) != 0 || unnamed) && !d.unwritable.empty() &&
          (std::string(name) + (unnamed ? "/" : "")).find(d.unwritable) != std::string::npos) {
        ++d.refused;
        errno = EACCES;
        return -1;
      }
      if (!d.named(name)) return d.saved_.open(d.saved_.ctx, name, flags, mode);
      if (d.interrupted_now()) return -1;
      const int fd = d.saved_.open(d.saved_.ctx, name, flags, mode);
      if (fd >= 0) d.fds_.insert(fd);
      return fd;
    };
    s.close = [](void* c, int fd) {
      Disk& d = *static_cast<Disk*>(c);
      d.fds_.erase(fd);
      return d.saved_.close(d.saved_.ctx, fd);
    };
    s.pread = [](void* c, int fd, void* p, size_t n, int64_t off) -> long {
      Disk& d = *static_cast<Disk*>(c);
      if (d.fds_.count(fd) && d.interrupted_now()) return -1;
      return d.saved_.pread(d.saved_.ctx, fd, p, n, off);
    };
    s.pwrite = [](void* c, int fd, const void* p, size_t n, int64_t off) -> long {
      Disk& d = *static_cast<Disk*>(c);
      if (d.fds_.count(fd)) {
        if (d.interrupted_now()) return -1;
        if (d.chunk > 0 && n > d.chunk) n = d.chunk;
        if (d.limit >= 0 && off + static_cast<int64_t>(n) > d.limit) {
          if (off >= d.limit) {
            ++d.full;
            if (d.stall) return 0;
            errno = ENOSPC;
            return -1;
          }
          n = static_cast<size_t>(d.limit - off);
        }
      }
      return d.saved_.pwrite(d.saved_.ctx, fd, p, n, off);
    };
    // A gathered write moves its first piece through the write above, a
    // short write that the layer continues.
    s.pwritev = [](void* c, int fd, const struct ::iovec* iov, int cnt, int64_t off) -> long {
      Disk& d = *static_cast<Disk*>(c);
      int i = 0;
      while (i < cnt && iov[i].iov_len == 0) ++i;
      if (i == cnt) return 0;
      return d.sys_.pwrite(c, fd, iov[i].iov_base, iov[i].iov_len, off);
    };
    // A scattered read moves its first piece through the read above, a
    // short read that the layer continues.
    s.preadv = [](void* c, int fd, const struct ::iovec* iov, int cnt, int64_t off) -> long {
      Disk& d = *static_cast<Disk*>(c);
      int i = 0;
      while (i < cnt && iov[i].iov_len == 0) ++i;
      if (i == cnt) return 0;
      return d.sys_.pread(c, fd, iov[i].iov_base, iov[i].iov_len, off);
    };
    s.ftruncate = [](void* c, int fd, int64_t len) {
      Disk& d = *static_cast<Disk*>(c);
      if (d.fds_.count(fd) && d.interrupted_now()) return -1;
      return d.saved_.ftruncate(d.saved_.ctx, fd, len);
    };
    sys_ = s;
  }
  ~Disk() { sys_ = saved_; }
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

 private:
  bool named(const char* name) const {
    const std::string n(name);
    return n.size() >= target_.size() &&
           n.compare(n.size() - target_.size(), target_.size(), target_) == 0;
  }
  // Every other call on a target file is interrupted when asked for.
  bool interrupted_now() {
    if (!interrupt) return false;
    flip_ = !flip_;
    if (!flip_) return false;
    ++interrupted;
    errno = EINTR;
    return true;
  }
  kv::FlSys& sys_;
  kv::FlSys saved_;
  std::string target_;
  std::set<int> fds_;
  bool flip_ = false;
};

}  // namespace faults
