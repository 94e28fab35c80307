// The close-down of the main program and its error exits.
#include <algorithm>

#include "core/file_layer.hpp"
#include "core/stop_signals.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "includes/run_flags.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/memory_reports.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/model_tables.hpp"
#include "modules/work_file_swaps.hpp"
#include "program/main_state.hpp"
#include "program/main_steps.hpp"
#include "program/simulation_steps.hpp"
#include "simulation/accuracy_report.hpp"
#include "simulation/convergence_report.hpp"
#include "simulation/solve_context.hpp"
#include "startup/date_time.hpp"
#include "startup/end_of_run.hpp"
#include "startup/memory_probe.hpp"
#include "startup/report_file.hpp"

namespace kv {

namespace {

// The data files (once their table exists) and the run files: kept,
// deleted or reported as the status says. Both keep an error already in
// the status.
void close_files(Run& run, Status& st) {
  if (run.get<QGPROGM>().FILETABLE != 0) {
    const int units[4] = {0, 0, 0, 0};
    QGCDFE(run, false, units, st);
  }
}

}  // namespace

void close_down(Run& run) {
  Status& st = run.mod<KVMAIN1>().ERRMES;
  const QGPROGM& m = run.get<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  const RunOptions& o = m.OPTS;
  const QGSOLM& sm = run.get<QGSOLM>();

  // The CPU time of the whole run.
  float now = 0.0f;
  KVCPU(run, now, st);
  check(run, st);
  if (o.reportCpu != 0) {
    KVTOG(run, 't', 0, " [Total CPU is %r seconds.]", "\\x", "\\x", " ", " ", " ", 0, 0,
          now - x.CPURUN, 0.0f, st);
    check(run, st);
  }
  // The data files at the end of the run.
  close_files(run, st);
  check(run, st);
  // The compressions of the sparse routines (a simulation's).
  const KVBAS1& b = run.get<KVBAS1>();
  if (b.PGKNOWSCPUTIMES && b.TOTALCPUFORCOMPRESSIONSMA48A > 150.0f) {
    KVTOG(run, 't', 0, "\\n Total CPU time for compressions %t %r seconds.",
          "\\n  You might like to consider not allowing compressions\\n%t",
          "\\n  [See the section in KVD-5 about compressions in MA48.]", "in MA48A was about",
          "   {though larger values of MMNZ may then be needed).", " ", 0, 0,
          b.TOTALCPUFORCOMPRESSIONSMA48A, 0.0f, st);
    check(run, st);
  }
  // A simulation reports the smallest sizes of the sparse arrays that
  // would have done, and the total memory again; so does a run that only
  // makes the Equations file.
  minimum_sparse_sizes(run, st);
  check(run, st);
  if (run.get<RVINC1>().PGDSIM || x.ACTIONS.equationsNoSim != 0) {
    TMemInput tm;
    tm.AUTOACC = sm.AUTOACC;
    tm.NSUB = std::max(1, o.subintervals);
    tm.SIM = run.get<RVINC1>().PGDSIM;
    tm.MA48 = o.useMA48;
    sparse_sizes(run, tm);
    QGTMEM(run, tm, st);
    check(run, st);
  }
  // Convergence problems of a run with several subintervals.
  if (m.NSUBINTERVALS > 1 || sm.AUTOACC) {
    const bool onfile = run.get<QGMEMWF>().USEMVWK;
    if (onfile) QGARMV(run, 1, st);
    if (!st.error()) QGWMVE(run, st);
    if (!st.error() && onfile) QGWDMV(run, st);
    check(run, st);
  }
  // The range-check and assertion warnings of the run.
  QGERWA(run, st);
  check(run, st);
  // A structurally singular left-hand side whose equations were modified.
  structurally_singular_report(run, st);
  check(run, st);
  // Accuracy too low at the end of the last subinterval: the fatal stop,
  // now that every file of the run is complete.
  accuracy_too_low(run, st);
  check(run, st);
  // The run files; a failure here still ends the run with exit code 1.
  QGCMF(run, x.FILES, st);
  // A simulation then sums up the equations not solved accurately.
  // Its stop, and that of the shock checks below, are about the results:
  // the run's outputs are complete and take their names.
  if (run.get<RVINC1>().PGDSIM && o.warnHowWell != 0 && !st.error()) {
    VORENS(run, run.get<QGSOLVE>().ACCWARN, st);
    if (st.error()) fl_set_outputs_complete(run, true);
  }
  // Debug option 95: the memory in use at the end.
  if (run.get<QGDEBG>().DEBG[95] != 0) {
    Status own;
    float mb = 0.0f;
    KVHMEM(run, "at the end", mb, own);
  }
  // A breach of the closure or the shocks found in a solution.
  if (!st.error()) {
    shock_check_report(run, st);
    if (st.error()) {
      fl_set_outputs_complete(run, true);
      main_error_exit(run, MainExit::Internal, st);
    }
  }
  // The end of the run: exit code 0, or 1 after an error.
  KVSTOP(run, st.text());
}

void main_error_exit(Run& run, MainExit kind, Status& st) {
  stop_signals_closing();
  QGPROGM& m = run.mod<QGPROGM>();
  // The LOG file reported unless it was, the fatal banner of an internal
  // error, the trace line.
  if (m.LOGREPORTED == 0) {
    Status own;
    KVLFRP(run, own);
  }
  // The main program writes its trace line itself: the run ends here
  // (KVSTOP), and a guard is silent while the end of the run passes.
  if (kind == MainExit::Internal) KVPGER(run, 0);
  if (kind == MainExit::Callee) {
    PERET(run, "QGPROG");
  } else {
    PERETM(run, "QGPROG", st.text());
  }
  // The data files and the run files; the error stays in the status.
  close_files(run, st);
  QGCMF(run, run.get<QGMAIN>().FILES, st);
  KVSTOP(run, st.text());
}

}  // namespace kv
