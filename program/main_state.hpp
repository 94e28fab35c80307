// The main program's own cells: what it read from the auxiliary files, the
// run's actions, units and CPU times, the post-simulation flags, and the
// seam through which the extra statements of a Command file are counted,
// stored and carried out.
#pragma once

#include <cstdint>

#include "cmdfile/run_actions.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/aux_statement.hpp"
#include "modules/table_creation.hpp"

namespace kv {

// The extra statements of a Command file. Each hook is empty until the
// extra-statement routines are given; a run then has none.
struct ExtraStatementHooks {
  // Counts them right after the Command file is stored (all 0 without one).
  void (*count)(Run& run, ExtraCounts& counts, Status& st) = nullptr;
  // Checks them and stores them as records of the extra-statements file
  // once the model tables are read; records: records were written.
  void (*store)(Run& run, bool& records, Status& st) = nullptr;
  // Carries out the stored records after the model's statement routines of
  // a pass.
  void (*carry_out)(Run& run, Status& st) = nullptr;
};

// Module PSIMMOD1: post-simulation passes (never run by a model without a
// simulation).
struct PSIMMOD1 {
  int PGDOPOSTSIM = 0;  // the model has post-simulation actions
  int DOPOSTSIM = 0;    // they are carried out in this run
  int DOPOSTSIMPASS1 = 0, DOPOSTSIMPASS2 = 0, DOPOSTSIMPASS3 = 0;
};

struct QGMAIN {
  ExtraStatementHooks EXTRA;
  ExtraCounts EXCOUNT;                        // the counts of the extra statements
  bool EXTRARECS = false;                     // the extra-statements file holds records
  AxsCounts AXS;                              // counts and program flags as read
  int NUMST0 = 0, NUMSS0 = 0;                 // set and subset counts as read
  bool PGDSIM0 = false;                       // PGDSIM as read
  bool PGDSIM1 = false;                       // PGDSIM after the options
  FixedStr<512> AXSROOT, AXTROOT;             // roots of the auxiliary files
  FixedStr<40> AXTDAT;                        // creation text of the Table file
  int NUCS = 0;                               // the model's own coefficients ("NUCS")
  int EL2UN = 0;                              // element-name work file
  bool APPROX = false, APPROX0 = false;       // approximate run, and its copy
  RunActions ACTIONS;                         // what the run carries out
  int DOWR0 = 0, DODS0 = 0;                   // copies for the post-simulation passes
  int NSUBTOT = 0;                            // number of subtotals
  RunFileModel FILES;                         // what QGONDF and QGCMF are told
  DataFileRun DATA;                           // what QGOADF and QGCDF are told
  int64_t MMNZ = -1, MMNZ1 = -1, MMNZ2 = -1;  // "start with" sizes
  // CPU times: start of the run, of the solution, of the pass.
  float CPURUN = 0.0f, CPUSOL = 0.0f, CPUPASS = 0.0f;
  // The subinterval: start, end and length.
  double SUBSTART = 0.0, SUBEND = 1.0, SUBLEN = 1.0;
  bool EXTRAPASS = false;  // the extra pass for updated values is being made
  int NEWTVAR = 0;         // number of the Newton variable, 0 when the model has none
  bool LISTED = false;     // the sets were listed for debug flag 141
  // The closure, shock and levels-shock statements of the Command file (a
  // program that simulates).
  int CLOSURE = 0, SHOCKS = 0, LEVSHOCKS = 0;
  // The last set or subset action and the last action before the writes
  // to the terminal or new text files (a model with equations).
  FixedStr<2> LASTSS, LASTSSW;
  int NLASTSS = 0, NONEAFTERSS = 0, NLASTSSW = 0, NONEAFTERSSW = 0;
};

}  // namespace kv
