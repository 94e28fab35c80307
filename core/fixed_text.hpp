// Fixed-width, blank-padded text: the original's CHARACTER*N.
//
// FixedStr<N> holds exactly N bytes, blank-padded, never terminated.
// Text is a non-owning view {p, len} of any declared length, the shape every
// routine takes for a text argument. Assigning cuts or blank-pads to the
// destination's declared length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kv {

struct Text {
  const char* p = "";
  int len = 0;
  constexpr Text() = default;
  constexpr Text(const char* s, int n) : p(s), len(n) {}
  Text(const char* s) : p(s), len(static_cast<int>(std::strlen(s))) {}
  Text(std::string_view s) : p(s.data()), len(static_cast<int>(s.size())) {}
  Text(const std::string& s) : p(s.data()), len(static_cast<int>(s.size())) {}
  std::string_view sv() const { return {p, static_cast<size_t>(len)}; }
  std::string str() const { return std::string(p, static_cast<size_t>(len)); }
  // 1-based character, as the original indexes texts.
  char at(int i) const { return p[i - 1]; }
  // Characters i..j (1-based, inclusive), clipped to the text.
  Text sub(int i, int j) const {
    if (i < 1) i = 1;
    if (j > len) j = len;
    return j < i ? Text(p, 0) : Text(p + i - 1, j - i + 1);
  }
};

// The length of t without its trailing blanks: eight at a time while they
// come so.
inline int unblanked_length(Text t) {
  int n = t.len;
  constexpr uint64_t kBlanks8 = 0x2020202020202020ull;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, t.p + n - 8, 8);
    if (w != kBlanks8) break;
    n -= 8;
  }
  while (n > 0 && t.p[n - 1] == ' ') --n;
  return n;
}

// Trimmed length: position of the last non-blank character; 1 for an
// all-blank text, 0 only for a text of length zero.
inline int QBSLL(Text t) {
  if (t.len == 0) return 0;
  return std::max(unblanked_length(t), 1);
}

// The text up to its last non-blank (all blank: the empty view).
inline std::string_view trimmed(Text t) { return {t.p, static_cast<size_t>(unblanked_length(t))}; }

// Copy src into dst of declared length dstlen: cut or blank-pad.
inline void assign_fixed(char* dst, int dstlen, Text src) {
  const int n = std::min(dstlen, src.len);
  if (n > 0) std::memmove(dst, src.p, static_cast<size_t>(n));
  if (dstlen > n) std::memset(dst + n, ' ', static_cast<size_t>(dstlen - n));
}

// Comparison as the original compares texts: the shorter is taken as if
// filled with blanks.
inline bool eq_fixed(Text a, Text b) {
  const int n = std::max(a.len, b.len);
  for (int i = 0; i < n; ++i) {
    const char ca = i < a.len ? a.p[i] : ' ';
    const char cb = i < b.len ? b.p[i] : ' ';
    if (ca != cb) return false;
  }
  return true;
}

// c in lower (upper) case; characters other than ASCII letters unchanged.
inline char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Blank-padded comparison without regard to case.
inline bool eq_fixed_nocase(Text a, Text b) {
  const int n = std::max(a.len, b.len);
  for (int i = 0; i < n; ++i) {
    const char ca = i < a.len ? a.p[i] : ' ';
    const char cb = i < b.len ? b.p[i] : ' ';
    if (lower_ascii(ca) != lower_ascii(cb)) return false;
  }
  return true;
}

template <int N>
struct FixedStr {
  static_assert(N > 0);
  char c[N];
  FixedStr() { std::memset(c, ' ', N); }
  FixedStr(Text t) { assign_fixed(c, N, t); }
  FixedStr(const char* s) { assign_fixed(c, N, Text(s)); }
  FixedStr(const std::string& s) { assign_fixed(c, N, Text(s)); }
  FixedStr& operator=(Text t) {
    assign_fixed(c, N, t);
    return *this;
  }
  FixedStr& operator=(const char* s) {
    assign_fixed(c, N, Text(s));
    return *this;
  }
  FixedStr& operator=(const std::string& s) {
    assign_fixed(c, N, Text(s));
    return *this;
  }
  static constexpr int size() { return N; }
  operator Text() const { return Text(c, N); }
  Text text() const { return Text(c, N); }
  char& operator[](int i1) { return c[i1 - 1]; }       // 1-based
  char operator[](int i1) const { return c[i1 - 1]; }  // 1-based
  void blank() { std::memset(c, ' ', N); }
  bool is_blank() const { return trimmed(text()).empty(); }
  std::string_view trim() const { return trimmed(text()); }
  std::string str() const { return std::string(c, N); }
  // Replace characters i..j (1-based) by t, cut or padded to that width.
  void put(int i, int j, Text t) { assign_fixed(c + i - 1, j - i + 1, t); }
  friend bool operator==(const FixedStr& a, const FixedStr& b) {
    return std::memcmp(a.c, b.c, N) == 0;
  }
  friend bool operator==(const FixedStr& a, Text b) { return eq_fixed(a.text(), b); }
  friend bool operator==(const FixedStr& a, const char* b) { return eq_fixed(a.text(), Text(b)); }
};

// A fixed-width text whose declared length is known only at run time (an
// array of names of the width a file or table gives).
class FixedText {
 public:
  FixedText() = default;
  explicit FixedText(int len) : s_(static_cast<size_t>(len), ' ') {}
  FixedText(int len, Text t) : s_(static_cast<size_t>(len), ' ') {
    assign_fixed(s_.data(), len, t);
  }
  FixedText& operator=(Text t) {
    assign_fixed(s_.data(), len(), t);
    return *this;
  }
  int len() const { return static_cast<int>(s_.size()); }
  operator Text() const { return Text(s_.data(), len()); }
  Text text() const { return Text(s_.data(), len()); }
  char* data() { return s_.data(); }
  const char* data() const { return s_.data(); }
  std::string_view trim() const { return trimmed(text()); }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

}  // namespace kv
