// The reasons given when a file cannot be opened: the system's answer for
// the file of a name, with its folder named where that is what is missing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "core/file_layer.hpp"
#include "core/file_names.hpp"

namespace kv {

namespace {

// The folder of an absolute name: all before its last slash, "/" for a name
// in the root.
std::string folder_of(const std::string& abs) {
  const size_t slash = abs.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : abs.substr(0, slash);
}

bool folder_missing(const std::string& abs) {
  const FlSys& sys = fl_detail::real_calls();
  struct stat sb {};
  return sys.stat(sys.ctx, folder_of(abs).c_str(), &sb) != 0 && errno == ENOENT;
}

}  // namespace

std::string fl_iomsg(int iostat, std::string_view name) {
  if ((iostat == kIosNoFolder || iostat == kIosNoFile) && !name.empty()) {
    const std::string abs = fl_absolute(name);
    if (!abs.empty() && (iostat == kIosNoFolder || folder_missing(abs))) {
      const std::string folder = folder_of(abs);
      if (folder_missing(abs)) return "The folder '" + folder + "' does not exist";
      // There, but no file can be made in it: a folder of descriptors
      // (/dev/fd, /proc/self/fd) holds only the descriptors of a process.
      const fl_detail::NameLead lead = fl_detail::follow_name(fl_detail::real_calls(), folder);
      long pid = 0;
      int fd = 0;
      if (fl_detail::descriptor_path(lead.at + "/0", pid, fd))
        return "The folder '" + folder + "' holds only the descriptors of a process ('" + lead.at +
               "'): no file can be made in it";
      return "The folder '" + folder + "' is there, but no file of this name can be made in it";
    }
  }
  return fl_iomsg(iostat);
}

int fl_open_reason(std::string_view name, bool create) {
  const std::string abs = fl_absolute(name);
  if (abs.empty()) return kIosBadName;
  const FlSys& sys = fl_detail::real_calls();
  if (!create) {
    struct stat sb {};
    if (sys.stat(sys.ctx, abs.c_str(), &sb) == 0) return 0;
    if (errno != ENOENT) return fl_errno_iostat(errno);
    return folder_missing(abs) ? kIosNoFolder : kIosNoFile;
  }
  const int fd =
      sys.open(sys.ctx, abs.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) {
    // A full disk takes the name, not the first byte.
    const int e = sys.write(sys.ctx, fd, "\n", 1) == 1 ? 0 : fl_errno_iostat(errno);
    sys.close(sys.ctx, fd);
    sys.unlink(sys.ctx, abs.c_str());
    return e;
  }
  if (errno == ENOENT && folder_missing(abs)) return kIosNoFolder;
  return fl_errno_iostat(errno);
}

}  // namespace kv
