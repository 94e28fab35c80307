// Report-file name lines, file-name messages and the files to delete.
#include "startup/report_file.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  if (name.size() > 522) name.resize(522);
  KVTOWE(run, 'u', outunit, 'x', " ");
  say_notice(run, outunit, "(" + message.str(), name, ".)", outunit == 0 && !st.error());
}

void say_notice(Run& run, int outunit, std::string_view head, std::string_view name,
                std::string_view tail, bool engine) {
  const bool comment = outunit != 0;
  const std::string first = comment ? "! " : "";
  std::string whole = first;
  whole.append(head).append(" '").append(name).append("'").append(tail);
  std::vector<std::string> lines;
  if (whole.size() <= kNoticeWidth) {
    lines.push_back(std::move(whole));
  } else {
    // The words, each with the blanks before it; the name is one word
    // with the end of the tail that touches it, and begins a line.
    const size_t indent = std::min(head.find_first_not_of(' '), head.size());
    std::vector<std::string> words;
    auto split = [&](std::string_view t) {
      for (size_t at = 0; at < t.size();) {
        const size_t begin = std::min(t.find_first_not_of(' ', at), t.size());
        const size_t end = std::min(t.find(' ', begin), t.size());
        words.emplace_back(t.substr(at, end - at));
        at = end;
      }
    };
    split(head.substr(indent));
    const size_t named = words.size();
    const size_t joined = std::min(tail.find(' '), tail.size());
    words.push_back(" '" + std::string(name) + "'" + std::string(tail.substr(0, joined)));
    split(tail.substr(joined));
    const std::string further = (comment ? "!" : "") + std::string(indent + 1, ' ');
    std::string line = first + std::string(head.substr(0, indent));
    for (size_t i = 0; i < words.size(); ++i) {
      std::string_view w = words[i];
      if (i == named || (i > 0 && line.size() + w.size() > kNoticeWidth)) {
        lines.push_back(std::move(line));
        line = further;
        w.remove_prefix(std::min(w.find_first_not_of(' '), w.size()));
      } else if (i == 0) {
        w.remove_prefix(std::min(w.find_first_not_of(' '), w.size()));
      }
      line.append(w);
    }
    lines.push_back(std::move(line));
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && engine) {
      Status own;
      KVTO1(run, "%t", Text(lines[i]), 0, own);
    } else {
      KVTOWE(run, 'u', outunit, 'x', Text(lines[i]));
    }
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
