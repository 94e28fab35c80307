// The guardian of a commit's renames (see commit_guard.hpp).
//
// The guardian shares the run's memory and its thread's storage (errno
// among it): until the run has died it makes no call that can fail, and
// after that nothing else uses that memory. It allocates nothing and runs
// no instrumented code.
#include "core/commit_guard.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

#define KV_GUARDIAN_CODE __attribute__((noinline, no_sanitize_address, no_sanitize_undefined))

namespace kv {

namespace {

constexpr size_t kStack = size_t{64} << 10;  // the guardian's stack

// The system calls themselves, without the library's wrappers (some of
// which a sanitizer replaces).
KV_GUARDIAN_CODE bool entry(const char* name, struct ::stat& sb) {
  return ::syscall(SYS_newfstatat, AT_FDCWD, name, &sb, AT_SYMLINK_NOFOLLOW) == 0;
}
KV_GUARDIAN_CODE long move(const char* from, const char* to, unsigned flags) {
  return ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags);
}

KV_GUARDIAN_CODE int guardian(void* arg) {
  const GuardPlan& plan = *static_cast<const GuardPlan*>(arg);
  ::syscall(SYS_close, plan.write_end);
  ::syscall(SYS_setsid);
  // One byte: the run settled its loop. The end of the pipe: it has gone
  // without. Every signal is blocked, so the read is never interrupted.
  char word = 0;
  if (::syscall(SYS_read, plan.read_end, &word, 1) == 0) guard_put_back(plan.renames, plan.n);
  ::syscall(SYS_exit_group, 0);
  return 0;
}

}  // namespace

KV_GUARDIAN_CODE void guard_put_back(GuardRename* renames, size_t n) {
  for (size_t i = n; i-- > 0;) {
    GuardRename& r = renames[i];
    struct ::stat at, as;  // filled by entry() before any use
    const bool holds_new = entry(r.name, at) && static_cast<uint64_t>(at.st_dev) == r.dev &&
                           static_cast<uint64_t>(at.st_ino) == r.ino;
    const int way = __atomic_load_n(&r.way, __ATOMIC_RELAXED);
    if (way == static_cast<int>(GuardWay::Exchange)) {
      if (holds_new) move(r.temp, r.name, RENAME_EXCHANGE);
      continue;
    }
    // An earlier file renamed over without a second name is gone: the new
    // one keeps the name rather than leave none.
    if (way == static_cast<int>(GuardWay::Freed)) continue;
    if (holds_new) move(r.name, r.temp, 0);
    if (r.aside == nullptr) continue;
    if (!entry(r.name, at)) {
      move(r.aside, r.name, 0);
    } else if (entry(r.aside, as) && as.st_dev == at.st_dev && as.st_ino == at.st_ino) {
      ::syscall(SYS_unlinkat, AT_FDCWD, r.aside, 0);
    }
  }
}

bool CommitGuard::start(GuardRename* renames, size_t n) {
  release();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  plan_ = GuardPlan{renames, n, fds[0], fds[1]};
  // Every signal is blocked in the guardian from its first instruction:
  // it has the run's handlers, which must never run there.
  sigset_t all, was;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &was);
  const int pid = ::clone(guardian, static_cast<char*>(stack) + kStack, CLONE_VM | SIGCHLD, &plan_);
  ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    ::munmap(stack, kStack);
    plan_ = GuardPlan{};
    return false;
  }
  stack_ = stack;
  pid_ = pid;
  return true;
}

void CommitGuard::let_go() {
  if (pid_ < 0 || told_) return;
  const char word = 'd';
  while (::write(plan_.write_end, &word, 1) < 0 && errno == EINTR) {
  }
  ::close(plan_.write_end);
  told_ = true;
}

void CommitGuard::release() {
  if (pid_ < 0) return;
  let_go();
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  ::munmap(stack_, kStack);
  stack_ = nullptr;
  pid_ = -1;
  told_ = false;
  plan_ = GuardPlan{};
}

}  // namespace kv
