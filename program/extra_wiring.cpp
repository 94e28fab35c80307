// The main program's calls of the extra-statement routines.
#include "program/extra_wiring.hpp"

#include "extras/extra_statements.hpp"
#include "frame/program_state.hpp"
#include "modelfiles/data_files.hpp"
#include "modules/model_tables.hpp"
#include "program/main_steps.hpp"
#include "program/statement_cells.hpp"

namespace kv {

namespace {

// Adapts the extra-statement routines to the main program's three hooks, handing them cells and
// flags from the run's modules; a failure while carrying out ends the run here, while the other
// two leave it in the status.
void count(Run& run, ExtraCounts& counts, Status& st) { QGCEXS(run, true, counts, st); }

void store(Run& run, bool& records, Status& st) {
  QGMAIN& x = run.mod<QGMAIN>();
  ExtraCells cells{run.mod<QGLFST>().NUMFL, run.mod<QGPROGM>().TPSTEL, x.AXS.NUMDS, x.EL2UN};
  // These programs take extra statements.
  QGPEAC(run, cells, 1, records, st);
}

void carry_out(Run& run, Status& st) {
  const QGPROGM& m = run.get<QGPROGM>();
  const QGMAIN& x = run.get<QGMAIN>();
  ExtraPass p;
  // Points at the run's shared call cells, which statement_cells fills at the end of set_up_model,
  // so no pass may come before that.
  p.call = &run.mod<QGSTCL>().call;
  p.transfer.fstpas = m.FIRSTPASS != 0;
  p.transfer.postsim3 = m.POSTSIMPASS == 3;
  p.transfer.dowr = x.DATA.DOWR != 0;
  p.transfer.doud = x.DATA.DOUD != 0;
  p.transfer.echo1 = run.get<RVINC1>().ECHO1;
  p.transfer.approx_before_accurate = x.APPROX;
  p.strict = m.OPTS.elementStyleStrict != 0;
  // Index 6 is program flag 7, and check_program_flags ends the run when it is nonzero.
  p.lowmem = x.AXS.PGFLAG[6] != 0;
  // main_error_exit never returns, so no case runs into the next.
  switch (carry_out_extras(run, p, st)) {
    case ExtraFailure::None:
      return;
    case ExtraFailure::Callee:
      main_error_exit(run, MainExit::Callee, st);
    case ExtraFailure::Own:
      main_error_exit(run, MainExit::Own, st);
    case ExtraFailure::Internal:
      main_error_exit(run, MainExit::Internal, st);
  }
}

}  // namespace

ExtraStatementHooks extra_statement_hooks() { return {count, store, carry_out}; }

}  // namespace kv
