// The status string ERRMES: 70 characters, blank for success, first character
// "E" for an error, "W" for a warning. Only the first character is tested.
// Routines never throw: they set the status, trace and return.
#pragma once

#include "core/fixed_text.hpp"

namespace kv {

class Status {
 public:
  static constexpr int kLen = 70;
  Status() = default;
  explicit Status(Text t) : s_(t) {}
  bool error() const { return s_.c[0] == 'E'; }
  bool warning() const { return s_.c[0] == 'W'; }
  bool ok() const { return !error(); }
  bool blank() const { return s_.is_blank(); }
  char first() const { return s_.c[0]; }
  void set(Text t) { s_ = t; }  // cut or padded to 70
  void clear() { s_.blank(); }
  void set_first(char ch) { s_.c[0] = ch; }
  Text text() const { return s_.text(); }
  std::string_view trim() const { return s_.trim(); }
  std::string str() const { return s_.str(); }
  FixedStr<kLen>& raw() { return s_; }
  const FixedStr<kLen>& raw() const { return s_; }

 private:
  FixedStr<kLen> s_;
};

}  // namespace kv
