// The guardian of a commit's renames (see commit_guard.hpp).
//
// The guardian is a fork of the run, made at the commit and only where it
// has more than one rename: a process of its own with its own memory, so
// that it runs under every checker and debugger the run runs under (a
// clone that shares the run's memory does not run under valgrind), with
// the renames already in its copy of the run's memory and nothing to
// load. The run itself moves it into a process group of its own the
// moment the fork returns (setpgid on its child), before any rename, so
// that no kill of the run's group reaches it however late it is scheduled
// and the run never waits for it to start; every signal but those that
// cannot be blocked stays blocked in it from before the fork. It keeps the
// held folders of the renames, and puts back through them, so that a
// folder moved meanwhile is reached where it is. The child calls nothing
// but the system and what takes no lock and allocates nothing (the fork of
// a run with threads holds only the thread that made it). No wait for it
// is longer than kEndMs.
#include "core/commit_guard.hpp"

#include <fcntl.h>
#include <poll.h>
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
#include <new>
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

// The room the run and its guardian share: a head, one record per
// rename, then the names (offsets from the room's start; 0 for none). It
// is mapped before the fork, sized for the plan, and the plan is written
// there once it is known: the guardian is made before the commit's checks,
// so that the run goes on with its checks while the child starts.
struct RoomHead {
  uint64_t n = 0;      // the renames that a death of the run would put back, 0 for none
  uint64_t bytes = 0;  // the plan's bytes, the last of them 0
};
struct RoomRecord {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int32_t way = 0;  // written by the run, read by the guardian after the run died
  int32_t dir = -1;
  uint32_t temp = 0, name = 0, aside = 0, unused = 0;
};
RoomHead* head_of(void* room) { return static_cast<RoomHead*>(room); }
RoomRecord* records_of(void* room) {
  return reinterpret_cast<RoomRecord*>(static_cast<char*>(room) + sizeof(RoomHead));
}

int64_t now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// A test's hold of the guardian as it starts (KV_COMMIT_HOLD_GUARDIAN): a
// number of milliseconds, a guardian scheduled late; "stop", a guardian
// stopped (SIGSTOP) as it is made.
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

// The put-back of the renames, each going its way; stuck as for
// guard_put_back.
void put_back(const FlSys& sys, const GuardRename* renames, size_t n, bool* stuck) {
  for (size_t i = n; i-- > 0;) {
    const GuardRename& r = renames[i];
    const int way = r.way;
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

// Puts back the renames of the plan in the room of cap bytes (checked
// first: a plan that does not hold together puts back nothing), in memory
// of the guardian's own.
void put_back_room(const FlSys& sys, void* room, size_t cap) {
  const char* plan = static_cast<const char*>(room);
  const uint64_t n = __atomic_load_n(&head_of(room)->n, __ATOMIC_ACQUIRE);
  const uint64_t size = head_of(room)->bytes;
  if (n == 0 || size > cap || size < sizeof(RoomHead) + 1 || plan[size - 1] != 0 ||
      n > (size - sizeof(RoomHead)) / sizeof(RoomRecord))
    return;
  const RoomRecord* rec = records_of(room);
  for (size_t i = 0; i < n; ++i)
    if (rec[i].temp == 0 || rec[i].temp >= size || rec[i].name == 0 || rec[i].name >= size ||
        rec[i].aside >= size)
      return;
  void* mine = sys.mmap(sys.ctx, n * sizeof(GuardRename), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS);
  if (mine == MAP_FAILED) return;
  auto* renames = static_cast<GuardRename*>(mine);
  for (size_t i = 0; i < n; ++i) {
    GuardRename& r = *new (&renames[i]) GuardRename;
    r.dir = rec[i].dir;
    r.temp = plan + rec[i].temp;
    r.name = plan + rec[i].name;
    r.aside = rec[i].aside == 0 ? nullptr : plan + rec[i].aside;
    r.dev = rec[i].dev;
    r.ino = rec[i].ino;
    r.way = __atomic_load_n(&rec[i].way, __ATOMIC_ACQUIRE);
  }
  put_back(sys, renames, n, nullptr);
}

// The guardian's process, forked from the run with every signal blocked
// and moved by the run into a group of its own: holding nothing of the
// run's but the held folders of the renames (keep) and its end of their
// link, it waits for the end of the link (the run let it go, or died), and
// then puts back the renames the plan in the room holds (none but where
// the run died inside a loop). A guardian that goes on after a stop puts
// back all the same.
[[noreturn]] void guardian(const FlSys& sys, int link, void* room, size_t cap, const int* keep,
                           size_t kept) {
  const char* hold = test_hold();
  if (hold != nullptr && std::strcmp(hold, "stop") == 0) ::raise(SIGSTOP);
  ::prctl(PR_SET_NAME, kGuardianName, 0, 0, 0);
  keep_only(keep, kept);
  hold_for(hold);
  char byte = 0;
  long got;
  do {
    got = sys.read(sys.ctx, link, &byte, 1);
  } while (got > 0 || (got < 0 && errno == EINTR));
  if (got == 0) put_back_room(sys, room, cap);
  ::_exit(0);
}

// What failed, and the system's word for it.
std::string failed(const char* call, int err) {
  return std::string(call) + ": " + std::strerror(err);
}

}  // namespace

void guard_put_back(const FlSys& sys, const GuardRename* renames, size_t n, bool* stuck) {
  put_back(sys, renames, n, stuck);
}

pid_t guard_fork(void*) { return ::fork(); }

size_t CommitGuard::room_for(size_t n, size_t names) {
  return sizeof(RoomHead) + n * sizeof(RoomRecord) + names + 1;
}

std::string CommitGuard::begin(const FlSys& sys, size_t bytes, std::vector<int> keep) {
  release();  // an earlier commit's guardian, reaped
  sys_ = &sys;
  // The room, sized to the plan: a page for a dozen renames.
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t room_bytes = (bytes + page - 1) / page * page;
  void* room = sys.mmap(sys.ctx, room_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS);
  if (room == MAP_FAILED) return failed("mmap", errno);
  room_ = room;
  room_bytes_ = room_bytes;
  int ends[2] = {-1, -1};
  if (sys.socketpair(sys.ctx, ends) != 0) {
    const int err = errno;
    release();
    return failed("socketpair", err);
  }
  // What the guardian keeps: its end of the link and the held folders.
  keep.push_back(ends[0]);
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  // Every signal blocked in the child for good (a stop signal meanwhile
  // comes to the run once the fork is made).
  sigset_t all, was;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &was);
  const pid_t pid = sys.fork(sys.ctx);
  if (pid == 0) guardian(sys, ends[0], room_, room_bytes_, keep.data(), keep.size());
  int err = errno;
  // Out of the run's group before anything else: a kill of the group from
  // here on reaches the run alone. Until now no rename is made, so a kill
  // of both loses nothing.
  const bool alone = pid > 0 && sys.setpgid(sys.ctx, pid, pid) == 0;
  if (pid > 0 && !alone) err = errno;
  ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
  sys.close(sys.ctx, ends[0]);
  if (pid < 0) {
    sys.close(sys.ctx, ends[1]);
    release();
    return failed("fork", err);
  }
  link_ = ends[1];
  pid_ = pid;
  if (!alone) {
    release();
    return failed("setpgid", err);
  }
  return "";
}

std::string CommitGuard::arm(const GuardRename* renames, size_t n) {
  if (pid_ < 0 || room_ == nullptr) return "it ended before the renames";
  size_t size = sizeof(RoomHead) + n * sizeof(RoomRecord);
  for (size_t i = 0; i < n; ++i)
    for (const char* s : {renames[i].temp, renames[i].name, renames[i].aside})
      if (s != nullptr) size += std::strlen(s) + 1;
  size += 1;  // the last byte stays 0
  if (size > room_bytes_) {
    release();  // a guardian without its plan holds nothing to put back
    return "its plan was larger than the room made for it";
  }
  char* text = static_cast<char*>(room_);
  size_t at = sizeof(RoomHead) + n * sizeof(RoomRecord);
  auto put = [&](const char* s) -> uint32_t {
    if (s == nullptr) return 0;
    const size_t len = std::strlen(s) + 1;
    std::memcpy(text + at, s, len);
    at += len;
    return static_cast<uint32_t>(at - len);
  };
  RoomRecord* rec = records_of(room_);
  for (size_t i = 0; i < n; ++i) {
    RoomRecord& r = *new (&rec[i]) RoomRecord;
    r.dev = renames[i].dev;
    r.ino = renames[i].ino;
    r.way = renames[i].way;
    r.dir = renames[i].dir;
    r.temp = put(renames[i].temp);
    r.name = put(renames[i].name);
    r.aside = put(renames[i].aside);
  }
  text[size - 1] = 0;
  head_of(room_)->bytes = size;
  // The plan is armed before the first rename.
  __atomic_store_n(&head_of(room_)->n, uint64_t{n}, __ATOMIC_RELEASE);
  if (ended()) {
    release();
    return "it ended before the renames";
  }
  return "";
}

std::string CommitGuard::start(const FlSys& sys, const GuardRename* renames, size_t n,
                               bool& started) {
  size_t names = 0;
  std::vector<int> keep;
  for (size_t i = 0; i < n; ++i) {
    for (const char* s : {renames[i].temp, renames[i].name, renames[i].aside})
      if (s != nullptr) names += std::strlen(s) + 1;
    if (renames[i].dir >= 0) keep.push_back(renames[i].dir);
  }
  const std::string why = begin(sys, room_for(n, names), std::move(keep));
  started = why.empty();
  return started ? arm(renames, n) : why;
}

bool CommitGuard::ended() {
  int status = 0;
  const pid_t got = sys_->waitpid(sys_->ctx, pid_, &status, WNOHANG);
  if (got == 0 || (got < 0 && errno == EINTR)) return false;
  pid_ = -1;  // reaped, or reaped already by the system (SIGCHLD ignored)
  return true;
}

bool CommitGuard::wait_link(int64_t until) {
  for (;;) {
    const int64_t left = until - now_ns();
    if (left <= 0) return false;
    pollfd p{link_, POLLIN, 0};
    const int r = sys_->poll(sys_->ctx, &p, 1, static_cast<int>((left + 999999) / 1000000));
    if (r < 0 && errno != EINTR) return false;
    if (r <= 0) continue;
    char byte = 0;
    const long got = sys_->read(sys_->ctx, link_, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return true;
  }
}

void CommitGuard::reap() {
  int status = 0;
  while (sys_->waitpid(sys_->ctx, pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

void CommitGuard::note_way(size_t i, GuardWay way) {
  if (room_ == nullptr) return;
  __atomic_store_n(&records_of(room_)[i].way, static_cast<int32_t>(way), __ATOMIC_RELEASE);
}

void CommitGuard::let_go() {
  if (sys_ == nullptr) return;
  // Nothing to put back any more: the guardian is ended where it stands
  // (stopped or not), without a turn of its own first.
  if (room_ != nullptr) __atomic_store_n(&head_of(room_)->n, 0, __ATOMIC_RELEASE);
  if (link_ >= 0 && pid_ >= 0 && !killed_) killed_ = sys_->kill(sys_->ctx, pid_, SIGKILL) == 0;
  if (room_ != nullptr) sys_->munmap(sys_->ctx, std::exchange(room_, nullptr), room_bytes_);
}

void CommitGuard::release() {
  let_go();
  if (pid_ >= 0 && link_ < 0) reap();  // the benchmark's bare fork, which ends at once
  if (pid_ >= 0) {
    // Its end of the link closes as it ends: waited for, then it is reaped.
    if (wait_link(now_ns() + int64_t{kEndMs} * 1000000))
      reap();
    else
      pid_ = -1;  // left to the system
  }
  if (link_ >= 0) sys_->close(sys_->ctx, std::exchange(link_, -1));
  killed_ = false;
}

void CommitGuard::bare_fork(const FlSys& sys) {
  release();
  sys_ = &sys;
  const pid_t pid = sys.fork(sys.ctx);
  if (pid == 0) ::_exit(0);
  pid_ = pid;
}

}  // namespace kv
