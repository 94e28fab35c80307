// The unit-numbered file layer on POSIX file descriptors.
#include "core/file_layer.hpp"
#include "core/file_folders.hpp"
#include "core/file_layer_calls.hpp"
#include "core/file_names.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <system_error>
#include <utility>

#include "core/commit_guard.hpp"
#include "core/large_memory.hpp"
#include "core/stop_signals.hpp"

namespace kv {

using fl_detail::is_console;
using fl_detail::kMaxLine;
using fl_detail::retried;
using namespace fl_detail;  // NOLINT: the layer's own parts

std::string fl_iomsg(int iostat) {
  switch (iostat) {
    case kIosEof:
      return "End of file";
    case kIosNotConnected:
      return "No file is connected to the unit";
    case kIosAlreadyConnected:
      return "A file is already connected to the unit";
    case kIosBadUnit:
      return "The unit number cannot be used for files";
    case kIosNoFile:
      return "File not found";
    case kIosExists:
      return "File already exists, or the name is a symbolic link";
    case kIosAccess:
      return "Permission denied";
    case kIosIsDir:
      return "The name is that of a directory";
    case kIosBadName:
      return "Not a usable file name";
    case kIosBadFirstByte:
      return "Not an unformatted sequential file of a known record framing";
    case kIosRecordShort:
      return "Read past the end of a record";
    case kIosTruncated:
      return "File ends inside a record";
    case kIosBadMarker:
      return "Record length marker is damaged";
    case kIosReadOnly:
      return "File is open for reading only";
    case kIosWrongAccess:
      return "Operation not allowed for this file's form or access";
    case kIosNoRecord:
      return "Record does not exist";
    case kIosBadRecl:
      return "Record length missing or too large";
    case kIosRecordTooLong:
      return "Record or line too long";
    case kIosNoSpace:
      return "No space left on device";
    case kIosSystem:
      return "Operating-system error";
    case kIosNoFileHandle:
      return "Too many open files";
    case kIosNotRegular:
      return "Not a regular file (a pipe, device or socket)";
    case kIosOpenForWriting:
      return "The file is open for writing in this run";
    case kIosReplaced:
      return "The file was replaced by another during the run";
    case kIosBusy:
      return "Another run is writing a file of this name";
    case kIosToBeReplaced:
      return "An output of this run is to replace the file";
    case kIosStopped:
      return stop_signal_noted() != 0 ? std::string("The run was stopped by signal ") +
                                            stop_signal_name(stop_signal_noted())
                                      : std::string("The run was stopped by a signal");
    case kIosKind:
      return "Not a regular file, a FIFO or a character device";
    case kIosFailedWrite:
      return "A write of this file failed: it is not complete";
    case kIosNoFolder:
      return "The folder of the file does not exist";
    case kIosFolderGone:
      return "The folder the run made the file in was moved or removed, and is not found";
    case kIosReaderGone:
      return "The reader of the file went away";
    case kIosNotInOrder:
      return "A FIFO, character device or descriptor takes only an output written in order, "
             "not one of numbered records";
    case kIosNotGiven:
      return "The name leads to a descriptor this program was not given as it started";
    case kIosPlantedLink:
      return "The name leads through a link that another user owns in a shared sticky folder";
    case kIosPlantedFile:
      return "The name is that of a FIFO or device that another user owns in a shared sticky "
             "folder";
    case kIosNotYours:
      return "The file is another user's in a sticky folder that this user does not own: this "
             "user may not replace it";
    default:
      return "";
  }
}

int FlFile::close_fd() {
  int e = flush();
  if (fd_ >= 0) {
    if (sys_->close(sys_->ctx, fd_) != 0 && e == 0) e = fl_errno_iostat(errno);
    fd_ = -1;
  }
  return e;
}

namespace {

// The mark this system puts on a file it makes as a scratch file or as an
// output's temporary file: an extended attribute holding the file's own
// name when made. Only a file that has it under the name it still has is
// ever removed as left behind by a run; a file of the user's of such a
// name, a copy of one of ours, or an output that took its name has not.
// Where the file system refuses the mark, the folder is noted
// (KVFLAY::unmarked) and the file is never removed so (but see
// ended_runs_file).
using fl_detail::kMadeMark;

// Closes a descriptor (not -1) as it goes.
struct FdCloser {
  const FlSys& sys;
  int fd;
  ~FdCloser() {
    if (fd >= 0) sys.close(sys.ctx, fd);
  }
};

// The folder of path takes no marks: noted once.
void note_unmarked(KVFLAY& m, const std::string& path) {
  if (errno != ENOTSUP) return;
  const std::string dir = folder_of(fl_absolute(path));
  if (std::find(m.unmarked.begin(), m.unmarked.end(), dir) == m.unmarked.end())
    m.unmarked.push_back(dir);
}

// Marks the file open on fd, made under the name path.
void mark_made(KVFLAY& m, int fd, const std::string& path) {
  const std::string b = base_of(path);
  if (m.sys.fsetxattr(m.sys.ctx, fd, kMadeMark, b.data(), b.size()) != 0) note_unmarked(m, path);
}

// Makes the scratch file path (flags as for its exclusive open) with its
// mark already on it, so that no moment of its making, not even a kill in
// the middle, leaves it unmarked: an unnamed file of the folder gets the
// mark, then the name, exclusively (a name that is taken, also by a link,
// fails as the exclusive open does). Where the file system makes no
// unnamed file, it is made by its name and marked at once. The file is
// under the lock of the descriptor's open description before it has its
// mark, and so before it has its name: no other run's sweep of left files
// finds it free while this run lives (one whose lock is not had stays
// unmarked, never removed so, until fl_lock_scratch marks it). A lock
// asked for through another open description of the file, in this process
// too, is refused, or waits while the descriptor is open. The descriptor,
// or -1 with errno.
int make_marked(KVFLAY& m, const std::string& path, int flags) {
  const FlSys& sys = m.sys;
  const std::string dir = dir_of(path);
  auto mark = [&](int fd) {
    if (sys.flock(sys.ctx, fd, LOCK_EX | LOCK_NB) == 0) mark_made(m, fd, path);
  };
  int fd =
      retried([&] { return sys.open(sys.ctx, dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); });
  if (fd >= 0) {
    mark(fd);
    if (sys.link_fd(sys.ctx, fd, path.c_str()) == 0) return fd;
    const int e = errno;
    sys.close(sys.ctx, fd);
    errno = e;
    if (e != ENOENT) return -1;  // ENOENT: no /proc to name it by
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return -1;
  }
  fd = retried([&] { return sys.open(sys.ctx, path.c_str(), flags, 0666); });
  if (fd >= 0) mark(fd);
  return fd;
}

}  // namespace

void fl_detail::mark_made(KVFLAY& m, const std::string& path, const std::string& through,
                          const std::string& mark) {
  const std::string b = mark.empty() ? base_of(path) : mark;
  if (m.sys.lsetxattr(m.sys.ctx, through.c_str(), kMadeMark, b.data(), b.size()) != 0)
    note_unmarked(m, path);
}

// ---- module ----

KVFLAY::KVFLAY() {
  given = fl_detail::open_descriptors(sys);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  began = int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  if (const std::string v = test_switch("KV_COMMIT_STOP_BEFORE"); !v.empty())
    commit.stop_before = v == "check" ? -1 : std::atoi(v.c_str());
  const char* bench = std::getenv("KV_BENCH_UNGUARDED");
  commit.unguarded_bench = bench != nullptr && std::strcmp(bench, "1") == 0;
}
KVFLAY::~KVFLAY() {
  for (auto& [u, fu] : units) {
    if (fu.lock >= 0) sys.close(sys.ctx, fu.lock);
    const FdCloser dir{sys, fu.dir};
    if (!fu.temporary) continue;
    fu.f->close_fd();
    sys.unlink(sys.ctx, through_folder(fu.dir, fu.path).c_str());
  }
  // Outputs never committed stay under their temporary names.
  for (const FlStaged& e : staged) {
    if (e.lock >= 0) sys.close(sys.ctx, e.lock);
    if (e.dir >= 0) sys.close(sys.ctx, e.dir);
  }
  for (const int fd : scratch_locks) sys.close(sys.ctx, fd);
  for (const auto& [id, name] : scratch) {
    struct stat sb {};
    if (sys.lstat(sys.ctx, name.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) continue;
    if (std::make_pair(uint64_t(sb.st_dev), uint64_t(sb.st_ino)) == id)
      sys.unlink(sys.ctx, name.c_str());
  }
}

void KVFLAY::units_follow(const std::string& temp, const std::string& to, const std::string& name,
                          const std::string& name_to) {
  for (auto& [unit, u] : units) {
    if (u.path != temp) continue;
    u.path = to;
    if (u.absname == name) u.absname = name_to;
  }
}

void fl_lock_scratch(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (u == nullptr || !u->f) return;
  // The lock belongs to the file's open description, which a copy of the
  // descriptor keeps while the unit is closed and opened again.
  KVFLAY& m = run.mod<KVFLAY>();
  const FlSys& sys = m.sys;
  const int fd = sys.fcntl(sys.ctx, u->f->fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  // Marked only once it is held (here, or already by the unit as an
  // output made under its name), so that no start-up that finds it between
  // its creation and its lock takes it for one left behind.
  if (sys.flock(sys.ctx, fd, LOCK_EX | LOCK_NB) != 0) {
    if (u->lock >= 0) mark_made(m, fd, u->path);
    sys.close(sys.ctx, fd);
    return;
  }
  mark_made(m, fd, u->path);
  m.scratch_locks.push_back(fd);
}

int fl_remove_stale(Run& run, std::string_view folder,
                    const std::function<bool(const std::string& name)>& stale) {
  const KVFLAY& m = run.get<KVFLAY>();
  const FlSys& sys = m.sys;
  const std::string dir = folder.empty() ? std::string(".") : std::string(folder);
  std::vector<std::string> names;
  if (!fl_detail::folder_entries(sys, dir, names)) return 0;
  int removed = 0;
  for (const std::string& name : names) {
    if (!stale(name)) continue;
    const std::string full = (dir == "/" ? "" : dir) + "/" + name;
    const int fd = retried([&] {
      return sys.open(sys.ctx, full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
    });
    if (fd < 0) continue;
    struct stat sb {
    }, now{};
    const bool old = sys.fstat(sys.ctx, fd, &sb) == 0 && S_ISREG(sb.st_mode) &&
                     sb.st_uid == ::geteuid() &&
                     int64_t{sb.st_mtim.tv_sec} * 1000000000 + sb.st_mtim.tv_nsec < m.began;
    // Free of every lock, made by this system as a scratch file of that
    // name, and still the file of that name: it goes.
    if (old && sys.flock(sys.ctx, fd, LOCK_EX | LOCK_NB) == 0 && mark_of(sys, fd) == name &&
        sys.lstat(sys.ctx, full.c_str(), &now) == 0 && now.st_dev == sb.st_dev &&
        now.st_ino == sb.st_ino && sys.unlink(sys.ctx, full.c_str()) == 0)
      ++removed;
    sys.close(sys.ctx, fd);
  }
  return removed;
}

void fl_set_temporary(Run& run, int unit) {
  if (FlUnit* u = fl_unit(run, unit)) {
    u->temporary = true;
    fl_lock_scratch(run, unit);
  }
}

void fl_set_scratch(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (u == nullptr) return;
  u->temporary = true;
  fl_lock_scratch(run, unit);
  run.mod<KVFLAY>().scratch.emplace_back(u->id, u->path);
}

void fl_keep_scratch(Run& run, std::string_view name) {
  KVFLAY& m = run.mod<KVFLAY>();
  const std::string abs = fl_absolute(trim_name(name));
  std::erase_if(m.scratch, [&](const auto& e) { return e.second == abs; });
  for (auto& [u, fu] : m.units)
    if (fu.path == abs) fu.temporary = false;
  // Kept on purpose: no later run removes it.
  m.sys.lremovexattr(m.sys.ctx, abs.c_str(), kMadeMark);
}

FlUnit* fl_unit(Run& run, int unit) {
  KVFLAY& m = run.mod<KVFLAY>();
  if (m.last != nullptr && m.last_unit == unit) return m.last;
  auto it = m.units.find(unit);
  if (it == m.units.end()) return nullptr;
  m.last_unit = unit;
  m.last = &it->second;
  return m.last;
}

bool fl_connected(Run& run, int unit) {
  if (is_console(unit)) return true;
  return fl_unit(run, unit) != nullptr;
}

namespace {

// Whether an absolute path is already in its lexically normal form: no
// empty, "." or ".." part.
bool plainly_normal(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t e = std::min(s.find('/', i + 1), s.size());
    const std::string_view part = s.substr(i + 1, e - i - 1);
    if (part == "." || part == ".." || (part.empty() && e < s.size())) return false;
    i = e;
  }
  return true;
}

}  // namespace

std::string fl_absolute(std::string_view name) {
  // The usual name (one in the current folder, or a plain absolute one)
  // without the general path machinery, which is kept for the rest.
  if (!name.empty()) {
    std::string s;
    if (name.front() == '/') {
      s.assign(name);
    } else {
      char dir[4096];
      const FlSys& sys = fl_detail::real_calls();
      if (sys.getcwd(sys.ctx, dir, sizeof dir) != nullptr && dir[0] == '/') {
        s.assign(dir);
        if (s.back() != '/') s.push_back('/');
        s.append(name);
      }
    }
    if (!s.empty() && plainly_normal(s)) return s;
  }
  std::error_code ec;
  const std::filesystem::path p =
      std::filesystem::absolute(std::filesystem::path(std::string(name)), ec);
  if (ec) return std::string(name);
  return p.lexically_normal().string();
}

namespace {

// An unformatted input reads through the run's copy of it, made at its
// first opening; its index comes with it.
void keep_input(KVFLAY& m, FlFile& file, FlUnit& u, std::pair<uint64_t, uint64_t> id,
                const struct stat& sb) {
  if (u.how.form != FlForm::Unformatted) return;
  const int64_t size = static_cast<int64_t>(sb.st_size);
  if (size <= 1 || size > FlInputCache::kLargest) return;
  const int64_t changed = static_cast<int64_t>(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
  std::erase_if(m.kept, [&](const auto& c) {
    return c->id == id && (c->size != size || c->changed != changed);
  });
  std::shared_ptr<FlInputCache> c;
  for (const auto& k : m.kept)
    if (k->id == id) c = k;
  if (!c) {
    auto n = std::make_shared<FlInputCache>();
    n->bytes = static_cast<unsigned char*>(large_alloc(static_cast<size_t>(size)));
    if (n->bytes == nullptr) return;
    advise_large(n->bytes, static_cast<size_t>(size));
    n->id = id;
    n->size = size;
    n->changed = changed;
    n->have.assign(static_cast<size_t>((size + FlInputCache::kPage - 1) / FlInputCache::kPage),
                   false);
    m.kept.push_back(n);
    c = n;
  }
  file.keep_in(c);
  if (c->index.built) u.rec.index = c->index;
}

}  // namespace

// The names and kinds of the files a run makes, shared with the commit.
namespace fl_detail {

// True when full is a file the run itself writes or has staged.
bool own_file(const KVFLAY& m, const std::string& full) {
  for (const FlStaged& e : m.staged)
    if (e.temp == full) return true;
  for (const auto& [n, u] : m.units)
    if (u.path == full) return true;
  return false;
}

// The temporary file of the output named abs that another run is writing
// (it holds the file's lock), or "". A file left by a run that ended
// without taking its name is not locked and is passed over.
// The name itself counts too: a LOG or Report file that another run made
// where no file was is written, and locked, under its name.
std::string busy_other(const KVFLAY& m, const std::string& abs, const std::string& own) {
  if (abs != own && !own_file(m, abs) && locked_by_other(m.sys, abs)) return abs;
  const size_t slash = abs.rfind('/');
  const std::string dir = slash == 0 ? "/" : abs.substr(0, slash);
  const std::string base = abs.substr(slash + 1);
  std::vector<std::string> names;
  if (!fl_detail::folder_entries(m.sys, dir, names)) return {};
  for (const std::string& name : names) {
    if (!is_temp_of(name, base)) continue;
    const std::string full = (dir == "/" ? "" : dir) + "/" + name;
    if (full == own || own_file(m, full)) continue;
    if (locked_by_other(m.sys, full)) return full;
  }
  return {};
}

// Removes the file of the name when it goes while an exception it did not
// see begin passes.
class ForgetOnThrow {
 public:
  ForgetOnThrow(const FlSys& sys, const std::string& path, bool made)
      : sys_(sys), path_(path), made_(made), exceptions_(std::uncaught_exceptions()) {}
  ~ForgetOnThrow() {
    if (made_ && std::uncaught_exceptions() > exceptions_) sys_.unlink(sys_.ctx, path_.c_str());
  }
  ForgetOnThrow(const ForgetOnThrow&) = delete;
  ForgetOnThrow& operator=(const ForgetOnThrow&) = delete;

 private:
  const FlSys& sys_;
  const std::string& path_;
  bool made_;
  int exceptions_;
};

}  // namespace fl_detail

namespace {

// Holds the lock of a file the run has just made (a descriptor of its own;
// -1 when it could not be opened). Others only try the lock for a moment,
// so the wait is short.
int hold_lock(const FlSys& sys, const std::string& path) {
  const int fd = retried([&] {
    return sys.open(sys.ctx, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
  });
  if (fd >= 0) retried([&] { return sys.flock(sys.ctx, fd, LOCK_EX); });
  return fd;
}

// As hold_lock, for a file made under its lock (make_marked): through a
// copy of its descriptor fd, whose open description holds it already
// (through another, the lock would wait on this one).
int hold_made_lock(const FlSys& sys, int fd) {
  const int lock = sys.fcntl(sys.ctx, fd, F_DUPFD_CLOEXEC, 0);
  if (lock >= 0) retried([&] { return sys.flock(sys.ctx, lock, LOCK_EX); });
  return lock;
}

// Connects the unit to the FIFO or character device of that name, written
// in order from its first byte; 0 or an iostat.
int open_stream_unit(Run& run, int unit, const std::string& name, const std::string& abs_in,
                     const FlOpenSpec& how, bool fresh, const fl_detail::NameLead& lead) {
  KVFLAY& m = run.mod<KVFLAY>();
  const FlSys& sys = m.sys;
  std::string moved;
  const int fd = fl_detail::open_stream(m, lead, moved);
  if (fd < 0) return -fd;
  const std::string& abs = moved.empty() ? abs_in : moved;
  struct stat sb {};
  if (retried([&] { return sys.fstat(sys.ctx, fd, &sb); }) != 0) {
    const int e = fl_errno_iostat(errno);
    sys.close(sys.ctx, fd);
    return e;
  }
  auto file = std::make_unique<FlFile>(sys, fd, true, 0);
  file->set_stream();
  FlUnit u;
  u.name = name;
  u.absname = abs;
  u.path = abs;
  u.how = how;
  u.stream = true;
  u.id = id_of(sb);
  if (how.form == FlForm::Unformatted && how.access == FlAccess::Sequential) {
    const unsigned char b = 0xFD;
    if (fresh)
      if (int e = file->write(&b, 1)) return e;
    u.rec.index.built = true;
    u.rec.index.whole = true;
  }
  u.f = std::move(file);
  m.units.emplace(unit, std::move(u));
  if (std::find(m.streams.begin(), m.streams.end(), abs) == m.streams.end())
    m.streams.push_back(abs);
  return 0;
}

}  // namespace

namespace {

// What fl_open's one try gives where the file it opened, or the folder it
// made one in, is not the one the walk found: the name is walked again.
constexpr int kWalkAgain = -100;

// The kind of file an output's name leads to, by its walk, as output_kind
// gives it.
char lead_kind(const fl_detail::NameLead& lead) {
  if (lead.descriptor) return 's';
  if (lead.at.empty()) return 'x';
  if (!lead.found) return lead.ends_linked ? 'x' : 'a';
  if (S_ISREG(lead.kind)) return 'r';
  if (S_ISFIFO(lead.kind) || S_ISCHR(lead.kind)) return 's';
  return S_ISDIR(lead.kind) ? 'd' : 'x';
}

// Whether the run's user may replace the file the walk found (lead): not
// one another user owns in a sticky folder that is not this user's either
// (the system refuses the rename over it), unless the user is root. 0 or
// kIosNotYours.
int may_replace(const FlSys& sys, const fl_detail::NameLead& lead) {
  const unsigned me = ::geteuid();
  if (me == 0 || lead.uid == me) return 0;
  struct stat ds {};
  if (retried([&] { return sys.lstat(sys.ctx, dir_of(lead.at).c_str(), &ds); }) != 0) return 0;
  return (ds.st_mode & S_ISVTX) != 0 && ds.st_uid != me ? kIosNotYours : 0;
}

// One try of fl_open, what its steps share: the name, how it is opened,
// what its walk found and what the try has made so far. A step gives
// nothing where the try goes on, else what the try gives.
struct OpenTry {
  OpenTry(Run& r, int n, const std::string& nm, const FlOpenSpec& h)
      : run(r),
        m(r.mod<KVFLAY>()),
        unit(n),
        name(nm),
        how(h),
        abs(fl_absolute(nm)),
        sys(m.sys),
        output(h.status == FlStatus::New && (h.output || h.staged)),
        walk_key(nm.find("..") == std::string::npos ? abs : name),
        stage(h.status == FlStatus::New && h.staged) {}
  Run& run;
  KVFLAY& m;
  const int unit;
  const std::string& name;
  const FlOpenSpec& how;
  const std::string abs;
  const FlSys& sys;
  const bool output;
  // The name is walked before it is opened, unless it is that of an
  // existing file walked before (by its absolute name, however it was
  // given): the file opened must then be the one that walk found.
  // (A name with ".." keeps its own: a link before it takes it elsewhere
  // than its absolute name's lexical form.)
  const std::string& walk_key;
  const FileId* known = nullptr;
  fl_detail::NameLead lead;
  const bool stage;
  int flags = 0;
  bool writable = true;
  // The name on disk, and the staged output of this run it reaches.
  std::string path;
  FlStaged* mapped = nullptr;
  unsigned mode = 0666;
  bool keeps_mode = false;
  bool scratch = false;
  int fd = -1;
  // A file this open made goes again when an allocation fails before the
  // unit holds it (the exception passes on).
  std::optional<ForgetOnThrow> made;
  struct stat sb {};
  FileId id;
  std::unique_ptr<FlFile> file;
  FlUnit u;
  // From the making of its file on, a staged output's temporary file goes
  // when the open fails.
  int fail(int e) const {
    if (stage) sys.unlink(sys.ctx, path.c_str());
    return e;
  }
};

// The walk of the name, and a FIFO, character device or descriptor's name
// that it leads to, written as a stream.
std::optional<int> walk_name(OpenTry& t, bool walk) {
  KVFLAY& m = t.m;
  const FlOpenSpec& how = t.how;
  if (!walk && how.status == FlStatus::Old)
    for (const auto& [n, id] : m.walked)
      if (n == t.walk_key) t.known = &id;
  if (t.known == nullptr) {
    t.lead = fl_detail::follow_name(t.sys, t.name, &m.folders_walked);
    if (t.lead.planted) {
      m.other = fl_absolute(t.lead.planted_at);
      return fl_detail::stream_refusal(m, t.lead);
    }
  }
  // A FIFO or character device named as an output, or a descriptor's
  // name, is written directly, in order: where the name is the way to
  // one the run may write.
  const char kind = !t.output ? 'a' : lead_kind(t.lead);
  if (kind == 's')
    if (const int e = fl_detail::stream_refusal(m, t.lead)) return e;
  if (kind == 'x') return kIosKind;
  if (kind == 'd') return kIosIsDir;
  if (kind == 's' && how.access == FlAccess::Direct) return kIosNotInOrder;
  if (kind == 's') return open_stream_unit(t.run, t.unit, t.name, t.abs, how, true, t.lead);
  if (how.status == FlStatus::Old && !how.readonly &&
      std::find(m.streams.begin(), m.streams.end(), t.abs) != m.streams.end())
    return open_stream_unit(t.run, t.unit, t.name, t.abs, how, false,
                            t.known != nullptr ? fl_detail::follow_name(t.sys, t.name) : t.lead);
  return std::nullopt;
}

// The flags of the open, and whether the file is written.
void open_flags(OpenTry& t) {
  // Opening never waits: a FIFO without a writer is refused below as not
  // a regular file, like every pipe and device (the layer reads and
  // writes at offsets, and a Command file is read twice).
  int flags = O_CLOEXEC | O_NONBLOCK;
  bool writable = true;
  switch (t.how.status) {
    case FlStatus::Old:
      writable = !t.how.readonly;
      flags |= writable ? O_RDWR : O_RDONLY;
      break;
    case FlStatus::New:
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case FlStatus::Replace:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case FlStatus::Unknown:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  t.flags = flags;
  t.writable = writable;
}

// The name on disk: a staged output of this run is reached under its
// temporary name, and must still be the file the run made.
// It is reached through the folder it was made in, never by the name:
// where that folder is not found, the open fails.
std::optional<int> reach_staged(OpenTry& t) {
  KVFLAY& m = t.m;
  const FlSys& sys = t.sys;
  const std::string& name = t.name;
  const std::string& abs = t.abs;
  t.path = name;
  if (t.how.readonly) {
    // The run reads back an output of its own; but a file of that name
    // that the output is to replace is refused as an input.
    if (FlStaged* e = staged_entry(m, name, abs)) {
      struct stat fb {};
      if (sys.lstat(sys.ctx, name.c_str(), &fb) == 0) {
        e->held = true;
        m.other = e->name;
        return kIosToBeReplaced;
      }
      t.mapped = e;
    }
  } else if (!t.stage && t.how.status != FlStatus::New) {
    t.mapped = staged_entry(m, name, abs);
  }
  if (t.mapped != nullptr) {
    if (!follow_folder(m, *t.mapped)) return kIosFolderGone;
    t.path = through_folder(*t.mapped);
  }
  if (t.stage) {
    // An earlier output of the name that this run made and closed gives
    // way to this one.
    if (FlStaged* e = staged_entry(m, name, abs)) {
      for (const auto& [n, other] : m.units)
        if (other.path == e->temp) return kIosExists;
      follow_folder(m, *e);
      sys.unlink(sys.ctx, through_folder(*e).c_str());
      drop_staged(m, e->temp);
    }
  }
  // What a run killed with its guardian inside its commit left mixed in the
  // folder is put back first.
  if (t.stage) put_back_ended(m, folder_of(abs));
  return std::nullopt;
}

// Opens the file, or makes it (a staged output's under a temporary name of
// its own); 0 or an iostat.
int open_file(OpenTry& t) {
  KVFLAY& m = t.m;
  const FlSys& sys = t.sys;
  const FlOpenSpec& how = t.how;
  // A new file that is to replace an earlier one takes its read, write and
  // execute bits, as a file saved by rename does (one of the current umask
  // at first, never wider); where this user may not replace it, the output
  // is refused before any work. A new name takes the umask.
  t.keeps_mode = t.stage && t.lead.found && S_ISREG(t.lead.kind);
  if (t.keeps_mode) {
    if (const int e = may_replace(sys, t.lead)) return e;
    t.mode = t.lead.perms & 0777;
  }
  // A scratch file is made under its lock and its mark: a start-up that
  // began after it was made never finds it free while this run lives.
  t.scratch = (how.scratch || m.making_scratch) && how.status == FlStatus::New && !t.stage;
  for (int tries = 0;; ++tries) {
    if (t.stage) t.path = temp_for(t.name, ++m.temps);
    t.fd = t.scratch ? make_marked(m, t.path, t.flags)
                     : retried([&] { return sys.open(sys.ctx, t.path.c_str(), t.flags, t.mode); });
    if (t.fd >= 0 || !t.stage || errno != EEXIST || tries >= 1000) break;
  }
  if (t.fd < 0)
    return errno == ENOENT && (t.flags & O_CREAT) ? kIosNoFolder : fl_errno_iostat(errno);
  t.made.emplace(sys, t.path, how.status == FlStatus::New);
  return 0;
}

// The file opened must be a regular one, the one the walk found, and, as
// an input, none the run writes or is to replace.
std::optional<int> check_opened(OpenTry& t) {
  KVFLAY& m = t.m;
  const FlSys& sys = t.sys;
  const FlOpenSpec& how = t.how;
  const int fd = t.fd;
  struct stat& sb = t.sb;
  if (retried([&] { return sys.fstat(sys.ctx, fd, &sb); }) != 0) {
    const int e = fl_errno_iostat(errno);
    sys.close(sys.ctx, fd);
    return t.fail(e);
  }
  if (S_ISDIR(sb.st_mode)) {
    sys.close(sys.ctx, fd);
    return kIosIsDir;
  }
  if (!S_ISREG(sb.st_mode)) {
    sys.close(sys.ctx, fd);
    return t.fail(kIosNotRegular);
  }
  if (t.keeps_mode && (sb.st_mode & 0777) != t.mode) sys.fchmod(sys.ctx, fd, t.mode);
  const FileId id = t.id = id_of(sb);
  if (t.mapped != nullptr && t.mapped->id != id) {
    sys.close(sys.ctx, fd);
    return kIosReplaced;
  }
  if (how.status == FlStatus::Old && t.mapped == nullptr && !t.lead.descriptor &&
      (t.known != nullptr ? *t.known != id : !t.lead.found || t.lead.id != id)) {
    // Not the file the walk found: the name changed meanwhile.
    sys.close(sys.ctx, fd);
    return kWalkAgain;
  }
  if (how.readonly) {
    // A file this run has open for writing is never taken as an input,
    // nor one that an output of the run is to replace.
    for (const auto& [n, other] : m.units) {
      if (other.id == id && other.f->writable()) {
        sys.close(sys.ctx, fd);
        return kIosOpenForWriting;
      }
    }
    for (FlStaged& e : m.staged) {
      struct stat fb {};
      if (sys.stat(sys.ctx, e.name.c_str(), &fb) == 0 && id_of(fb) == id) {
        sys.close(sys.ctx, fd);
        e.held = true;
        m.other = e.name;
        return kIosToBeReplaced;
      }
    }
  }
  return std::nullopt;
}

// The unit's file and state; an unformatted sequential file's first byte
// read, or written to a file the run makes. 0 or an iostat.
int make_unit(OpenTry& t) {
  const FlOpenSpec& how = t.how;
  t.file = std::make_unique<FlFile>(t.sys, t.fd, t.writable, static_cast<int64_t>(t.sb.st_size));
  FlFile& file = *t.file;
  FlUnit& u = t.u;
  u.name = t.name;
  u.absname = t.abs;
  // A staged output's temporary file is beside its name (its last part a
  // file's, or the open failed): its absolute name is in that folder's.
  auto beside = [&] {
    const std::string& abs = t.abs;
    if (abs.empty() || abs[0] != '/') return fl_absolute(t.path);
    const std::string dir = folder_of(abs);
    return (dir == "/" ? std::string() : dir) + "/" + base_of(t.path);
  };
  u.path = t.stage ? beside() : t.mapped ? t.mapped->temp : t.abs;
  u.how = how;
  if (how.status == FlStatus::Old && how.readonly && t.mapped == nullptr)
    keep_input(t.m, file, u, t.id, t.sb);
  if (how.form == FlForm::Unformatted && how.access == FlAccess::Sequential) {
    if (file.size() > 0) {
      unsigned char b = 0;
      size_t got = 0;
      int e = file.read(&b, 1, got);
      if (e == 0 && got != 1) e = kIosTruncated;
      if (e == 0 && b != 0xFD && b != 0xFC) e = kIosBadFirstByte;
      if (e != 0) return e;  // the file closes with its object
      u.rec.escape = (b == 0xFC);
    } else if (t.writable) {
      const unsigned char b = 0xFD;
      if (int e = file.write(&b, 1)) return t.fail(e);
      // A file the run makes has its index from the start, kept as the run
      // writes it: its headers are looked through at its close.
      u.rec.index.built = true;
      u.rec.index.whole = true;
    }
  }
  u.id = t.id;
  return 0;
}

// A staged output's entry: its folder held, its lock, its mark, and no
// other run writing an output of the name.
std::optional<int> stage_entry(OpenTry& t) {
  KVFLAY& m = t.m;
  const FlSys& sys = t.sys;
  const std::string& path = t.path;
  FlStaged e;
  e.name = t.abs;
  e.given = t.u.name;
  e.temp = t.u.path;
  e.id = t.id;
  e.user = t.how.output;
  e.first = t.abs;
  e.dir = hold_folder(m.sys, path, t.id, e.dir_id);
  if (e.dir < 0) {
    const int err = errno == EMFILE || errno == ENFILE ? kIosNoFileHandle : kIosFolderGone;
    t.file.reset();
    return t.fail(err);
  }
  // The lock tells other runs that this run may write the file; it is
  // held on a descriptor of its own, for as long as the run may reopen it.
  e.lock = hold_lock(sys, path);
  if (e.lock >= 0) {
    // Marked once the lock is held: another run's commit that meets the
    // file before (between its creation and its lock) passes it over.
    mark_made(m, e.lock, path);
  }
  const std::string other = busy_other(m, t.abs, e.temp);
  if (!other.empty()) {
    if (e.lock >= 0) sys.close(sys.ctx, e.lock);
    sys.close(sys.ctx, e.dir);
    t.file.reset();
    m.other = other;
    return t.fail(kIosBusy);
  }
  m.staged.push_back(std::move(e));
  return std::nullopt;
}

// A file made, staged or under its own name, is in the folder the walk
// found; one made under its own name holds its folder, and an output so
// made its lock.
std::optional<int> hold_made(OpenTry& t) {
  KVFLAY& m = t.m;
  const FlSys& sys = t.sys;
  const FlOpenSpec& how = t.how;
  const std::string& path = t.path;
  FlUnit& u = t.u;
  if (t.stage && t.lead.dir_known && m.staged.back().dir_id != t.lead.dir_id) {
    // Made in another folder than the one the walk found.
    const FlStaged& e = m.staged.back();
    sys.unlinkat(sys.ctx, e.dir, base_of(e.temp).c_str());
    drop_staged(m, e.temp);
    return kWalkAgain;
  }
  if (how.status == FlStatus::New && !t.stage) {
    u.dir = hold_folder(m.sys, path, t.id, u.dir_id);
    if (u.dir >= 0 && t.lead.dir_known && u.dir_id != t.lead.dir_id) {
      sys.unlinkat(sys.ctx, u.dir, base_of(path).c_str());
      sys.close(sys.ctx, u.dir);
      return kWalkAgain;
    }
  }
  if (!t.stage && t.output) {
    // Made under its own name (a LOG or Report file where no file was):
    // locked as the staged ones are, and given up where another run is
    // writing an output of the name.
    u.lock = t.scratch ? hold_made_lock(sys, t.file->fd()) : hold_lock(sys, path);
    const std::string other = busy_other(m, t.abs, t.abs);
    if (!other.empty()) {
      if (u.lock >= 0) sys.close(sys.ctx, u.lock);
      if (u.dir >= 0) sys.close(sys.ctx, u.dir);
      t.file.reset();
      sys.unlink(sys.ctx, path.c_str());
      m.other = other;
      return kIosBusy;
    }
  }
  return std::nullopt;
}

// The run's records of the file: an input's identity, the name's walk;
// then the unit holds it.
void connect_unit(OpenTry& t) {
  KVFLAY& m = t.m;
  const FlOpenSpec& how = t.how;
  const FileId id = t.id;
  if (how.status == FlStatus::Old && how.readonly && t.mapped == nullptr) {
    bool seen = false;
    for (auto& in : m.inputs) seen = seen || in.first == id;
    if (!seen) m.inputs.emplace_back(id, t.u.absname);
  }
  if (how.status == FlStatus::Old && t.mapped == nullptr && t.known == nullptr &&
      !t.lead.descriptor) {
    auto w = std::find_if(m.walked.begin(), m.walked.end(),
                          [&](const auto& x) { return x.first == t.walk_key; });
    if (w == m.walked.end())
      m.walked.emplace_back(t.walk_key, id);
    else
      w->second = id;
  }
  t.u.f = std::move(t.file);
  m.units.emplace(t.unit, std::move(t.u));
}

int open_once(Run& run, int unit, const std::string& name, const FlOpenSpec& how, bool walk) {
  OpenTry t(run, unit, name, how);
  if (const auto e = walk_name(t, walk)) return *e;
  open_flags(t);
  if (const auto e = reach_staged(t)) return *e;
  if (const int e = open_file(t)) return e;
  if (const auto e = check_opened(t)) return *e;
  if (const int e = make_unit(t)) return e;
  if (t.stage)
    if (const auto e = stage_entry(t)) return *e;
  if (const auto e = hold_made(t)) return *e;
  connect_unit(t);
  return 0;
}

}  // namespace

int fl_open(Run& run, int unit, std::string_view name_in, const FlOpenSpec& how) {
  if (unit <= 0 || is_console(unit)) return kIosBadUnit;
  KVFLAY& m = run.mod<KVFLAY>();
  if (m.units.count(unit)) return kIosAlreadyConnected;
  const std::string name = trim_name(name_in);
  if (name.empty() || name.find('\0') != std::string::npos) return kIosBadName;
  if (how.access == FlAccess::Direct && (how.recl <= 0)) return kIosBadRecl;
  // A name that led elsewhere than its walk found is walked again, a few
  // times: a file replaced meanwhile is met as it is now.
  for (int tries = 0;; ++tries) {
    const int e = open_once(run, unit, name, how, tries > 0);
    if (e != kWalkAgain) return e;
    if (tries == 3) return kIosReplaced;
  }
}

int fl_close(Run& run, int unit, bool del) {
  KVFLAY& m = run.mod<KVFLAY>();
  auto it = m.units.find(unit);
  if (it == m.units.end()) return 0;
  const FlSys& sys = m.sys;
  int e = it->second.f->close_fd();
  if (it->second.lock >= 0) sys.close(sys.ctx, it->second.lock);
  const std::string path = it->second.path;
  // A FIFO or device the user named is never deleted.
  if (it->second.stream) del = false;
  if (m.last == &it->second) m.last = nullptr;
  // A file goes through the folder it was made in.
  std::string gone = through_folder(it->second.dir, path), key = path;
  const FdCloser dir{sys, it->second.dir};
  m.units.erase(it);
  if (del) {
    if (FlStaged* s = staged_temp(m, path)) {
      follow_folder(m, *s);
      gone = through_folder(*s);
      key = s->temp;
    }
    if (sys.unlink(sys.ctx, gone.c_str()) != 0 && e == 0) e = fl_errno_iostat(errno);
    std::erase_if(m.scratch, [&](const auto& s) { return s.second == path; });
    drop_staged(m, key);
  }
  return e;
}

int fl_inquire(Run& run, std::string_view name_in, bool& exists, bool& opened, int& unit) {
  exists = false;
  opened = false;
  unit = -1;
  const std::string name = trim_name(name_in);
  if (name.empty()) return 0;
  KVFLAY& m = run.mod<KVFLAY>();
  const FlSys& sys = m.sys;
  const std::string abs = fl_absolute(name);
  // The name's own entry first: only a link is followed as well, for
  // what it leads to (a dangling link is an existing name too).
  struct stat sb {};
  if (retried([&] { return sys.lstat(sys.ctx, name.c_str(), &sb); }) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return fl_errno_iostat(errno);
  } else if (!S_ISLNK(sb.st_mode) ||
             retried([&] { return sys.stat(sys.ctx, name.c_str(), &sb); }) == 0) {
    exists = true;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return fl_errno_iostat(errno);
  } else {
    exists = true;
  }
  // An output of the run under its temporary name is there by its name.
  if (staged_entry(m, name, abs) != nullptr) exists = true;
  for (auto& [u, fu] : m.units) {
    if (fu.absname == abs) {
      opened = true;
      unit = u;
      break;
    }
  }
  return 0;
}

bool fl_exists(std::string_view name_in) {
  const std::string name = trim_name(name_in);
  if (name.empty()) return false;
  const FlSys& sys = fl_detail::real_calls();
  struct stat sb {};
  return sys.lstat(sys.ctx, name.c_str(), &sb) == 0;
}

std::string fl_name(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  return u ? u->absname : std::string();
}

bool fl_is_run_input(Run& run, std::string_view name_in, std::string& input) {
  const std::string name = trim_name(name_in);
  const KVFLAY& m = run.get<KVFLAY>();
  const FlSys& sys = m.sys;
  struct stat sb {};
  if (name.empty() || retried([&] { return sys.stat(sys.ctx, name.c_str(), &sb); }) != 0)
    return false;
  const FileId id = id_of(sb);
  for (auto& in : m.inputs) {
    if (in.first != id) continue;
    // A descriptor's name that may not be written at all is refused for
    // that, not for the input its descriptor happens to hold.
    if (fl_detail::stream_refusal(m, fl_detail::follow_name(sys, name)) != 0) return false;
    input = in.second;
    return true;
  }
  return false;
}

bool fl_same_file(Run& run, std::string_view a_in, std::string_view b_in) {
  const std::string a = trim_name(a_in), b = trim_name(b_in);
  if (a.empty() || b.empty() || fl_stream_kind(a) == 'c') return false;
  const FlSys& sys = run.get<KVFLAY>().sys;
  struct stat sa {
  }, sb{};
  if (sys.stat(sys.ctx, a.c_str(), &sa) == 0 && sys.stat(sys.ctx, b.c_str(), &sb) == 0)
    return id_of(sa) == id_of(sb);
  return fl_absolute(a) == fl_absolute(b);
}

bool fl_is_run_output(Run& run, std::string_view name_in, std::string& other) {
  const std::string name = trim_name(name_in);
  if (name.empty()) return false;
  KVFLAY& m = run.mod<KVFLAY>();
  const std::string abs = fl_absolute(name);
  struct stat sb {};
  const bool exists = m.sys.stat(m.sys.ctx, name.c_str(), &sb) == 0;
  // A character device (or a descriptor's name, which is written as one)
  // takes as many outputs as name it; a FIFO one only, also after that one
  // was closed (its reader would get the others' bytes mixed in).
  if (exists && !S_ISFIFO(sb.st_mode) && fl_stream_kind(name) == 'c') return false;
  const FileId id = exists ? id_of(sb) : FileId{};
  if (exists && S_ISFIFO(sb.st_mode))
    for (const std::string& s : m.streams) {
      struct stat fb {};
      if (m.sys.stat(m.sys.ctx, s.c_str(), &fb) == 0 && id_of(fb) == id) {
        other = s;
        return true;
      }
    }
  for (const auto& [n, u] : m.units) {
    if (!u.f->writable()) continue;
    struct stat fb {};
    if (u.absname == abs || (exists && u.id == id) ||
        (exists && u.path != u.absname && m.sys.stat(m.sys.ctx, u.absname.c_str(), &fb) == 0 &&
         id_of(fb) == id)) {
      other = u.absname;
      return true;
    }
  }
  return false;
}

std::string fl_staged_temp(Run& run, std::string_view name_in) {
  KVFLAY& m = run.mod<KVFLAY>();
  const std::string name = trim_name(name_in);
  FlStaged* e = staged_entry(m, name, fl_absolute(name));
  if (e == nullptr) return std::string();
  follow_folder(m, *e);
  return e->temp;
}

std::string fl_disk_name(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return std::string();
  // A file made under its own name is in its folder wherever that was moved.
  const FlSys& sys = run.get<KVFLAY>().sys;
  std::string in;
  if (u->dir >= 0 && held_folder_now(sys, u->dir, u->dir_id, in))
    return in + "/" + base_of(u->path);
  return u->path;
}

void fl_stage_always(Run& run, int unit) {
  if (FlUnit* u = fl_unit(run, unit))
    for (FlStaged& e : run.mod<KVFLAY>().staged)
      if (e.temp == u->path) e.always = true;
}

void fl_stage_noticed(Run& run, int unit) {
  if (FlUnit* u = fl_unit(run, unit)) fl_stage_noticed(run, u->path);
}

void fl_stage_noticed(Run& run, std::string_view temp) {
  for (FlStaged& e : run.mod<KVFLAY>().staged)
    if (e.temp == temp) e.noticed = true;
}

bool fl_stage_role(Run& run, int unit, std::string_view role) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return false;
  bool staged = false;
  for (FlStaged& e : run.mod<KVFLAY>().staged)
    if (e.temp == u->path) {
      e.role = role;
      staged = true;
    }
  return staged;
}

std::string fl_staged_role(Run& run, std::string_view temp) {
  for (const FlStaged& e : run.get<KVFLAY>().staged)
    if (e.temp == temp) return e.role;
  return {};
}

std::vector<std::string> fl_staged_names(Run& run) {
  KVFLAY& m = run.mod<KVFLAY>();
  std::vector<std::string> v;
  for (FlStaged& e : m.staged) {
    follow_folder(m, e);
    v.push_back(e.name);
  }
  return v;
}

std::vector<std::string> fl_kept_folders(Run& run) {
  KVFLAY& m = run.mod<KVFLAY>();
  const FlSys& sys = m.sys;
  std::vector<std::string> v;
  for (FlStaged& e : m.staged) {
    follow_folder(m, e);
    struct stat sb {};
    if (sys.fstatat(sys.ctx, at_folder(e.dir), entry_in(e.dir, e.temp), &sb, AT_SYMLINK_NOFOLLOW) !=
        0)
      continue;
    const std::string in = folder_of(e.temp);
    if (std::find(v.begin(), v.end(), in) == v.end()) v.push_back(in);
  }
  return v;
}

void fl_mark_opening(Run& run, int unit) {
  KVFLAY& m = run.mod<KVFLAY>();
  FlUnit* u = fl_unit(run, unit);
  if (u == nullptr) return;
  FlStaged* e = staged_temp(m, u->path);
  if (e == nullptr || u->f->flush() != 0 || u->f->failed()) return;
  e->opening = u->f->size();
}

bool fl_only_opening(Run& run, int unit) {
  KVFLAY& m = run.mod<KVFLAY>();
  FlUnit* u = fl_unit(run, unit);
  if (u == nullptr) return false;
  const FlStaged* e = staged_temp(m, u->path);
  if (e == nullptr || e->opening < 0 || u->f->flush() != 0 || u->f->failed()) return false;
  return u->f->size() == e->opening;
}

bool fl_only_opening(Run& run, std::string_view temp) {
  KVFLAY& m = run.mod<KVFLAY>();
  for (auto& [n, u] : m.units)
    if (u.path == temp) return fl_only_opening(run, n);
  const FlStaged* e = staged_temp(m, temp);
  if (e == nullptr || e->opening < 0) return false;
  struct stat sb {};
  return m.sys.lstat(m.sys.ctx, through_folder(*e).c_str(), &sb) == 0 && S_ISREG(sb.st_mode) &&
         id_of(sb) == e->id && static_cast<int64_t>(sb.st_size) == e->opening;
}

int fl_remove_staged(Run& run, std::string_view temp) {
  KVFLAY& m = run.mod<KVFLAY>();
  FlStaged* e = staged_temp(m, temp);
  if (e == nullptr) return kIosNoFile;
  for (auto& [n, u] : m.units)
    if (u.path == temp) return fl_close(run, n, true);
  follow_folder(m, *e);
  int err = 0;
  if (m.sys.unlink(m.sys.ctx, through_folder(*e).c_str()) != 0) err = fl_errno_iostat(errno);
  drop_staged(m, e->temp);
  return err;
}

std::vector<std::string> fl_unmarked_folders(Run& run) {
  KVFLAY& m = run.mod<KVFLAY>();
  std::vector<std::string> v(m.unmarked.begin() + static_cast<std::ptrdiff_t>(m.unmarked_said),
                             m.unmarked.end());
  m.unmarked_said = m.unmarked.size();
  return v;
}

void fl_set_outputs_complete(Run& run, bool complete) { run.mod<KVFLAY>().complete = complete; }

bool fl_outputs_complete(Run& run) { return run.mod<KVFLAY>().complete; }

std::string fl_kind(std::string_view name_in) {
  const std::string name = trim_name(name_in);
  const FlSys& sys = fl_detail::real_calls();
  struct stat ls {};
  if (sys.lstat(sys.ctx, name.c_str(), &ls) != 0) return "";
  struct stat ts = ls;
  if (S_ISLNK(ls.st_mode) && sys.stat(sys.ctx, name.c_str(), &ts) != 0)
    return "a dangling symbolic link";
  if (S_ISDIR(ts.st_mode)) return "a directory";
  if (S_ISSOCK(ts.st_mode)) return "a socket";
  if (S_ISBLK(ts.st_mode)) return "a block device";
  if (S_ISREG(ts.st_mode) || S_ISFIFO(ts.st_mode) || S_ISCHR(ts.st_mode)) return "";
  return "not a regular file";
}

bool fl_is_stream(Run& run, int unit) {
  const FlUnit* u = fl_unit(run, unit);
  return u != nullptr && u->stream;
}

bool fl_write_failed(Run& run, int unit) {
  const FlUnit* u = fl_unit(run, unit);
  return u != nullptr && u->f->failed();
}

char fl_stream_kind(std::string_view name_in) {
  const std::string name = trim_name(name_in);
  const FlSys& sys = fl_detail::real_calls();
  struct stat sb {};
  if (name.empty() || sys.stat(sys.ctx, name.c_str(), &sb) != 0) return 0;
  if (S_ISFIFO(sb.st_mode)) return 'f';
  if (S_ISCHR(sb.st_mode)) return 'c';
  // A descriptor's name (of a regular file, a socket) is a stream as a
  // terminal is.
  return fl_detail::descriptor_name(sys, name) ? 'c' : 0;
}

int fl_cut(Run& run, int unit, int64_t at) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  u->rec.reading = false;
  u->rec.writing = false;
  u->rec.index = FlRecIndex{};
  return u->f->cut(at);
}

int fl_delete(std::string_view name_in) {
  const std::string name = trim_name(name_in);
  if (name.empty()) return kIosBadName;
  // A FIFO, device or socket the user named is never deleted.
  const FlSys& sys = fl_detail::real_calls();
  struct stat sb {};
  if (sys.lstat(sys.ctx, name.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode) && !S_ISLNK(sb.st_mode))
    return kIosNotRegular;
  if (sys.unlink(sys.ctx, name.c_str()) != 0) return fl_errno_iostat(errno);
  return 0;
}

}  // namespace kv
