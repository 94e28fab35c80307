// Text scanners of the Command-file code.
#include "cmdfile/text_scan.hpp"

#include <cfenv>
#include <climits>
#include <cstdlib>

#include "frame/messages.hpp"

namespace kv::cmscan {

namespace {
bool is_sep(char c, Text seps) {
  for (int i = 0; i < seps.len; ++i)
    if (seps.p[i] == c) return true;
  return false;
}
}  // namespace

bool next_word(Run& run, Text line, int start, Text seps, bool quotes, bool show, int& ws, int& we) {
  ws = we = 0;
  for (int i = start < 1 ? 1 : start; i <= line.len; ++i) {
    const char c = line.at(i);
    if (!seps.sv().empty() && is_sep(c, seps)) {
      ws = we = i;
      return true;
    }
    if (quotes && c == '"') {
      int j = i + 1;
      while (j <= line.len && line.at(j) != '"') ++j;
      if (j > line.len) {
        if (show) {
          Status s2;
          std::string mark(512, ' ');
          if (i < 512) mark[static_cast<size_t>(i)] = '?';
          KVTO2(run, "\\n%t", "\\n%t", line, Text(mark), 0, 0, s2);
          KVTO1(run, "\\n \\%\\% No matching quote for quote in position %i.", " ", i, s2);
        }
        return false;
      }
      ws = i;
      we = j;
      return true;
    }
    if (c == ' ' || c == '\t') continue;
    ws = i;
    int j = i;
    while (j + 1 <= line.len) {
      const char d = line.at(j + 1);
      if (d == ' ' || d == '\t' || (!seps.sv().empty() && is_sep(d, seps))) break;
      ++j;
    }
    we = j;
    return true;
  }
  return false;
}

int clean_controls(std::string& line, char tab) {
  int first = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (line[i] == tab) {
      line[i] = ' ';
      continue;
    }
    if (c < 32 || c == 127) {
      line[i] = ' ';
      if (first == 0) first = static_cast<int>(i) + 1;
    }
  }
  return first;
}

int remove_comment(std::string& line, int len) {
  int n = len;
  size_t s = 0;
  while (true) {
    const size_t p = line.find('!', s);
    if (p == std::string::npos || static_cast<int>(p) >= n) return n;
    if (static_cast<int>(p) + 1 < n && line[p + 1] == '!') {
      line.erase(p + 1, 1);
      line.insert(static_cast<size_t>(n) - 1, 1, ' ');
      --n;
      s = p + 1;
      continue;
    }
    for (int k = static_cast<int>(p); k < n; ++k) line[static_cast<size_t>(k)] = ' ';
    return static_cast<int>(p);
  }
}

bool digits_value(Text t, int& value) {
  const int n = last_nonblank(t);
  if (n == 0) return false;
  long long v = 0;
  for (int i = 1; i <= n; ++i) {
    const char c = t.at(i);
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > INT_MAX) v = INT_MAX;  // a value this large is out of every range
  }
  value = static_cast<int>(v);
  return true;
}

bool real_value(Text t, float& value) {
  const int n = last_nonblank(t);
  if (n == 0) return false;
  int e = n + 1, points = 0, exps = 0, pointpos = 0, mantissa_digits = 0;
  for (int i = 1; i <= n; ++i) {
    const char c = t.at(i);
    if (i == 1 && (c == '+' || c == '-')) {
      if (n == 1) return false;
      continue;
    }
    if (c == '.') {
      ++points;
      pointpos = i;
    } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++exps;
      e = i;
    } else if ((c == '+' || c == '-') && i == e + 1) {
    } else if (c < '0' || c > '9') {
      return false;
    } else if (exps == 0) {
      ++mantissa_digits;
    }
  }
  if (mantissa_digits == 0) return false;
  if (points > 1 || exps > 1 || (points == 1 && exps == 1 && pointpos > e) || e == n) return false;
  std::string s(t.p, static_cast<size_t>(n));
  for (char& c : s)
    if (c == 'D' || c == 'd') c = 'e';
  std::fenv_t env;
  std::feholdexcept(&env);
  value = std::strtof(s.c_str(), nullptr);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetenv(&env);
  return true;
}

bool same_nocase(Text a, Text b) {
  if (a.len != b.len) return false;
  for (int i = 0; i < a.len; ++i)
    if (lower_ascii(a.p[i]) != lower_ascii(b.p[i])) return false;
  return true;
}

int last_nonblank(Text t) {
  int n = t.len;
  while (n > 0 && t.p[n - 1] == ' ') --n;
  return n;
}

}  // namespace kv::cmscan
