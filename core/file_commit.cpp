// The commit of a run's staged outputs (fl_commit_all): their checks, the
// second names of the earlier files, the one loop of renames under the
// commit's guardian, and what goes once they have taken their names. Every
// call reaches the outputs' folders through the folders the run holds, so
// that a folder moved at any moment of the commit is followed: the set
// takes its names there whole, or is put back whole.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/commit_guard.hpp"
#include "core/file_folders.hpp"
#include "core/file_layer.hpp"
#include "core/file_layer_calls.hpp"
#include "core/file_names.hpp"

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace kv {

using namespace fl_detail;  // NOLINT(google-build-using-namespace): the layer's own parts

namespace {

// ---- the checks ----

// The checks of a staged output before the commit; 0 or the iostat of the
// first that fails. existed: a file is at the final name.
int commit_check(KVFLAY& m, const FlStaged& e, bool& existed) {
  const FlSys& sys = m.sys;
  existed = false;
  // What the run still holds of the file goes to the disk first, and all
  // it wrote must be there.
  for (auto& [n, u] : m.units) {
    if (u.path != e.temp) continue;
    if (int err = u.f->flush()) return err;
    if (u.f->failed()) return kIosFailedWrite;
  }
  struct stat sb {};
  if (sys.fstatat(sys.ctx, at_folder(e.dir), entry_in(e.dir, e.temp), &sb, AT_SYMLINK_NOFOLLOW) !=
          0 ||
      !S_ISREG(sb.st_mode) || id_of(sb) != e.id)
    return kIosReplaced;
  if (e.held) return kIosToBeReplaced;
  const std::string name = through_folder(e.dir, e.name);
  switch (output_kind(sys, name)) {
    case 'a':
      break;
    case 'r':
      existed = true;
      if (e.user && sys.stat(sys.ctx, name.c_str(), &sb) == 0)
        for (const auto& in : m.inputs)
          if (in.first == id_of(sb)) return kIosToBeReplaced;
      break;
    case 'd':
      return kIosIsDir;
    default:
      return kIosKind;
  }
  if (locked_by_other(sys, name)) return kIosBusy;
  const std::string dir = e.dir >= 0 ? std::string(".") : folder_of(e.name);
  if (sys.faccessat(sys.ctx, at_folder(e.dir), dir.c_str(), W_OK | X_OK) != 0)
    return fl_errno_iostat(errno);
  return 0;
}

// ---- what goes once the outputs have taken their names ----

// In a folder whose files take no mark: a temporary file of a run that
// has ended, which the rule of the name, owner and time tells as surely as
// the mark would. Its name is of the temporary form (entry, checked by the
// caller) with the number of a process that is not running, and it was
// last changed by this user before this run began (the caller holds its
// lock, which no run holds then).
bool ended_runs_file(const KVFLAY& m, std::string_view entry, const struct stat& fb) {
  const size_t digits = entry.find('-', 5);
  const std::string_view number = entry.substr(5, digits - 5);
  if (number.empty() || number.size() > 9) return false;
  pid_t pid = 0;
  for (const char c : number) pid = pid * 10 + (c - '0');
  return pid > 0 && pid != ::getpid() && m.sys.kill(m.sys.ctx, pid, 0) != 0 && errno == ESRCH &&
         fb.st_uid == ::geteuid() &&
         int64_t{fb.st_mtim.tv_sec} * 1000000000 + fb.st_mtim.tv_nsec < m.began;
}

// The entries of the folder open on fd (all of them, "." and ".." too).
std::vector<std::string> entries(const FlSys& sys, int fd) {
  std::vector<std::string> v;
  alignas(8) char buf[16384];
  for (;;) {
    const long n = sys.getdents(sys.ctx, fd, buf, sizeof buf);
    if (n <= 0) return v;
    for (long at = 0; at < n;) {
      // struct linux_dirent64: inode, offset, record length, type, name.
      unsigned short len = 0;
      std::memcpy(&len, buf + at + 16, sizeof len);
      if (len == 0) return v;
      v.emplace_back(buf + at + 19);
      at += len;
    }
  }
}

// One output's way through the commit.
struct CommitStep {
  FlStaged* e = nullptr;
  bool existed = false;
  std::string aside;      // the earlier file's second name, or ""
  bool exchange = false;  // the two names are exchanged instead
};

// Removes the temporary files of the committed outputs that no run holds
// and that this system made, for this user, as temporary files of that
// output's name (left by runs that ended without their commit; an earlier
// file's second name, which a later commit may have marked again under its
// own, counts too; where the folder takes no marks, and where a file is
// empty and unmarked, those that ended_runs_file tells), each output's
// count in its `stale`; each folder
// is read once for all its outputs, through the folder the run holds.
// Another user's files stay: a shared folder's runs of the same outputs
// keep what each other left.
void remove_stale(const KVFLAY& m, const std::vector<CommitStep>& steps,
                  std::vector<FlCommit>& out) {
  const FlSys& sys = m.sys;
  std::map<FileId, std::vector<size_t>> folders;  // held folder -> outputs in it
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i].e->dir >= 0) folders[steps[i].e->dir_id].push_back(i);
  for (const auto& [id, in_it] : folders) {
    const FlStaged& first = *steps[in_it[0]].e;
    const int dir = first.dir;
    const std::string folder = folder_of(first.name);
    const bool unmarked =
        std::find(m.unmarked.begin(), m.unmarked.end(), folder) != m.unmarked.end();
    const int list = sys.openat(sys.ctx, dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (list < 0) continue;
    std::vector<std::pair<size_t, std::string>> found;  // output, left-over entry
    for (const std::string& de : entries(sys, list))
      for (const size_t i : in_it)
        if (is_temp_of(de, base_of(out[i].name))) {
          found.emplace_back(i, de);
          break;
        }
    sys.close(sys.ctx, list);
    for (const auto& [i, ent] : found) {
      const std::string full = (folder == "/" ? "" : folder) + "/" + ent;
      struct stat ls {};
      if (own_file(m, full) ||
          sys.fstatat(sys.ctx, dir, ent.c_str(), &ls, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(ls.st_mode))
        continue;
      const int fd = sys.openat(sys.ctx, dir, ent.c_str(),
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
      if (fd < 0) continue;
      struct stat fb {
      }, lb{};
      // Held while it goes, so that no run takes it up meanwhile. Without
      // a mark it goes by the rule of ended runs' files where the folder
      // takes none, and where it is empty: a run killed between making a
      // temporary file and marking it left it so.
      std::string mark;
      if (sys.fstat(sys.ctx, fd, &fb) == 0 && S_ISREG(fb.st_mode) && fb.st_uid == ::geteuid() &&
          sys.flock(sys.ctx, fd, LOCK_EX | LOCK_NB) == 0 &&
          (is_temp_of(mark = mark_of(sys, fd), base_of(out[i].name)) ||
           ((unmarked || (mark.empty() && fb.st_size == 0)) && ended_runs_file(m, ent, fb))) &&
          sys.fstatat(sys.ctx, dir, ent.c_str(), &lb, AT_SYMLINK_NOFOLLOW) == 0 &&
          id_of(lb) == id_of(fb) && sys.unlinkat(sys.ctx, dir, ent.c_str()) == 0)
        ++out[i].stale;
      sys.close(sys.ctx, fd);
    }
  }
}

// A removal: the entry of the held folder goes.
struct Removal {
  const FlSys* sys = nullptr;
  int dir = -1;
  const char* entry = nullptr;
};

// A removal on a helper thread: nothing else is touched (no allocation, so
// the thread takes no memory arena of its own).
void* remove_one(void* job) {
  const Removal& r = *static_cast<const Removal*>(job);
  r.sys->unlinkat(r.sys->ctx, at_folder(r.dir), r.entry);
  return nullptr;
}

// Makes the removals, at once: freeing a file's blocks waits for the disk
// (its writing out, a discard), and the waits of files removed on threads
// of their own overlap. The helpers are small (a stack of a few pages, no
// guard page, every signal blocked, so that a stop signal is taken on the
// run's own thread).
void remove_all(std::vector<Removal>& jobs) {
  constexpr size_t kMostThreads = 8;
  constexpr size_t kHelperStack = size_t{64} << 10;
  pthread_t helpers[kMostThreads];
  size_t started = 0, k = 1;  // jobs[0] is the caller's own
  pthread_attr_t attr;
  if (jobs.size() > 1 && ::pthread_attr_init(&attr) == 0) {
    ::pthread_attr_setstacksize(&attr, kHelperStack);
    ::pthread_attr_setguardsize(&attr, 0);
    sigset_t all, was;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &was);
    for (; k < jobs.size() && started < kMostThreads; ++k)
      if (::pthread_create(&helpers[started], &attr, remove_one, &jobs[k]) == 0)
        ++started;
      else
        break;  // no more threads: the caller makes the rest
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
    ::pthread_attr_destroy(&attr);
  }
  if (!jobs.empty()) remove_one(&jobs[0]);
  for (; k < jobs.size(); ++k) remove_one(&jobs[k]);
  for (size_t t = 0; t < started; ++t) ::pthread_join(helpers[t], nullptr);
}

// ---- the renames ----

// The rename of a step, as an entry of its held folder (g says how it
// goes, for a put-back, and the guardian is told when that changes); 0 or
// -1.
int rename_in(const FlSys& sys, CommitStep& s, GuardRename& g, CommitGuard& guard, size_t i) {
  const int d = at_folder(s.e->dir);
  const char* temp = entry_in(s.e->dir, s.e->temp);
  const char* name = entry_in(s.e->dir, s.e->name);
  if (s.exchange) {
    if (sys.renameat(sys.ctx, d, temp, d, name, RENAME_EXCHANGE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    // The file system cannot: the earlier file goes in the rename.
    s.exchange = false;
    g.way = static_cast<int>(GuardWay::Freed);
    guard.note_way(i, GuardWay::Freed);
  }
  return sys.renameat(sys.ctx, d, temp, d, name, 0);
}

// Whether the final name of the step holds the file that was checked, as
// an entry of its held folder.
bool holds_checked(const FlSys& sys, const CommitStep& s) {
  struct stat sb {};
  return sys.fstatat(sys.ctx, at_folder(s.e->dir), entry_in(s.e->dir, s.e->name), &sb,
                     AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(sb.st_mode) && id_of(sb) == s.e->id;
}

// Takes back the rename of a step whose temporary file was replaced after
// its check: what took the final name goes back under the temporary name
// (exchanged back, where the names were exchanged), so that the put-back
// finds the final name as the earlier file left it.
void undo_swapped(const FlSys& sys, const CommitStep& s, const GuardRename& g) {
  const int d = at_folder(s.e->dir);
  const char* temp = entry_in(s.e->dir, s.e->temp);
  const char* name = entry_in(s.e->dir, s.e->name);
  if (g.way == static_cast<int>(GuardWay::Exchange))
    sys.renameat(sys.ctx, d, temp, d, name, RENAME_EXCHANGE);
  else
    sys.renameat(sys.ctx, d, name, d, temp, 0);
}

// Each step's names (and the run's records of them) follow its folder to
// where it is now, and so do the outcomes' names.
void follow_all(KVFLAY& m, std::vector<CommitStep>& steps, std::vector<FlCommit>& out) {
  for (size_t i = 0; i < steps.size(); ++i) {
    FlStaged& e = *steps[i].e;
    follow_folder(m, e);
    out[i].name = e.name;
    out[i].temp = e.temp;
    if (!steps[i].aside.empty()) steps[i].aside = folder_of(e.name) + "/" + base_of(steps[i].aside);
  }
}

}  // namespace

bool fl_commit_all(Run& run, const std::vector<std::string>& names, std::vector<FlCommit>& out) {
  KVFLAY& m = run.mod<KVFLAY>();
  const FlSys& sys = m.sys;
  out.assign(names.size(), FlCommit{});
  if (m.commit.stop_before < 0) {
    m.commit.stop_before = 0;
    ::raise(SIGSTOP);
  }
  std::vector<CommitStep> steps(names.size());
  bool ok = true;
  for (size_t i = 0; i < names.size(); ++i) {
    FlCommit& c = out[i];
    const std::string given = trim_name(names[i]);
    c.name = fl_absolute(given);
    steps[i].e = staged_entry(m, given, c.name);
    if (steps[i].e == nullptr) {
      c.ios = kIosNoFile;
      ok = false;
      continue;
    }
    // Its names are those of its folder where that is now (for its
    // messages; the calls reach it through the folder held).
    if (!follow_folder(m, *steps[i].e)) c.ios = kIosFolderGone;
    c.name = steps[i].e->name;
    c.temp = steps[i].e->temp;
    c.given = steps[i].e->given;
    c.role = steps[i].e->role;
    ok = ok && c.ios == 0;
  }
  CommitGuard& guard = m.commit.guard;
  for (size_t i = 0; i < names.size() && ok; ++i)
    if ((out[i].ios = commit_check(m, *steps[i].e, steps[i].existed)) != 0) ok = false;
  if (!ok) return false;
  // Each earlier file gets a second name beside it, so that no rename
  // frees its blocks (which takes long for a large file).
  for (CommitStep& s : steps) {
    if (!s.existed) continue;
    const int d = at_folder(s.e->dir);
    for (int tries = 0; tries < 100; ++tries) {
      s.aside = temp_for(s.e->name, ++m.temps);
      if (sys.linkat(sys.ctx, d, entry_in(s.e->dir, s.e->name), d, entry_in(s.e->dir, s.aside)) ==
          0) {
        // The earlier file of its final name, which a run that finds it
        // after a kill of this one and its guardian puts back.
        mark_made(m, s.aside, through_folder(s.e->dir, s.aside),
                  earlier_mark(s.e->id.second, base_of(s.e->name)));
        break;
      }
      const bool taken = errno == EEXIST;
      s.aside.clear();
      if (!taken) break;
    }
    s.exchange = s.aside.empty();
  }
  // The renames, one after another with nothing between them. Where there
  // are several, a guardian puts back those made should the run die among
  // them.
  std::unique_ptr<GuardRename[]> plan(new GuardRename[steps.size()]);
  for (size_t i = 0; i < steps.size(); ++i) {
    const CommitStep& s = steps[i];
    GuardRename& g = plan[i];
    g.dir = s.e->dir;
    g.temp = s.e->temp.c_str();
    g.name = s.e->name.c_str();
    g.aside = s.aside.empty() ? nullptr : s.aside.c_str();
    g.dev = s.e->id.first;
    g.ino = s.e->id.second;
    g.way = static_cast<int>(s.exchange ? GuardWay::Exchange : GuardWay::Rename);
  }
  // A guardian where a kill among the renames would leave a mixed set that
  // holds earlier files: several renames, one of them over an earlier
  // file. Where none is, such a kill loses nothing (the outputs that took
  // their names are new, the others under their temporary names, the LOG
  // without its completion line).
  const bool over_earlier =
      std::any_of(steps.begin(), steps.end(), [](const CommitStep& s) { return s.existed; });
  // It is made here, as the loop begins, in a group of its own, so that it
  // lives no longer than the loop needs.
  if (steps.size() > 1 && over_earlier) {
    std::string why;
    bool started = false;
    if (m.commit.unguarded_bench) {
      why = "turned off for a benchmark (KV_BENCH_UNGUARDED)";
    } else {
      why = guard.start(sys, plan.get(), steps.size(), started);
    }
    if (!why.empty() && m.commit.unguarded.empty()) {
      m.commit.unguarded = why;
      m.commit.unguarded_started = started;
    }
  }
  size_t done = 0;
  int err = 0;
  for (; done < steps.size(); ++done) {
    if (m.commit.stop_before == static_cast<int>(done) + 1) ::raise(SIGSTOP);
    if (rename_in(sys, steps[done], plan[done], guard, done) != 0) {
      err = fl_errno_iostat(errno);
      break;
    }
  }
  // After its rename each final name holds the file that was checked: a
  // temporary file replaced between its check and its rename (another
  // user's folder) took the name in its place. That rename is taken back
  // and the set is put back.
  if (err == 0)
    for (size_t i = 0; i < steps.size(); ++i)
      if (!holds_checked(sys, steps[i])) {
        undo_swapped(sys, steps[i], plan[i]);
        out[i].ios = err = kIosReplaced;
      }
  if (err != 0) {
    // Those made are put back and the earlier files' second names go.
    if (done < steps.size()) out[done].ios = err;
    std::unique_ptr<bool[]> stuck(new bool[steps.size()]());
    guard_put_back(sys, plan.get(), steps.size(), stuck.get());
    // Ended and reaped before the run goes on: a guardian made a moment
    // ago may not have closed its copies of the run's descriptors yet
    // (their locks with them), and what follows a failed commit may open
    // the outputs again.
    guard.release();
    follow_all(m, steps, out);
    // A rename that could not be put back: the output holds its name, its
    // earlier file is named where it is, and its entry is gone.
    for (size_t i = 0; i < steps.size(); ++i) {
      if (!stuck[i]) continue;
      out[i].stuck = true;
      out[i].kept = steps[i].exchange ? out[i].temp : steps[i].aside;
      if (!steps[i].exchange && plan[i].way == static_cast<int>(GuardWay::Freed))
        out[i].kept.clear();
    }
    for (size_t i = 0; i < steps.size(); ++i)
      if (out[i].stuck) drop_staged(m, out[i].temp);
    return false;
  }
  // Under its final name an output is no temporary file: its mark goes
  // before anything else may end the run (a put-back marks it again), first
  // where an earlier file is kept: a set whose new files over kept earlier
  // files all lost their marks is settled (put_back_ended).
  for (const bool kept : {true, false})
    for (const CommitStep& s : steps)
      if (s.aside.empty() != kept)
        sys.lremovexattr(sys.ctx, through_folder(s.e->dir, s.e->name).c_str(), kMadeMark);
  // The loop is settled: the guardian would put back nothing, and ends.
  guard.let_go();
  if (m.commit.stop_before == static_cast<int>(steps.size()) + 1) ::raise(SIGSTOP);
  std::vector<Removal> earlier;
  for (const CommitStep& s : steps) {
    if (!s.aside.empty()) {
      earlier.push_back({&sys, s.e->dir, entry_in(s.e->dir, s.aside)});
    } else if (s.exchange) {
      struct stat sb {};
      if (sys.fstatat(sys.ctx, at_folder(s.e->dir), entry_in(s.e->dir, s.e->temp), &sb,
                      AT_SYMLINK_NOFOLLOW) == 0 &&
          id_of(sb) != s.e->id)
        earlier.push_back({&sys, s.e->dir, entry_in(s.e->dir, s.e->temp)});
    }
  }
  remove_all(earlier);
  // The run's own records follow the names, where the folders are now.
  for (size_t i = 0; i < steps.size(); ++i) {
    CommitStep& s = steps[i];
    FlStaged& e = *s.e;
    follow_folder(m, e);
    out[i].name = e.name;
    out[i].temp = e.temp;
    out[i].committed = true;
    out[i].replaced = s.existed;
    // A unit still open on it (a LOG) now writes the file by its name,
    // and holds its lock.
    for (auto& [n, u] : m.units) {
      if (u.path != e.temp) continue;
      u.path = e.name;
      if (u.lock < 0) std::swap(u.lock, e.lock);
    }
    for (auto& sc : m.scratch)
      if (sc.second == e.temp) sc.second = e.name;
  }
  remove_stale(m, steps, out);
  for (FlCommit& c : out) drop_staged(m, c.temp);
  return true;
}

int fl_commit(Run& run, std::string_view name, bool& replaced) {
  std::vector<FlCommit> c;
  fl_commit_all(run, {std::string(name)}, c);
  replaced = c[0].replaced;
  if (c[0].committed) return 0;
  if (!c[0].temp.empty()) drop_staged(run.mod<KVFLAY>(), c[0].temp);
  return c[0].ios != 0 ? c[0].ios : kIosSystem;
}

std::string fl_unguarded(Run& run, bool& started) {
  KVFLAY& m = run.mod<KVFLAY>();
  started = m.commit.unguarded_started;
  if (m.commit.unguarded.empty() || std::exchange(m.commit.unguarded_said, true)) return "";
  return m.commit.unguarded;
}

}  // namespace kv
