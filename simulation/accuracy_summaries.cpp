// Accuracy summaries on model files.
#include "simulation/accuracy_summaries.hpp"

#include <algorithm>
#include <string>

#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "modules/header_transfer.hpp"

namespace kv {

namespace {

// Clears, writes and copies the two text accuracy summaries of a run. KVWIACS saves the
// header-array echo setting, turns the echo off, acts on the action word and puts the setting back
// as its last step. For a write, it describes both summaries as Summary entries, which refer to
// the stored lines instead of copying them, and write_summary turns each into one array. A copy
// goes from file to file without touching the store.
struct Summary {
  const char* header;
  int count;
  const std::vector<FixedStr<132>>& lines;
  char type;
  const char* one;      // long name of type "1"
  const char* overall;  // of type "o"
  const char* typeword;
};

// One summary as a 1C array of strings cut to its longest line.
void write_summary(Run& run, int unit, const Summary& s, Trace& tr, Status& st) {
  if (s.count <= 0) return;
  const char* ln = s.type == '1' ? s.one : s.type == 'o' ? s.overall : nullptr;
  // The count test comes first, so the blank type of a cleared store is no error; once there are
  // lines, the type must be 1 or o.
  if (!ln) return tr.internal("E-Unexpected " + std::string(s.typeword) + ":" + s.type);
  const int n = std::min<int>(s.count, static_cast<int>(s.lines.size()));
  // Starting from 1 keeps the string length given to PUTCV above zero.
  int len = 1;
  for (int i = 0; i < n; ++i) len = std::max(len, QBSLL(s.lines[i].text()));
  PUTCV(run, unit, s.header, CStrs(s.lines), static_cast<int>(s.lines.size()), 1, n, len, ln, st);
}

}  // namespace

void KVWIACS(Run& run, Text action, int outunit, int inunit, Status& st) {
  Trace tr(run, "KVWIACS", st);
  FixedStr<5> echo;
  KVEHA(run, echo, st);
  if (st.error()) return;
  KVSEHA(run, "off", st);
  if (st.error()) return;
  KVACCSUM& m = run.mod<KVACCSUM>();
  const std::string_view a = trimmed(action);
  if (a == "i") {
    // The line vectors keep their old text; a count of 0 is enough for write_summary to skip them.
    m.NUMVARSUMSTRINGS = m.NUMDATASUMSTRINGS = 0;
    m.VARACCSUMTYPE = m.DATAACCSUMTYPE = ' ';
  } else if (a == "w") {
    const Summary sums[] = {
        {"ACSV", m.NUMVARSUMSTRINGS, m.VARACCSUMSTRINGS, m.VARACCSUMTYPE,
         "Variable Accuracy Summary", "Overall Variable Accuracy Summary", "VarAccSumType"},
        {"ACSD", m.NUMDATASUMSTRINGS, m.DATAACCSUMSTRINGS, m.DATAACCSUMTYPE,
         "Updated Data Accuracy Summary", "Overall Updated Data Accuracy Summary",
         "DataAccSumType"},
    };
    for (const Summary& s : sums) {
      write_summary(run, outunit, s, tr, st);
      if (st.error()) return;
    }
  } else if (a == "rw") {
    for (const char* h : {"ACSV", "ACSD"}) {
      char buf[4];
      bool found = false;
      PSFILS(run, inunit, h, buf, 4, found, st);
      if (st.error()) return;
      // A header that the input file lacks is passed over, so a copy may bring across both
      // summaries, one or none.
      if (!found) continue;
      KVTRHD(run, h, inunit, outunit, st);
      if (st.error()) return;
    }
  } else {
    return tr.internal("E-Unexpected ACTION:" + std::string(a));
  }
  KVSEHA(run, echo.trim(), st);
}

}  // namespace kv
