// A shell command run to its end: its exit code and everything it wrote.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace hatest {

struct Outcome {
  int code = -1;
  std::string out;  // standard output and standard error
};

inline Outcome shell(const std::string& cmd) {
  Outcome r;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace hatest
