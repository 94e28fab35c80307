// The guardian of a commit's renames (see commit_guard.hpp).
//
// The guardian is a fork of the run, made as the run starts: a process of
// its own with its own memory, so that it runs under every checker and
// debugger the run runs under, made while the run is small, so that the
// fork copies next to nothing (a fork of a run holding 1 GB takes about
// 95 ms), and with nothing to load, so that the run goes on at once. The
// child leaves the run's process group and session before it does
// anything else (its setsid, with every signal blocked from before the
// fork), and the run makes no rename before it has answered, so that no
// kill of the run's group or session reaches it once a rename may have
// been made. The child calls nothing but the system and what takes no
// lock and allocates nothing (a fork made later, of a run with threads,
// holds only the thread that made it).
#include "core/commit_guard.hpp"
#include "core/file_layer_calls.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace kv {

namespace {

// The name the guardian's process takes (its name in a list of
// processes, at most 15 characters).
constexpr const char* kGuardianName = "kv-commit-guard";

// The plan, in memory the run and its guardian share: a head, one record
// per rename, then the names (offsets from the plan's start; 0 for none).
// Its room is reserved whole at the run's start and takes memory only as
// it is written.
constexpr size_t kPlanRoom = size_t{64} << 20;
struct PlanHead {
  uint32_t answered = 0;  // set by the guardian once it is out of the run's group and session
  uint32_t unused = 0;
  uint64_t n = 0;      // the renames that a death of the run would put back, 0 for none
  uint64_t bytes = 0;  // the plan's bytes, the last of them 0
};
struct PlanRecord {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int32_t way = 0;  // written by the run, read by the guardian after the run died
  uint32_t temp = 0, name = 0, aside = 0;
};

PlanHead* head_of(void* plan) { return static_cast<PlanHead*>(plan); }
PlanRecord* records(void* plan) {
  return reinterpret_cast<PlanRecord*>(static_cast<char*>(plan) + sizeof(PlanHead));
}

bool entry(const char* name, struct ::stat& sb) {
  return ::fstatat(AT_FDCWD, name, &sb, AT_SYMLINK_NOFOLLOW) == 0;
}

// A test's hold of the guardian before it answers (KV_COMMIT_HOLD_GUARDIAN,
// milliseconds): a guardian scheduled late.
void test_hold() {
  const char* v = std::getenv("KV_COMMIT_HOLD_GUARDIAN");
  const long ms = v == nullptr ? 0 : std::atol(v);
  if (ms <= 0) return;
  timespec t{ms / 1000, (ms % 1000) * 1000000};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// Closes every descriptor but fd.
void keep_only(int fd) {
  const unsigned keep = static_cast<unsigned>(fd);
  if (keep > 0 && ::close_range(0, keep - 1, 0) != 0)
    for (unsigned i = 0; i < keep; ++i) ::close(static_cast<int>(i));
  if (::close_range(keep + 1, ~0u, 0) == 0) return;
  // A system without the call: the descriptors the limit allows.
  rlimit lim{};
  const unsigned most = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < (1u << 20)
                            ? static_cast<unsigned>(lim.rlim_cur)
                            : (1u << 20);
  for (unsigned i = keep + 1; i < most; ++i) ::close(static_cast<int>(i));
}

// Puts back the renames of the plan (checked first: a plan that does not
// hold together puts back nothing), in memory of the guardian's own.
void put_back_plan(void* room) {
  const char* plan = static_cast<const char*>(room);
  const uint64_t n = __atomic_load_n(&head_of(room)->n, __ATOMIC_ACQUIRE);
  const uint64_t size = head_of(room)->bytes;
  if (n == 0 || size > kPlanRoom || size < sizeof(PlanHead) + 1 || plan[size - 1] != 0 ||
      n > (size - sizeof(PlanHead)) / sizeof(PlanRecord))
    return;
  const PlanRecord* rec = records(room);
  for (size_t i = 0; i < n; ++i)
    if (rec[i].temp == 0 || rec[i].temp >= size || rec[i].name == 0 || rec[i].name >= size ||
        rec[i].aside >= size)
      return;
  void* mine = ::mmap(nullptr, n * sizeof(GuardRename), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mine == MAP_FAILED) return;
  auto* renames = static_cast<GuardRename*>(mine);
  for (size_t i = 0; i < n; ++i) {
    GuardRename& r = *new (&renames[i]) GuardRename;
    r.temp = plan + rec[i].temp;
    r.name = plan + rec[i].name;
    r.aside = rec[i].aside == 0 ? nullptr : plan + rec[i].aside;
    r.dev = rec[i].dev;
    r.ino = rec[i].ino;
    r.way = __atomic_load_n(&rec[i].way, __ATOMIC_ACQUIRE);
  }
  guard_put_back(renames, n);
}

// The guardian's process, forked from the run with every signal blocked:
// out of the run's group and session, holding nothing of the run's but the
// plan and its end of their pipe, it answers (so an answer says both), waits
// for the end of the pipe (the run let it go at its end, or died), and then
// puts back the renames of the plan (none but where the run died inside a
// loop).
[[noreturn]] void guardian(int link, void* plan) {
  ::setsid();
  ::prctl(PR_SET_NAME, kGuardianName, 0, 0, 0);
  keep_only(link);
  test_hold();
  __atomic_store_n(&head_of(plan)->answered, 1, __ATOMIC_RELEASE);
  char byte = 0;
  ssize_t got;
  do {
    got = ::read(link, &byte, 1);
  } while (got > 0 || (got < 0 && errno == EINTR));
  if (got == 0) put_back_plan(plan);
  ::_exit(0);
}

}  // namespace

void guard_put_back(const GuardRename* renames, size_t n) {
  for (size_t i = n; i-- > 0;) {
    const GuardRename& r = renames[i];
    struct ::stat at {
    }, as{};
    const bool holds_new = entry(r.name, at) && static_cast<uint64_t>(at.st_dev) == r.dev &&
                           static_cast<uint64_t>(at.st_ino) == r.ino;
    // The new file back under its temporary name is a temporary file again,
    // marked as one (the commit took its mark once the loop was done).
    auto marked_again = [&] {
      const char* slash = std::strrchr(r.temp, '/');
      const char* base = slash != nullptr ? slash + 1 : r.temp;
      ::lsetxattr(r.temp, fl_detail::kMadeMark, base, std::strlen(base), 0);
    };
    if (r.way == static_cast<int>(GuardWay::Exchange)) {
      if (holds_new && ::renameat2(AT_FDCWD, r.temp, AT_FDCWD, r.name, RENAME_EXCHANGE) == 0)
        marked_again();
      continue;
    }
    // An earlier file renamed over without a second name is gone: the new
    // one keeps the name rather than leave none.
    if (r.way == static_cast<int>(GuardWay::Freed)) continue;
    if (holds_new && ::renameat2(AT_FDCWD, r.name, AT_FDCWD, r.temp, 0) == 0) marked_again();
    if (r.aside == nullptr) continue;
    if (!entry(r.name, at)) {
      ::renameat2(AT_FDCWD, r.aside, AT_FDCWD, r.name, 0);
    } else if (entry(r.aside, as) && as.st_dev == at.st_dev && as.st_ino == at.st_ino) {
      ::unlinkat(AT_FDCWD, r.aside, 0);
    }
    // The earlier file took its second name's mark with it: under its own
    // name it is the user's file again.
    ::lremovexattr(r.name, fl_detail::kMadeMark);
  }
}

pid_t guard_fork(void*) { return ::fork(); }

namespace {

// What failed, and the system's word for it.
std::string failed(const char* call, int err) {
  return std::string(call) + ": " + std::strerror(err);
}

// Whether the process has ended (it is not reaped).
bool ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
         info.si_pid != 0;
}

}  // namespace

void CommitGuard::begin(GuardFork fork, void* ctx) {
  if (pid_ >= 0 || !why_.empty()) return;
  // The plan's room, shared with the guardian, and the pipe it waits on;
  // then the guardian, with every signal blocked until it has left the
  // run's group and session (a stop signal meanwhile comes to the run once
  // the fork is made).
  void* plan = ::mmap(nullptr, kPlanRoom, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (plan == MAP_FAILED) {
    why_ = failed("mmap", errno);
    return;
  }
  plan_ = plan;
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    why_ = failed("pipe2", errno);
    return;
  }
  sigset_t all, was;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &was);
  const pid_t pid = fork(ctx);
  if (pid == 0) guardian(ends[0], plan);
  const int err = errno;
  ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
  ::close(ends[0]);
  if (pid < 0) {
    ::close(ends[1]);
    why_ = failed("fork", err);
    return;
  }
  link_ = ends[1];
  pid_ = pid;
}

std::string CommitGuard::start(const GuardRename* renames, size_t n, GuardFork fork, void* ctx) {
  if (pid_ < 0) release();  // none runs (none begun, or none made): one is made now
  begin(fork, ctx);
  std::string why = why_;
  // Its answer: it is out of the run's group and session (long since,
  // unless it has not been scheduled yet); and it is still there.
  if (why.empty() && !answered()) why = "it ended before it answered";
  if (why.empty() && ended(pid_)) why = "it ended before the commit";
  // The plan: the records and the names, then their number, before the
  // first rename.
  size_t size = sizeof(PlanHead) + n * sizeof(PlanRecord);
  for (size_t i = 0; i < n; ++i)
    for (const char* s : {renames[i].temp, renames[i].name, renames[i].aside})
      if (s != nullptr) size += std::strlen(s) + 1;
  size += 1;  // the last byte stays 0
  if (why.empty() && size > kPlanRoom) why = "its plan is larger than its room";
  if (!why.empty()) {
    release();  // a guardian gone, or without its plan, ends at the pipe's end
    return why;
  }
  char* text = static_cast<char*>(plan_);
  size_t at = sizeof(PlanHead) + n * sizeof(PlanRecord);
  auto put = [&](const char* s) -> uint32_t {
    if (s == nullptr) return 0;
    const size_t len = std::strlen(s) + 1;
    std::memcpy(text + at, s, len);
    at += len;
    return static_cast<uint32_t>(at - len);
  };
  PlanRecord* rec = records(plan_);
  for (size_t i = 0; i < n; ++i) {
    PlanRecord& r = *new (&rec[i]) PlanRecord;
    r.dev = renames[i].dev;
    r.ino = renames[i].ino;
    r.way = renames[i].way;
    r.temp = put(renames[i].temp);
    r.name = put(renames[i].name);
    r.aside = put(renames[i].aside);
  }
  text[size - 1] = 0;
  head_of(plan_)->bytes = size;
  __atomic_store_n(&head_of(plan_)->n, uint64_t{n}, __ATOMIC_RELEASE);
  return "";
}

bool CommitGuard::answered() const {
  for (int turn = 0; __atomic_load_n(&head_of(plan_)->answered, __ATOMIC_ACQUIRE) == 0; ++turn) {
    if (ended(pid_)) return false;
    if (turn < 100) {
      ::sched_yield();
    } else {
      timespec t{0, 200000};
      ::nanosleep(&t, nullptr);
    }
  }
  return true;
}

void CommitGuard::note_way(size_t i, GuardWay way) {
  if (plan_ == nullptr) return;
  __atomic_store_n(&records(plan_)[i].way, static_cast<int32_t>(way), __ATOMIC_RELEASE);
}

void CommitGuard::let_go() {
  // The plan holds nothing to put back any more.
  if (plan_ != nullptr) __atomic_store_n(&head_of(plan_)->n, 0, __ATOMIC_RELEASE);
}

namespace {

// Guardians let go that had not ended when their run was done with them:
// no run waits for its guardian to end (it takes a turn of the scheduler,
// which on a busy machine is long); each is reaped at a later release, and
// a process that ends leaves them to the system. Only the oldest is ever
// waited for, when there are many.
struct Unreaped {
  std::mutex lock;
  pid_t pid[32] = {};
  size_t n = 0;
};
Unreaped& unreaped() {
  static Unreaped u;
  return u;
}

// Reaps the ended ones among the guardians kept and keeps pid.
void reap_later(pid_t pid) {
  Unreaped& u = unreaped();
  const std::lock_guard<std::mutex> hold(u.lock);
  size_t k = 0;
  for (size_t i = 0; i < u.n; ++i) {
    int status = 0;
    if (::waitpid(u.pid[i], &status, WNOHANG) == 0) u.pid[k++] = u.pid[i];
  }
  u.n = k;
  if (u.n == std::size(u.pid)) {
    int status = 0;
    while (::waitpid(u.pid[0], &status, 0) < 0 && errno == EINTR) {
    }
    std::copy(u.pid + 1, u.pid + u.n, u.pid);
    --u.n;
  }
  u.pid[u.n++] = pid;
}

}  // namespace

void CommitGuard::release() {
  let_go();
  // A guardian that has not answered may still hold the run's descriptors
  // as the fork gave them (a file's lock among them): the run waits for it
  // to have closed them, so that nothing of the run's outlives its end.
  if (pid_ >= 0) answered();
  if (link_ >= 0) ::close(std::exchange(link_, -1));
  int status = 0;
  if (pid_ >= 0 && ::waitpid(pid_, &status, WNOHANG) == 0) reap_later(pid_);
  if (plan_ != nullptr) ::munmap(std::exchange(plan_, nullptr), kPlanRoom);
  pid_ = -1;
  why_.clear();
}

}  // namespace kv
