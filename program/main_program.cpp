// The main program.
#include "program/main_program.hpp"

#include "cmdfile/option_statements.hpp"
#include "cmdfile/startup_options.hpp"
#include "frame/messages.hpp"
#include "modules/command_store.hpp"
#include "modules/memory_sharing.hpp"
#include "startup/install_params.hpp"
#include "startup/kvbas1.hpp"
#include "startup/memory_probe.hpp"
#include "startup/report_file.hpp"
#include "startup/start_up.hpp"
#include "startup/temp_log.hpp"

namespace kv {

namespace {

enum class Exit { Callee, Own, Internal };

[[noreturn]] void error_exit(Run& run, Exit kind, Status& st) {
  if (run.mod<QGPROGM>().LOGREPORTED == 0) {
    Status own;
    KVLFRP(run, own);
  }
  // The main program's trace line is written here, after the LOG file is
  // reported and before KVSTOP ends the run (a guard is silent while the
  // end of the run passes through it).
  if (kind == Exit::Internal) KVPGER(run, 0);
  if (kind == Exit::Callee) {
    PERET(run, "QGPROG");
  } else {
    PERETM(run, "QGPROG", st.text());
  }
  // pending: QGCDFE (when FILETABLE is set) and QGCMF, with a status of their own
  KVSTOP(run, st.text());
}

}  // namespace

void QGPROG(Run& run, const ModelProgram& model) {
  Status& st = run.mod<KVMAIN1>().ERRMES;
  st.clear();
  QGPROGM& m = run.mod<QGPROGM>();
  KVBAS1& b = run.mod<KVBAS1>();

  // Defaults.
  m = QGPROGM{};
  m.PGNAME = model.name;
  m.PGNAME2 = model.name;
  m.IDLINE = model.idline;
  run.mod<QGDEBG>().DEBG.fill(0);
  b.PGMAXOTHERWORDSCOMMANDLINE = 15;
  if (model.install != nullptr) model.install(run);

  // Start-up: run-control string, start day, unit table, temporary log,
  // command line, basic options, banner, program path.
  KVSTRT(run, m.IDLINE, "2006-2007", true, false, m.PGKIND, m.PGVERSION, st);
  if (st.error()) error_exit(run, Exit::Callee, st);

  // A LOG file named on the command line is open from the start: it is
  // reported already and no temporary log is kept.
  if (b.LOGCML || b.LONCML) {
    m.LOGREPORTED = 1;
    m.TEMPLOG = 0;
  }

  // The main program's own command-line words.
  if (b.PGMAXOTHERWORDSCOMMANDLINE > 15) {
    st.set("E-LocalDimOtherWords too small");
    error_exit(run, Exit::Internal, st);
  }
  {
    bool own = false;
    read_program_words(run, m.WORDS, own, st);
    if (st.error()) error_exit(run, own ? Exit::Own : Exit::Callee, st);
  }

  // The options screen, or the Command file named on the command line or
  // chosen there; with a Command file, its store (count pass, store sized
  // to it, store pass, which echoes the file and lists its syntax errors)
  // and the debug options statement.
  RunOptions& o = m.OPTS;
  options_and_command_file(run, m.CALLER, m.IDLINE, o, st);
  if (st.error()) error_exit(run, Exit::Callee, st);
  m.CMDFLAG = o.cmfInUse;
  m.CMDUNIT = o.cmfUnit;
  // pending: the Newton settings of the simulation set-up.
  // Without a Command file the store holds one statement of one character.
  if (!o.cmfInUse) {
    KVALCM(run, 'p', 1, 1, st);
    if (st.error()) error_exit(run, Exit::Callee, st);
  }

  // Debug option 95: the memory in use at the start.
  if (run.mod<QGDEBG>().DEBG[95] != 0) {
    float mb = 0.0f;
    KVHMEM(run, "at the start", mb, st);
    if (st.error()) error_exit(run, Exit::Callee, st);
  }

  // pending: QGCEXS (extra statements), QGOAXF (auxiliary files).

  // The option statements of the Command file.
  if (o.cmfInUse) {
    QGOPCF(run, m.CALLER, o, run.mod<KVCM>(), m.IDLINE, st);
    if (st.error()) error_exit(run, Exit::Callee, st);
  }
  // The options and the LOG-file statements decide the fate of the
  // temporary log.
  m.TEMPLOG = o.tempLogPending;
  m.KEEPTEMPLOG = o.keepTempLog;

  // Effects of the command-line words.
  if (m.WORDS.tr) {
    o.luTranspose = 1;
    KVTO(run, "[Will LU decompose transpose (command line)]", st);
  }
  if (!st.error() && m.WORDS.shm) {
    run.mod<QGMEMWF>().NZSHM = true;
    KVTO(run, "[Will share memory (command line)]", st);
  }
  if (!st.error() && m.WORDS.m28) {
    o.useMA48 = 0;
    KVTO(run, "[Will use MA28 (command line)]", st);
  }
  if (!st.error() && m.WORDS.nosim) {
    o.noSimulation = 1;
    KVTO(run, "[Not doing a simulation (command line)]", st);
  }
  if (st.error()) error_exit(run, Exit::Callee, st);
  if (m.WORDS.nps) o.postsimOff = 1;

  // The transpose cannot be LU decomposed with the MA28 routines.
  if (o.useMA48 == 0 && o.luTranspose == 1) {
    KVTO1(run, "\\n \\%\\% Sorry. You cannot LU decompose the tranpose %t", "of the LHS Matrix", 0,
          st);
    if (!st.error()) KVTO(run, "\\n   when using the MA28 routines.", st);
    if (st.error()) error_exit(run, Exit::Callee, st);
    st.set("E-Cannot LU decomp tranpose if using MA28");
    error_exit(run, Exit::Own, st);
  }

  // Required figures of accuracy within what the machine gives.
  {
    int machf = 0;
    KVBNF1(run, "machf", machf, st);
    if (st.error()) error_exit(run, Exit::Callee, st);
    if (o.REQF < 0) o.REQF = 0;
    if (o.REQF > machf) o.REQF = machf;
  }

  // File write types.
  const bool b4 = run.mod<QGDEBG>().DEBG[184] != 0;
  b.PROGRAMSLFILEWRITETYPE = b4 ? "4b" : "ha";
  b.PROGRAMENVFILEWRITETYPE = b.PROGRAMSLFILEWRITETYPE;
  b.PROGRAMEQFILEWRITETYPE = b.PROGRAMSLFILEWRITETYPE;

  // pending: the model tables (QGRAXS and the allocators), QGPOP,
  // the banner with the list of possible actions (QBCDPD), the run files
  // and logical data files.

  // End of the temporary log.
  {
    bool templog = m.TEMPLOG != 0;
    KVTLG(run, templog, m.KEEPTEMPLOG != 0, st);
    m.TEMPLOG = templog ? 1 : 0;
    if (st.error()) error_exit(run, Exit::Callee, st);
    m.LOGREPORTED = 1;
  }

  // The passes: one subinterval, one solution, pass 0 then pass 1.
  m.SUBINTERVAL = 1;
  for (m.SOLUTION = 1; m.SOLUTION <= m.NSOLUTIONS; ++m.SOLUTION) {
    m.LASTPASS = 1;
    m.PASS = -1;
    do {
      ++m.PASS;
      m.ALLOCATION = m.PASS == 0 ? 1 : 0;
      ++m.PASSCOUNT;
      if (m.PASS == 0) {
        KVTO1(run, "\\n --->  Beginning the preliminary %s", "pass (aimed at sets and subsets).", 0,
              st);
      } else {
        KVTO(run, "\\n --->  Beginning the reads, formulas (etc).", st);
      }
      if (st.error()) error_exit(run, Exit::Callee, st);
      m.LATERPASS = (m.SUBINTERVAL > 1 || m.PASS > 1) ? 1 : 0;
      m.FIRSTPASS = (m.PASS == 1 && m.SOLUTION == 1 && m.SUBINTERVAL == 1) ? 1 : 0;
      m.FIRSTSTEP = (m.PASS == 1 && m.SOLUTION == 1) ? 1 : 0;
      m.GIVENDATA = (m.PASS == 1 && m.SOLUTION == 1) ? 1 : 0;
      m.ZERODIVDEF[0] = 0.0f;
      m.ZERODIVDEF[1] = 0.0f;
      for (StatementRoutine r : model.statements) {
        r(run, st);
        if (st.error()) error_exit(run, Exit::Callee, st);
      }
      // pending: the extra statements of the EXS file, QGCDF, the CPU report
      // and the coefficient-values files.
      if (m.INRANGE == 0) {
        KVTO2(run, "\\n Values of at least one coefficient are not in the %s.",
              "\\n (See the earlier message.)", "required range", " ", 0, 0, st);
        if (st.error()) error_exit(run, Exit::Callee, st);
        st.set("E-Coeff out of range");
        error_exit(run, Exit::Own, st);
      }
      // pending: after the preliminary pass, the sizes, memory reports and
      // simulation tables (QGAPR1-3, QGMEM1, QGMEM2, QGTMEM, ALL*).
    } while (m.PASS < m.LASTPASS);
  }

  // Close-down. pending: QGCDFE, QGERWA, QGCMF.
  KVSTOP(run, st.text());
}

int program_main(const ModelProgram& model, int argc, char** argv) {
  Run run;
  KVBAS1& b = run.mod<KVBAS1>();
  b.ARGV.assign(argv, argv + argc);
  try {
    QGPROG(run, model);
  } catch (const RunEnd& e) {
    return e.code;
  }
}

}  // namespace kv
