// The statements of a fuzzer's input: one a line, at most 41, each ending
// in ";"; a line without a blank (or, with keyword_first, one that does not
// begin with a lower-case letter, as every statement the Command-file
// reader stores does) gets the first word "x".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzfiles {

inline std::vector<std::string> statement_lines(const uint8_t* data, size_t size,
                                                bool keyword_first) {
  std::vector<std::string> stmts(1);
  for (size_t i = 0; i < size && stmts.size() <= 40; ++i) {
    if (data[i] == '\n') {
      stmts.emplace_back();
    } else {
      stmts.back() += static_cast<char>(data[i]);
    }
  }
  for (auto& s : stmts) {
    const bool word = s.find(' ') != std::string::npos;
    if (!word || (keyword_first && (s[0] < 'a' || s[0] > 'z'))) s = "x " + s;
    if (s.back() != ';') s += ';';
  }
  return stmts;
}

}  // namespace fuzzfiles
