// The names on disk of the file layer's files: where a name leads, the
// descriptors a descriptor's name may reach, the temporary names of the
// staged outputs.
#include "core/file_names.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/file_folders.hpp"
#include "core/file_layer_calls.hpp"
#include "core/stop_signals.hpp"

namespace kv::fl_detail {

const FlSys& real_calls() {
  static const FlSys real = fl_system_calls();
  return real;
}

bool folder_entries(const FlSys& sys, const std::string& dir, std::vector<std::string>& names) {
  const int fd = retried([&] {
    return sys.open(sys.ctx, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK, 0);
  });
  if (fd < 0) return false;
  alignas(8) char buf[8192];
  bool ok = true;
  for (;;) {
    const long n = retried([&] { return sys.getdents(sys.ctx, fd, buf, sizeof buf); });
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // Each entry: its inode and offset (8 bytes each), its length (2),
    // its type (1) and its name, ended by a zero byte.
    for (long at = 0; at + 19 < n;) {
      unsigned short len = 0;
      std::memcpy(&len, buf + at + 16, sizeof len);
      if (len == 0 || at + len > n) break;
      const std::string name(buf + at + 19, strnlen(buf + at + 19, len - 19u));
      if (name != "." && name != "..") names.push_back(name);
      at += len;
    }
  }
  sys.close(sys.ctx, fd);
  return ok;
}

std::vector<FlGiven> open_descriptors(const FlSys& sys) {
  std::vector<FlGiven> held;
  auto note = [&](int fd) {
    struct stat sb {};
    if (sys.fstat(sys.ctx, fd, &sb) == 0) held.push_back({fd, id_of(sb)});
  };
  std::vector<std::string> names;
  if (folder_entries(sys, "/proc/self/fd", names)) {
    // The descriptor that read the folder is gone again: one not open now
    // has no identity to note (its fstat fails).
    for (const std::string& n : names)
      if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos && n.size() < 10)
        note(std::stoi(n));
  } else {
    // No names of descriptors: the first ones, which are all a name can
    // reach without them.
    for (int fd = 0; fd < 256; ++fd)
      if (sys.fcntl(sys.ctx, fd, F_GETFD, 0) >= 0) note(fd);
  }
  return held;
}

bool descriptor_path(std::string_view p, long& pid, int& fd) {
  auto number = [&](long& v) {
    size_t i = 0;
    for (v = 0; i < p.size() && i < 10 && p[i] >= '0' && p[i] <= '9'; ++i)
      v = v * 10 + (p[i] - '0');
    p.remove_prefix(i);
    return i > 0 && i < 10;
  };
  long tid = 0, n = 0;
  if (!p.starts_with("/proc/")) return false;
  p.remove_prefix(6);
  if (!number(pid)) return false;
  if (p.starts_with("/task/")) {
    p.remove_prefix(6);
    if (!number(tid)) return false;
  }
  if (!p.starts_with("/fd/")) return false;
  p.remove_prefix(4);
  if (!number(n) || !p.empty()) return false;
  fd = static_cast<int>(n);
  return true;
}

namespace {

// Whether a file of the lstat ls, in the folder of the lstat fs, may have
// been planted there by another user: the folder is sticky and anyone may
// write it, and the file is owned by neither the folder's owner nor this
// user.
bool planted_in(const struct stat& fs, const struct stat& ls) {
  return (fs.st_mode & S_ISVTX) != 0 && (fs.st_mode & S_IWOTH) != 0 && ls.st_uid != fs.st_uid &&
         ls.st_uid != ::geteuid();
}

}  // namespace

namespace {

void note_walked(WalkedFolders& v, const std::string& dir, FileId id) {
  constexpr size_t kMost = 16;
  for (auto& [d, i] : v)
    if (d == dir) {
      i = id;
      return;
    }
  if (v.size() == kMost) v.erase(v.begin());
  v.emplace_back(dir, id);
}

}  // namespace

NameLead follow_name(const FlSys& sys, const std::string& name, WalkedFolders* seen) {
  NameLead r;
  if (name.empty()) return r;
  // Resolved so far: "" for the root; for a relative name "." for the
  // current folder, then its parts from there.
  bool rel = name[0] != '/';
  std::string at = rel ? "." : "";
  // The lstat of the folder at, once known: the part the walk just passed,
  // or looked at where a link or a FIFO or device in it must be judged.
  struct stat dst {};
  bool dknown = false;
  std::string rest = "/" + name;
  // An absolute name under a folder an earlier walk passed starts there,
  // where that folder's name is still that folder (its deepest such).
  if (seen != nullptr && !rel && name.find("/.") == std::string::npos &&
      name.find("//") == std::string::npos) {
    const std::pair<std::string, FileId>* from = nullptr;
    for (const auto& f : *seen)
      if (name.size() > f.first.size() + 1 && name.starts_with(f.first) &&
          name[f.first.size()] == '/' && (from == nullptr || f.first.size() > from->first.size()))
        from = &f;
    if (from != nullptr &&
        retried([&] { return sys.lstat(sys.ctx, from->first.c_str(), &dst); }) == 0 &&
        S_ISDIR(dst.st_mode) && id_of(dst) == from->second) {
      at = from->first;
      rest = name.substr(from->first.size());
      dknown = true;
    }
  }
  auto folder_stat = [&]() -> const struct stat* {
    if (!dknown) {
      const std::string f = at.empty() ? std::string("/") : at;
      dknown = retried([&] { return sys.lstat(sys.ctx, f.c_str(), &dst); }) == 0;
    }
    return dknown ? &dst : nullptr;
  };
  for (int links = 0;;) {
    const size_t b = rest.find_first_not_of('/');
    if (b == std::string::npos) break;
    const size_t e = std::min(rest.find('/', b), rest.size());
    const std::string part = rest.substr(b, e - b);
    rest.erase(0, e);
    if (part == ".") continue;
    r.found = false;
    if (part == "..") {
      dknown = false;
      const size_t slash = at.rfind('/');
      const std::string_view tail =
          std::string_view(at).substr(slash == std::string::npos ? 0 : slash + 1);
      if (!rel)
        at.erase(std::min(slash, at.size()));
      else if (tail == "..")
        at += "/..";
      else if (at == ".")
        at = "..";
      else
        at = slash == std::string::npos ? "." : at.substr(0, slash);
      continue;
    }
    const bool last = rest.find_first_not_of('/') == std::string::npos;
    std::string next = rel && at == "." ? part : at + "/" + part;
    if (last && !rel && descriptor_path(next, r.pid, r.fd)) {
      r.descriptor = true;
      r.at = next;
      return r;
    }
    struct stat ls {};
    const bool there = retried([&] { return sys.lstat(sys.ctx, next.c_str(), &ls); }) == 0;
    if (there && S_ISLNK(ls.st_mode)) {
      // judged below
    } else {
      const bool stream = there && (S_ISFIFO(ls.st_mode) || S_ISCHR(ls.st_mode));
      if (last && (stream || (at != "." && !at.empty()))) {
        if (const struct stat* fs = folder_stat()) {
          r.dir_known = at != "." && !at.empty();
          r.dir_id = id_of(*fs);
          if (stream && planted_in(*fs, ls)) {
            r.planted = r.planted_file = true;
            r.planted_at = next;
            return r;
          }
        }
      }
      if (last && there) {
        r.found = true;
        r.id = id_of(ls);
        r.kind = ls.st_mode & S_IFMT;
        r.uid = ls.st_uid;
        r.perms = ls.st_mode & 07777;
      }
      // A part that is not there leaves the rest as it stands.
      at = next;
      dst = ls;
      dknown = there && S_ISDIR(ls.st_mode);
      if (dknown && !rel && !last && seen != nullptr) note_walked(*seen, at, id_of(ls));
      continue;
    }
    if (++links > 40) return NameLead{};
    if (last) r.ends_linked = true;
    if (const struct stat* fs = folder_stat(); fs != nullptr && planted_in(*fs, ls)) {
      r.planted = true;
      r.planted_at = next;
      return r;
    }
    if (rel) {
      // Past a link the walk goes by absolute names, so that a name of a
      // descriptor is known for one wherever the link leads.
      char cwd[4096];
      if (sys.getcwd(sys.ctx, cwd, sizeof cwd) == nullptr || cwd[0] != '/') return NameLead{};
      // The parts of at are folders, none a link: its ".." are the real
      // folders above.
      std::string abs = std::strcmp(cwd, "/") == 0 ? std::string() : std::string(cwd);
      for (size_t i = 0; at != "." && i <= at.size();) {
        const size_t j = std::min(at.find('/', i), at.size());
        if (at.compare(i, j - i, "..") == 0)
          abs.erase(std::min(abs.rfind('/'), abs.size()));
        else
          abs += "/" + at.substr(i, j - i);
        i = j + 1;
      }
      at = abs;
      next = at + "/" + part;
      rel = false;
      if (last && descriptor_path(next, r.pid, r.fd)) {
        r.descriptor = true;
        r.at = next;
        return r;
      }
    }
    char to[4096];
    const long n = sys.readlink(sys.ctx, next.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof to) {
      at = next;
      dknown = false;
      continue;
    }
    const std::string target(to, static_cast<size_t>(n));
    if (target[0] == '/') {
      at.clear();
      dknown = false;
    }
    rest = "/" + target + rest;
  }
  r.at = at.empty() ? std::string("/") : at;
  return r;
}

bool descriptor_name(const FlSys& sys, const std::string& name) {
  return follow_name(sys, name).descriptor;
}

int stream_refusal(const FlShared& m, const NameLead& lead) {
  if (lead.planted) return lead.planted_file ? kIosPlantedFile : kIosPlantedLink;
  if (!lead.descriptor) return 0;
  if (lead.pid != ::getpid()) return kIosNotGiven;
  struct stat sb {};
  if (m.sys.fstat(m.sys.ctx, lead.fd, &sb) != 0) return kIosNotGiven;
  for (const FlGiven& g : m.given)
    if (g.fd == lead.fd && g.id == id_of(sb)) return 0;
  return kIosNotGiven;
}

namespace {

// How often a FIFO without a reader is tried again, in milliseconds.
constexpr int kReaderPoll = 10;

bool same_file(const struct stat& sb, FileId id, unsigned kind) {
  return id_of(sb) == id && (sb.st_mode & S_IFMT) == kind;
}

// Opens the FIFO or device of the entry name of the folder dir (AT_FDCWD
// for a name) for writing, waiting for a FIFO's reader, and takes it only
// where it is the file id of that kind: each try never follows a link at
// the last part (unless follow: a descriptor's name), and one that finds
// no reader looks again that the entry is still that file. waited says
// whether it waited.
int open_checked(const FlSys& sys, int dir, const char* name, FileId id, unsigned kind, bool follow,
                 bool& waited) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW);
  waited = false;
  for (;;) {
    const int fd = retried([&] { return sys.openat(sys.ctx, dir, name, flags, 0); });
    if (fd >= 0) {
      struct stat sb {};
      if (sys.fstat(sys.ctx, fd, &sb) == 0 && same_file(sb, id, kind)) return fd;
      sys.close(sys.ctx, fd);
      return -kIosReplaced;
    }
    if (errno == ELOOP) return -kIosReplaced;  // a link now
    if (errno != ENXIO) return -fl_errno_iostat(errno);
    struct stat sb {};
    if (sys.fstatat(sys.ctx, dir, name, &sb, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(sb, id, kind))
      return -kIosReplaced;
    // A stopped run waits for no reader, also in its close-down.
    if (stop_signal_noted() != 0 || !stop_wait(-1, 0, kReaderPoll)) return -kIosStopped;
    waited = true;
  }
}

}  // namespace

int open_stream(const FlShared& m, const NameLead& lead, std::string& moved_to) {
  const FlSys& sys = m.sys;
  if (const int e = stream_refusal(m, lead)) return -e;
  bool waited = false;
  if (lead.descriptor) {
    struct stat sb {};
    if (sys.fstat(sys.ctx, lead.fd, &sb) != 0) return -fl_errno_iostat(errno);
    if (!S_ISFIFO(sb.st_mode) && !S_ISCHR(sb.st_mode)) {
      const int flags = sys.fcntl(sys.ctx, lead.fd, F_GETFL, 0);
      if (flags < 0) return -kIosNoFile;
      if ((flags & O_ACCMODE) == O_RDONLY) return -kIosAccess;
      const int copy = sys.fcntl(sys.ctx, lead.fd, F_DUPFD_CLOEXEC, 0);
      return copy >= 0 ? copy : -fl_errno_iostat(errno);
    }
    // Opened by its name, which leads to the descriptor's own file.
    return open_checked(sys, AT_FDCWD, lead.at.c_str(), id_of(sb), sb.st_mode & S_IFMT, true,
                        waited);
  }
  if (!lead.found || (!S_ISFIFO(lead.kind) && !S_ISCHR(lead.kind))) return -kIosReplaced;
  // Through its folder, held while the open waits: a folder moved meanwhile
  // is followed, and no name rebuilt from it leads elsewhere.
  const int dir = retried([&] {
    return sys.openat(sys.ctx, AT_FDCWD, dir_of(lead.at).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC,
                      0);
  });
  if (dir < 0) return -fl_errno_iostat(errno);
  struct stat db {};
  int fd = -kIosReplaced;
  if (sys.fstat(sys.ctx, dir, &db) == 0 && (!lead.dir_known || id_of(db) == lead.dir_id))
    fd = open_checked(sys, dir, base_of(lead.at).c_str(), lead.id, lead.kind, false, waited);
  // Where the folder was moved while the open waited, the stream is named
  // where it is now.
  struct stat now {};
  std::string in;
  if (fd >= 0 && waited &&
      (sys.stat(sys.ctx, dir_of(lead.at).c_str(), &now) != 0 || id_of(now) != id_of(db)) &&
      held_folder_now(sys, dir, id_of(db), in))
    moved_to = in + "/" + base_of(lead.at);
  sys.close(sys.ctx, dir);
  return fd;
}

std::string name_mark(std::string_view base) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : base) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string m(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) m[static_cast<size_t>(i)] = kHex[h & 15];
  return m;
}

std::string temp_for(const std::string& name, int n) {
  const size_t slash = name.rfind('/');
  const size_t at = slash == std::string::npos ? 0 : slash + 1;
  const std::string head = "part-" + std::to_string(::getpid()) + "-" + std::to_string(n) + "-";
  const std::string_view base = std::string_view(name).substr(at);
  if (head.size() + base.size() <= kNameMax) return name.substr(0, at) + head + std::string(base);
  const size_t keep = kNameMax - head.size() - 17;
  return name.substr(0, at) + head + name_mark(base) + "-" +
         std::string(base.substr(base.size() - std::min(keep, base.size())));
}

bool is_temp_of(std::string_view entry, std::string_view base) {
  if (entry.substr(0, 5) != "part-") return false;
  // part-<digits>-<digits>-
  size_t i = 5;
  for (int dashes = 0; dashes < 2; ++dashes) {
    const size_t from = i;
    while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9') ++i;
    if (i == from || i >= entry.size() || entry[i] != '-') return false;
    ++i;
  }
  const std::string_view rest = entry.substr(i);
  if (rest == base) return true;
  return rest.size() > 17 && rest[16] == '-' && rest.substr(0, 16) == name_mark(base) &&
         base.ends_with(rest.substr(17));
}

}  // namespace kv::fl_detail
