// Text scanners of the Command-file code.
#include "cmdfile/text_scan.hpp"

#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "startup/input_lines.hpp"

namespace kv::cmscan {

namespace {
bool is_sep(char c, Text seps) {
  for (int i = 0; i < seps.len; ++i)
    if (seps.p[i] == c) return true;
  return false;
}
}  // namespace

bool next_word(Run& run, Text line, int start, Text seps, bool quotes, bool show, int& ws,
               int& we) {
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

int clean_controls(Run& run, std::string& line, char tab) {
  std::string out(line.size(), ' ');
  int found = 0, pos = 0;
  Status own;
  KVRMCC(run, Text(line), Text(&tab, 1), " ", MutText(out), found, pos, own);
  line = out;
  return found ? pos : 0;
}

int remove_comment(std::string& line, int len) {
  int n = 0;
  Status own;
  KVISEX(MutText(line.data(), len), n, own);
  return n;
}

bool digits_value(Run& run, Text t, int& value) {
  if (last_nonblank(t) == 0) return false;
  int ok = 0;
  Status own;  // a number too large for an integer is not accepted either
  KVCTIP(run, t, ok, value, own);
  return ok == 1 && own.ok();
}

bool real_value(Run& run, Text t, float& value) {
  int ok = 0;
  Status own;
  KVCHTR(run, t, ok, value, own);
  return ok == 1 && own.ok();
}

bool same_nocase(Text a, Text b) {
  int eq = 0;
  Status own;
  ICCHEQ(a, b, eq, own);
  return eq == 1;
}

int last_nonblank(Text t) {
  int n = t.len;
  while (n > 0 && t.p[n - 1] == ' ') --n;
  return n;
}

}  // namespace kv::cmscan
