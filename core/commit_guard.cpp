// The guardian of a commit's renames (see commit_guard.hpp).
//
// The guardian is the run's own program again: a process of its own with
// its own memory, so that it runs under every checker and debugger the run
// runs under, and the run's size costs its start nothing (no page table is
// copied). It is out of the run's session and process group before it runs
// a single instruction of the program (posix_spawn's setsid, made in the
// child before the exec), and the run makes no rename before it has
// answered, so that no kill of the run's group or session reaches it once
// a rename may have been made.
#include "core/commit_guard.hpp"
#include "core/file_layer_calls.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

extern char** environ;

namespace kv {

namespace {

// The name the guardian's process is started with (its argv[0], which
// shows it in a list of processes), and the word after it by which the
// program knows it is the guardian: a checker that runs the program under
// itself (valgrind's --trace-children) gives it its own path for a name,
// but passes the words on.
constexpr const char* kGuardianName = "kv-commit-guardian";
constexpr const char* kGuardianWord = "--kv-commit-guardian";
constexpr uint64_t kPlanMagic = 0x6b76636f6d6d6974ULL + 1;  // the plan's layout, version 1

// The plan in the shared memory file: a head, one record per rename, then
// the names (offsets from the start; 0 for none).
struct PlanHead {
  uint64_t magic = kPlanMagic;
  uint64_t nonce = 0;  // the guardian's answer, so the run knows it is its own
  uint64_t n = 0;
};
struct PlanRecord {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int32_t way = 0;  // written by the run, read by the guardian after the run died
  uint32_t temp = 0, name = 0, aside = 0;
};

PlanRecord* records(void* area) {
  return reinterpret_cast<PlanRecord*>(static_cast<char*>(area) + sizeof(PlanHead));
}

bool entry(const char* name, struct ::stat& sb) {
  return ::fstatat(AT_FDCWD, name, &sb, AT_SYMLINK_NOFOLLOW) == 0;
}

// Reads exactly n bytes (false at the end of the pipe or an error).
bool read_all(int fd, void* to, size_t n) {
  char* p = static_cast<char*>(to);
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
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

// The guardian's process: maps the plan, answers, waits for the run's word
// or the end of the pipe, and puts back after the latter.
int guardian(int plan_fd, int ready_fd, int word_fd) {
  struct ::stat sb {};
  if (::fstat(plan_fd, &sb) != 0 || sb.st_size < static_cast<off_t>(sizeof(PlanHead))) return 1;
  const size_t size = static_cast<size_t>(sb.st_size);
  void* area = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, plan_fd, 0);
  ::close(plan_fd);
  if (area == MAP_FAILED) return 1;
  const PlanHead& head = *static_cast<const PlanHead*>(area);
  const char* text = static_cast<const char*>(area);
  if (head.magic != kPlanMagic || head.n > (size - sizeof head) / sizeof(PlanRecord) ||
      text[size - 1] != 0)
    return 1;
  const PlanRecord* rec = records(area);
  for (size_t i = 0; i < head.n; ++i)
    if (rec[i].temp == 0 || rec[i].temp >= size || rec[i].name == 0 || rec[i].name >= size ||
        rec[i].aside >= size)
      return 1;
  test_hold();
  if (::write(ready_fd, &head.nonce, sizeof head.nonce) != sizeof head.nonce) return 1;
  ::close(ready_fd);
  // One byte: the run settled its loop. The end of the pipe: it has gone
  // without. Every signal is blocked.
  char word = 0;
  ssize_t got;
  while ((got = ::read(word_fd, &word, 1)) < 0 && errno == EINTR) {
  }
  if (got != 0) return 0;
  std::vector<GuardRename> renames(head.n);
  for (size_t i = 0; i < head.n; ++i) {
    GuardRename& r = renames[i];
    r.temp = text + rec[i].temp;
    r.name = text + rec[i].name;
    r.aside = rec[i].aside == 0 ? nullptr : text + rec[i].aside;
    r.dev = rec[i].dev;
    r.ino = rec[i].ino;
    r.way = __atomic_load_n(&rec[i].way, __ATOMIC_ACQUIRE);
  }
  guard_put_back(renames.data(), renames.size());
  return 0;
}

// The program's start hands a process started as the guardian to it before
// any other constructor runs; any other start goes on as before.
__attribute__((constructor(101))) void guardian_start(int argc, char** argv, char**) {
  if (argc != 5 || argv == nullptr || argv[1] == nullptr ||
      std::strcmp(argv[1], kGuardianWord) != 0)
    return;
  ::_exit(guardian(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])));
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

int guard_spawn(void*, pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
  return ::posix_spawn(pid, path, actions, attr, argv, envp);
}

std::string CommitGuard::start(const GuardRename* renames, size_t n, GuardSpawn spawn, void* ctx) {
  release();
  // What failed, and the system's word for it.
  auto failed = [](const char* call, int err) {
    return std::string(call) + ": " + std::strerror(err);
  };
  // The plan, in a memory file the guardian maps.
  size_t size = sizeof(PlanHead) + n * sizeof(PlanRecord);
  for (size_t i = 0; i < n; ++i)
    for (const char* s : {renames[i].temp, renames[i].name, renames[i].aside})
      if (s != nullptr) size += std::strlen(s) + 1;
  size += 1;  // the last byte stays 0
  const int plan_fd = ::memfd_create("kv-commit-plan", MFD_CLOEXEC);
  if (plan_fd < 0) return failed("memfd_create", errno);
  void* area = MAP_FAILED;
  if (::ftruncate(plan_fd, static_cast<off_t>(size)) == 0)
    area = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, plan_fd, 0);
  if (area == MAP_FAILED) {
    const int err = errno;
    ::close(plan_fd);
    return failed("mmap", err);
  }
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  PlanHead& head = *new (area) PlanHead;
  head.nonce = (static_cast<uint64_t>(::getpid()) << 40) ^
               static_cast<uint64_t>(now.tv_sec) * 1000000000 ^ static_cast<uint64_t>(now.tv_nsec);
  head.n = n;
  char* text = static_cast<char*>(area);
  size_t at = sizeof(PlanHead) + n * sizeof(PlanRecord);
  auto put = [&](const char* s) -> uint32_t {
    if (s == nullptr) return 0;
    const size_t len = std::strlen(s) + 1;
    std::memcpy(text + at, s, len);
    at += len;
    return static_cast<uint32_t>(at - len);
  };
  PlanRecord* rec = records(area);
  for (size_t i = 0; i < n; ++i) {
    PlanRecord& r = *new (&rec[i]) PlanRecord;
    r.dev = renames[i].dev;
    r.ino = renames[i].ino;
    r.way = renames[i].way;
    r.temp = put(renames[i].temp);
    r.name = put(renames[i].name);
    r.aside = put(renames[i].aside);
  }
  // The guardian: this program again, from its image however its file has
  // changed since; the plan, its answer's end and its end of the word's
  // pipe are the only descriptors it takes beyond the standard ones.
  std::string why;
  const int exe = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  int ready[2] = {-1, -1}, word[2] = {-1, -1};
  if (exe < 0)
    why = failed("/proc/self/exe", errno);
  else if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(word, O_CLOEXEC) != 0)
    why = failed("pipe2", errno);
  pid_t pid = -1;
  if (why.empty()) {
    const std::string path = "/proc/self/fd/" + std::to_string(exe);
    const std::string a1 = std::to_string(plan_fd), a2 = std::to_string(ready[1]),
                      a3 = std::to_string(word[0]);
    char* argv[] = {const_cast<char*>(kGuardianName), const_cast<char*>(kGuardianWord),
                    const_cast<char*>(a1.c_str()),    const_cast<char*>(a2.c_str()),
                    const_cast<char*>(a3.c_str()),    nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&fa);
    ::posix_spawnattr_init(&attr);
    // A descriptor given to itself stays open across the exec.
    for (int fd : {plan_fd, ready[1], word[0]}) ::posix_spawn_file_actions_adddup2(&fa, fd, fd);
    sigset_t all, none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attr, &all);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setflags(&attr,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (const int err = spawn(ctx, &pid, path.c_str(), &fa, &attr, argv, environ); err != 0) {
      why = failed("posix_spawn", err);
      pid = -1;
    }
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&fa);
  }
  for (int fd : {exe, plan_fd, ready[1], word[0]})
    if (fd >= 0) ::close(fd);
  // Its answer: it holds the plan and waits on the pipe.
  uint64_t answer = 0;
  if (why.empty() && !(read_all(ready[0], &answer, sizeof answer) && answer == head.nonce))
    why = "it ended before it answered";
  if (ready[0] >= 0) ::close(ready[0]);
  area_ = area;
  size_ = size;
  word_ = word[1];
  pid_ = pid;
  if (!why.empty()) release();  // a guardian that did not answer ends at the pipe's end
  return why;
}

void CommitGuard::note_way(size_t i, GuardWay way) {
  if (area_ == nullptr) return;
  __atomic_store_n(&records(area_)[i].way, static_cast<int32_t>(way), __ATOMIC_RELEASE);
}

void CommitGuard::let_go() {
  if (word_ < 0) return;
  const char word = 'd';
  while (::write(word_, &word, 1) < 0 && errno == EINTR) {
  }
  ::close(word_);
  word_ = -1;
}

void CommitGuard::release() {
  if (pid_ >= 0) {
    let_go();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (word_ >= 0) ::close(word_);
  if (area_ != nullptr) ::munmap(area_, size_);
  area_ = nullptr;
  size_ = 0;
  word_ = -1;
  pid_ = -1;
}

}  // namespace kv
