// The main program.
#include "program/main_program.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>

#include "cmdfile/option_statements.hpp"
#include "cmdfile/startup_options.hpp"
#include "core/file_layer.hpp"
#include "core/sanitizers.hpp"
#include "core/stop_signals.hpp"
#include "frame/install_params.hpp"
#include "frame/io_reports.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "includes/run_flags.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/allocation_steps.hpp"
#include "modules/command_store.hpp"
#include "modules/memory_sharing.hpp"
#include "output/array_listings.hpp"
#include "program/extra_wiring.hpp"
#include "program/main_state.hpp"
#include "program/main_steps.hpp"
#include "startup/memory_probe.hpp"
#include "startup/report_file.hpp"
#include "startup/start_up.hpp"
#include "startup/temp_log.hpp"

namespace kv {

void QGPROG(Run& run, const ModelProgram& model) {
  Status& st = run.mod<KVMAIN1>().ERRMES;
  st.clear();
  QGPROGM& m = run.mod<QGPROGM>();
  KVBAS1& b = run.mod<KVBAS1>();
  QGMAIN& x = run.mod<QGMAIN>();

  // Defaults, the counters of the range and assertion warnings, the
  // model's own procedures.
  m = QGPROGM{};
  m.PGNAME = model.name;
  m.PGNAME2 = model.name;
  m.IDLINE = model.idline;
  QGIPFL(run);
  run.mod<QGDEBG>().DEBG.fill(0);
  b.PGMAXOTHERWORDSCOMMANDLINE = 15;
  if (model.install != nullptr) model.install(run);
  x.EXTRA = extra_statement_hooks();
  run.mod<QGMEMWF>().SHOWVALUES = [](Run& r, const float* values, int count, Status& s) {
    KVTOAR(r, 't', 0, count, values, 1, count, 1, s);
  };

  // Start-up: run-control string, start day, unit table, temporary log,
  // command line, basic options, banner, program path.
  KVSTRT(run, m.IDLINE, "2006-2007", true, false, m.PGKIND, m.PGVERSION, st);
  check(run, st);

  // A LOG file named on the command line is open from the start: it is
  // reported already and no temporary log is kept.
  if (b.LOGCML || b.LONCML) {
    m.LOGREPORTED = 1;
    m.TEMPLOG = 0;
  }

  // The main program's own command-line words.
  if (b.PGMAXOTHERWORDSCOMMANDLINE > 15) internal_error(run, st, "E-LocalDimOtherWords too small");
  {
    bool own = false;
    read_program_words(run, m.WORDS, own, st);
    if (st.error()) main_error_exit(run, own ? MainExit::Own : MainExit::Callee, st);
  }

  // The options screen, or the Command file named on the command line
  // or chosen there; 7. with a Command file, its store (count pass, store
  // sized to it, store pass, which echoes the file and lists its syntax
  // errors) and the debug options statement.
  RunOptions& o = m.OPTS;
  options_and_command_file(run, m.CALLER, m.IDLINE, o, st);
  check(run, st);
  m.CMDFLAG = o.cmfInUse;
  m.CMDUNIT = o.cmfUnit;
  // Newton's method: the two settings of the simulation set-up.
  if (o.useNewton != 0) {
    QGSOLM& sm = run.mod<QGSOLM>();
    sm.NWCELL1 = true;
    sm.NWCELL2 = true;
  }
  // Without a Command file the store holds one statement of one character.
  if (!o.cmfInUse) {
    KVALCM(run, 'p', 1, 1, st);
    check(run, st);
  }

  // Debug option 95: the memory in use at the start.
  if (run.get<QGDEBG>().DEBG[95] != 0) {
    float mb = 0.0f;
    KVHMEM(run, "at the start", mb, st);
    check(run, st);
  }

  // The extra statements of the Command file are counted.
  x.EXCOUNT = ExtraCounts{};
  if (o.cmfInUse && x.EXTRA.count != nullptr) {
    x.EXTRA.count(run, x.EXCOUNT, st);
    check(run, st);
  }

  // The Auxiliary Statement and Table files.
  QGOAXF(run, m.CALLER, x.AXSROOT, x.AXTROOT, st);
  check(run, st);

  // The option statements of the Command file.
  if (o.cmfInUse) {
    QGOPCF(run, m.CALLER, o, run.mod<KVCM>(), m.IDLINE, st);
    check(run, st);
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
  check(run, st);

  // The transpose cannot be LU decomposed with the MA28 routines.
  if (o.useMA48 == 0 && o.luTranspose == 1) {
    KVTO1(run, "\\n \\%\\% Sorry. You cannot LU decompose the tranpose %t", "of the LHS Matrix", 0,
          st);
    if (!st.error()) KVTO(run, "\\n   when using the MA28 routines.", st);
    check(run, st);
    own_error(run, st, "E-Cannot LU decomp tranpose if using MA28");
  }

  // Required figures of accuracy within what the machine gives.
  {
    int machf = 0;
    KVBNF1(run, "machf", machf, st);
    check(run, st);
    if (o.REQF < 0) o.REQF = 0;
    if (o.REQF > machf) o.REQF = machf;
  }

  // File write types.
  const bool b4 = run.get<QGDEBG>().DEBG[184] != 0;
  b.PROGRAMSLFILEWRITETYPE = b4 ? "4b" : "ha";
  b.PROGRAMENVFILEWRITETYPE = b.PROGRAMSLFILEWRITETYPE;
  b.PROGRAMEQFILEWRITETYPE = b.PROGRAMSLFILEWRITETYPE;

  // The model set-up, then the passes and the close-down.
  set_up_model(run, model);
  run_passes(run, model);
  close_down(run);
}

namespace {

// The plain line of a process that has run out of memory where no
// close-down can be made: written with one call, no memory asked for.
void say_out_of_memory() {
  static const char kLine[] = " %% Unable to allocate sufficient memory.\n";
  (void)!::write(2, kLine, sizeof kLine - 1);
}

// What ends the process by default when an exception is not taken.
std::terminate_handler g_default_terminate = nullptr;

// A failed allocation no handler takes (before the run has begun, in a
// destructor): the plain line and exit code 1 rather than a crash report.
// Anything else ends as it would without this handler.
[[noreturn]] void on_terminate() {
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      say_out_of_memory();
      _exit(1);
    } catch (...) {
    }
  }
  if (g_default_terminate != nullptr) g_default_terminate();
  std::abort();
}
// Set before main, so that an allocation failing at the very start ends so.
[[maybe_unused]] const bool terminate_set =
    (g_default_terminate = std::set_terminate(on_terminate), true);

// Memory held from the start and given back when an allocation fails, so
// that the close-down after it has room to write its reports.
struct MemoryReserve {
  static constexpr size_t kBytes = 1024 * 1024;
  std::unique_ptr<char[]> block;
  MemoryReserve() {
    try {
      block = std::make_unique_for_overwrite<char[]>(kBytes);
    } catch (const std::bad_alloc&) {
    }
  }
};

// The error close-down after an allocation failed that no routine took:
// "E-Insufficient memory" as a routine's failed allocation reports it, the
// files closed, the notices written, exit code 1. A run that was closing
// down already, or whose close-down runs out of memory too, ends with the
// plain line.
int out_of_memory_end(Run& run, MemoryReserve& reserve) {
  reserve.block.reset();
  try {
    bool stopping = false;
    KVISTP(run, stopping);
    if (!stopping) {
      Status& st = run.mod<KVMAIN1>().ERRMES;
      st.clear();
      KVAERR(run, kStatNoMemory, st);
      if (!st.error()) st.set("E-Insufficient memory");
      main_error_exit(run, MainExit::Own, st);
    }
  } catch (const RunEnd& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
  }
  say_out_of_memory();
  return 1;
}

}  // namespace

int program_main(const ModelProgram& model, int argc, char** argv) {
  install_stop_signals();
  Run run;
  // The file layer begins before the run opens anything: the descriptors
  // the program was given are the ones a descriptor's name may reach.
  run.mod<KVFLAY>();
  run.in = &console_input();
  const int code = program_main(run, model, argc, argv);
#if defined(KV_ADDRESS_SANITIZER) || defined(KV_THREAD_SANITIZER)
  return code;  // each allocation given back, so that the leak check sees the run whole
#else
  // The run is over. Its files are closed, and its scratch files removed, as
  // their module ends; what was sent to the terminal goes out; then the
  // process ends without taking its memory apart piece by piece (the system
  // takes it back whole).
  run.release<KVFLAY>();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(code);
#endif
}

int program_main(Run& run, const ModelProgram& model, int argc, char** argv) {
  MemoryReserve reserve;
  try {
    KVBAS1& b = run.mod<KVBAS1>();
    b.ARGV.assign(argv, argv + argc);
    QGPROG(run, model);
  } catch (const RunEnd& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return out_of_memory_end(run, reserve);
}

}  // namespace kv
