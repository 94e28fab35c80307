// The held folders of the files a run makes, and the staged outputs found
// by their names (see core/file_folders.hpp).
#include "core/file_folders.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_layer_calls.hpp"

namespace kv::fl_detail {

// Ties a made file to the device and inode of the folder it was made in, so that a rename of that
// folder does not misdirect later calls. hold_folder opens the folder and yields its descriptor
// and id; at_folder, entry_in and through_folder turn the descriptor into arguments for system
// calls. follow_folder uses held_folder_now to bring the stored names up to date, and staged_entry
// compares the same ids to match other spellings. The descriptors of a staged entry stay open
// until drop_staged closes them.
std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& abs) {
  const size_t slash = abs.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : abs.substr(0, slash);
}

std::string dir_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "out" gives ".", "/out" gives "/" and "a/out" gives "a".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int hold_folder(const FlSys& sys, const std::string& path, FileId id, FileId& dir_id) {
  const int fd =
      sys.openat(sys.ctx, AT_FDCWD, dir_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct stat fb {
  }, db{};
  // The entry is looked up through the descriptor just opened, not by path again, so a folder
  // swapped in under the same name shows a different file id and is refused.
  if (sys.fstatat(sys.ctx, fd, base_of(path).c_str(), &fb, AT_SYMLINK_NOFOLLOW) != 0 ||
      id_of(fb) != id || sys.fstat(sys.ctx, fd, &db) != 0) {
    sys.close(sys.ctx, fd);
    // Set after the close, which may change errno itself; callers see ENOENT whichever of the
    // three checks failed.
    errno = ENOENT;
    return -1;
  }
  dir_id = id_of(db);
  return fd;
}

int at_folder(int dir) { return dir >= 0 ? dir : AT_FDCWD; }

// The result points into path's own storage, so path must outlive its use. With a held folder,
// "/a/out" gives "out".
const char* entry_in(int dir, const std::string& path) {
  const size_t slash = path.rfind('/');
  return dir < 0 || slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1;
}

std::string through_folder(int dir, const std::string& path) {
  // Probed once per process, at the first call.
  static const bool named_descriptors = ::access("/proc/self/fd", X_OK) == 0;
  if (dir < 0 || !named_descriptors) return path;
  return "/proc/self/fd/" + std::to_string(dir) + "/" + base_of(path);
}

std::string through_folder(const FlStaged& e) { return through_folder(e.dir, e.temp); }

bool held_folder_now(const FlSys& sys, int dir, FileId id, std::string& in) {
  char at[4096];
  const std::string self = "/proc/self/fd/" + std::to_string(dir);
  const long n = sys.readlink(sys.ctx, self.c_str(), at, sizeof at);
  // A result that fills the buffer may be cut short, so it counts as not found.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof at || at[0] != '/') return false;
  const std::string now(at, static_cast<size_t>(n));
  struct stat sb {};
  // The link's text alone proves nothing: for a removed folder it is no longer a usable name, and
  // another folder may since have taken the path. Only a matching id is accepted.
  if (sys.stat(sys.ctx, now.c_str(), &sb) != 0 || id_of(sb) != id) return false;
  in = now == "/" ? std::string() : now;
  return true;
}

bool follow_folder(FlShared& m, FlStaged& e) {
  if (e.dir < 0) return true;
  const FlSys& sys = m.sys;
  struct stat sb {};
  // The usual case: the recorded folder name still leads to the held folder, and nothing is
  // changed.
  if (sys.stat(sys.ctx, folder_of(e.name).c_str(), &sb) == 0 && id_of(sb) == e.dir_id) return true;
  std::string in;
  if (!held_folder_now(sys, e.dir, e.dir_id, in)) return false;
  const std::string name = in + "/" + base_of(e.name), temp = in + "/" + base_of(e.temp);
  // Units and scratch entries are found by the old temporary name, so they are updated before
  // e.temp is overwritten.
  m.units_follow(e.temp, temp, e.name, name);
  for (auto& sc : m.scratch)
    if (sc.second == e.temp) sc.second = temp;
  e.name = name;
  e.temp = temp;
  return true;
}

FlStaged* staged_entry(FlShared& m, const std::string& name, const std::string& abs) {
  if (m.staged.empty()) return nullptr;
  for (FlStaged& e : m.staged)
    if (e.name == abs || e.first == abs || e.given == name) return &e;
  // Another spelling of a staged output's folder: looked at only where an
  // output there has the name's last part.
  const std::string base = base_of(name);
  bool named = false;
  for (const FlStaged& e : m.staged) named = named || (e.dir >= 0 && base_of(e.name) == base);
  if (!named) return nullptr;
  struct stat sb {};
  if (m.sys.stat(m.sys.ctx, dir_of(name).c_str(), &sb) != 0) return nullptr;
  for (FlStaged& e : m.staged)
    if (e.dir >= 0 && e.dir_id == id_of(sb) && base_of(e.name) == base) return &e;
  return nullptr;
}

FlStaged* staged_temp(FlShared& m, std::string_view temp) {
  for (FlStaged& e : m.staged)
    if (e.temp == temp) return &e;
  return nullptr;
}

void drop_staged(FlShared& m, const std::string& temp) {
  // A pointer to the dropped entry, as staged_entry or staged_temp returns, is dead after this.
  std::erase_if(m.staged, [&](FlStaged& e) {
    if (e.temp != temp) return false;
    if (e.lock >= 0) m.sys.close(m.sys.ctx, e.lock);
    if (e.dir >= 0) m.sys.close(m.sys.ctx, e.dir);
    return true;
  });
}

std::string trim_name(std::string_view name) {
  size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::string(name.substr(0, n));
}

std::string mark_of(const FlSys& sys, int fd) {
  char v[512];  // a name, or an earlier file's mark (its final name and more)
  // A missing mark, an empty one and a failed read, such as of a value over 512 bytes, all give
  // "".
  const long n = sys.fgetxattr(sys.ctx, fd, kMadeMark, v, sizeof v);
  return n > 0 ? std::string(v, static_cast<size_t>(n)) : std::string();
}

// True when another process holds the lock of the named file.
bool locked_by_other(const FlSys& sys, const std::string& full) {
  struct stat ls {};
  // Checked before the open so that a device or FIFO is not opened, and again on the descriptor,
  // as the name may have changed hands in between.
  if (sys.lstat(sys.ctx, full.c_str(), &ls) != 0 || !S_ISREG(ls.st_mode)) return false;
  const int fd = retried([&] {
    return sys.open(sys.ctx, full.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
  });
  if (fd < 0) return false;
  struct stat sb {};
  bool locked = false;
  if (sys.fstat(sys.ctx, fd, &sb) == 0 && S_ISREG(sb.st_mode))
    locked = sys.flock(sys.ctx, fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  // Also gives up the shared lock if the attempt above obtained it.
  sys.close(sys.ctx, fd);
  return locked;
}

// The kinds of file an output may be named like, by the name's entry (a
// link followed): 'a' absent, 'r' a regular file, 's' a FIFO or character
// device, 'd' a directory, 'x' any other kind or a dangling link.
char output_kind(const FlSys& sys, const std::string& name) {
  struct stat ls {};
  if (retried([&] { return sys.lstat(sys.ctx, name.c_str(), &ls); }) != 0) return 'a';
  // Starts as the entry's own data, so only a link needs the second call.
  struct stat ts = ls;
  if (S_ISLNK(ls.st_mode) && retried([&] { return sys.stat(sys.ctx, name.c_str(), &ts); }) != 0)
    return 'x';
  if (S_ISREG(ts.st_mode)) return 'r';
  if (S_ISFIFO(ts.st_mode) || S_ISCHR(ts.st_mode)) return 's';
  if (S_ISDIR(ts.st_mode)) return 'd';
  return 'x';
}

}  // namespace kv::fl_detail
