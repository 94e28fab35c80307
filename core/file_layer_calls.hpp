// Small helpers that the file layer's parts share: the text-line limit, the
// console units, the mark of the files the system makes and the repeated
// system call.
#pragma once

#include <sys/uio.h>

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kv::fl_detail {

// The longest text line accepted.
inline constexpr size_t kMaxLine = size_t{1} << 24;

// The console units: the error stream, the input and the output.
inline bool is_console(int unit) { return unit == 0 || unit == 5 || unit == 6; }

// The first piece not moved whole when n more bytes of the pieces from i
// on have been moved; the one moved in part is changed to its rest.
inline int past_pieces(struct ::iovec* v, int cnt, int i, size_t n) {
  while (i < cnt && n >= v[i].iov_len) n -= v[i++].iov_len;
  if (i < cnt && n > 0) {
    v[i].iov_base = static_cast<unsigned char*>(v[i].iov_base) + n;
    v[i].iov_len -= n;
  }
  return i;
}

// The extended attribute that marks a file this system made as a scratch
// file or an output's temporary file, holding the name it was made under
// (core/file_layer.cpp); a file under an output's final name carries none.
inline constexpr const char kMadeMark[] = "user.kelvaro.made";

// A test's switch of the environment (a stop inside the commit, a hold of
// its guardian): its value, given as VALUE@PID where PID is the number of
// this process's parent, the test that started it; "" otherwise, so that
// a variable left in a user's shell, which carries no such number of the
// run's own parent, changes nothing.
inline std::string test_switch(const char* name) {
  const char* v = std::getenv(name);
  const char* at = v == nullptr ? nullptr : std::strrchr(v, '@');
  if (at == nullptr || std::string(at + 1) != std::to_string(::getppid())) return {};
  return std::string(v, static_cast<size_t>(at - v));
}

// Repeats a call while a signal interrupts it.
template <class Call>
auto retried(Call call) {
  for (;;) {
    const auto r = call();
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace kv::fl_detail
