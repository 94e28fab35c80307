// The guardian of a commit's renames (see commit_guard.hpp).
//
// The guardian is the run's own program again: a process of its own with
// its own memory, so that it runs under every checker and debugger the run
// runs under, and the run's size costs its start nothing (no page table is
// copied). It is out of the run's session and process group before it runs
// a single instruction of the program (posix_spawn's setsid, made in the
// child before the exec), and the run makes no rename before it has
// answered, so that no kill of the run's group or session reaches it once
// a rename may have been made. The run's thread that makes it waits until
// the exec is made (posix_spawn's child shares the run's memory until
// then): a thread of its own, so that the run's work goes on meanwhile.
#include "core/commit_guard.hpp"
#include "core/file_layer_calls.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <utility>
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

// The guardian's process: answers once it holds the plan's memory file,
// waits for the end of the pipe, and then puts back the renames of the
// plan, which the run wrote before its first
// rename (none where it died before its commit). The answer's pipe stays
// open while it lives, so that the run sees when it is gone.
int guardian(int plan_fd, int ready_fd, int word_fd) {
  PlanHead head;
  if (::pread(plan_fd, &head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
      head.magic != kPlanMagic)
    return 1;
  test_hold();
  if (::write(ready_fd, &head.nonce, sizeof head.nonce) != sizeof head.nonce) return 1;
  // The end of the pipe: the run let it go or died. Every signal is
  // blocked.
  char byte = 0;
  ssize_t got;
  do {
    got = ::read(word_fd, &byte, 1);
  } while (got > 0 || (got < 0 && errno == EINTR));
  if (got < 0) return 1;
  struct ::stat sb {};
  if (::fstat(plan_fd, &sb) != 0 || sb.st_size < static_cast<off_t>(sizeof(PlanHead))) return 1;
  const size_t size = static_cast<size_t>(sb.st_size);
  void* area = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, plan_fd, 0);
  if (area == MAP_FAILED) return 1;
  const uint64_t n = __atomic_load_n(&static_cast<const PlanHead*>(area)->n, __ATOMIC_ACQUIRE);
  const char* text = static_cast<const char*>(area);
  if (n == 0 || n > (size - sizeof head) / sizeof(PlanRecord) || text[size - 1] != 0) return 0;
  const PlanRecord* rec = records(area);
  for (size_t i = 0; i < n; ++i)
    if (rec[i].temp == 0 || rec[i].temp >= size || rec[i].name == 0 || rec[i].name >= size ||
        rec[i].aside >= size)
      return 1;
  std::vector<GuardRename> renames(n);
  for (size_t i = 0; i < n; ++i) {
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

namespace {

// What failed, and the system's word for it.
std::string failed(const char* call, int err) {
  return std::string(call) + ": " + std::strerror(err);
}

}  // namespace

// What the spawn's thread takes, made ready by the run's thread (the
// thread itself allocates nothing, so it takes no memory arena of its
// own), and what it gives back.
struct CommitGuard::Launch {
  GuardSpawn spawn = nullptr;
  void* ctx = nullptr;
  std::string path, a1, a2, a3;
  char* argv[6] = {};
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  int exe = -1;     // the program's image, open
  int fds[2] = {};  // the guardian's ends of the pipes, closed once it runs
  pthread_t thread{};
  bool threaded = false;  // the spawn runs on thread, else it ran on the run's
  pid_t pid = -1;
  const char* call = "posix_spawn";  // the call that failed, when err is set
  int err = 0;                       // its error number
  static void* run(void* self) {
    Launch& l = *static_cast<Launch*>(self);
    l.err = l.spawn(l.ctx, &l.pid, l.path.c_str(), &l.fa, &l.attr, l.argv, environ);
    if (l.err != 0) l.pid = -1;
    return nullptr;
  }
  ~Launch() {
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&fa);
    for (int fd : {exe, fds[0], fds[1]})
      if (fd >= 0) ::close(fd);
  }
};

void CommitGuard::begin(GuardSpawn spawn, void* ctx) {
  if (launch_ != nullptr || pid_ >= 0) return;
  Launch* l = new Launch;
  l->spawn = spawn;
  l->ctx = ctx;
  ::posix_spawn_file_actions_init(&l->fa);
  ::posix_spawnattr_init(&l->attr);
  launch_ = l;
  auto fails = [&](const char* call) {
    l->call = call;
    l->err = errno;
  };
  // The plan's memory file, its head written: the rest comes at the commit.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  PlanHead head;
  head.nonce = (static_cast<uint64_t>(::getpid()) << 40) ^
               static_cast<uint64_t>(now.tv_sec) * 1000000000 ^ static_cast<uint64_t>(now.tv_nsec);
  nonce_ = head.nonce;
  // The guardian: this program again, from its image however its file has
  // changed since; the plan, its answer's end and its end of the pipe it
  // waits on are the only descriptors it takes beyond the standard ones.
  int ready[2] = {-1, -1}, word[2] = {-1, -1};
  if ((plan_ = ::memfd_create("kv-commit-plan", MFD_CLOEXEC)) < 0) {
    fails("memfd_create");
  } else if (::pwrite(plan_, &head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) {
    fails("pwrite");
  } else if ((l->exe = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC)) < 0) {
    fails("/proc/self/exe");
  } else if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(word, O_CLOEXEC) != 0) {
    fails("pipe2");
  }
  ready_ = ready[0];
  word_ = word[1];
  l->fds[0] = ready[1];
  l->fds[1] = word[0];
  if (l->err != 0) return;
  l->path = "/proc/self/fd/" + std::to_string(l->exe);
  l->a1 = std::to_string(plan_);
  l->a2 = std::to_string(ready[1]);
  l->a3 = std::to_string(word[0]);
  char* argv[] = {const_cast<char*>(kGuardianName),
                  const_cast<char*>(kGuardianWord),
                  l->a1.data(),
                  l->a2.data(),
                  l->a3.data(),
                  nullptr};
  std::copy(std::begin(argv), std::end(argv), l->argv);
  // A descriptor given to itself stays open across the exec.
  for (int fd : {plan_, ready[1], word[0]}) ::posix_spawn_file_actions_adddup2(&l->fa, fd, fd);
  sigset_t all;
  ::sigfillset(&all);
  ::posix_spawnattr_setsigmask(&l->attr, &all);
  ::posix_spawnattr_setsigdefault(&l->attr, &all);
  ::posix_spawnattr_setflags(&l->attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The spawn's thread takes no signal: a stop signal is the run's.
  sigset_t was;
  ::pthread_sigmask(SIG_SETMASK, &all, &was);
  l->threaded = ::pthread_create(&l->thread, nullptr, Launch::run, l) == 0;
  ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
  if (!l->threaded) Launch::run(l);
}

bool CommitGuard::joined(std::string& why) {
  Launch* l = launch_;
  if (l == nullptr) return pid_ >= 0;
  if (l->threaded) ::pthread_join(l->thread, nullptr);
  pid_ = l->pid;
  if (l->err != 0) why = failed(l->call, l->err);
  launch_ = nullptr;
  delete l;  // the guardian's ends of the pipes close: it holds its own
  return why.empty();
}

std::string CommitGuard::start(const GuardRename* renames, size_t n, GuardSpawn spawn, void* ctx) {
  if (answered_) release();  // a guardian serves one commit
  begin(spawn, ctx);
  std::string why;
  // Its answer: it holds the plan's file and waits on the pipe; and it is
  // still there (the answer's pipe has not ended).
  uint64_t answer = 0;
  if (joined(why)) {
    answered_ = read_all(ready_, &answer, sizeof answer) && answer == nonce_;
    pollfd p{ready_, POLLIN, 0};
    if (!answered_ || (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0))
      why = answered_ ? "it ended before the commit" : "it ended before it answered";
  }
  // The plan, in the memory file: the records and the names, then their
  // number, before the first rename.
  size_t size = sizeof(PlanHead) + n * sizeof(PlanRecord);
  for (size_t i = 0; i < n; ++i)
    for (const char* s : {renames[i].temp, renames[i].name, renames[i].aside})
      if (s != nullptr) size += std::strlen(s) + 1;
  size += 1;  // the last byte stays 0
  void* area = MAP_FAILED;
  if (why.empty()) {
    if (::ftruncate(plan_, static_cast<off_t>(size)) == 0)
      area = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, plan_, 0);
    if (area == MAP_FAILED) why = failed("mmap", errno);
  }
  if (!why.empty()) {
    release();  // a guardian that did not answer ends at the pipe's end
    return why;
  }
  area_ = area;
  size_ = size;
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
  __atomic_store_n(&static_cast<PlanHead*>(area)->n, uint64_t{n}, __ATOMIC_RELEASE);
  return "";
}

void CommitGuard::note_way(size_t i, GuardWay way) {
  if (area_ == nullptr) return;
  __atomic_store_n(&records(area_)[i].way, static_cast<int32_t>(way), __ATOMIC_RELEASE);
}

void CommitGuard::let_go() {
  // The plan holds nothing to put back any more, then the pipe ends.
  if (area_ != nullptr) __atomic_store_n(&static_cast<PlanHead*>(area_)->n, 0, __ATOMIC_RELEASE);
  if (word_ >= 0) ::close(std::exchange(word_, -1));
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
  std::string why;
  joined(why);
  let_go();
  int status = 0;
  if (pid_ >= 0 && ::waitpid(pid_, &status, WNOHANG) == 0) reap_later(pid_);
  for (int* fd : {&plan_, &ready_})
    if (*fd >= 0) ::close(std::exchange(*fd, -1));
  if (area_ != nullptr) ::munmap(area_, size_);
  area_ = nullptr;
  size_ = 0;
  pid_ = -1;
  answered_ = false;
}

}  // namespace kv
