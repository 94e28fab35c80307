// The run's option settings. They belong to the main program, which hands
// them by reference to the start-up options (their start values and the
// options screen) and then to the option statements of a Command file,
// which may change them. Flags are 0 or 1; letters one character.
#pragma once

#include "core/fixed_text.hpp"

namespace kv {

// Module QGBAS1: how assertion failures are treated ("y" fatal, "w" warn,
// "n" ignored).
struct QGBAS1 {
  char DOASCH = 'y';
  int NASWN = 0;                     // assertion warnings of the run
  int MXASWN = 5;                    // how many of them are shown
  FixedStr<512> ASSERTFAILFILENAME;  // the header-array file of failing values
  int ASSERTFAILUNIT = 0;            // its unit
  bool ASSERTFAILOPEN = false;       // it is open
  int NUMHEADASSERTFAILWRITTEN = 0;  // headers the assertions wrote to it
};

struct RunOptions {
  // Start-up options and the screens.
  int REQF = 0;  // required figures of accuracy
  int ASCPV = 1;
  int SCPVOC = 0;
  int keepZerosStep1 = 0;
  int keepZerosLater = 0;
  int cmfInUse = 0;
  int cmfUnit = 0;
  int reportCpu = 0;
  int selectVariables = 0;
  int reusePivots = 1;
  int iterativeRefinement = 1;
  int pageWidth = 80;
  int pageLength = 58;
  int decimals = 6;
  int displaysAllSteps = 0;
  int termWritesAllSteps = 0;
  FixedStr<3> termWriteOrder{"row"};
  int warnHowWell = 1;
  int subintervals = 1;
  FixedStr<512> axsName;
  FixedStr<512> axtName;
  int tempBcv = 0;
  int newPagePerCoeff = 0;
  int omitIdentical = 0;
  int oneDimAsRows = 1;
  int noElementLabels = 0;
  int furtherSim = 0;
  int noEquations = 0;
  int noDisplays = 0;
  int noWrites = 0;
  int noFinalUpdates = 0;
  int noSimulation = 0;
  char echoAll = ' ';  // "y", "n", or blank for the default echo
  int useMA48 = 1;
  int tempLogPending = 1;  // the start-up temporary log is the only log
  int keepTempLog = 0;
  int noAssertions = 0;
  int useNewton = 0;
  int saveUpdatedInitial = 0;
  // Check-on-read: sets, elements, coefficients, exact.
  FixedStr<4> checkOnRead{"wynn"};

  // Settings of simulations, read and passed on by the data programs.
  int newtonReportStart = 0;
  int newtonReportSubint = 0;
  int newtonReportAfter = 0;
  int newtonReportAll = 0;
  float newtonMinError = 0.0f;
  int newtonCompanion1 = 0;
  int newtonCompanion2 = 0;
  char sslLetter = 'n';
  char supLetter = 'n';
  int shockNoneExogOk = 0;
  int levelsResults = 1;
  int closureInfoGiven = 0;
  FixedStr<512> closureInfoFile;
  int sviGiven = 0;
  FixedStr<512> sviFile;
  int randomize = 1;
  int elementStyleStrict = 1;  // 1 strict style, 0 flexible
  // Complementarities. The approximate run is asked for by default; it
  // takes place only in a model with complementarities (the model's
  // approximate-run flag). skipAccurateRun is the cell of "complementarity
  // do_acc_run", set to the statement's value negated: 0, the accurate run
  // follows the approximate one.
  int approxRun = 1;
  int approxRunGiven = 0;  // a "complementarity do_approx_run" statement was read
  int reportStateChanges = 1;
  int stateChangesGiven = 0;  // a "complementarity report_state_changes" statement was read
  int approxRunSteps = -1;    // not given: the steps of the method
  int redoSteps = 1;
  int redoStepsGiven = 0;  // a "complementarity redo_steps" statement was read
  float redoStepMinFraction = 0.005f;
  int redoFractionGiven = 0;  // a "complementarity redo_step_min_fraction" statement was read
  int stateBoundFatal = 1;
  int stateBoundGiven = 0;  // a "complementarity state/bound_error" statement was read
  int skipAccurateRun = 0;
  int accurateRunGiven = 0;  // a "complementarity do_acc_run" statement was read
  int subtotalsOnApprox = 1;
  int subtotalsGiven = 0;     // a "complementarity subtotals" statement was read
  char approxAsSubtot = ' ';  // 'f' first, 'l' last, 'n' no subtotal, ' ' no statement
  int autoShocks = 1;
  int solveModifiedIfSingular = 0;
  int offerCoeffSharing = 1;  // read only
  int markowitzPivots = 0;
  int originalMA48 = 0;
  int luTranspose = 0;
  int postsimOff = 0;
};

}  // namespace kv
