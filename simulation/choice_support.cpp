// Services shared by the choice routines.
#include "simulation/choice_support.hpp"

#include <string>
#include <vector>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"

namespace kv {

// Returns a position counted from 1, or 0 for an empty table or no match. An error goes to st, so
// callers must test that as well.
int find_name(Run& run, Text name, CStrs names, int n, Status& st) {
  if (names.p == nullptr || n <= 0) return 0;
  std::vector<Text> v(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) v[static_cast<size_t>(i - 1)] = Text(names.at(i), names.elen);
  int found = 0, position = 0;
  GICFD(run, name, n, v.data(), 1, n, found, position, st);
  return found != 0 ? position : 0;
}

// Compares in 64 bits, so sums of offsets and sizes can be passed without narrowing; TSTLEI is
// called just for a failed comparison.
bool check_le(Run& run, Trace& tr, int64_t a, int64_t b, Text code, Status& st) {
  if (a <= b) return true;
  TSTLEI(run, static_cast<int>(a), static_cast<int>(b), code, st);
  tr.fail();
  return false;
}

bool show_marked(Run& run, Trace& tr, Text text, int at, int limit, Status& st) {
  KVTO1(run, "%t", text, 0, st);
  if (st.error()) return false;
  if (at < 1) at = 1;
  if (!check_le(run, tr, at, limit, "E 1 410", st)) return false;
  std::string marker;
  // Tabs are copied so that the "?" lines up with the text above: for "ab", a tab and "cd" with at
  // = 4, the marker is two blanks, a tab and "?".
  for (int i = 1; i < at; ++i) marker += i <= text.len && text.at(i) == '\t' ? '\t' : ' ';
  marker += '?';
  KVTO1(run, "%t", Text(marker), 0, st);
  return !st.error();
}

// True means recovery mode with no error, so the caller may repeat its question.
bool ask_again(Run& run, Trace& tr, Status& st) {
  if (st.error()) return false;
  bool rec = false;
  KVREC(run, rec, st);
  if (st.error()) return false;
  if (rec) return true;
  tr.fail("E-Unexpected input in non-recovery mode");
  return false;
}

}  // namespace kv
