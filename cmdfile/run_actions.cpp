// Run actions and the list of possible actions.
#include "cmdfile/run_actions.hpp"

#include <string>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

// Reduces the option switches and the model's counts to 0/1 action settings, and lists what can be
// done. QGPOP keeps running counts in RunActions, turns PGDSIM off when equations or simulation
// are not wanted, and fails when a simulation without final updates meets complementarities or
// postsim statements. QBCDPD reads none of that state: its caller passes the numbers, and it
// prints one line for each action they allow.
void QGPOP(Run& run, const RunOptions& o, RunActions& a, Status& st) {
  Trace tr(run, "QGPOP ", st);
  auto& t1 = run.mod<RVINC1>();
  const auto& t5 = run.get<RVINC5>();
  if (o.noDisplays == 0) {
    // Adds only the growth since the copy was taken: count 2, total 7 and copy 4 give 5. The copy
    // itself is not moved here.
    a.displayCount += a.displayTotal - a.displayTotalCopy;
    a.displays = a.displayCount > 0 ? 1 : 0;
  } else {
    a.displayCount = a.displays = 0;
  }
  if (o.noWrites == 0) {
    a.writeCount += t5.NUMWR - a.numwrCopy;
    // TRANSFERs alone turn writes on, even with a write count of 0.
    a.writes = (a.writeCount > 0 || t5.NUMTR >= 1) ? 1 : 0;
  } else {
    a.writeCount = a.writes = 0;
  }
  if (o.noAssertions == 0) {
    a.assertionCount += a.assertionTotal - a.assertionTotalCopy;
    a.assertions = a.assertionCount > 0 ? 1 : 0;
  } else {
    a.assertionCount = a.assertions = 0;
  }
  a.equations = (a.equations == 1 && o.noEquations == 0) ? 1 : 0;
  // Needs the equations setting worked out just above; PGDSIM, the second simulation and the final
  // updates then depend on this in turn.
  const bool simok = a.equations == 1 && o.noSimulation == 0;
  t1.PGDSIM = t1.PGDSIM && simok;
  a.secondSim = (a.secondSim == 1 && simok) ? 1 : 0;
  a.updates = (o.noFinalUpdates == 0 && a.secondSim == 1) ? 1 : 0;
  // An echoAll that is neither 'y' nor 'n' leaves the default: echo off with a simulation, on
  // without one.
  a.echo = t1.PGDSIM ? (o.echoAll == 'y' ? 1 : 0) : (o.echoAll == 'n' ? 0 : 1);
  if (!t1.PGDSIM && a.equations == 1) a.equationsNoSim = 1;
  if (t1.PGDSIM && a.updates == 0) {
    if (a.complementarity) {
      KVTO2(run, "\\n \\%\\% You must do final updates for models containing %t.",
            "\\n   [Remove \"nud = yes ;\" from %t.]", "Complementarity statements",
            "your Command file if it is there", 0, 0, st);
      if (st.error()) return;
      return tr.fail("E-Must do final updates when are complementarities");
    }
    if (a.postsim) {
      KVTO2(run, "\\n \\%\\% Cannot do postsim statements since you are %t.",
            "  [Remove \"nud = yes ;\" from your Command file if %t.]", "not writing updated data",
            "it is there", 0, 0, st);
      if (st.error()) return;
      return tr.fail("E-Must do updated data for postsim statements");
    }
  }
}

void QBCDPD(Run& run, int unit, int neqfile, int neqcond, int numeq, int ndisp, int nwrite,
            int nassert, int numtr, int skpsmd, int pgdsim, int stopifnone, Status& st) {
  Trace tr(run, "QBCDPD", st);
  bool any = false;
  // Gives false once printing has failed, so the list stops at the first error.
  auto line = [&](const std::string& s) {
    KVTOG(run, 'u', unit, Text(s), "\\x", "\\x", " ", " ", " ", 0, 0, 0, 0, st);
    any = true;
    return st.ok();
  };
  if (neqfile > 0) {
    if (skpsmd == 0) {
      return tr.internal("E-SKPSMD problem");
    }
    if (!line(neqcond == numeq ? "     o can create the Equations file"
                               : "     o can create the Equations file (for the condensed system)"))
      return;
  }
  if (ndisp > 0 && !line("     o can produce " + std::to_string(ndisp) + " DISPLAYs")) return;
  if (nwrite > 0 && !line("     o can carry out " + std::to_string(nwrite) + " WRITEs")) return;
  if (nassert > 0 && !line("     o can check " + std::to_string(nassert) + " ASSERTIONs")) return;
  if (numtr > 0 && !line("     o can carry out " + std::to_string(numtr) + " TRANSFERs")) return;
  if (pgdsim == 1 && !line("     o can carry out multi-step simulations")) return;
  if (any) return;
  if (!line("     o can carry out no actions (as yet)")) return;
  // Reached only with an empty list; without stopifnone the run goes on after the message.
  if (stopifnone == 1) {
    KVTO(run, "\\n \\%\\% Stopping because are no actions to carry out.", st);
    if (st.error()) return;
    tr.fail("E-No actions to carry out");
  }
}

}  // namespace kv
