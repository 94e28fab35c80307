// End of the run: pending problems and warnings, closing of the Stored-input
// file, the file storing inputs, the LOG and Report files, the file named for
// deletion by the outcome, the completion line, and the exit code (thrown as
// RunEnd, caught by main).
#include "startup/end_of_run.hpp"

#include <string>
#include <tuple>
#include <vector>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "core/stop_signals.hpp"
#include "frame/arithmetic_checks.hpp"
#include "frame/io_reports.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/warning_counter.hpp"
#include "startup/close_position.hpp"
#include "startup/date_time.hpp"
#include "startup/duplicate_policy.hpp"
#include "startup/report_file.hpp"

namespace kv {

namespace {

void term(Run& run, Text line) { KVTOWE(run, 't', 0, 'x', line); }

// Ends the file on unit at byte at again, also after a failed write: the
// file is closed (what its buffer still holds goes), opened again and cut.
void cut_back(Run& run, int unit, int64_t at) {
  const FlUnit* u = fl_unit(run, unit);
  if (!u) return;
  if (fl_seek(run, unit, at) == 0 && fl_endfile(run, unit) == 0) return;
  const std::string name = u->absname;
  FlOpenSpec how = u->how;
  fl_close(run, unit);
  how.status = FlStatus::Old;
  if (fl_open(run, unit, name, how) != 0) return;
  // Never longer than what reached the disk.
  if (at < fl_size(run, unit) && fl_seek(run, unit, at) == 0) fl_endfile(run, unit);
  fl_seek_end(run, unit);
}

// The outputs written under temporary names. After a run without error
// each takes its name, an earlier file of the name going only now; after
// an error each stays under its temporary name, named in a notice, and the
// earlier file is untouched, unless the run's outputs are complete and the
// error is about its results. The LOG and Report files take their names
// either way, unless an input of the run is the file they would replace.
void settle_outputs(Run& run, Status& st) {
  for (const std::string& name : fl_staged_names(run)) {
    const FlStaged* e = nullptr;
    for (const FlStaged& s : run.get<KVFLAY>().staged)
      if (s.name == name) e = &s;
    if (e == nullptr) continue;
    const std::string temp = e->temp, given = e->given;
    if (!e->held && (!st.error() || e->always || fl_outputs_complete(run))) {
      bool replaced = false;
      const int ios = fl_commit(run, name, replaced);
      if (ios == 0) {
        if (replaced) {
          Status own;
          KVTO1(run, "\\n  (Existing file \\b'%s'\\b has been deleted.)", Text(given), 0, own);
        }
        continue;
      }
      term(run, " ");
      term(run, Text(" %% Output file '" + name + "' could not take its name:"));
      term(run, Text("  " + fl_iomsg(ios) + "."));
      if (ios != kIosReplaced) term(run, Text("  (It is kept as '" + temp + "'.)"));
      if (!st.error()) st.set("E-Output file not completed");
      continue;
    }
    if (e->noticed) continue;
    const std::string m = "(%%Information. Retained (possibly incomplete) file";
    term(run, " ");
    if (m.size() + temp.size() < 72) {
      term(run, Text(m + " '" + temp + "'.)"));
    } else {
      term(run, Text(m));
      term(run, Text(" '" + temp + "'.)"));
    }
  }
}

}  // namespace

void KVSTOP(Run& run, Text status) {
  stop_signals_closing();
  Status st(status);
  KVBAS1& b = run.mod<KVBAS1>();
  // Which file named for deletion goes is decided by the outcome as it was
  // on entry, before the checks below add warnings or errors of their own.
  const bool failed_on_entry = st.error();

  // Every routine can now see that the program is stopping.
  KVSSTP(run, true);

  // Duplicate headers met during the run.
  {
    char policy = ' ', occurred = ' ';
    KVDPHS(run, 'm', policy, occurred, 0, st);
  }

  // Floating-point flags left over since the last check.
  {
    int found = 0;
    std::string desc;
    KVAPRB(run, 1, found, desc, st);
    if (found != 0) {
      if (!b.ARITHMETICPROBLEMFATAL) {
        term(run, "%%WARNING. Have encountered the arithmetic problem:");
        term(run, desc);
        if (!st.error()) st.set("W-Arithmetic problem");
      } else {
        term(run, "%% Have encountered the arithmetic problem:");
        term(run, desc);
        if (!st.error()) st.set("E-Arithmetic problem");
      }
    }
  }

  // Summary of the problems counted as warnings.
  const int nprob = b.NUMBERARITHMETICPROBLEMSFOUND;
  if (!b.ARITHMETICPROBLEMFATAL && nprob > 0) {
    term(run, " ");
    term(run, " %%WARNING. There have been " + right_int(nprob, nprob >= 10000 ? 9 : 4) +
                  " arithmetic problems.");
    if (nprob <= 20) {
      term(run, " Search for \"arithmetic problem\" in your LOG file to see them.");
    } else {
      term(run, " Search for \"arithmetic problem\" in your LOG file ");
      term(run, "  to see the first " + right_int(20, 5) + " of these.");
    }
    if (!st.error()) {
      KVWRN(run, "in", 1);
      st.set("W-Have been arithmetic problems");
    }
  }

  // Stored-input file.
  {
    char state = 'n';
    int unit = 0;
    KVSTI(run, state, unit, st);
    if (state != 'n') CLSEQ(run, unit, "keep", st);
  }

  // File storing inputs.
  {
    bool on = false;
    int unit = 0;
    KVSIF(run, on, unit, st);
    if (on) {
      KVIEFN(run, 0, unit, "Inputs are stored on file", st);
      CLSEQ(run, unit, "keep", st);
    }
  }

  // Files named for deletion by the outcome.
  for (const char* which : {"?o", "?e"}) {
    bool named = false;
    int unit = 0;
    FixedStr<512> name;
    KVDFRO(run, which, named, unit, name, st);
    if (!named) continue;
    const bool on_success = which[1] == 'o';
    if (on_success != failed_on_entry) {
      term(run, " ");
      term(run, on_success ? "(Ran ok so deleting specified file)"
                           : "(Ran with error so deleting specified file)");
      term(run, "(Specified file is " + std::string(name.trim()));
      CLSEQ(run, unit, "delete", st);
    } else {
      CLSEQ(run, unit, "keep", st);
    }
  }

  // The closing lines reach the screen unless the run is silent.
  char logmode = 'n';
  int logunit = 0;
  bool silent = false;
  KVLOG(run, logmode, logunit, st);
  KVSIL(run, silent, st);
  if (!silent && logmode == 'l') {
    Status own;
    KVSLOG(run, true, logunit, 'b', own);
  }

  // What the LOG and Report files still hold in their buffers is written
  // out before the completion line: a full disk is then known, and reported,
  // before the run is said to have completed without error.
  bool rpt = false;
  int rptunit = 0;
  KVRPT(run, rpt, rptunit, st);
  if (!rpt) rptunit = 0;
  const bool logging = logmode == 'l' || logmode == 'b';
  if (!logging) logunit = 0;
  for (const int unit : {logunit, rptunit}) {
    if (unit == 0) continue;
    const int ios = fl_flush(run, unit);
    if (ios > 0 && !st.error()) {
      KVWERR(run, unit, ios, st);
      PERETM(run, "KVSTOP", st.text());
    }
  }

  // The outputs under temporary names take their names, or are kept under
  // them, by the outcome known now.
  settle_outputs(run, st);

  // The closing lines: the completion line, the warnings summary and a
  // blank line, for the outcome in st.
  auto closing = [&]() {
    std::vector<std::string> v{" ", st.error() ? " (The program terminated with an error.)"
                                               : " (The program has completed without error.)"};
    int nwarn = 0;
    KVWRN(run, "hm", nwarn);
    if (nwarn > 0) {
      v.push_back(" (There were " + right_int(nwarn, 9) + " warnings.)");
      v.emplace_back(" (If you have a LOG file, search for '%%W' to see them.)");
      char apn = ' ';
      KVAPN(run, apn);
      if (apn == 'T') v.emplace_back(" (Alternatively, search the Information file for '%%W'.)");
      if (st.warning()) {
        const int n = QBSLL(st.text());
        v.emplace_back(" (The last was:");
        v.push_back("  '" + st.text().sub(3, n < 3 ? 3 : n).str() + "')");
      }
    }
    v.emplace_back(" ");
    return v;
  };

  // The ends of the LOG and Report files are written and made sure of on
  // the disk before anything more reaches the terminal, so that the
  // completion line comes last and tells the truth. An end that does not
  // fit is taken out again: a LOG cut short holds no completion line. The
  // end of one file is written again when the other's failure turns the
  // outcome into an error.
  KVSLOG(run, false, logunit, 'n', st);
  FixedStr<75> when;
  if (logunit != 0) KVTDC(run, when, st);
  const int64_t logat = logunit != 0 ? fl_tell(run, logunit) : 0;
  const int64_t rptat = rptunit != 0 ? fl_tell(run, rptunit) : 0;
  bool logok = logunit != 0, rptok = rptunit != 0;
  for (int round = 0; round < 2 && (logok || rptok); ++round) {
    const bool failed = st.error();
    if (logok) {
      for (const std::string& line : closing()) KVTOWE(run, 'f', logunit, 'x', Text(line));
      KVTOWE(run, 'f', logunit, 'x', " ");
      KVTOWE(run, 'f', logunit, 'x', " This run ended " + std::string(when.trim()));
    }
    if (rptok) {
      if (!st.error()) {
        KVTOWE(run, 'f', rptunit, 'a', "Status = ok");
      } else {
        KVTOWE(run, 'f', rptunit, 'a', "Status = error");
        const std::string line = "Error = " + st.str();
        KVTOWE(run, 'f', rptunit, 'a', Text(line).sub(1, 100));
      }
    }
    for (const auto& [unit, at, ok] :
         {std::tie(logunit, logat, logok), std::tie(rptunit, rptat, rptok)}) {
      if (!ok) continue;
      const int ios = fl_flush(run, unit);
      if (ios == 0) continue;
      ok = false;
      if (!st.error()) {
        KVWERR(run, unit, ios, st);
        PERETM(run, "KVSTOP", st.text());
      }
      cut_back(run, unit, at);
    }
    if (st.error() == failed) break;
    // The outcome changed: the ends written so far go.
    for (const auto& [unit, at, ok] :
         {std::tie(logunit, logat, logok), std::tie(rptunit, rptat, rptok)})
      if (ok) cut_back(run, unit, at);
  }
  // The LOG file as it is on the disk now: by its name once it took it,
  // else under its temporary name.
  const std::string logname = logunit != 0 ? fl_disk_name(run, logunit) : std::string();
  for (const int unit : {logunit, rptunit})
    if (unit != 0) CLSEQ(run, unit, "keep", st);

  // Completion line, the warnings summary and the name of the LOG file.
  if (!(logmode == 'l' && silent)) {
    for (const std::string& line : closing()) term(run, Text(line));
    if (logunit != 0 && !silent) {
      KVIEFS(run, 0, logname, "Output has also been written to log file", st);
    }
  }

  // The console is flushed and the run ends with its exit code.
  run.out->flush();
  throw RunEnd{st.error() ? 1 : 0};
}

}  // namespace kv
