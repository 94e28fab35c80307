// A folder on a file system of its own that takes no extended attributes
// of the user's (ramfs), as tmpfs before Linux 6.6, NFSv3 and vfat do not:
// the files the system makes there take no mark.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/files.hpp"

namespace support {

// Mounted while it lives; where the test may not mount one (not root, no
// ramfs) or the folder takes marks all the same, usable() is false.
class RamFolder {
 public:
  RamFolder() : dir_(temp_folder("mk_ramfs")) {
    mounted_ = !dir_.empty() && ::mount("none", dir_.c_str(), "ramfs", 0, "mode=0755") == 0;
  }
  ~RamFolder() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  RamFolder(const RamFolder&) = delete;
  RamFolder& operator=(const RamFolder&) = delete;
  bool usable() const { return mounted_ && !takes_file_marks(dir_); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

}  // namespace support
