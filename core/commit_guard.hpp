// The guardian of a commit's renames: a small process of its own that
// outlives the run and, should the run die inside its loop of renames (a
// SIGKILL, of the run alone or of its whole process group or session),
// puts back every rename made, so that every name holds its earlier file
// again.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// How a rename of the loop is made, and so how it is put back.
enum class GuardWay : int {
  Rename,    // the new file over the name; the earlier one (if any) kept by a second name
  Exchange,  // the two names exchanged: the earlier file is under the temporary name
  Freed,     // renamed over an earlier file that has no second name: it cannot come back
};

// One rename of the loop, prepared before the guardian starts.
struct GuardRename {
  const char* temp = nullptr;   // the new file's temporary name
  const char* name = nullptr;   // its final name
  const char* aside = nullptr;  // the earlier file's second name, or nullptr
  uint64_t dev = 0;             // device of the new file
  uint64_t ino = 0;             // inode of the new file: the name holds it once renamed
  int way = static_cast<int>(GuardWay::Rename);  // a GuardWay
};

// How the guardian's process is made: posix_spawn's call, or a test's
// stand-in (the file layer's seam, FlSys::spawn); 0 or an error number.
using GuardSpawn = int (*)(void* ctx, pid_t* pid, const char* path,
                           const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr,
                           char* const argv[], char* const envp[]);

// posix_spawn itself.
int guard_spawn(void* ctx, pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attr, char* const argv[], char* const envp[]);

// Puts back the renames made of the n: each name holding its new file gets
// its earlier one again (the new one back under its temporary name), and
// the second names of the earlier files go. The run's own put-back after a
// failed rename, and the guardian's after the run died.
void guard_put_back(const GuardRename* renames, size_t n);

// The guardian, from its start to its release. It is the run's own program
// again (posix_spawn of /proc/self/exe, which the program's start hands to
// the guardian before anything else runs: it knows the guardian by the
// word that comes first after its name, which a checker that starts the
// program under itself passes on, unlike the name), in a session and
// process group of its own from before its first instruction, with every
// signal blocked. Its start overlaps the run's work: begin makes the
// process on a thread of its own, once the run has outputs enough to need
// it, and the commit (start) only takes its answer, long given, and hands
// it the renames in a shared memory file, where the run also notes a
// rename's changed way. No rename is made before it has answered. It
// waits for the end of a pipe, which comes when the run lets it go (the
// plan emptied first) or dies, and then puts back what the plan holds
// (nothing where the run let it go or died before its commit).
class CommitGuard {
 public:
  CommitGuard() = default;
  ~CommitGuard() { release(); }
  CommitGuard(const CommitGuard&) = delete;
  CommitGuard& operator=(const CommitGuard&) = delete;
  // Begins the guardian's start, its process made by spawn on a thread of
  // its own, the run going on meanwhile. Nothing when begun already.
  void begin(GuardSpawn spawn, void* ctx);
  // Hands the guardian the renames (begun now where it was not) once it
  // has answered: "" once it guards them, else why it could not be started
  // ("posix_spawn: Resource temporarily unavailable"; the loop then runs
  // unguarded). Once for a guardian: the next start begins another.
  std::string start(const GuardRename* renames, size_t n, GuardSpawn spawn, void* ctx);
  // Rename i goes another way (set before the rename is made).
  void note_way(size_t i, GuardWay way);
  // The loop is settled (done, or put back by the run itself), or the run
  // has none: the guardian is told so and ends touching nothing; the run
  // may go on meanwhile.
  void let_go();
  // As let_go, and the guardian is reaped, now where it has ended, else
  // later (the run's end, or a later commit's start, waits for nothing); a
  // later begin starts another.
  void release();

 private:
  struct Launch;  // what the spawn's thread takes, and its outcome
  // Waits for the spawn's thread; false, why set, when the spawn failed.
  bool joined(std::string& why);
  Launch* launch_ = nullptr;  // the spawn's thread and its arguments while it runs
  int plan_ = -1;             // the memory file of the plan
  void* area_ = nullptr;      // the plan, mapped at the commit
  size_t size_ = 0;           // its size
  int ready_ = -1;            // the run's end of the answer's pipe
  int word_ = -1;             // the run's end of the pipe the guardian waits on
  int pid_ = -1;              // the guardian's process, or -1 when none runs
  uint64_t nonce_ = 0;        // the answer the guardian gives, so the run knows it is its own
  bool answered_ = false;     // the answer has been taken
};

}  // namespace kv
