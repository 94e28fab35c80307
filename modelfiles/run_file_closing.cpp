// Closing the run files at the end of a run or on the error exit: what the
// run completed is kept, scratch files are deleted, a file left incomplete
// is deleted after an error (or kept with a notice where it holds the
// user's results), and the user is told which Command file the inputs came
// from.
#include <string>

#include "core/file_layer.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/run_options.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/run_file_flags.hpp"
#include "startup/close_position.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"

namespace kv {

namespace {

// How a file the run wrote but did not complete is named: a FIFO or a
// device keeps nothing of what it was sent, so it is not completed; a file
// keeps what was written.
Text left_incomplete(std::string_view disk) {
  switch (fl_stream_kind(disk)) {
    case 'f':
      return "%%Information. Not completed: FIFO";
    case 'c':
      return "%%Information. Not completed: device";
    default:
      return "%%Information. Retained (possibly incomplete) file";
  }
}

}  // namespace

void QGCMF(Run& run, const RunFileModel& m, Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGCVLM& cv = run.mod<QGCVLM>();
  QGRFLG& fl = run.mod<QGRFLG>();
  QGBAS1& qb = run.mod<QGBAS1>();
  QGMEMWF& mw = run.mod<QGMEMWF>();
  const bool entered = st.error();
  bool failed = entered;
  const Text disposition = run.get<QGDEBG>().DEBG[124] != 0 ? "keep" : "delete";

  // Every close uses a status of its own; the first error of the run stays
  // in st, else the last failure here.
  auto keep_failure = [&](const Status& cs) {
    if (!cs.error()) return;
    failed = true;
    fl_set_outputs_complete(run, false);
    if (!entered) st = cs;
  };
  // A file the run deletes (a scratch file, a new file it gives up) is
  // closed after an error with the run's error in its status, where a
  // failed close is silent: the user needs the run's error, not the fate
  // of a file that goes all the same. Any other close fails aloud.
  // true when the close failed.
  auto close = [&](bool& flag, int unit, Text how, bool rewind = true) {
    if (!flag) return false;
    flag = false;
    const bool quiet = failed && eq_fixed(how, "delete");
    Status cs = quiet ? st : Status();
    if (rewind) {
      CLSEQ(run, unit, how, cs);
    } else {
      CLFILE(run, unit, how, cs);
    }
    if (!quiet) keep_failure(cs);
    return cs.error();
  };
  // A file still open that a run without error must have completed.
  auto should_be_kept = [&](Text status) {
    Status cs;
    cs.set(status);
    KVPGER(run, 0);
    PERETM(run, "QGCMF ", cs.text());
    keep_failure(cs);
  };

  close(fl[RunFile::AxsOpen], f.AXSUN, "keep");
  close(fl[RunFile::AxtOpen], f.AXTUN, "keep");
  close(f.RDTOPEN, f.RDTUN, "delete");
  close(f.EXSOPEN, f.EXSUN, "delete");
  close(qb.ASSERTFAILOPEN, qb.ASSERTFAILUNIT, qb.NUMHEADASSERTFAILWRITTEN > 0 ? "keep" : "delete");
  close(fl[RunFile::DwkOpen], f.DWKUN, "delete", false);
  // An existing Equations file is an input of the run: kept, whatever the
  // outcome (also when its BCV file was not found).
  if (fl[RunFile::EqOpen]) {
    if (f.USOEBC || f.EQREAD) {
      close(fl[RunFile::EqOpen], f.EQSUN, "keep");
    } else {
      if (!failed) should_be_kept("E-EQS should be kept");
      close(fl[RunFile::EqOpen], f.EQSUN, "delete");
      KVTOWE(run, 't', 0, 'x', "(Incomplete new Equations file has been deleted.)");
    }
  }
  if (fl[RunFile::BcvOpen]) {
    if (f.USOEBC) {
      close(fl[RunFile::BcvOpen], f.BCVUN, "keep");
    } else {
      close(fl[RunFile::BcvOpen], f.BCVUN, "delete");
      KVTOWE(run, 't', 0, 'x', "(Incomplete new BCV file has been deleted.)");
    }
  }
  if ((m.PGDSIM || m.SOLSTEP) && fl[RunFile::SolOpen]) {
    if (failed) {
      close(fl[RunFile::SolOpen], f.SLNUN, "delete");
    } else {
      should_be_kept("E-SLN should be kept");
      fl[RunFile::SolOpen] = false;
    }
  }
  close(fl[RunFile::SwkOpen], f.SWKUN, "delete");
  close(fl[RunFile::PwkOpen], f.PWKUN, "delete");
  if (cv.SLCOPEN) {
    if (cv.SLCDONE && fl_connected(run, cv.SLCUN)) {
      Status cs;
      KVIEFN(run, 0, cv.SLCUN, "SLC file is", cs);
      KVFNRP(run, "SLC file", cv.SLCUN, cs);
      keep_failure(cs);
      close(cv.SLCOPEN, cv.SLCUN, "keep");
    } else {
      close(cv.SLCOPEN, cv.SLCUN, "delete");
    }
  }
  // A CVL file its writer has not completed holds what was written so far:
  // kept, and said so.
  if (cv.CVLOPEN) {
    if (fl_connected(run, cv.SLCUN) && failed) {
      // One to which the run wrote nothing of its own goes.
      Status cs;
      close_new_after_error(run, cv.SLCUN, left_incomplete(fl_disk_name(run, cv.SLCUN)), cs);
      keep_failure(cs);
    } else if (fl_connected(run, cv.SLCUN)) {
      Status cs;
      KVIEFN(run, 0, cv.SLCUN, left_incomplete(fl_disk_name(run, cv.SLCUN)), cs);
      keep_failure(cs);
      close(cv.CVLOPEN, cv.SLCUN, "keep");
    } else if (!f.CVLFILE.is_blank()) {
      // Its close failed: the file is no longer on the unit. It stays
      // under its temporary name, named once.
      const std::string temp = fl_staged_temp(run, f.CVLFILE.trim());
      Status cs;
      const std::string disk = temp.empty() ? fl_absolute(f.CVLFILE.trim()) : temp;
      KVIEFS(run, 0, disk, left_incomplete(disk), cs);
      if (!temp.empty()) fl_stage_noticed(run, temp);
    }
    cv.CVLOPEN = false;
  }
  if (fl[RunFile::DisplayOpen]) {
    // A Display file under a temporary name is named once the outputs are
    // settled, as it is on the disk then (KVSTOP); one written under its
    // own name, now. Said once, also where the close-down begins again (an
    // allocation that failed in it).
    const std::string disk = fl_disk_name(run, f.DSPUN);
    if (!f.DSPNAMED) {
      f.DSPNAMED = true;
      if (!fl_stage_role(run, f.DSPUN, "Display file is")) {
        Status cs;
        KVIEFN(run, 0, f.DSPUN, "Display file is", cs);
        keep_failure(cs);
      }
    }
    // A close that fails leaves the file as far as it was written. A FIFO
    // or device keeps nothing more once one of its writes failed (its
    // reader went at a write or at the close): said also where that was
    // not the run's first failure.
    const bool before = failed;
    const bool stream = fl_is_stream(run, f.DSPUN);
    const bool cut_short = stream && fl_write_failed(run, f.DSPUN);
    const bool unclosed = close(fl[RunFile::DisplayOpen], f.DSPUN, "keep");
    if (((failed && !before) || (stream && (cut_short || unclosed))) && !disk.empty()) {
      Status ns;
      KVIEFS(run, 0, disk, left_incomplete(disk), ns);
      fl_stage_noticed(run, disk);
    }
  }
  close(fl[RunFile::IwkOpen], f.IWKUN, "delete");
  close(fl[RunFile::EwkOpen], f.EWKUN, "delete");
  close(fl[RunFile::E2kOpen], f.E2KUN, "delete");
  close(fl[RunFile::PnOpen], f.PNSUN, "delete");
  close(fl[RunFile::EnOpen], f.ENSUN, "delete");
  const std::pair<bool*, std::pair<bool*, int*>> work[] = {
      {&mw.USEFGAWK, {&mw.FGAWKOPEN, &mw.FGAWKUN}},
      {&mw.USEMVWK, {&mw.MVWKOPEN, &mw.MVWKUN}},
      {&mw.USESOL1WK, {&mw.SOL1WKOPEN, &mw.SOL1WKUN}},
      {&mw.USEMSTSOLWK, {&mw.MSTSOLWKOPEN, &mw.MSTSOLWKUN}},
  };
  // Kept for debugging, a work file is no longer a scratch file.
  const bool keepwork = eq_fixed(disposition, "keep");
  auto close_work = [&](bool& flag, int unit) {
    if (flag && keepwork) fl_keep_scratch(run, fl_name(run, unit));
    close(flag, unit, disposition);
  };
  for (const auto& [use, of] : work)
    if (*use) close_work(*of.first, *of.second);
  // The condensation work file is a scratch file: deleted after an error
  // too (kept only for debugging).
  if (mw.ISCNDWKFIL) {
    if (keepwork) {
      fl_keep_scratch(run, mw.CNDWKFIL.trim());
    } else {
      Status cs;
      int u = 0, opened = 0, rl = 0;
      KVUNI2(run, "new", u, "CNDWKU", cs);
      if (!cs.error()) OPSEQ(run, u, mw.CNDWKFIL, "old", "unformatted", 0, rl, opened, cs);
      if (!cs.error() && opened) CLSEQ(run, u, disposition, cs);
      keep_failure(cs);
    }
    mw.ISCNDWKFIL = false;
  }
  if (mw.USESIMWK) close_work(mw.SIMWKOPEN, mw.SIMWKUN);

  bool cmf = false;
  Status cs;
  KVCMDF(run, cmf, cs);
  if (cmf) {
    const Text name(run.get<KVBAS1>().CMDFIL.trim());
    if (failed) {
      KVTOWE(run, 't', 0, 'x', " ");
      KVTOWE(run, 't', 0, 'x', "Inputs have been taken from the Command file");
      KVTOWE(run, 't', 0, 'x', name);
    } else {
      KVTO1(run, "\\n (Inputs have been taken from the Command file\\b '%t')", name, 0, cs);
      keep_failure(cs);
    }
  }
}

}  // namespace kv
