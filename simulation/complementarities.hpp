// Complementarities: a model with them is run in two stages, an
// approximate run (one multi-step Euler solution) that finds the states of
// the complementarities, then the accurate calculation with the user's own
// method.
//
//   QGCPBT  the expression and variable tolerances from the Command-file
//           statements "complementarity [expression_|variable_]tolerance
//           = value [name] ;" (2.0E-5 when not given)
//   QGCPPR  the run settings switched to those of the approximate run
//           ("approx") and back ("accurate")
//   QGCPEP  the exogenous, endogenous and shocked lists of the approximate
//           run rebuilt from the per-component state characters
#pragma once

#include <array>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/command_store.hpp"

namespace kv {

// Without a Command file (cmf false) every tolerance is the default.
void QGCPBT(Run& run, bool cmf, KVCM& cm, Status& st);

// The run settings that the approximate run changes (the main program's).
struct ComplementarityRun {
  FixedStr<6> METHOD;
  int nmstsl = 1;                     // number of multi-step solutions
  std::array<int, 3> MSTSL{1, 1, 1};  // their steps
  int loops = 1;                      // solution-loop count
  bool extrasol = false;              // the extra solution after them
  bool autoacc = false;               // automatic accuracy
  bool further = false;               // cleared by the accurate form
  bool switch1 = false, switch2 = false;
};

// What the main program kept of the user's settings before any change.
struct KeptMethod {
  FixedStr<6> METHOD;
  int nmstsl = 1;
  std::array<int, 3> MSTSL{1, 1, 1};
  bool autoacc = false;
};

// The Command file's and the run's say on the approximate run.
struct ApproxRunOptions {
  int approxsteps = -1;               // "complementarity steps_approx_run =" (-1: not given)
  bool approxonly = false;            // "complementarity do_acc_run = no"
  bool keep1 = false, keep2 = false;  // the two switches are kept
  bool levels = true;                 // levels results are calculated
  bool oldeqbcv = false;              // existing Equations and BCV files are used
  int attempt = 1;                    // attempt within the subinterval
};

// Kept by QGCPPR from the first attempt of a subinterval.
struct QGCPPRM {
  int totalsteps = 0;
  int loops = 0;
  bool extrasol = false;
  bool switch1 = false, switch2 = false;
};

// which: "approx" or "accurate".
void QGCPPR(Run& run, Text which, const ApproxRunOptions& o, const KeptMethod& kept,
            ComplementarityRun& r, Status& st);

// Rebuilds EXCMP, ENDCMP, SHCOMP and the exogenous, endogenous and shocked
// lists of the condensed variables from CPXNAP ("x" exogenous, "n"
// endogenous) and CPSHAP ("y" shocked, "n" not), one character per
// component, the tables of the run.
void QGCPEP(Run& run, Status& st);

}  // namespace kv
