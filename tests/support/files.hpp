// Small helpers of the tests: a temporary folder, a whole file read as
// bytes, the bits of a single-precision value, a shell command run to its
// end, and a limit on the address space.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/sanitizers.hpp"

namespace support {

// A new folder in parent (/tmp by default), its name stem, "_" and six
// characters of its own ("" when none could be made).
inline std::string temp_folder(const std::string& stem, const std::string& parent = "/tmp") {
  std::string t = parent + "/" + stem + "_XXXXXX";
  const char* d = mkdtemp(t.data());
  return d ? std::string(d) : std::string();
}

// Every byte of the file ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A temporary folder of a test's own, removed with everything in it when
// the test is done; dir() is empty when the folder could not be made.
class Folder {
 public:
  explicit Folder(const std::string& stem) : dir_(temp_folder(stem)) {}
  ~Folder() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path at(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const { return read_file((dir_ / name).string()); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  // The names in the folder, sorted, but for those in skip.
  std::vector<std::string> files(const std::vector<std::string>& skip = {}) const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      std::string n = e.path().filename().string();
      if (std::find(skip.begin(), skip.end(), n) == skip.end()) v.push_back(std::move(n));
    }
    std::sort(v.begin(), v.end());
    return v;
  }

 private:
  std::filesystem::path dir_;
};

// The bits of a single-precision value, for comparisons to the bit.
inline uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// The single-precision value of a bit pattern.
inline float of_bits(uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// A shell command run to its end: its exit code (-1 when it did not exit)
// and what it wrote to its standard output.
struct Outcome {
  int code = -1;
  std::string out;
};
inline Outcome run_command(const std::string& cmd) {
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The bytes with each creation time ("at hh:mm:ss on dd-MON-yyyy") blanked.
inline std::string masked_times(std::string b) {
  const std::string shape = "at 00:00:00 on 00-AAA-0000";
  auto at_time = [&](size_t i) {
    for (size_t k = 0; k < shape.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(b[i + k]);
      const char w = shape[k];
      if (w == '0' ? !std::isdigit(c) : w == 'A' ? !std::isupper(c) : c != w) return false;
    }
    return true;
  };
  for (size_t i = 0; i + shape.size() <= b.size(); ++i)
    if (b[i] == 'a' && at_time(i)) b.replace(i, shape.size(), shape.size(), 'X');
  return b;
}

// A file's bytes with what changes from run to run blanked (the creation
// times and the run's folder), then their 64-bit FNV-1a digest and their
// count; "missing" when the file cannot be read.
inline std::string digest(const std::string& file, const std::string& folder) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "missing";
  std::string b =
      masked_times({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  if (!folder.empty())
    for (size_t i = b.find(folder); i != std::string::npos; i = b.find(folder, i))
      b.replace(i, folder.size(), folder.size(), 'X');
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : b) h = (h ^ c) * 0x100000001b3ull;
  char text[40];
  std::snprintf(text, sizeof text, "%016llx %zu", static_cast<unsigned long long>(h), b.size());
  return text;
}

// The process's address space held to at most bytes while this lives, so
// that a damaged count's allocation is an ordinary allocation failure rather
// than the machine's memory taken (address-sanitizer builds reserve far more
// address space: no limit there).
class AddressLimit {
 public:
  explicit AddressLimit([[maybe_unused]] rlim_t bytes) {
    getrlimit(RLIMIT_AS, &old_);
#ifndef KV_ADDRESS_SANITIZER
    rlimit lim = old_;
    if (lim.rlim_max == RLIM_INFINITY || lim.rlim_max > bytes) lim.rlim_cur = bytes;
    setrlimit(RLIMIT_AS, &lim);
#endif
  }
  ~AddressLimit() {
#ifndef KV_ADDRESS_SANITIZER
    setrlimit(RLIMIT_AS, &old_);
#endif
  }
  AddressLimit(const AddressLimit&) = delete;
  AddressLimit& operator=(const AddressLimit&) = delete;

 private:
  rlimit old_{};
};

// True when files in the folder take extended attributes of the user's
// (the mark the system puts on the scratch and temporary files it makes,
// without which it never removes one a run left).
inline bool takes_file_marks(const std::filesystem::path& folder) {
  const std::string probe = (folder / ".mark-probe").string();
  { std::ofstream(probe) << ""; }
  const bool ok = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  std::filesystem::remove(probe);
  return ok;
}

}  // namespace support
