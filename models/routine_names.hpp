// The name a generated model gives its formula routine n: "S" and n in at
// least five digits, as "S%05d" writes it.
#pragma once

#include <cstdio>
#include <string>

namespace kv {

inline std::string formula_routine_name(int routine) {
  if (routine >= 0 && routine <= 99999) {
    // The usual case without the formatter.
    std::string s = "S00000";
    for (int i = 5, v = routine; v > 0; --i, v /= 10)
      s[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
    return s;
  }
  char b[16];
  std::snprintf(b, sizeof b, "S%05d", routine);
  return b;
}

}  // namespace kv
