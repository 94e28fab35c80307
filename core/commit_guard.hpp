// The guardian of a commit's renames: a small process of its own that
// outlives the run and, should the run die inside its loop of renames (a
// SIGKILL, of the run alone or of its whole process group or session),
// puts back every rename made, so that every name holds its earlier file
// again.
#pragma once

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

// One rename of the loop, prepared before the guardian is handed it.
struct GuardRename {
  const char* temp = nullptr;   // the new file's temporary name
  const char* name = nullptr;   // its final name
  const char* aside = nullptr;  // the earlier file's second name, or nullptr
  uint64_t dev = 0;             // device of the new file
  uint64_t ino = 0;             // inode of the new file: the name holds it once renamed
  int way = static_cast<int>(GuardWay::Rename);  // a GuardWay
};

// How the guardian's process is made: fork's call, or a test's stand-in
// (the file layer's seam, FlSys::fork): the child's process in the
// parent, 0 in the child, or -1 with errno set.
using GuardFork = pid_t (*)(void* ctx);

// fork itself.
pid_t guard_fork(void* ctx);

// Puts back the renames made of the n: each name holding its new file gets
// its earlier one again (the new one back under its temporary name), and
// the second names of the earlier files go. The run's own put-back after a
// failed rename, and the guardian's after the run died.
void guard_put_back(const GuardRename* renames, size_t n);

// The guardian, from its start to the run's end. It is a fork of the run,
// made at the run's start, while the run is small: no run waits for a
// program to load, a fork then copies next to nothing, and the guardian
// runs under every checker the run runs under. It leaves the run's process
// group and session at once (its setsid), with every signal blocked from
// before the fork, keeps none of the run's descriptors but its end of
// their pipe, and answers; the run makes no rename before that answer.
// Each commit writes the plan of its renames in memory the two share,
// where it also notes a rename's changed way, and empties it once its
// loop is settled. The guardian waits for the end of the pipe, which comes
// when the run releases it at its end or dies, and then puts back the
// renames the plan holds (only where the run died inside a loop).
class CommitGuard {
 public:
  CommitGuard() = default;
  ~CommitGuard() { release(); }
  CommitGuard(const CommitGuard&) = delete;
  CommitGuard& operator=(const CommitGuard&) = delete;
  // Makes the guardian by fork, the run going on at once. Nothing where
  // one was begun already since the last release (made, or not made and
  // why kept).
  void begin(GuardFork fork, void* ctx);
  // Hands the guardian the renames (begun now where it was not) once it
  // has answered: "" once it guards them, else why it could not be started
  // ("fork: Resource temporarily unavailable"; the loop then runs
  // unguarded). A guardian serves each commit of its run.
  std::string start(const GuardRename* renames, size_t n, GuardFork fork, void* ctx);
  // Rename i goes another way (set before the rename is made).
  void note_way(size_t i, GuardWay way);
  // The loop is settled (done, or put back by the run itself): the
  // guardian, kept for a later commit, would put back nothing.
  void let_go();
  // As let_go, and the guardian is told to end: reaped now where it has
  // ended, else later (the run's end, or a later release, waits for
  // nothing); a later begin makes another.
  void release();

 private:
  // Waits for the guardian's answer (it is out of the run's group and
  // session, and holds none of the run's descriptors): false when it ended
  // first.
  bool answered() const;
  std::string why_;       // why the guardian could not be made, once begun without one
  void* plan_ = nullptr;  // the plan's room, shared with the guardian
  int link_ = -1;         // the run's end of the pipe the guardian waits on
  pid_t pid_ = -1;        // the guardian's process, or -1 when none runs
};

}  // namespace kv
