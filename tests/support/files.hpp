// Small helpers of the tests: a temporary folder, a whole file read as
// bytes, the bits of a single-precision value, and a shell command run to
// its end.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace support {

// A new folder under /tmp whose name begins with stem ("" when none could
// be made).
inline std::string temp_folder(const std::string& stem) {
  std::string t = "/tmp/" + stem + "_XXXXXX";
  const char* d = mkdtemp(t.data());
  return d ? std::string(d) : std::string();
}

// Every byte of the file ("" when it cannot be read).
inline std::string read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The bits of a single-precision value, for comparisons to the bit.
inline uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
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

}  // namespace support
