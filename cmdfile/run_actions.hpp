// What the run will do: the action settings worked out from the option
// settings and the model's counts (QGPOP), and the list of possible actions
// shown after the banner (QBCDPD).
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_options.hpp"

namespace kv {

struct RunActions {
  int equations = 0;        // in: the model has equations; out: handled
  int displays = 0;         // out
  int writes = 0;           // out
  int assertions = 0;       // out
  int secondSim = 0;        // in and out
  int updates = 0;          // out
  int echo = 0;             // out
  int equationsNoSim = 0;   // out (set, never cleared)
  int complementarity = 0;  // in: the model has complementarities
  int postsim = 0;          // in: the model has post-simulation statements
  int displayCount = 0;     // in and out
  int writeCount = 0;       // in and out
  int assertionCount = 0;   // in and out
  int displayTotal = 0, displayTotalCopy = 0;
  int assertionTotal = 0, assertionTotalCopy = 0;
  int numwrCopy = 0;  // NUMWR when the Auxiliary Statement file was read
};

// Works out the actions (PGDSIM of RVINC1 in and out, NUMWR and NUMTR of
// RVINC5 in).
void QGPOP(Run& run, const RunOptions& o, RunActions& a, Status& st);

// Lists the possible actions on unit (0: terminal and LOG file); with
// stopifnone an empty list ends the run.
void QBCDPD(Run& run, int unit, int neqfile, int neqcond, int numeq, int ndisp, int nwrite,
            int nassert, int numtr, int skpsmd, int pgdsim, int stopifnone, Status& st);

}  // namespace kv
