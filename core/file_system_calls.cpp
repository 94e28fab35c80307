// The table of the file layer's operating-system calls (FlSys,
// core/file_shared.hpp): the real calls, each of them the system's own
// with the table's context ignored, and what their failures are as I/O
// status values.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/file_shared.hpp"

namespace kv {

// Wraps the Linux calls in functions that drop the context argument, puts their addresses in one
// table, and turns errno values into iostat codes. A caller goes through a table entry with the
// table's ctx; on failure errno is still set, and the caller hands it to the mapping here. Two
// wrappers take several steps: the pipe's sizes its buffer and undoes itself on failure, and the
// spawn's returns the errno value instead of setting errno. The mapping joins several errors into
// one code, and even 0 gives kIosSystem, so it is to be called only after a failure.
int fl_errno_iostat(int err) {
  switch (err) {
    case ENOENT:
      return kIosNoFile;
    case EEXIST:
    // An open with O_NOFOLLOW answers ELOOP for a link at the last part of the name, hence the
    // same code as a name already taken.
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
    // A part of the name that should be a folder is something else: the name is unusable, which is
    // not the same as a missing folder.
    case ENOTDIR:
    case EINVAL:
      return kIosBadName;
    case EMFILE:
    case ENFILE:
      return kIosNoFileHandle;
    case EPIPE:
      return kIosReaderGone;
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
int sys_fchmod(void*, int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }
int sys_unlink(void*, const char* name) { return ::unlink(name); }
long sys_write(void*, int fd, const void* p, size_t n) { return ::write(fd, p, n); }
int sys_fcntl(void*, int fd, int cmd, int arg) { return ::fcntl(fd, cmd, arg); }
int sys_fsetxattr(void*, int fd, const char* key, const void* value, size_t n) {
  return ::fsetxattr(fd, key, value, n, 0);
}
// Through the descriptor's name, which the system follows to the file.
int sys_link_fd(void*, int fd, const char* to) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // Without AT_SYMLINK_FOLLOW the call would try to link the /proc entry itself, which lies on
  // another file system, and fail.
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}
char* sys_getcwd(void*, char* buf, size_t n) { return ::getcwd(buf, n); }

int sys_openat(void*, int dir, const char* name, int flags, int mode) {
  return ::openat(dir, name, flags, mode);
}
int sys_fstatat(void*, int dir, const char* name, struct ::stat* sb, int flags) {
  return ::fstatat(dir, name, sb, flags);
}
int sys_faccessat(void*, int dir, const char* name, int mode) {
  // With flags 0 the check is made for the real user and group, not the effective ones.
  return ::faccessat(dir, name, mode, 0);
}
int sys_linkat(void*, int fromdir, const char* from, int todir, const char* to) {
  // With flags 0 a link named by from gets the second name itself, not the file it leads to.
  return ::linkat(fromdir, from, todir, to, 0);
}
int sys_renameat(void*, int fromdir, const char* from, int todir, const char* to, unsigned flags) {
  return ::renameat2(fromdir, from, todir, to, flags);
}
int sys_unlinkat(void*, int dir, const char* name) { return ::unlinkat(dir, name, 0); }
long sys_getdents(void*, int fd, void* buf, size_t n) { return ::getdents64(fd, buf, n); }
// A count equal to n may mean that the target was cut short.
long sys_readlink(void*, const char* name, char* buf, size_t n) { return ::readlink(name, buf, n); }
int sys_flock(void*, int fd, int op) { return ::flock(fd, op); }
int sys_lsetxattr(void*, const char* name, const char* key, const void* value, size_t n) {
  return ::lsetxattr(name, key, value, n, 0);
}
int sys_lremovexattr(void*, const char* name, const char* key) { return ::lremovexattr(name, key); }
long sys_fgetxattr(void*, int fd, const char* key, void* value, size_t n) {
  return ::fgetxattr(fd, key, value, n);
}
void* sys_mmap(void*, size_t n, int prot, int flags) {
  // Descriptor -1 suits only memory without a file, so flags must hold MAP_ANONYMOUS.
  return ::mmap(nullptr, n, prot, flags, -1, 0);
}
long sys_pipe(void*, int ends[2], size_t bytes) {
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  long cap = ::fcntl(ends[1], F_GETPIPE_SZ);
  if (cap >= 0 && static_cast<size_t>(cap) < bytes) {
    // Set beforehand for a size above 1 GiB, which is refused without a system call; a failing
    // fcntl puts its own errno over it.
    errno = EFBIG;
    // The limit of 1 GiB keeps the cast to int in range. The system may round up: 100000 bytes
    // asked of a pipe of 65536 give 131072, and that is returned.
    cap = bytes > (size_t{1} << 30) ? -1 : ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(bytes));
  }
  if (cap < 0) {
    // Kept aside because the closes may change errno.
    const int err = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    errno = err;
    return -1;
  }
  return cap;
}

int sys_poll(void*, struct ::pollfd* fds, unsigned n, int ms) { return ::poll(fds, n, ms); }
long sys_read(void*, int fd, void* p, size_t n) { return ::read(fd, p, n); }
pid_t sys_waitpid(void*, pid_t pid, int* status, int options) {
  return ::waitpid(pid, status, options);
}
int sys_kill(void*, pid_t pid, int sig) { return ::kill(pid, sig); }

// The guardian's start (GuardSpawn), through posix_spawn.
int sys_spawn(void*, pid_t* pid, const char* path, char* const argv[], const int* keep, size_t n) {
  posix_spawn_file_actions_t acts;
  posix_spawnattr_t attr;
  // The posix_spawn functions return their error and need not set errno.
  if (const int e = ::posix_spawn_file_actions_init(&acts)) return e;
  if (const int e = ::posix_spawnattr_init(&attr)) {
    ::posix_spawn_file_actions_destroy(&acts);
    return e;
  }
  // Holds the first failure: later steps are then skipped, but both destroys still run. No action
  // closes descriptors outside keep, so those must be close-on-exec to stay out of the new
  // process.
  int e = 0;
  // A descriptor given to itself stays open across the exec.
  for (size_t i = 0; i < n && e == 0; ++i)
    e = ::posix_spawn_file_actions_adddup2(&acts, keep[i], keep[i]);
  sigset_t all;
  ::sigfillset(&all);
  if (e == 0) e = ::posix_spawnattr_setsigmask(&attr, &all);
  // Group 0 means a new group numbered like the child's pid, so a signal sent to the run's group
  // does not reach it.
  if (e == 0) e = ::posix_spawnattr_setpgroup(&attr, 0);
  // Without these flags the mask and group set above would be ignored.
  if (e == 0) e = ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  char* none[] = {nullptr};
  if (e == 0) e = ::posix_spawn(pid, path, &acts, &attr, argv, none);
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&acts);
  return e;
}

}  // namespace

FlSys fl_system_calls() {
  // The pointers have no defaults, so an entry added to FlSys must be set here too, or it holds
  // garbage.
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
  s.fchmod = sys_fchmod;
  s.unlink = sys_unlink;
  s.write = sys_write;
  s.fcntl = sys_fcntl;
  s.fsetxattr = sys_fsetxattr;
  s.link_fd = sys_link_fd;
  s.getcwd = sys_getcwd;
  s.openat = sys_openat;
  s.fstatat = sys_fstatat;
  s.faccessat = sys_faccessat;
  s.linkat = sys_linkat;
  s.renameat = sys_renameat;
  s.unlinkat = sys_unlinkat;
  s.getdents = sys_getdents;
  s.readlink = sys_readlink;
  s.flock = sys_flock;
  s.lsetxattr = sys_lsetxattr;
  s.lremovexattr = sys_lremovexattr;
  s.fgetxattr = sys_fgetxattr;
  s.spawn = sys_spawn;
  s.mmap = sys_mmap;
  s.pipe = sys_pipe;
  s.poll = sys_poll;
  s.read = sys_read;
  s.waitpid = sys_waitpid;
  s.kill = sys_kill;
  return s;
}

}  // namespace kv
