// The run's own files (those that are not logical data files of the
// model): the Auxiliary Statement and Table files, the Display file, the
// coefficient-values files, the RDT and assert-fail files and, for a model
// that simulates, the Equations, BCV, Solution, Extrapolation Accuracy and
// work files; the solution-method settings decided with them.
//
//   QGOAXF(run, caller, axsroot, axtroot, st)   opens the auxiliary files
//   QGONDF(run, caller, model, idline, st)      takes the run units, applies
//                                  the statements that decide the files and
//                                  the method, opens the files
//   QGCMF(run, model, st)          at the end: keeps what the run completed,
//                                  deletes scratch and incomplete files
//   QBOPEQ(run, unit, suffix, name, len, st)    a new Equations file named
//                                  and described at the terminal
#pragma once

#include <array>

#include "core/file_layer.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// Units, names and the further open flags of the run files (the block of
// run-file flags is QGRFLG). Every flag is false until the file is opened;
// QGCMF clears each flag when it deals with the file.
struct QGRUNF {
  // The 23 units QGONDF reserves, in the order it takes them.
  int EQSUN = 0, DSPUN = 0, BCVUN = 0, CWKUN = 0, SWKUN = 0, PWKUN = 0, SLNUN = 0, DWKUN = 0,
      IWKUN = 0, SLXUN = 0, EWKUN = 0, UWUN = 0, ENVUN = 0, SHUN = 0;
  std::array<int, 4> UXUN{};  // "UXUN1".."UXUN4": versions of a simulation (QGCDFE)
  int RDTUN = 0, E2KUN = 0, PNSUN = 0, ENSUN = 0, SBTUN = 0;
  // Units taken when their file is opened.
  int AXSUN = 0, AXTUN = 0;  // the auxiliary files (QGOAXF)
  int UDCUN = 0, AVCUN = 0, CSTSUN = 0;
  int EXSUN = 0;  // the file of stored extra statements (a scratch file)

  // Open flags beside those of the run-file block (QGRFLG).
  bool RDTOPEN = false;   // RDT file (deleted at the end of every run)
  bool CSTSOPEN = false;  // current-step subtotals work file
  bool USOEBC = false;    // the run uses existing Equations and BCV files
  bool EQREAD = false;    // the Equations file open is an existing one the run reads (kept)
  bool AALMADE = false;   // the AAL file was made
  bool EXSOPEN = false;   // the file of extra statements is open (deleted at the end of every run)
  bool DSPNAMED = false;  // the close-down has named the Display file (said once per run)

  // Names (with the position of the last non-blank where the run keeps it).
  FixedStr<512> EQFILE, BCVFILE, DSPFILE, SLNFILE, SWKFILE, PWKFILE, DWKFILE, IWKFILE, EWKFILE,
      UWKFILE, SLCFILE, UDCFILE, AVCFILE, CVLFILE, RDTFILE, XACFILE, E2KFILE, AALFILE;
  int LEQ = 1, LDSP = 1, LBCV = 1, LSLN = 1;
  bool BCVNOTNAMED = false;  // the BCV file got a default name
  bool SAVEEQ = false;       // a new Equations file is saved
  bool NEWTON = false;       // Newton's method
  bool CVLWANTED = false, SLCWANTED = false, UDCWANTED = false, AVCWANTED = false;
  bool SYSCOEF = false;  // system-initiated coefficients go to the SLC or CVL file

  // Installation parameters read by QGONDF.
  int MMRLI = 0, MMRLR = 0, MMRLCH = 0, MMRDR = 0;
};

// The main program's cells that the coefficient-values writer (QGWACV)
// reads and sets; the file openers set the unit and the open flags.
struct QGCVLM {
  int SLCUN = 0;         // unit of the SLC file, or of the CVL file in a run without a simulation
  bool SLCOPEN = false;  // the SLC file is open and not complete
  int SLCDONE = 0;       // 1 once QGWACV has completed and closed the SLC file
  bool DOPOSTSIM1 = false;  // post-simulation pass 1 will be run
  bool DOPOSTSIM3 = false;  // post-simulation pass 3 will be run
  int SHCIRUN = 0;          // nothing goes to the SLC file while set
  int NSSMPUSED = 0;        // places of SSMP in use
  bool CVLOPEN = false;     // the CVL file is open and not complete (cleared when QGWACV closes it)
};

// The solution-method settings (main-program cells; the
// statements that set them are read by QGONDF).
struct QGSOLM {
  int NMSTSL = 1;                         // number of multi-step solutions
  std::array<int, 3> MSTSL{1, 1, 1};      // steps of each
  bool EXTRAP = false;                    // more than one multi-step solution
  int NSUBINT = 0;                        // number of subintervals (main program's value)
  bool AUTOACC = false;                   // automatic accuracy
  int ACCFIG = 4;                         // accuracy figures
  float ACCPCT = 80.0f;                   // accuracy percent
  char ACCCRT = 'd';                      // accuracy criterion: data, solution, both
  float MINSUB = 1.0e-6f;                 // minimum subinterval length
  char MINFAIL = 's';                     // minimum subinterval fails: stop, continue
  char RTESTU = 'b';                      // range test of updated values
  char RTESTI = 'y';                      // range test of initial values
  bool SCALEEQ = false;                   // scale the equations
  char NWSHK = 'c';                       // Newton shock: correction or usual
  int NWSTEPS = 2;                        // Newton steps per Euler step
  int NWEXTRA = 4;                        // Newton extra steps at the end
  bool NWCELL1 = false, NWCELL2 = false;  // the Newton routines' two option cells
  int NSUBTO = 0;                         // number of subtotals
};

// What the main program passes QGONDF and QGCMF about the model and run.
struct RunFileModel {
  bool HASEQ = false;      // model has equations (in; may be cleared)
  bool HASDISP = false;    // model has DISPLAY statements
  bool HASASSRT = false;   // model has assertions
  bool PGDSIM = false;     // the model can simulate
  bool CANEQ = false;      // the program can do simulations with an Equations file
  int PAGEWIDTH = 80;      // Display page width
  bool WRSVI = false;      // write the SVI file
  bool EWKREQ = false;     // the main program asks for the EWK file
  bool E2KREQ = false;     // the main program asks for the E2K file
  bool NOACCRUN = false;   // "complementarity do_acc_run = no"
  bool REPNEWTON = false;  // the report of Newton errors was asked
  bool SOLSTEP = false;    // the further flag letting QGCMF's Solution step run
  bool CSTSREQ = false;    // current-step subtotals requested
};

// axsroot/axtroot: the default roots in, the roots used out.
void QGOAXF(Run& run, Text caller, MutText axsroot, MutText axtroot, Status& st);
void QGONDF(Run& run, Text caller, RunFileModel& m, Text idline, Status& st);
void QGCMF(Run& run, const RunFileModel& m, Status& st);
void QBOPEQ(Run& run, int unit, Text suffix, MutText name, int& namelen, Status& st);

// Creates a scratch file on unit, opened as how says (its status is taken
// as new): under preferred when it is not blank and no file or link has that
// name, else under a temporary name made from suffix; always exclusively
// (nothing existing is replaced or written through), marked so that it is
// deleted however the run ends, also after it has been closed to be opened
// again. name gets the name used; opened is 0 when no file could be made
// (a reason other than an existing name is reported).
void create_scratch_file(Run& run, int unit, std::string_view preferred, Text suffix,
                         const FlOpenSpec& how, MutText name, int& opened, Status& st);
// The same for a sequential file of the given form.
void create_scratch_file(Run& run, int unit, std::string_view preferred, Text suffix, FlForm form,
                         MutText name, int& opened, Status& st);

}  // namespace kv
