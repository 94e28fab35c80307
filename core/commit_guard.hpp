// The guardian of a commit's renames: a small process of its own that
// outlives the run and, should the run die inside its loop of renames (a
// SIGKILL), puts back every rename made, so that every name holds its
// earlier file again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

// How a rename of the loop is made, and so how it is put back.
enum class GuardWay : int {
  Rename,    // the new file over the name; the earlier one (if any) kept by a second name
  Exchange,  // the two names exchanged: the earlier file is under the temporary name
  Freed,     // renamed over an earlier file that has no second name: it cannot come back
};

// One rename of the loop, prepared before the guardian starts: the names
// must stay as they are until it has ended.
struct GuardRename {
  const char* temp = nullptr;   // the new file's temporary name
  const char* name = nullptr;   // its final name
  const char* aside = nullptr;  // the earlier file's second name, or nullptr
  uint64_t dev = 0;             // device of the new file
  uint64_t ino = 0;             // inode of the new file: the name holds it once renamed
  // A GuardWay, set by the run before the rename is made (an exchange the
  // file system cannot make turns into a rename that frees the earlier
  // file); read and written with atomic builtins.
  int way = static_cast<int>(GuardWay::Rename);
};

// Puts back the renames made of the n: each name holding its new file gets
// its earlier one again (the new one back under its temporary name), and
// the second names of the earlier files go. Only plain system calls (no
// allocation, no errno read): it runs in the guardian too.
void guard_put_back(GuardRename* renames, size_t n);

// What the guardian is given: it is read there while the run goes on, so
// it stays as it is from start to release.
struct GuardPlan {
  GuardRename* renames = nullptr;  // the loop's renames
  size_t n = 0;                    // how many
  int read_end = -1;               // the guardian's end of the pipe
  int write_end = -1;              // the run's end (closed in the guardian)
};

// The guardian, from start to release. Its process shares the run's memory
// (no copy of the page tables), runs on a small stack of its own with
// every signal blocked, in a session of its own, and waits on a pipe: the
// word of the run that the loop is settled, or the end of the pipe when the
// run died, and then it puts back.
class CommitGuard {
 public:
  CommitGuard() = default;
  ~CommitGuard() { release(); }
  CommitGuard(const CommitGuard&) = delete;
  CommitGuard& operator=(const CommitGuard&) = delete;
  // Starts the guardian over the renames; false when it could not be
  // started (the loop then runs unguarded).
  bool start(GuardRename* renames, size_t n);
  // The loop is settled (done, or put back by the run itself): the guardian
  // is told so and ends touching nothing; the run may go on meanwhile.
  void let_go();
  // As let_go, and the guardian is waited for.
  void release();

 private:
  GuardPlan plan_;         // what the guardian reads
  void* stack_ = nullptr;  // its stack, mapped for it
  int pid_ = -1;           // its process, or -1 when none runs
  bool told_ = false;      // the settled loop's word is written and the run's end closed
};

}  // namespace kv
