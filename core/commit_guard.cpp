// The guardian of a commit's renames (see commit_guard.hpp).
//
// The guardian is a fork of the run, made at the commit and only where it
// has more than one rename: a process of its own with its own memory, so
// that it runs under every checker and debugger the run runs under (a
// clone that shares the run's memory does not run under valgrind), with
// the renames already in its copy of the run's memory and nothing to
// load. The child leaves the run's process group and session before it
// does anything else (its setsid, with every signal blocked from before
// the fork), and the run makes no rename before it has answered, so that
// no kill of the run's group or session reaches it once a rename may have
// been made. It keeps the held folders of the renames, and puts back
// through them, so that a folder moved meanwhile is reached where it is.
// The child calls nothing but the system and what takes no lock and
// allocates nothing (the fork of a run with threads holds only the thread
// that made it). No wait for it is longer than kAnswerMs.
#include "core/commit_guard.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/file_layer.hpp"
#include "core/file_layer_calls.hpp"

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace kv {

namespace {

// The name the guardian's process takes (its name in a list of
// processes, at most 15 characters).
constexpr const char* kGuardianName = "kv-commit-guard";

// The room the run and its guardian share: a head, then the way of each
// rename (the run notes a changed one there).
struct RoomHead {
  uint32_t answered = 0;  // set by the guardian once it is out of the run's group and session
  uint32_t unused = 0;
  uint64_t n = 0;  // the renames that a death of the run would put back, 0 for none
};
RoomHead* head_of(void* room) { return static_cast<RoomHead*>(room); }
int32_t* ways_of(void* room) {
  return reinterpret_cast<int32_t*>(static_cast<char*>(room) + sizeof(RoomHead));
}

int64_t now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// A wait's turn: the first ones give way to the other process, then a
// short sleep each.
void wait_turn(int turn) {
  if (turn < 100) {
    ::sched_yield();
  } else {
    timespec t{0, 200000};
    ::nanosleep(&t, nullptr);
  }
}

// A test's hold of the guardian before it answers
// (KV_COMMIT_HOLD_GUARDIAN): a number of milliseconds, a guardian
// scheduled late; "stop", a guardian stopped (SIGSTOP) as it is made,
// before it leaves the run's group.
const char* test_hold() { return std::getenv("KV_COMMIT_HOLD_GUARDIAN"); }
void hold_for(const char* v) {
  const long ms = v == nullptr ? 0 : std::atol(v);
  if (ms <= 0) return;
  timespec t{ms / 1000, (ms % 1000) * 1000000};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// Closes the descriptors from first to last (inclusive).
void close_span(unsigned first, unsigned last) {
  if (first > last || ::close_range(first, last, 0) == 0) return;
  // A system without the call: the descriptors the limit allows.
  rlimit lim{};
  const unsigned most = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < (1u << 20)
                            ? static_cast<unsigned>(lim.rlim_cur)
                            : (1u << 20);
  for (unsigned i = first; i <= last && i < most; ++i) ::close(static_cast<int>(i));
}

// Closes every descriptor but the n of keep (in rising order).
void keep_only(const int* keep, size_t n) {
  unsigned from = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned k = static_cast<unsigned>(keep[i]);
    if (k > from) close_span(from, k - 1);
    from = k + 1;
  }
  close_span(from, ~0u);
}

// The folder and entry by which an *at call reaches the absolute name abs
// of a rename: its last part in the held folder, or the name itself.
int at_of(const GuardRename& r) { return r.dir >= 0 ? r.dir : AT_FDCWD; }
const char* last_part(const char* abs) {
  const char* slash = std::strrchr(abs, '/');
  return slash != nullptr ? slash + 1 : abs;
}
const char* entry_of(const GuardRename& r, const char* abs) {
  return r.dir >= 0 ? last_part(abs) : abs;
}

// The name by which a call that takes no folder (the marks' calls) reaches
// abs: through the held folder's descriptor name, else abs; written into
// out (no allocation).
const char* through(char (&out)[4200], const GuardRename& r, const char* abs) {
  const char* base = entry_of(r, abs);
  if (r.dir < 0 || std::strlen(base) > 255) return abs;
  char digits[16];
  int k = 0;
  for (unsigned v = static_cast<unsigned>(r.dir); k == 0 || v > 0; v /= 10)
    digits[k++] = static_cast<char>('0' + v % 10);
  char* at = out;
  for (const char* p = "/proc/self/fd/"; *p != 0;) *at++ = *p++;
  while (k > 0) *at++ = digits[--k];
  *at++ = '/';
  std::strcpy(at, base);
  return out;
}

// Sets (value not nullptr) or takes off the system's mark on the file of
// abs, reached through its folder.
void mark(const FlSys& sys, const GuardRename& r, const char* abs, const char* value) {
  char path[4200];
  const char* p = through(path, r, abs);
  if (value != nullptr)
    sys.lsetxattr(sys.ctx, p, fl_detail::kMadeMark, value, std::strlen(value));
  else
    sys.lremovexattr(sys.ctx, p, fl_detail::kMadeMark);
}

// The put-back of the renames, each going its way (ways, or each rename's
// own where nullptr); stuck as for guard_put_back.
void put_back(const FlSys& sys, const GuardRename* renames, size_t n, const int32_t* ways,
              bool* stuck) {
  for (size_t i = n; i-- > 0;) {
    const GuardRename& r = renames[i];
    const int way = ways != nullptr ? ways[i] : r.way;
    const int d = at_of(r);
    const char* name = entry_of(r, r.name);
    const char* temp = entry_of(r, r.temp);
    const char* aside = r.aside == nullptr ? nullptr : entry_of(r, r.aside);
    auto entry = [&](const char* e, struct ::stat& sb) {
      return sys.fstatat(sys.ctx, d, e, &sb, AT_SYMLINK_NOFOLLOW) == 0;
    };
    struct ::stat at {
    }, as{};
    const bool holds_new = entry(name, at) && static_cast<uint64_t>(at.st_dev) == r.dev &&
                           static_cast<uint64_t>(at.st_ino) == r.ino;
    // The new file back under its temporary name is a temporary file again,
    // marked as one (the commit took its mark once the loop was done).
    const char* temp_base = last_part(r.temp);
    bool kept = false;  // the name keeps the new file
    if (way == static_cast<int>(GuardWay::Exchange)) {
      // The earlier file is under the temporary name, unmarked.
      if (holds_new) {
        kept = sys.renameat(sys.ctx, d, temp, d, name, RENAME_EXCHANGE) != 0;
        if (!kept) mark(sys, r, r.temp, temp_base);
      }
    } else if (way == static_cast<int>(GuardWay::Freed)) {
      // An earlier file renamed over without a second name is gone: the
      // new one keeps the name rather than leave none.
      kept = holds_new;
    } else {
      if (holds_new) {
        kept = sys.renameat(sys.ctx, d, name, d, temp, 0) != 0;
        if (!kept) mark(sys, r, r.temp, temp_base);
      }
      if (aside != nullptr && !kept) {
        if (!entry(name, at)) {
          kept = sys.renameat(sys.ctx, d, aside, d, name, 0) != 0;
        } else if (entry(aside, as) && as.st_dev == at.st_dev && as.st_ino == at.st_ino) {
          sys.unlinkat(sys.ctx, d, aside);
        } else {
          kept = true;  // the name holds a file of another's
        }
      }
      // The earlier file took its second name's mark: wherever it is now
      // it is the user's file again, never a left-over.
      if (aside != nullptr) mark(sys, r, kept ? r.aside : r.name, nullptr);
    }
    // A new file that keeps the name is no temporary file.
    if (kept && holds_new) mark(sys, r, r.name, nullptr);
    if (stuck != nullptr) stuck[i] = kept;
  }
}

// The guardian's process, forked from the run with every signal blocked:
// out of the run's group and session, holding nothing of the run's but the
// held folders of the renames (keep) and its end of their pipe, it answers
// (so an answer says both), waits for the end of the pipe (the run let it
// go, or died), and then puts back the renames the room counts (none but
// where the run died inside a loop).
[[noreturn]] void guardian(const FlSys& sys, int link, void* room, const GuardRename* renames,
                           size_t n, const int* keep, size_t kept) {
  const char* hold = test_hold();
  if (hold != nullptr && std::strcmp(hold, "stop") == 0) ::raise(SIGSTOP);
  ::setsid();
  ::prctl(PR_SET_NAME, kGuardianName, 0, 0, 0);
  keep_only(keep, kept);
  hold_for(hold);
  __atomic_store_n(&head_of(room)->answered, 1, __ATOMIC_RELEASE);
  char byte = 0;
  long got;
  do {
    got = sys.read(sys.ctx, link, &byte, 1);
  } while (got > 0 || (got < 0 && errno == EINTR));
  const uint64_t armed = __atomic_load_n(&head_of(room)->n, __ATOMIC_ACQUIRE);
  if (got == 0 && armed > 0 && armed <= n) put_back(sys, renames, armed, ways_of(room), nullptr);
  ::_exit(0);
}

// What failed, and the system's word for it.
std::string failed(const char* call, int err) {
  return std::string(call) + ": " + std::strerror(err);
}

}  // namespace

void guard_put_back(const FlSys& sys, const GuardRename* renames, size_t n, bool* stuck) {
  put_back(sys, renames, n, nullptr, stuck);
}

pid_t guard_fork(void*) { return ::fork(); }

std::string CommitGuard::start(const FlSys& sys, const GuardRename* renames, size_t n,
                               bool& started) {
  started = false;
  release();  // an earlier commit's guardian, reaped
  sys_ = &sys;
  // The room, sized to the plan: a page for a few hundred renames.
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t bytes = sizeof(RoomHead) + n * sizeof(int32_t);
  const size_t room_bytes = (bytes + page - 1) / page * page;
  void* room = sys.mmap(sys.ctx, room_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS);
  if (room == MAP_FAILED) return failed("mmap", errno);
  room_ = room;
  room_bytes_ = room_bytes;
  for (size_t i = 0; i < n; ++i) ways_of(room_)[i] = renames[i].way;
  int ends[2] = {-1, -1};
  if (sys.pipe2(sys.ctx, ends, O_CLOEXEC) != 0) {
    const int err = errno;
    release();
    return failed("pipe2", err);
  }
  // What the guardian keeps: its end of the pipe and the held folders.
  std::vector<int> keep = {ends[0]};
  for (size_t i = 0; i < n; ++i)
    if (renames[i].dir >= 0) keep.push_back(renames[i].dir);
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  // Every signal blocked until the child has left the run's group and
  // session (a stop signal meanwhile comes to the run once the fork is
  // made).
  sigset_t all, was;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &was);
  const pid_t pid = sys.fork(sys.ctx);
  if (pid == 0) guardian(sys, ends[0], room_, renames, n, keep.data(), keep.size());
  const int err = errno;
  ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
  sys.close(sys.ctx, ends[0]);
  if (pid < 0) {
    sys.close(sys.ctx, ends[1]);
    release();
    return failed("fork", err);
  }
  link_ = ends[1];
  pid_ = pid;
  started = true;
  std::string why;
  const int answer = answered();
  if (answer == 0) why = "it did not answer";
  if (answer < 0) why = "it ended before it answered";
  if (why.empty()) {
    // The plan is armed before the first rename.
    __atomic_store_n(&head_of(room_)->n, uint64_t{n}, __ATOMIC_RELEASE);
    if (ended()) why = "it ended before the renames";
  }
  if (!why.empty()) release();  // a silent guardian, ended, holds no plan
  return why;
}

bool CommitGuard::ended() {
  int status = 0;
  const pid_t got = sys_->waitpid(sys_->ctx, pid_, &status, WNOHANG);
  if (got == 0 || (got < 0 && errno == EINTR)) return false;
  pid_ = -1;  // reaped, or reaped already by the system (SIGCHLD ignored)
  return true;
}

int CommitGuard::answered() {
  const int64_t until = now_ns() + int64_t{kAnswerMs} * 1000000;
  for (int turn = 0;; ++turn) {
    if (__atomic_load_n(&head_of(room_)->answered, __ATOMIC_ACQUIRE) != 0) return 1;
    if (ended()) return -1;
    if (turn >= 100 && now_ns() >= until) return 0;
    wait_turn(turn);
  }
}

void CommitGuard::note_way(size_t i, GuardWay way) {
  if (room_ == nullptr) return;
  __atomic_store_n(&ways_of(room_)[i], static_cast<int32_t>(way), __ATOMIC_RELEASE);
}

void CommitGuard::let_go() {
  if (sys_ == nullptr) return;
  // Nothing to put back any more: the guardian is ended where it stands
  // (stopped or not), without a turn of its own first.
  if (room_ != nullptr) __atomic_store_n(&head_of(room_)->n, 0, __ATOMIC_RELEASE);
  if (link_ >= 0) {
    if (pid_ >= 0) sys_->kill(sys_->ctx, pid_, SIGKILL);
    sys_->close(sys_->ctx, std::exchange(link_, -1));
  }
  if (room_ != nullptr) sys_->munmap(sys_->ctx, std::exchange(room_, nullptr), room_bytes_);
}

void CommitGuard::release() {
  let_go();
  if (pid_ < 0) return;
  const int64_t until = now_ns() + int64_t{kAnswerMs} * 1000000;
  for (int turn = 0; !ended(); ++turn) {
    if (turn >= 100 && now_ns() >= until) {
      pid_ = -1;  // left to the system
      return;
    }
    wait_turn(turn);
  }
}

void CommitGuard::bare_fork(const FlSys& sys) {
  release();
  sys_ = &sys;
  const pid_t pid = sys.fork(sys.ctx);
  if (pid == 0) ::_exit(0);
  pid_ = pid;
}

}  // namespace kv
