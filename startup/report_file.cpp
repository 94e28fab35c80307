// Report-file name lines, file-name messages and the files to delete.
#include "startup/report_file.hpp"

#include <string>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

void inquire_error(Run& run, int unit, int iostat, bool with_text) {
  KVTOWE(run, 't', 0, 'x', " ");
  KVTOWE(run, 't', 0, 'x', "   ** INQUIRE ERROR on unit number " + right_int(unit, 6) + ".");
  KVTOWE(run, 't', 0, 'x', "      (IOSTAT value is " + right_int(iostat, 6) + ".)");
  if (with_text) KVTIOS(run, iostat);
}

// After an accessor: true when the routine must return (a new error while
// not stopping and none on entry: the guard traces it); otherwise a new
// error counts as earlier and goes on without a trace line.
bool escalate(Trace& tr, const Status& st, bool& earlier, bool stopping) {
  if (!st.error() || earlier) return false;
  if (!stopping) return true;
  earlier = true;
  tr.traced();
  return false;
}

// Entry of the Report-line routines: notes whether the run is stopping and
// whether an error came in, and finds the Report file. False when the
// routine must return (an error passed on, or no Report file kept).
bool report_unit(Run& run, Trace& tr, Status& st, bool& earlier, bool& stopping, int& ru) {
  KVISTP(run, stopping);
  earlier = st.error();
  bool on = false;
  KVRPT(run, on, ru, st);
  if (escalate(tr, st, earlier, stopping)) return false;
  return on;
}

}  // namespace

void KVFNRP(Run& run, Text key, int unit, Status& st) {
  Trace tr(run, "KVFNRP", st);
  bool stopping = false;
  bool earlier = false;
  int ru = 0;
  if (!report_unit(run, tr, st, earlier, stopping, ru)) return;
  const std::string full = fl_name(run, unit);
  if (!full.empty()) {
    std::string line(key.p, static_cast<size_t>(key.len));
    line += " = " + full;
    if (line.size() > 612) line.resize(612);
    KVTOWE(run, 'f', ru, 'a', Text(line));
    return;
  }
  if (earlier) return;
  inquire_error(run, unit, kIosNotConnected, false);
  tr.fail("E-INQUIRE ERROR");
}

void KVLFRP(Run& run, Status& st) {
  Trace tr(run, "KVLFRP", st);
  bool stopping = false;
  bool earlier = false;
  int ru = 0;
  if (!report_unit(run, tr, st, earlier, stopping, ru)) return;
  char mode = 'n';
  int lu = 0;
  KVLOG(run, mode, lu, st);
  if (escalate(tr, st, earlier, stopping)) return;
  if (mode == 'n') return;
  KVFNRP(run, "Log file", lu, st);
  if (earlier || stopping) tr.traced();  // then an error goes on untraced
}

void KVIEFN(Run& run, int outunit, int unit, Text message, Status& st) {
  Trace tr(run, "KVIEFN", st);
  const bool earlier = st.error();
  // A retained file is named as it is on the disk: an output not complete
  // keeps its temporary name.
  const bool retained = message.sv().find("Retained") != std::string_view::npos;
  std::string name = retained ? fl_disk_name(run, unit) : fl_name(run, unit);
  if (retained) fl_stage_noticed(run, unit);
  if (name.empty()) {
    if (earlier) return;
    inquire_error(run, unit, fl_connected(run, unit) ? 0 : kIosNotConnected, true);
    return tr.fail("E-INQUIRE ERROR");
  }
  KVIEFS(run, outunit, name, message, st);
}

void name_on_disk(Run& run, int outunit, int unit, Text message, Status& st) {
  const std::string disk = fl_disk_name(run, unit);
  if (disk.empty()) return KVIEFN(run, outunit, unit, message, st);
  KVIEFS(run, outunit, disk, message, st);
}

void KVIEFS(Run& run, int outunit, std::string name, Text message, Status& st) {
  const bool earlier = st.error();
  if (name.size() > 522) name.resize(522);
  const int n = static_cast<int>(name.size());
  const char dest = 'u';
  KVTOWE(run, dest, outunit, 'x', " ");
  const std::string open = outunit == 0 ? "(" : "! (";
  const int m = message.len + (outunit == 0 ? 0 : 2);
  if (m + n < 72) {
    KVTOWE(run, dest, outunit, 'x', Text(open + message.str() + " '" + name + "'.)"));
    return;
  }
  KVTOWE(run, dest, outunit, 'x', Text(open + message.str()));
  const std::string second = (outunit == 0 ? " '" : "! '") + name + "'.)";
  if (outunit == 0 && !earlier) {
    Status own;
    KVTO1(run, "%t", Text(second), 0, own);
  } else {
    KVTOWE(run, dest, outunit, 'x', Text(second));
  }
}

void KVDFRO(Run& run, Text action, bool& flag, int& unit, MutText name, Status& st) {
  Trace tr(run, "KVDFRO", st);
  KVRCONM& rc = run.mod<KVRCONM>();
  KVDFROM& m = run.mod<KVDFROM>();
  const std::string a(trimmed(action));
  if (a == "so" || a == "se") {
    const bool ok = a == "so";
    const int pos = ok ? 20 : 22;
    const int entry = ok ? 6 : 7;
    FixedStr<512>& keep = ok ? m.OKNAME : m.ERRNAME;
    if (flag) {
      rc.set(pos, 'y');
      rc.KVIRCON[static_cast<size_t>(entry)] = unit;
      keep = name.text();
    } else {
      rc.set(pos, 'n');
      rc.KVIRCON[static_cast<size_t>(entry)] = -1000;
      keep.blank();
    }
    return;
  }
  if (a == "?o" || a == "?e") {
    const bool ok = a == "?o";
    const int pos = ok ? 20 : 22;
    flag = rc.pos(pos) == 'y';
    name.assign(flag ? (ok ? m.OKNAME : m.ERRNAME).text() : Text(""));
    unit = rc.KVIRCON[static_cast<size_t>(ok ? 6 : 7)];
    return;
  }
  if (st.error()) return;
  tr.internal("E-Unexpected ACTION " + action.str());
}

}  // namespace kv
