// End of the run: pending problems and warnings, closing of the Stored-input
// file, the file storing inputs, the LOG and Report files, the file named for
// deletion by the outcome, the completion line, and the exit code (thrown as
// RunEnd, caught by main).
#include "startup/end_of_run.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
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
#include "startup/input_lines.hpp"
#include "startup/report_file.hpp"

namespace kv {

namespace {

void term(Run& run, Text line) { KVTOWE(run, 't', 0, 'x', line); }

// Ends the file on unit at byte at again, also after a failed write: what
// its buffer still held is dropped and the file it writes (its own, under
// whichever name it has now) is cut there.
void cut_back(Run& run, int unit, int64_t at) { fl_cut(run, unit, at); }

// Says why an output could not take its name.
void not_taken(Run& run, const FlCommit& c) {
  term(run, " ");
  say_notice(run, 0, " %% Output file", c.name, " could not take its name:");
  term(run, Text("  " + fl_iomsg(c.ios) + "."));
  if (c.ios != kIosReplaced) say_notice(run, 0, "  (It is kept as", c.temp, ".)");
}

// Says where an output and its earlier file are when its rename could not
// be put back after another failed: the name keeps the run's new file.
void say_stuck(Run& run, const FlCommit& c) {
  term(run, " ");
  say_notice(run, 0, " %% Output file", c.name,
             " keeps this run's file: it could not be put back.");
  if (!c.kept.empty()) say_notice(run, 0, "  (Its earlier file is kept as", c.kept, ".)");
}

// What went with an output's taking its name: the earlier file of the name
// and the temporary files that runs which did not complete it left.
// True when a line was written.
bool say_replaced(Run& run, const FlCommit& c) {
  if (c.replaced) {
    Status own;
    KVTO1(run, "\\n  (Existing file \\b'%s'\\b has been deleted.)",
          Text(c.given.empty() ? c.name : c.given), 0, own);
  }
  if (c.stale > 0)
    say_notice(run, 0,
               "  (Removed " + std::to_string(c.stale) + (c.stale == 1 ? " file" : " files") +
                   " left by runs that did not complete",
               c.name, ".)");
  return c.replaced || c.stale > 0;
}

// What the run put back, before it staged its outputs, of the sets that
// runs killed with their guardians inside their commits left mixed: each
// folder once, with each file.
void say_put_back(Run& run) {
  for (const FlPutBack& p : fl_put_back(run)) {
    term(run, " ");
    say_notice(run, 0, "(A run that ended inside its commit left its outputs mixed in folder",
               p.folder, ": they are put back.)");
    for (const std::string& n : p.back)
      say_notice(run, 0, "  (File", n, " holds its earlier file again.)");
    for (const auto& [n, e] : p.kept) {
      say_notice(run, 0, "  (File", n, " could not be put back: it keeps what it holds,");
      say_notice(run, 0, "   and its earlier file is kept as", e, ".)");
    }
  }
}

// The outputs written under temporary names. After a run without error
// they take their names in one step (fl_commit_all), the earlier files of
// the names going only now; where any of them cannot, or after an error,
// none does: each stays under its temporary name, named in a notice, and
// the earlier file is untouched (unless the run's outputs are complete
// and its error is about its results: they take their names then, as
// after a run without error). The LOG and Report files, the record of
// the run, take their names either way, unless their own checks fail (an
// input of the run is the file they would replace, or a write of theirs
// failed).
void settle_outputs(Run& run, Status& st) {
  say_put_back(run);
  // After an error, an output to which the run wrote nothing of its own
  // goes (unless the outputs are complete all the same).
  const bool remove_empty = st.error() && !fl_outputs_complete(run);
  std::vector<std::string> all, records;
  for (const FlStaged& e : run.get<KVFLAY>().staged) {
    if (e.held) continue;
    all.push_back(e.name);
    if (e.always) records.push_back(e.name);
  }
  std::vector<FlCommit> done, failed;
  const bool take_all = !st.error() || fl_outputs_complete(run);
  if (take_all && fl_commit_all(run, all, done)) {
    records.clear();
    // A failed write to the screen from here on says that they are complete.
    if (!done.empty()) console_after_commit(run);
  } else {
    if (!st.error()) st.set("E-Output file not completed");
    for (const FlCommit& c : done)
      if (c.ios != 0) failed.push_back(c);
    for (const FlCommit& c : done)
      if (c.stuck) say_stuck(run, c);
    done.clear();
  }
  // The outputs that took their names with the run's outputs; the record
  // of the run that takes its name alone after an error is named at the end.
  const size_t outputs = done.size();
  // The record of the run alone: the two together, else each by itself.
  std::vector<FlCommit> one;
  if (!records.empty() && !fl_commit_all(run, records, one)) {
    one.clear();
    for (const std::string& name : records) {
      std::vector<FlCommit> c;
      fl_commit_all(run, {name}, c);
      one.push_back(c[0]);
    }
  }
  for (const FlCommit& c : one) {
    if (c.committed)
      done.push_back(c);
    else if (c.ios != 0 && std::none_of(failed.begin(), failed.end(),
                                        [&](const FlCommit& f) { return f.name == c.name; }))
      failed.push_back(c);
  }
  for (const FlCommit& c : failed) not_taken(run, c);
  // Each output that took its name is named by it, after what went of the
  // earlier file of the name; the Display file by its role, after the
  // others.
  bool first = true;
  for (size_t i = 0; i < outputs; ++i) {
    const FlCommit& c = done[i];
    if (!c.role.empty()) continue;
    if (say_replaced(run, c)) first = false;
    if (std::exchange(first, false)) term(run, " ");
    say_notice(run, 0, "(Output file", c.name, " is complete.)");
  }
  for (size_t i = 0; i < done.size(); ++i)
    if (i >= outputs || !done[i].role.empty()) say_replaced(run, done[i]);
  for (size_t i = 0; i < outputs; ++i) {
    Status own;
    if (!done[i].role.empty()) KVIEFS(run, 0, done[i].name, Text(done[i].role), own);
  }
  for (const std::string& dir : fl_unmarked_folders(run))
    say_notice(run, 0, "  (Folder", dir,
               " takes no marks: files left there by stopped runs are kept, but for the"
               " temporary files of outputs of runs that have ended.)");
  bool started = false;
  if (const std::string why = fl_unguarded(run, started); !why.empty()) {
    // One that was made and then did not guard says what it did, on one
    // line; one that could not be made, the call that failed.
    if (started) {
      term(run, Text("(Outputs renamed without their guardian: " + why + ".)"));
    } else {
      term(run, "(Outputs renamed without their guardian, which did not start:");
      term(run, Text(" " + why + ".)"));
    }
  }
  std::vector<std::string> left;
  for (const FlStaged& e : run.get<KVFLAY>().staged) {
    if (e.noticed || std::any_of(failed.begin(), failed.end(),
                                 [&](const FlCommit& f) { return f.temp == e.temp; }))
      continue;
    left.push_back(e.temp);
  }
  for (const std::string& temp : left) {
    // A new output to which the run wrote nothing of its own goes.
    if (remove_empty && fl_only_opening(run, temp) && fl_remove_staged(run, temp) == 0) {
      Status own;
      KVIEFS(run, 0, temp, "Removed empty file", own);
      continue;
    }
    if (const std::string role = fl_staged_role(run, temp); !role.empty()) {
      Status own;
      KVIEFS(run, 0, temp, Text(role), own);
    }
    term(run, " ");
    // The outputs of a run that went to their commit are complete: only a
    // name could not be taken.
    say_notice(run, 0,
               take_all ? "(%%Information. Retained complete file"
                        : "(%%Information. Retained (possibly incomplete) file",
               temp, ".)");
  }
}

// Duplicate headers met during the run, and the floating-point flags left
// over since the last check.
void report_late_problems(Run& run, Status& st) {
  KVBAS1& b = run.mod<KVBAS1>();
  {
    char policy = ' ', occurred = ' ';
    KVDPHS(run, 'm', policy, occurred, 0, st);
  }
  int found = 0;
  std::string desc;
  KVAPRB(run, 1, found, desc, st);
  if (found == 0) return;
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

// Summary of the problems counted as warnings.
void summarise_arithmetic_problems(Run& run, Status& st) {
  const KVBAS1& b = run.get<KVBAS1>();
  const int nprob = b.NUMBERARITHMETICPROBLEMSFOUND;
  if (b.ARITHMETICPROBLEMFATAL || nprob <= 0) return;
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

// The Stored-input file and the file storing inputs.
void close_input_files(Run& run, Status& st) {
  {
    char state = 'n';
    int unit = 0;
    KVSTI(run, state, unit, st);
    // A run that ends in error at or before its last answer from a
    // Stored-input file says which file, and how far into it.
    if (state != 'n' && st.error()) say_stored_input_at_stop(run);
    if (state != 'n') CLSEQ(run, unit, "keep", st);
  }
  bool on = false;
  int unit = 0;
  KVSIF(run, on, unit, st);
  if (on) {
    KVIEFN(run, 0, unit, "Inputs are stored on file", st);
    CLSEQ(run, unit, "keep", st);
  }
}

// Files named for deletion by the outcome: which goes is decided by the
// outcome on entry to KVSTOP.
void close_outcome_files(Run& run, bool failed_on_entry, Status& st) {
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
}

// The LOG and Report files of the run's end (unit 0 for none).
struct RecordFiles {
  char logmode = 'n';
  int logunit = 0;
  bool silent = false;
  int rptunit = 0;
};

// Finds the record files; the closing lines reach the screen unless the
// run is silent. What the LOG and Report files still hold in their buffers
// is written out before the completion line: a full disk is then known,
// and reported, before the run is said to have completed without error.
RecordFiles flush_record_files(Run& run, Status& st) {
  RecordFiles r;
  KVLOG(run, r.logmode, r.logunit, st);
  KVSIL(run, r.silent, st);
  if (!r.silent && r.logmode == 'l') {
    Status own;
    KVSLOG(run, true, r.logunit, 'b', own);
  }
  // Standard output too: without a LOG file it is the run's only record.
  const bool failed = st.error();
  if (!write_out_console(run, st) && !failed) PERETM(run, "KVSTOP", st.text());
  bool rpt = false;
  KVRPT(run, rpt, r.rptunit, st);
  if (!rpt) r.rptunit = 0;
  const bool logging = r.logmode == 'l' || r.logmode == 'b';
  if (!logging) r.logunit = 0;
  for (const int unit : {r.logunit, r.rptunit}) {
    if (unit == 0) continue;
    const int ios = fl_flush(run, unit);
    if (ios > 0 && !st.error()) {
      KVWERR(run, unit, ios, st);
      PERETM(run, "KVSTOP", st.text());
    }
  }
  return r;
}

// The closing lines: the completion line, the warnings summary and a blank
// line, for the outcome in st.
std::vector<std::string> closing_lines(Run& run, const Status& st) {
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
}

// The ends of the LOG and Report files are written and made sure of on the
// disk before anything more reaches the terminal, so that the completion
// line comes last and tells the truth. An end that does not fit is taken
// out again: a LOG cut short holds no completion line. The end of one file
// is written again when the other's failure turns the outcome into an
// error.
void end_record_files(Run& run, const RecordFiles& r, Status& st) {
  const int logunit = r.logunit, rptunit = r.rptunit;
  KVSLOG(run, false, logunit, 'n', st);
  FixedStr<75> when;
  if (logunit != 0) KVTDC(run, when, st);
  const int64_t logat = logunit != 0 ? fl_tell(run, logunit) : 0;
  const int64_t rptat = rptunit != 0 ? fl_tell(run, rptunit) : 0;
  bool logok = logunit != 0, rptok = rptunit != 0;
  for (int round = 0; round < 2 && (logok || rptok); ++round) {
    const bool failed = st.error();
    if (logok) {
      for (const std::string& line : closing_lines(run, st))
        KVTOWE(run, 'f', logunit, 'x', Text(line));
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
}

}  // namespace

void KVSTOP(Run& run, Text status) {
  stop_signals_closing();
  Status st(status);
  // Which file named for deletion goes is decided by the outcome as it was
  // on entry, before the checks below add warnings or errors of their own.
  const bool failed_on_entry = st.error();

  // Every routine can now see that the program is stopping.
  KVSSTP(run, true);
  report_late_problems(run, st);
  summarise_arithmetic_problems(run, st);
  close_input_files(run, st);
  close_outcome_files(run, failed_on_entry, st);
  const RecordFiles r = flush_record_files(run, st);

  // The outputs under temporary names take their names, or are kept under
  // them, by the outcome known now.
  settle_outputs(run, st);
  // A stop signal that came once the run's work was done, as its complete
  // outputs took their names, stopped nothing: it is said.
  if (const int sig = stop_signal_noted(); sig != 0 && !st.error())
    term(run, Text(std::string("(Signal ") + stop_signal_name(sig) +
                   " came once the outputs were complete.)"));
  end_record_files(run, r, st);
  // The LOG file as it is on the disk now: by its name once it took it,
  // else under its temporary name.
  const std::string logname = r.logunit != 0 ? fl_disk_name(run, r.logunit) : std::string();
  // What the terminal gets now is also in the LOG file: a failed console
  // only loses the text of the screen.
  if (r.logunit != 0) console_after_log(run);
  for (const int unit : {r.logunit, r.rptunit})
    if (unit != 0) CLSEQ(run, unit, "keep", st);

  // Completion line, the warnings summary and the name of the LOG file.
  if (!(r.logmode == 'l' && r.silent)) {
    for (const std::string& line : closing_lines(run, st)) term(run, Text(line));
    if (r.logunit != 0 && !r.silent) {
      KVIEFS(run, 0, logname, "Output has also been written to log file", st);
    }
  }

  // The console is flushed and the run ends with its exit code: 1 also
  // where a failed write to the screen, the record of a run without a LOG
  // file, was said on standard error, however late it came.
  const bool screen = end_console(run);
  throw RunEnd{st.error() || !screen ? 1 : 0};
}

}  // namespace kv
