// The guardian of a commit's renames (see commit_guard.hpp).
//
// The guardian is made as the loop of renames begins, only where it has
// more than one rename and one of them is over an earlier file. It is the
// run's program started again as posix_spawn starts a process (a child
// that shares the run's memory only until its exec, the run waiting that
// long): it copies none of the run's page tables and write-protects none
// of its pages, and once it runs it holds nothing of the run's memory. Its
// arguments are its name and word and what it is handed (its link, the
// room the link holds, the descriptors it keeps, a test's hold); a
// constructor of this file that runs before anything else of the program
// sees them, is the guardian and ends there. The plan comes on its link.
// It is put into a process group of its own before its exec, so that no
// kill of the run's group reaches it however late it is scheduled, and
// every signal but those that cannot be blocked stays blocked in it. It
// keeps the held folders of the renames, and puts back through them, so
// that a folder moved meanwhile is reached where it is. No wait for it is
// longer than kEndMs.
#include "core/commit_guard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

#include "core/file_layer_calls.hpp"
#include "core/file_shared.hpp"

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace kv {

namespace {

// The name the guardian's process takes (its name in a list of
// processes, at most 15 characters).
constexpr const char* kGuardianName = "kv-commit-guard";

// The plan of the renames, as the run writes it into the link once the
// renames are known, before the first: a head, one record per rename, then
// the names (offsets from the plan's start; 0 for none). Way notes follow
// it: a rename that changes its way, or the run's let-go (kLetGo). The
// link's pipe is made to hold it all, so no write of the run's waits; the
// guardian reads it as it comes and acts once the link ends.
struct PlanHead {
  uint64_t n = 0;      // the renames that a death of the run would put back
  uint64_t bytes = 0;  // the plan's bytes, the last of them 0
};
struct PlanRecord {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int32_t way = 0;
  int32_t dir = -1;
  uint32_t temp = 0, name = 0, aside = 0, unused = 0;
};
struct WayNote {
  uint32_t index = 0;  // the rename, or kLetGo
  int32_t way = 0;     // its way from here on
};
constexpr uint32_t kLetGo = 0xffffffffu;  // the loop is settled: nothing to put back

int64_t now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// A test's hold of the guardian as it starts (KV_COMMIT_HOLD_GUARDIAN, a
// test's switch: fl_detail::test_switch): a number of milliseconds, a
// guardian scheduled late; "stop", a guardian stopped (SIGSTOP) as it is
// made. Read by the run as the guardian's room is made (the guardian,
// a process of the run's, has another parent).
void hold_for(const char* v) {
  const long ms = std::atol(v);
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

// Puts back the renames of the plan that the got bytes of what came on the
// link hold (checked first: a plan that does not hold together puts back
// nothing), each going the way its last note gives, none where the run let
// the loop go; in memory of the guardian's own.
void put_back_plan(const FlSys& sys, const char* got_bytes, size_t got) {
  PlanHead h;
  if (got < sizeof h) return;
  std::memcpy(&h, got_bytes, sizeof h);
  const uint64_t n = h.n, size = h.bytes;
  if (n == 0 || size > got || size < sizeof(PlanHead) + 1 || got_bytes[size - 1] != 0 ||
      n > (size - sizeof(PlanHead)) / sizeof(PlanRecord))
    return;
  void* mine = sys.mmap(sys.ctx, n * (sizeof(GuardRename) + sizeof(PlanRecord)),
                        PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS);
  if (mine == MAP_FAILED) return;
  auto* rec = static_cast<PlanRecord*>(mine);
  auto* renames = reinterpret_cast<GuardRename*>(rec + n);
  std::memcpy(rec, got_bytes + sizeof(PlanHead), n * sizeof(PlanRecord));
  for (size_t i = 0; i < n; ++i) {
    if (rec[i].temp == 0 || rec[i].temp >= size || rec[i].name == 0 || rec[i].name >= size ||
        rec[i].aside >= size)
      return;
    GuardRename& r = *new (&renames[i]) GuardRename;
    r.dir = rec[i].dir;
    r.temp = got_bytes + rec[i].temp;
    r.name = got_bytes + rec[i].name;
    r.aside = rec[i].aside == 0 ? nullptr : got_bytes + rec[i].aside;
    r.dev = rec[i].dev;
    r.ino = rec[i].ino;
    r.way = rec[i].way;
  }
  for (size_t at = size; at + sizeof(WayNote) <= got; at += sizeof(WayNote)) {
    WayNote w;
    std::memcpy(&w, got_bytes + at, sizeof w);
    if (w.index == kLetGo) return;
    if (w.index < n) renames[w.index].way = w.way;
  }
  put_back(sys, renames, n, nullptr);
}

// The guardian's process, with every signal blocked and in a group of
// its own: holding nothing of the run's but the held folders of the
// renames and the read end of their link (keep), it reads what comes on
// the link (at most cap bytes: the plan and its notes) until the link ends
// (the run let it go, or died), and then puts back the renames of the plan
// (none but where the run died inside a loop). A guardian that goes on
// after a stop puts back all the same.
// The guardian asks the system's out-of-memory killer to take it last:
// the least score where the system lets it, else none above 0 (a run
// whose score was raised, the one to go, hands that score on to it); a
// score already below 0 stays.
void last_to_go() {
  const int at = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
  if (at < 0) return;
  bool lowered = ::write(at, "-1000", 5) == 5;
  if (!lowered) {
    char now[16] = {};
    const int in = ::open("/proc/self/oom_score_adj", O_RDONLY | O_CLOEXEC);
    const bool raised = in >= 0 && ::read(in, now, sizeof now - 1) > 0 && std::atoi(now) > 0;
    if (in >= 0) ::close(in);
    if (raised) lowered = ::write(at, "0", 1) == 1;
  }
  ::close(at);
}

[[noreturn]] void guardian(const FlSys& sys, int link, size_t cap, const int* keep, size_t kept,
                           const char* hold) {
  if (std::strcmp(hold, "stop") == 0) ::kill(::getpid(), SIGSTOP);
  ::prctl(PR_SET_NAME, kGuardianName, 0, 0, 0);
  keep_only(keep, kept);
  last_to_go();
  hold_for(hold);
  void* room = sys.mmap(sys.ctx, cap + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS);
  if (room == MAP_FAILED) ::_exit(1);
  char* buf = static_cast<char*>(room);
  // The link's read end waits (the run writes without waiting).
  ::fcntl(link, F_SETFL, ::fcntl(link, F_GETFL) & ~O_NONBLOCK);
  char spare[64];
  size_t got = 0;
  bool whole = true;  // no more came than a plan of the run's takes
  long r;
  for (;;) {
    const bool room_left = got < cap;
    r = sys.read(sys.ctx, link, room_left ? buf + got : spare,
                 room_left ? cap - got : sizeof spare);
    if (r > 0 && room_left) got += static_cast<size_t>(r);
    if (r > 0 && !room_left) whole = false;
    if (r == 0 || (r < 0 && errno != EINTR)) break;
  }
  if (r == 0 && whole) put_back_plan(sys, buf, got);
  ::_exit(0);
}

// The most descriptors a guardian keeps (the held folders of its renames
// and its link).
constexpr size_t kMostKept = 4096;

// The word that follows the guardian's name in its arguments.
constexpr const char* kGuardianWord = "--kv-commit-guard";

// A number of the guardian's arguments, or -1.
long number(const char* s) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  return end != s && v >= 0 ? v : -1;
}

// The program started as a guardian: its name, its word, its link, the
// bytes the link holds, the descriptors it keeps (rising, by commas) and
// a test's hold. It runs before the program's own constructors and ends
// as the guardian; any other start goes on as the program.
__attribute__((constructor(101))) void guardian_start(int argc, char** argv, char**) {
  if (argc != 6 || std::strcmp(argv[0], kGuardianName) != 0 ||
      std::strcmp(argv[1], kGuardianWord) != 0)
    return;
  const long link = number(argv[2]), cap = number(argv[3]);
  int keep[kMostKept];
  size_t kept = 0;
  for (const char* p = argv[4]; *p != 0 && kept < kMostKept; ++p) {
    char* end = nullptr;
    const long fd = std::strtol(p, &end, 10);
    if (end == p || fd < 0) break;
    keep[kept++] = static_cast<int>(fd);
    p = end;
    if (*p == 0) break;
  }
  if (link < 0 || cap <= 0) ::_exit(1);
  guardian(fl_system_calls(), static_cast<int>(link), static_cast<size_t>(cap), keep, kept,
           argv[5]);
}

// What failed, and the system's word for it.
std::string failed(const char* call, int err) {
  return std::string(call) + ": " + std::strerror(err);
}

}  // namespace

void guard_put_back(const FlSys& sys, const GuardRename* renames, size_t n, bool* stuck) {
  put_back(sys, renames, n, stuck);
}

size_t CommitGuard::room_for(size_t n, size_t names) {
  return sizeof(PlanHead) + n * sizeof(PlanRecord) + names + 1 + (n + 1) * sizeof(WayNote);
}

namespace {

// The program the guardian is: the run's own, by the system's name of it;
// under valgrind's tools, which give a run that name of its own program
// only when it is read, by what it reads.
std::string own_program() {
  const char* pre = std::getenv("LD_PRELOAD");
  if (pre == nullptr || std::strstr(pre, "vgpreload") == nullptr) return "/proc/self/exe";
  char buf[4096];
  const long n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("/proc/self/exe");
}

}  // namespace

std::string CommitGuard::begin(const FlSys& sys, size_t bytes, std::vector<int> keep) {
  release();  // an earlier commit's guardian, reaped
  sys_ = &sys;
  // The link, made to hold the plan and its notes.
  int ends[2] = {-1, -1};
  const long cap = sys.pipe(sys.ctx, ends, bytes);
  if (cap < 0) return failed("pipe", errno);
  cap_ = static_cast<size_t>(cap);
  // What the guardian keeps: the read end of the link and the held
  // folders.
  keep.push_back(ends[0]);
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  std::string kept;
  for (const int fd : keep) kept += (kept.empty() ? "" : ",") + std::to_string(fd);
  std::string link = std::to_string(ends[0]), room = std::to_string(cap_);
  std::string hold = fl_detail::test_switch("KV_COMMIT_HOLD_GUARDIAN");
  std::string name = kGuardianName, word = kGuardianWord;
  char* argv[] = {name.data(), word.data(), link.data(), room.data(),
                  kept.data(), hold.data(), nullptr};
  const std::string program = own_program();
  pid_t pid = -1;
  const int err = keep.size() > kMostKept
                      ? EMFILE
                      : sys.spawn(sys.ctx, &pid, program.c_str(), argv, keep.data(), keep.size());
  sys.close(sys.ctx, ends[0]);
  if (err != 0) {
    sys.close(sys.ctx, ends[1]);
    return failed("posix_spawn", err);
  }
  link_ = ends[1];
  pid_ = pid;
  return "";
}

std::string CommitGuard::arm(const GuardRename* renames, size_t n) {
  if (pid_ < 0 || link_ < 0) return "it ended before the renames";
  size_t size = sizeof(PlanHead) + n * sizeof(PlanRecord);
  for (size_t i = 0; i < n; ++i)
    for (const char* s : {renames[i].temp, renames[i].name, renames[i].aside})
      if (s != nullptr) size += std::strlen(s) + 1;
  size += 1;  // the last byte stays 0
  if (size + (n + 1) * sizeof(WayNote) > cap_) {
    release();  // a guardian without its plan holds nothing to put back
    return "its plan was larger than the room made for it";
  }
  std::vector<char> plan(size, 0);
  size_t at = sizeof(PlanHead) + n * sizeof(PlanRecord);
  auto put = [&](const char* s) -> uint32_t {
    if (s == nullptr) return 0;
    const size_t len = std::strlen(s) + 1;
    std::memcpy(plan.data() + at, s, len);
    at += len;
    return static_cast<uint32_t>(at - len);
  };
  for (size_t i = 0; i < n; ++i) {
    PlanRecord r;
    r.dev = renames[i].dev;
    r.ino = renames[i].ino;
    r.way = renames[i].way;
    r.dir = renames[i].dir;
    r.temp = put(renames[i].temp);
    r.name = put(renames[i].name);
    r.aside = put(renames[i].aside);
    std::memcpy(plan.data() + sizeof(PlanHead) + i * sizeof(PlanRecord), &r, sizeof r);
  }
  const PlanHead h{n, size};
  std::memcpy(plan.data(), &h, sizeof h);
  // The plan is in the link before the first rename (the link holds it
  // all: the write does not wait).
  if (sys_->write(sys_->ctx, link_, plan.data(), size) != static_cast<long>(size)) {
    release();
    return "its plan could not be handed to it";
  }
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
    // The run's end of the link is the pipe's write end: it shows an
    // error once no reader is left (the guardian has ended).
    pollfd p{link_, 0, 0};
    const int r = sys_->poll(sys_->ctx, &p, 1, static_cast<int>((left + 999999) / 1000000));
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return true;
  }
}

void CommitGuard::reap() {
  int status = 0;
  while (sys_->waitpid(sys_->ctx, pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

void CommitGuard::note_way(size_t i, GuardWay way) {
  if (link_ < 0 || pid_ < 0) return;
  const WayNote w{static_cast<uint32_t>(i), static_cast<int32_t>(way)};
  sys_->write(sys_->ctx, link_, &w, sizeof w);
}

void CommitGuard::let_go() {
  if (sys_ == nullptr) return;
  // Nothing to put back any more (said on the link first, should the kill
  // not reach it): the guardian is ended where it stands (stopped or not),
  // without a turn of its own first.
  if (link_ >= 0 && pid_ >= 0 && !killed_) {
    const WayNote w{kLetGo, 0};
    sys_->write(sys_->ctx, link_, &w, sizeof w);
    killed_ = sys_->kill(sys_->ctx, pid_, SIGKILL) == 0;
  }
}

void CommitGuard::release() {
  let_go();
  if (pid_ >= 0) {
    // Its end of the link closes as it ends: waited for, then it is reaped.
    if (wait_link(now_ns() + int64_t{kEndMs} * 1000000)) {
      reap();
    } else {
      pid_ = -1;  // left to the system
    }
  }
  if (link_ >= 0) sys_->close(sys_->ctx, std::exchange(link_, -1));
  killed_ = false;
}

}  // namespace kv
