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
    // is no longer found by its identity.
    for (const std::string& n : names)
      if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos && n.size() < 10)
        if (sys.fcntl(sys.ctx, std::stoi(n), F_GETFD, 0) >= 0) note(std::stoi(n));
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

NameLead follow_name(const FlSys& sys, const std::string& name) {
  NameLead r;
  if (name.empty()) return r;
  std::string at;  // resolved so far; "" for the root
  if (name[0] != '/') {
    char cwd[4096];
    if (sys.getcwd(sys.ctx, cwd, sizeof cwd) == nullptr || cwd[0] != '/') return r;
    at = std::strcmp(cwd, "/") == 0 ? std::string() : std::string(cwd);
  }
  std::string rest = "/" + name;
  for (int links = 0;;) {
    const size_t b = rest.find_first_not_of('/');
    if (b == std::string::npos) break;
    const size_t e = std::min(rest.find('/', b), rest.size());
    const std::string part = rest.substr(b, e - b);
    rest.erase(0, e);
    if (part == ".") continue;
    if (part == "..") {
      at.erase(std::min(at.rfind('/'), at.size()));
      continue;
    }
    const std::string next = at + "/" + part;
    const bool last = rest.find_first_not_of('/') == std::string::npos;
    if (last && descriptor_path(next, r.pid, r.fd)) {
      r.descriptor = true;
      r.at = next;
      return r;
    }
    struct stat ls {};
    if (retried([&] { return sys.lstat(sys.ctx, next.c_str(), &ls); }) != 0 ||
        !S_ISLNK(ls.st_mode)) {
      at = next;  // no link: a part that is not there leaves the rest as it stands
      continue;
    }
    if (++links > 40) return NameLead{};
    struct stat fs {};
    const std::string folder = at.empty() ? std::string("/") : at;
    if (sys.lstat(sys.ctx, folder.c_str(), &fs) == 0 && (fs.st_mode & S_ISVTX) != 0 &&
        (fs.st_mode & S_IWOTH) != 0 && ls.st_uid != fs.st_uid && ls.st_uid != ::geteuid())
      r.planted = true;
    char to[4096];
    const long n = sys.readlink(sys.ctx, next.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof to) {
      at = next;
      continue;
    }
    const std::string target(to, static_cast<size_t>(n));
    if (target[0] == '/') at.clear();
    rest = "/" + target + rest;
  }
  r.at = at.empty() ? std::string("/") : at;
  return r;
}

bool descriptor_name(const FlSys& sys, const std::string& name) {
  return follow_name(sys, name).descriptor;
}

int stream_refusal(const KVFLAY& m, const NameLead& lead) {
  if (lead.planted) return kIosPlantedLink;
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

}  // namespace

int open_stream(const KVFLAY& m, const std::string& name_in) {
  const FlSys& sys = m.sys;
  const NameLead lead = follow_name(sys, name_in);
  if (const int e = stream_refusal(m, lead)) return -e;
  // Opened where the name leads, so that its links are not followed again.
  const std::string& name = lead.at.empty() ? name_in : lead.at;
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
  }
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  for (;;) {
    const int fd = retried([&] { return sys.open(sys.ctx, name.c_str(), flags, 0); });
    if (fd >= 0) return fd;
    if (errno != ENXIO) return -fl_errno_iostat(errno);
    // A stopped run waits for no reader, also in its close-down.
    if (stop_signal_noted() != 0 || !stop_wait(-1, 0, kReaderPoll)) return -kIosStopped;
  }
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
