// The main program's steps on the branch of a model that simulates: each
// calls the simulation-support routines its step names, under the step's
// condition. A model without equations or a simulation meets none of them
// but the checks of their conditions.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/memory_reports.hpp"
#include "modules/storage_layout.hpp"
#include "program/main_program.hpp"
#include "simulation/solution_top.hpp"

namespace kv {

// The main program's cells of a simulation beside those of its passes.
struct QGSIMM {
  bool POSTSIMMODE = false;    // the post-simulation passes are being made
  bool APPROXRUNNING = false;  // the approximate run of a model with complementarities
  bool EXTRAP = false;         // ISEXTP: the solution is the extrapolation
  // What the Newton set-up decided for the pass.
  bool NEWTPOSSIBLE = true;
  char NEWTANSWER = ' ';
  int NEWTCORR = 0;
  int NPASSES = 0;  // number of passes
  // The attempt of the subinterval: the main program makes the first only;
  // a later one that begins an approximate run rebuilds its closure lists.
  int ATTEMPT = 1;
  // Accuracy was too low and the run went on to complete its files; it
  // ends with the fatal error at the very end.
  bool TOOLOW = false;
  // Set by the equation code of a model with equations on its first
  // pass: its sizes are known (SZENDN) and, in a simulation, its closure
  // and shocks are set up (SHDONE).
  bool SZENDN = false;
  bool SHDONE = false;
  bool BCVSETS = false;  // the sets have been taken from the reused BCV file
  // The approximate run's progress, kept unless debug option 182 is set:
  // the steps of the solution in hand, the steps done, and the parts of
  // the run done so far and by the end of the next step.
  bool APTRACK = false;
  int APSTEPS = 0, APDONE = 0;
  float APFRAC = 0.0f, APNEXT = 0.0f;
  // Set by the solver when the left-hand side was structurally singular
  // and it modified equations to solve the model.
  bool STRSING = false;
};

// The last pass of the solution about to start (1 without a simulation, by
// the method's steps in a simulation, 1 for the extrapolation) and whether
// it is the extrapolation.
void solution_passes(Run& run);

// A simulation's opening line of a pass after the preliminary one.
void simulation_pass_line(Run& run, Status& st);

// At the start of each solution of the approximate run: its steps, none
// done yet (when the progress is kept).
void approximate_run_solution(Run& run);

// From the second pass of the approximate run: how much of it is done, and
// how much will be by the end of the pass about to be made.
void approximate_run_progress(Run& run, Status& st);

// With automatic accuracy (and debug option 74 off): the equations work
// file rewound on every pass of a subinterval after the first, and of the
// first unless the run only makes the Equations file.
void rewind_accuracy_work_file(Run& run, Status& st);

// With the Newton variable, on a pass after the preliminary one: the
// Newton errors cleared; the variable is needed with Newton's method or
// when the pass takes Newton corrections.
void newton_variable(Run& run);

// On the first pass of the approximate run: each variable is needed when
// it is condensed or backsolved.
void approximate_run_variables(Run& run);

// With the approximate run as a subtotal, the number of subtotals must be
// the count the approximate run takes (an internal error otherwise).
void approximate_subtotal_check(Run& run, Status& st);

// The close-down of a simulation: the smallest sizes of the sparse arrays
// that would have done, and, when MA48A compresses, the advice to set
// them a little higher.
void minimum_sparse_sizes(Run& run, Status& st);

// The close-down's report of a structurally singular left-hand side whose
// equations the solver modified, and its own error; nothing otherwise.
void structurally_singular_report(Run& run, Status& st);

// The announcement of a post-simulation pass, and what the pass reads and
// writes: pass 1 reads the updated data (version 3) without writes or
// displays, pass 2 has no writes, pass 3 has both again.
void post_simulation_announcement(Run& run, Status& st);
void post_simulation_pass_flags(Run& run);

// A pass with subtotals refuses a reused BCV file and Newton's method
// (the main program's own errors).
void subtotal_checks(Run& run, Status& st);

// Set-up: the automatic-accuracy check (QGCAA), with automatic accuracy.
void check_automatic_accuracy(Run& run, Status& st);

// After the preliminary pass: the condensed and backsolved variables
// checked (QGCVC) and those with levels values flagged (QGLEVC).
void condensed_variables(Run& run, Status& st);

// With the BCV file reused, on the preliminary pass and the first pass of
// the first subinterval, in place of the statement routines: the sets,
// subsets, subset maps and elements taken from the BCV file, once (QGNTB1,
// QGRTB1, QGSZUB, QGRTB2), the tables made larger where the file holds
// more. True when the pass's statement routines are to be left out.
bool sets_from_bcv_file(Run& run, Status& st);

// After the preliminary pass with the BCV file reused: every coefficient
// array allocated (the model's SSAL1C), the Equations file's counts
// compared with the model's (RDNEQ), the sparse arrays allocated and the
// total memory reported again.
void reused_equations_file(Run& run, const ModelProgram& model, Status& st);

// The sizes of the sparse arrays for the memory report (QGTMEM), 1 each
// before they exist.
void sparse_sizes(Run& run, TMemInput& tm);

// After the preliminary pass: the simulation tables, one entry each in a
// run that does not simulate. In a model with equations (or closure
// statements, or an SVI file) the sparse-matrix arrays, the rows, the
// Newton errors, the columns and the closure lists take the linear
// system's rows and columns (lo); in a simulation the results hold every
// condensed and backsolved component, the pool of updated values (unless
// it shares memory) every updated value, and with the methods that keep
// coefficients between half steps the coefficient work pool the largest
// updated coefficient.
void simulation_tables(Run& run, const LayoutFigures& lo, Status& st);

// The start of the subinterval: the approximate run of a model with
// complementarities prepared (QGCPPR, after the first attempt preceded by
// QGCPEP), the model's SSDAUC hook.
void start_subinterval(Run& run, const ModelProgram& model, Status& st);

// The pass's start in post-simulation mode: on pass 2 the solved values
// laid out (QGETSP) and the model's SSVFTS hook; on pass 3 the set headers
// of the Solution file (QGSSIM "juststss").
void post_simulation_pass_start(Run& run, const ModelProgram& model, Status& st);

// With equations: the Newton and pass counts of the pass (QGNEWT).
void newton_pass(Run& run, Status& st);

// On the second solution of a one-step method, or in extrapolation, with
// subtotals carried between subintervals (their PN work file is open):
// their results carried between the work files (QGCEPS).
void subtotal_transfer(Run& run, Status& st);

// The run's settings the Solution file's top is written with (QGSSIM): its
// units, the method and multi-step solutions, kept as the run has them, the
// subintervals and the record lengths.
SolutionTopRun solution_top_settings(Run& run);

// With the CVL, SLC or UDC wish, after the first pass of the run and after
// post-simulation passes 1 and 3: the coefficient-values files (QGWACV),
// on the post-simulation passes the SLC, UDC and AVC files in turn, each
// with the groups of headers the pass and the passes to come give it.
void coefficient_values_files(Run& run, Status& st);

// With the AVC wish, on post-simulation pass 3 or on pass 1 without pass
// 3: the AVC file (QGWAVC).
void average_values_file(Run& run, Status& st);

// On the extra pass for updated values, with the UDC wish: every
// coefficient's values on the temporary UDC file (QGWACV "udctmp").
void temporary_udc_file(Run& run, Status& st);

// After the last pass of a multi-step solution, with a simulation: the
// shocks checked against it (QGCSHS "endmstsl"); not after the solution
// that follows them (the extrapolation, or the second solution of a
// one-step method).
void check_solution_shocks(Run& run, Status& st);

// The close-down's stop when accuracy was too low in the last subinterval
// (QGFACE "veryend"); nothing otherwise.
void accuracy_too_low(Run& run, Status& st);

// The close-down's report of a shock/solution-check problem: the record's
// lines and the internal error; nothing when the record has no problem.
void shock_check_report(Run& run, Status& st);

}  // namespace kv
