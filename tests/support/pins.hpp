// Pinned values kept in files under tests/pins/, one "key = value" line
// each, so that a change meant to move them
// is re-pinned by running the tests rather than by retyping them. A test
// compares what it got with pinned(file, key, got). With MK_UPDATE_FIXTURES
// set (scripts/repin.sh sets it) the value got is written to the file
// instead, under a lock, and returned, so the test passes; the person who
// re-pins reads what moved in the file's difference and commits it.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace support {

inline std::string pin_path(const std::string& file) {
  return std::string(MK_SOURCE_DIR) + "/tests/pins/" + file;
}

// The pins of a file in their order.
inline std::vector<std::pair<std::string, std::string>> read_pins(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> v;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    const size_t eq = l.find(" = ");
    if (eq == std::string::npos) continue;
    v.emplace_back(l.substr(0, eq), l.substr(eq + 3));
  }
  return v;
}

// The value pinned for key in file ("unpinned" when it has none); while
// re-pinning, got, after it has replaced the pinned value (or been added
// at the end). A key has no " = ".
inline std::string pinned(const std::string& file, const std::string& key, const std::string& got) {
  const std::string path = pin_path(file);
  if (!std::getenv("MK_UPDATE_FIXTURES")) {
    for (const auto& [k, v] : read_pins(path))
      if (k == key) return v;
    return "unpinned";
  }
  // Tests running at once share a file: each change is read, made and
  // renamed into place under the lock of the pins' folder.
  const int lock = ::open(pin_path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  std::vector<std::pair<std::string, std::string>> v = read_pins(path);
  bool found = false;
  for (auto& [k, val] : v)
    if (k == key) val = got, found = true;
  if (!found) v.emplace_back(key, got);
  std::ostringstream text;
  for (const auto& [k, val] : v) text << k << " = " << val << '\n';
  const std::string tmp = path + ".new";  // a name of the folder no file has
  std::ofstream(tmp, std::ios::binary) << text.str();
  std::rename(tmp.c_str(), path.c_str());
  if (lock >= 0) ::close(lock);
  return got;
}

inline std::string pinned(const std::string& file, const std::string& key, long long got) {
  return pinned(file, key, std::to_string(got));
}

}  // namespace support
