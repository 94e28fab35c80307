// The guardian of a commit's renames: a small process of its own, made at
// the commit, that outlives the run and, should the run die inside its
// loop of renames (a SIGKILL, of the run alone or of its whole process
// group or session), puts back every rename made, so that every name holds
// its earlier file again.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct FlSys;

// How a rename of the loop is made, and so how it is put back.
enum class GuardWay : int {
  Rename,    // the new file over the name; the earlier one (if any) kept by a second name
  Exchange,  // the two names exchanged: the earlier file is under the temporary name
  Freed,     // renamed over an earlier file that has no second name: it cannot come back
};

// One rename of the loop, prepared before the guardian is made. The names
// are absolute; where the folder they are in is held, each is reached as
// an entry of that folder (its last part), wherever the folder was moved.
struct GuardRename {
  int dir = -1;                 // the held folder of the three names, or -1: reached by name
  const char* temp = nullptr;   // the new file's temporary name
  const char* name = nullptr;   // its final name
  const char* aside = nullptr;  // the earlier file's second name, or nullptr
  uint64_t dev = 0;             // device of the new file
  uint64_t ino = 0;             // inode of the new file: the name holds it once renamed
  int way = static_cast<int>(GuardWay::Rename);  // a GuardWay
};

// Puts back the renames made of the n, through the system calls sys: each
// name holding its new file gets its earlier one again (the new one back
// under its temporary name, marked as a temporary file again), and the
// second names of the earlier files go. Where a rename cannot be put back
// (a call refused), the name keeps the new file, and its earlier file,
// under its second name or the temporary name, loses the mark that would
// let a later run remove it as a left-over: stuck (n flags, or nullptr)
// says which. The run's own put-back after a failed rename, and the
// guardian's after the run died.
void guard_put_back(const FlSys& sys, const GuardRename* renames, size_t n, bool* stuck);

// The guardian of one commit, made as its loop of renames begins where it
// has more than one rename and a final name holds an earlier file: a
// commit of a single rename, one over no earlier file, and a run that
// commits nothing, make none. It is a small process of its own, started
// as posix_spawn starts one: the run's program again (/proc/self/exe),
// which sees its own name and word in its arguments before anything else
// of the program runs and is the guardian and nothing else. It holds none
// of the run's memory (so that a kill of the run, also the system's
// out-of-memory killer's, frees the run's pages and leaves the guardian),
// shares none of its thread data and takes nothing of its environment.
// It is in a process group of its own before the exec, so that no kill of
// the run's group reaches it, with every signal that can be blocked
// blocked; of the run's descriptors it holds the held folders of the
// renames and the read end of their link, a pipe (the others close at the
// exec, or as it starts). The run writes the plan of the renames into the
// link before its first rename, then a note for each rename that changes
// its way and, once the loop is settled, its let-go; the pipe is made to
// hold them all, so that no write waits. The guardian reads them as they
// come and, when the link ends (the run let it go or died), puts back the
// renames of a plan that was not let go.
class CommitGuard {
 public:
  // The longest wait for the guardian: for its end once let go (the only
  // wait for it there is).
  static constexpr int kEndMs = 1000;
  CommitGuard() = default;
  ~CommitGuard() { release(); }
  CommitGuard(const CommitGuard&) = delete;
  CommitGuard& operator=(const CommitGuard&) = delete;
  // The bytes the link must hold for a plan of n renames whose names take
  // `names` bytes (each with its end), and its notes.
  static size_t room_for(size_t n, size_t names);
  // Makes the guardian, the run going on at once: a link that holds
  // `bytes`, and the held folders keep. "" once made and in its own
  // group, else why it could not be (the call that failed and the
  // system's word: "posix_spawn: Resource temporarily unavailable"); an
  // earlier one is reaped first.
  std::string begin(const FlSys& sys, size_t bytes, std::vector<int> keep);
  // Hands the guardian begun the n renames, without waiting for it: ""
  // once it guards them, else why it does not ("it ended before the
  // renames"; "its plan was larger than the room made for it"; "its plan
  // could not be handed to it"); the loop then runs unguarded.
  std::string arm(const GuardRename* renames, size_t n);
  // begin with the link the renames need, and arm; started: begin made it.
  std::string start(const FlSys& sys, const GuardRename* renames, size_t n, bool& started);
  // Rename i goes another way (set before the rename is made).
  void note_way(size_t i, GuardWay way);
  // The loop is settled (done, or put back by the run itself): the
  // guardian puts back nothing and is ended at once, to be reaped at the
  // next start or at release.
  void let_go();
  // As let_go, and the guardian is reaped, waited for at most kEndMs
  // (past that it is left to the system).
  void release();

 private:
  // Waits on the link until the monotonic time until (ns): true once the
  // guardian has closed its end (it is ending), false if not by then.
  bool wait_link(int64_t until);
  // Waits for the guardian, ending, and reaps it.
  void reap();
  // The guardian has ended (then reaped).
  bool ended();
  const FlSys* sys_ = nullptr;  // the calls the guardian was made with
  size_t cap_ = 0;              // the bytes the link holds: the plan and its notes fit in them
  int link_ = -1;               // the run's end of the link (a pipe's write end), or -1
  bool killed_ = false;         // the guardian let go was sent its SIGKILL
  pid_t pid_ = -1;              // the guardian's process, or -1 when none is there to reap
};

}  // namespace kv
