// Closing, rewinding, backspacing, ending and appending-position of files.
#include "startup/close_position.hpp"

#include <string>
#include <vector>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "startup/report_file.hpp"

namespace kv {

// Files on units are closed and positioned here, with failures printed through the KVTO family and
// left in st as E- texts. CLSEQ rewinds with KVREW and hands over to CLFILE, which chooses between
// keep and delete, closes the file and then tells the unit table through KVUNI2. Both look at st
// on entry: an error the caller brings, or a run that is stopping, lets them carry on past trouble
// that would otherwise end them. ENDSEQ builds on KVREW too, reading the file twice to stop after
// its last record.
void CLFILE(Run& run, int unit, Text status, Status& st) {
  Trace tr(run, "CLFILE", st);
  bool stopping = false;
  KVISTP(run, stopping);
  // Taken before the first call here that is handed st, so an error brought by the caller can be
  // told from one raised below.
  bool fatal = st.error();
  int connected = 0;
  KVFLATUN(run, unit, 1, "internal", connected, st);
  if (st.error()) {
    if (!fatal && !stopping) return;
    // While the run stops the file is still closed; the error goes on
    // without a trace line of this routine.
    fatal = true;
    tr.traced();
  }
  char action = ' ';
  if (eq_fixed(status, "keep"))
    action = 'k';
  else if (eq_fixed(status, "delete"))
    action = 'd';
  else if (fatal) {
    // With an earlier error an unknown status keeps the file and adds no error; without one it is
    // refused in the next branch.
    action = 'k';
    KVTOWE(run, 't', 0, 'x', " (In subroutine CLFILE,");
    KVTOWE(run, 't', 0, 'x', "  status set to 'keep' for file in fatal error situation.)");
  } else {
    KVPGER(run, 0);
    KVTOWE(run, 't', 0, 'x', " Status must be lowercase 'keep' or 'delete'");
    tr.fail("E-Unexpected status");
    fatal = true;
    if (!stopping) return;
  }
  if (action == 'k') {
    // The question is asked with a status of its own, so its failure cannot overwrite an error
    // already in st.
    Status own;
    FixedStr<1> answer;
    int u = unit;
    KVUNI2(run, "tempc?", u, answer, own);
    if (own.error()) {
      if (!fatal) {
        st = own;
        return;
      }
      // After an earlier error, a failed question counts as "no" and the file is kept.
      answer = "n";
    }
    if (answer == "y") action = 'd';
  }
  if (action != ' ') {
    // The unit is free after the close, also a failed one: its file is
    // named from here.
    const std::string name = fl_name(run, unit), disk = fl_disk_name(run, unit);
    const int ios = fl_close(run, unit, action == 'd');
    if (ios > 0) {
      // A failed close on top of an earlier error goes unreported, so st still holds the first
      // error.
      if (fatal) return;
      KVTOWE(run, 't', 0, 'x', " ");
      KVTOWE(run, 't', 0, 'x',
             "   ** ERROR closing file attached to unit number " + right_int(unit, 6) + ".");
      if (!disk.empty()) report_file_names(run, "      (", "The file is", ".)", disk, name);
      KVTOWE(run, 't', 0, 'x', "      (IOSTAT value is " + right_int(ios, 6) + ".)");
      KVTIOS(run, ios);
      tr.fail("E-Error closing unit");
      return;
    }
  }
  Status own;
  FixedStr<1> none;
  int u = unit;
  KVUNI2(run, "nottempc", u, none, own);
  if (own.error() && !fatal) st = own;
}

void CLSEQ(Run& run, int unit, Text status, Status& st) {
  Trace tr(run, "CLSEQ", st);
  bool stopping = false;
  KVISTP(run, stopping);
  bool fatal = st.error();
  // An error ends the routine, but while the run stops: the file is then
  // still closed and the error goes on without a trace line of this routine.
  auto failed = [&]() {
    // Three outcomes: no error goes on, a new error in a running program ends the routine, and an
    // error that was there before or comes while stopping is noted and passed over. Once fatal is
    // set, no later step can end the routine early.
    if (!st.error()) return false;
    if (!fatal && !stopping) return true;
    fatal = true;
    tr.traced();
    return false;
  };
  int connected = 0;
  KVFLATUN(run, unit, 1, "internal", connected, st);
  if (failed()) return;
  KVREW(run, unit, st);
  if (failed()) return;
  CLFILE(run, unit, status, st);
  // The result is not needed after the last step; the call is made for its tr.traced().
  failed();
}

// The first pass counts records up to end of file, the second reads just that many after a rewind.
// With three records the fourth read gives -1, count is 3, and the second pass stops after record
// three without meeting the end again.
void ENDSEQ(Run& run, int unit, Text kind, int& positioned, Status& st) {
  Trace tr(run, "ENDSEQ", st);
  positioned = 0;
  char k = ' ';
  const char* kinds[] = {"header", "formatted", "unformatted"};
  for (const char* w : kinds) {
    int eq = 0;
    ICCHEQ(kind, w, eq, st);
    if (st.error()) return;
    if (eq) {
      // "header" and "unformatted" are both read by skipping records; "formatted" is read line by
      // line.
      k = (w[0] == 'f') ? 'f' : 'u';
      break;
    }
  }
  if (k == ' ') {
    return tr.fail("E-UNEXPECTED FILE TYPE");
  }
  // One record read: -1 at end of file, positive on error, else 0.
  auto read_one = [&]() {
    if (k == 'u') return rl_skip(run, unit);
    std::string line;
    return fl_read_line(run, unit, line);
  };
  auto read_error = [&](int ios) {
    Status own;
    KVTO2(run, "\\n  **STOP since error during read from unit number %i.",
          "\\n     (IOSTAT value is %i.)", " ", " ", unit, ios, own);
    if (own.error()) {
      st = own;
      return;
    }
    tr.fail("E-Read error");
  };
  KVREW(run, unit, st);
  if (st.error()) return;
  long long count = 0;
  for (;;) {
    const int ios = read_one();
    if (ios == -1) break;
    if (ios > 0) return read_error(ios);
    ++count;
  }
  KVREW(run, unit, st);
  if (st.error()) return;
  for (long long i = 0; i < count; ++i) {
    const int ios = read_one();
    if (ios > 0) return read_error(ios);
    // The second pass never reads more than the first counted, so an end of file here means the
    // file gave fewer records than before.
    if (ios == -1) {
      KVTO(run, "\\n Premature end-of-file on second pass", st);
      if (st.error()) return;
      KVTO2(run, "  (Unit number is %i, IOSTAT value is %i.)", "\\x", " ", " ", unit, ios, st);
      if (st.error()) return;
      return tr.fail("E-Premature EOF");
    }
  }
  // Set only here; every earlier return leaves the 0 from the start.
  positioned = 1;
}

// Stops at the first failing step, so fewer than count records may have been passed. A count of
// zero or less does nothing.
void KVBSP(Run& run, int unit, int count, Status& st) {
  Trace tr(run, "KVBSP", st);
  for (int i = 1; i <= count; ++i) {
    const int ios = fl_backspace(run, unit);
    if (ios > 0) {
      Status own;
      KVTO2(run, "\\n  ** ERROR backspacing file attached to unit number %i.",
            "\\n     (IOSTAT value is %i.)", " ", " ", unit, ios, own);
      KVTUN(run, unit);
      KVTIOS(run, ios);
      return tr.fail("E-ERROR backspacing file");
    }
  }
}

void KVREW(Run& run, int unit, Status& st) {
  Trace tr(run, "KVREW", st);
  const int ios = fl_rewind(run, unit);
  if (ios <= 0) return;
  // The rewind has been tried by now, whatever st held; an earlier error only silences the report.
  if (st.error()) return;
  KVTOWE(run, 't', 0, 'x', " ");
  KVTOWE(run, 't', 0, 'x',
         "   ** ERROR rewinding file attached to unit number " + right_int(unit, 6) + ".");
  KVTUN(run, unit);
  KVTOWE(run, 't', 0, 'x', "      (IOSTAT value is " + right_int(ios, 6) + ".)");
  KVTIOS(run, ios);
  tr.fail("E-ERROR REWINDING FILE");
}

void KVWNDF(Run& run, int unit, Status& st) {
  Trace tr(run, "KVWNDF", st);
  const int ios = fl_endfile(run, unit);
  if (ios > 0) {
    KVEFER(run, unit, ios, st);
    tr.fail();
  }
}

void close_new_after_error(Run& run, int unit, Text message, Status& st) {
  if (!fl_outputs_complete(run) && fl_only_opening(run, unit)) {
    // The disk name is fetched before the close, since afterwards the unit no longer leads to it.
    const std::string disk = fl_disk_name(run, unit);
    // The closing gets a fresh status that is then dropped: whether the file still exists decides
    // which notice is given.
    Status cs;
    CLSEQ(run, unit, "delete", cs);
    const bool gone = !fl_exists(disk);
    if (!gone) fl_stage_noticed(run, disk);
    KVIEFS(run, 0, disk, gone ? Text("Removed empty file") : message, st);
    return;
  }
  // The notice is given the unit, so it comes before the close frees that unit.
  KVIEFN(run, 0, unit, message, st);
  CLSEQ(run, unit, "keep", st);
}

}  // namespace kv
