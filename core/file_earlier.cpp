// The earlier files that a commit keeps under second names while its loop
// of renames runs, marked as the earlier files of their final names, and
// the put-back of a set that a run and its guardian, killed together inside
// the loop, left mixed: the next run that stages an output in the folder
// finds such a file of a run that is no longer running and puts that run's
// set back there before it stages, or, where the set had been settled,
// leaves its second names to go as left-overs.
//
// Whether the set was settled is read from the disk: the commit takes the
// temporary marks of its new files off once its loop is done, first those
// over earlier files, then the others, before it lets its guardian go. So
// while any final name with a kept earlier file still holds its earlier
// file (not yet renamed) or a new file with its temporary mark, the loop
// was not settled and the set is put back; once each holds its new file
// without a mark, it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_folders.hpp"
#include "core/file_layer.hpp"
#include "core/file_layer_calls.hpp"
#include "core/file_names.hpp"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace kv {

using namespace fl_detail;  // NOLINT(google-build-using-namespace): the layer's own parts

namespace {

constexpr const char kEarlier[] = "earlier-";
// The mark of an earlier file that could not be put back: kept, the
// user's, with the final name it was the earlier file of.
constexpr const char kKept[] = "kept-";

// The process number of a temporary name (part-PID-N-...), or 0.
pid_t pid_of(std::string_view entry) {
  if (entry.substr(0, 5) != "part-") return 0;
  pid_t pid = 0;
  size_t i = 5;
  for (; i < entry.size() && i < 15 && entry[i] >= '0' && entry[i] <= '9'; ++i)
    pid = pid * 10 + (entry[i] - '0');
  return i < entry.size() && entry[i] == '-' ? pid : 0;
}

// Reads an earlier file's mark: the new file's inode and the final name.
bool read_earlier(const std::string& mark, uint64_t& ino, std::string& name) {
  if (mark.rfind(kEarlier, 0) != 0) return false;
  const size_t dash = mark.find('-', sizeof kEarlier - 1);
  if (dash == std::string::npos || dash + 1 >= mark.size()) return false;
  char* end = nullptr;
  const char* digits = mark.c_str() + sizeof kEarlier - 1;
  ino = std::strtoull(digits, &end, 10);
  if (end != mark.c_str() + dash || end == digits) return false;
  name = mark.substr(dash + 1);
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

// Where a final name of a set stands.
enum class At {
  Earlier,  // it still holds its earlier file: not yet renamed
  Marked,   // it holds the run's new file, with its temporary mark
  New,      // it holds the run's new file, its mark taken off
  Free,     // it holds nothing
  Other,    // it holds a file of another's
};

// An earlier file kept by an ended run: its second name (entry), held
// open and locked (fd), and its final name.
struct Kept {
  std::string entry, name;
  uint64_t ino = 0;  // the new file's
  pid_t pid = 0;
  int fd = -1;
  FileId id;
  At at = At::Other;
};

}  // namespace

std::string fl_detail::earlier_mark(uint64_t ino, const std::string& base) {
  return kEarlier + std::to_string(ino) + "-" + base;
}

void fl_detail::put_back_ended(KVFLAY& m, const std::string& folder) {
  if (std::find(m.commit.looked.begin(), m.commit.looked.end(), folder) != m.commit.looked.end())
    return;
  m.commit.looked.push_back(folder);
  const FlSys& sys = m.sys;
  std::vector<std::string> names;
  if (!folder_entries(sys, folder, names)) return;
  const std::string in = folder == "/" ? "" : folder;
  auto path = [&](const std::string& e) { return in + "/" + e; };
  auto running = [&](pid_t pid) {
    return pid == ::getpid() || sys.kill(sys.ctx, pid, 0) == 0 || errno != ESRCH;
  };
  std::vector<Kept> kept;
  for (const std::string& e : names) {
    const pid_t pid = pid_of(e);
    if (pid <= 0 || running(pid)) continue;
    const int fd = retried([&] {
      return sys.open(sys.ctx, path(e).c_str(),
                      O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
    });
    if (fd < 0) continue;
    Kept k;
    struct stat sb {};
    // Held while it is put back, so that no other run starting takes it up.
    if (sys.fstat(sys.ctx, fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_uid == ::geteuid() &&
        sys.flock(sys.ctx, fd, LOCK_EX | LOCK_NB) == 0 &&
        read_earlier(mark_of(sys, fd), k.ino, k.name)) {
      k.entry = e;
      k.pid = pid;
      k.fd = fd;
      k.id = id_of(sb);
      kept.push_back(std::move(k));
    } else {
      sys.close(sys.ctx, fd);
    }
  }
  if (kept.empty()) return;
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Kept& a, const Kept& b) { return a.pid < b.pid; });
  auto unmark = [&](const std::string& e) {
    sys.lremovexattr(sys.ctx, path(e).c_str(), kMadeMark);
  };
  auto remark = [&](const std::string& e) {
    sys.lsetxattr(sys.ctx, path(e).c_str(), kMadeMark, e.data(), e.size());
  };
  auto keep = [&](const Kept& k) {
    const std::string v = kKept + k.name;
    sys.lsetxattr(sys.ctx, path(k.entry).c_str(), kMadeMark, v.data(), v.size());
  };
  auto rename = [&](const std::string& from, const std::string& to) {
    return sys.renameat(sys.ctx, AT_FDCWD, path(from).c_str(), AT_FDCWD, path(to).c_str(),
                        RENAME_NOREPLACE) == 0;
  };
  // The new file of a final name back under a temporary name of its run's
  // (the one its mark gives, or one of its own), marked as one, so that it
  // goes as a left-over.
  auto new_back = [&](const Kept& k, const std::string& mark) {
    for (int n = 0; n < 100; ++n) {
      const std::string temp =
          n == 0 && is_temp_of(mark, k.name)
              ? mark
              : "part-" + std::to_string(k.pid) + "-0" + std::to_string(n) + "-" + k.name;
      if (rename(k.name, temp)) {
        remark(temp);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  };
  for (size_t first = 0; first < kept.size();) {
    size_t end = first;
    while (end < kept.size() && kept[end].pid == kept[first].pid) ++end;
    bool settled = true;
    std::vector<std::string> marks(end - first);
    for (size_t i = first; i < end; ++i) {
      Kept& k = kept[i];
      struct stat sb {};
      if (sys.lstat(sys.ctx, path(k.name).c_str(), &sb) != 0) {
        k.at = At::Free;
      } else if (id_of(sb) == k.id) {
        k.at = At::Earlier;
      } else if (S_ISREG(sb.st_mode) && static_cast<uint64_t>(sb.st_dev) == k.id.first &&
                 static_cast<uint64_t>(sb.st_ino) == k.ino) {
        const int fd = sys.open(sys.ctx, path(k.name).c_str(),
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
        if (fd >= 0) {
          marks[i - first] = mark_of(sys, fd);
          sys.close(sys.ctx, fd);
        }
        k.at = is_temp_of(marks[i - first], k.name) ? At::Marked : At::New;
      }
      if (k.at == At::Earlier || k.at == At::Marked) settled = false;
    }
    FlPutBack said;
    said.folder = folder;
    for (size_t i = first; i < end; ++i) {
      const Kept& k = kept[i];
      if (settled) {
        // Settled: the second name goes as a left-over.
        remark(k.entry);
        continue;
      }
      switch (k.at) {
        case At::Earlier:
          // Not renamed: the name keeps its earlier file, without a mark.
          unmark(k.name);
          if (sys.unlinkat(sys.ctx, AT_FDCWD, path(k.entry).c_str()) != 0) remark(k.entry);
          break;
        case At::Marked:
        case At::New:
          if (new_back(k, marks[i - first]) && rename(k.entry, k.name)) {
            unmark(k.name);
            said.back.push_back(path(k.name));
            break;
          }
          [[fallthrough]];
        case At::Free:
          if (k.at == At::Free && rename(k.entry, k.name)) {
            unmark(k.name);
            said.back.push_back(path(k.name));
            break;
          }
          [[fallthrough]];
        case At::Other:
          // Both files stay, named: the earlier one is the user's again,
          // marked as kept, so that no run removes it as a left-over (an
          // empty one without a mark would go) nor puts it back.
          keep(k);
          said.kept.push_back({path(k.name), path(k.entry)});
          break;
      }
    }
    if (!settled) {
      // The run's new files over no earlier file, still under their final
      // names with their temporary marks, go back under those names.
      for (const std::string& e : names) {
        if (pid_of(e) != 0) continue;
        const int fd = sys.open(sys.ctx, path(e).c_str(),
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
        if (fd < 0) continue;
        struct stat sb {};
        const std::string mark =
            sys.fstat(sys.ctx, fd, &sb) == 0 && S_ISREG(sb.st_mode) ? mark_of(sys, fd) : "";
        sys.close(sys.ctx, fd);
        if (is_temp_of(mark, e) && pid_of(mark) == kept[first].pid && rename(e, mark))
          said.back.push_back(path(e));
      }
    }
    if (!said.back.empty() || !said.kept.empty()) m.commit.put_back.push_back(std::move(said));
    first = end;
  }
  for (const Kept& k : kept) sys.close(sys.ctx, k.fd);
}

std::vector<FlPutBack> fl_put_back(Run& run) {
  KVFLAY& m = run.mod<KVFLAY>();
  std::vector<FlPutBack> v(
      m.commit.put_back.begin() + static_cast<std::ptrdiff_t>(m.commit.put_back_said),
      m.commit.put_back.end());
  m.commit.put_back_said = m.commit.put_back.size();
  return v;
}

}  // namespace kv
