// Setting up a simulation and writing the top of its Solution file
// (QGSSIM): from the closure held in the model tables, the component lists
// of the condensed and backsolved variables; the choice of the endogenous
// components to be cumulatively retained and (with three multi-step
// solutions) of those retained for the extrapolation-accuracy report; the
// verbal description; the variable, closure, shock and set headers of the
// Solution file; and the retained lists on the condensation work file.
//
//   "all"       set-up and the file's top, the set headers, the variable
//               headers and the condensation work file
//   "notstss"   the same without the set headers
//   "juststss"  the set headers only
#pragma once

#include <array>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The main program's values the set-up reads.
struct SolutionTopRun {
  int slnunit = 0;           // the Solution file
  int swkunit = 0;           // the SWK work file (the shocks)
  bool approxrun = false;    // the approximate run of a complementarity simulation is under way
  bool accuraterun = false;  // its accurate calculation is under way
  bool cprdos = false;       // CPRDOS
  FixedStr<6> method;        // METHOD now
  int nmstsl = 1;            // multi-step solutions now
  std::array<int, 3> mstsl{1, 1, 1};
  FixedStr<6> keptmethod;  // the user's own settings, kept before any change
  int keptnmstsl = 1;
  std::array<int, 3> keptmstsl{1, 1, 1};
  bool keptautoacc = false;
  int nsubint = 1;         // subintervals
  bool slxchoose = false;  // "Selecting variables on SLX file (later)"
  int nsubto = 0;          // subtotal statements
  float uparam = 0.0f;     // U parameter of the sparse solver
  int mmrlr = 8000;        // record-length limits for real and character counted records
  int mmrlch = 30000;
};

// Kept between calls: the top of the Solution file has been written.
struct QGSSIMM {
  bool topwritten = false;
};

// The sets, their elements and the subsets of the tables, every one of
// them, on an open model file (the Solution file's set headers, and an
// Equations or BCV file's), with the header-array echo off while they are
// written.
void write_set_headers(Run& run, int unit, Text wtype, Status& st);

// shocksonswk: read the shock values from "SHOC" of the SWK file before
// they are written; ssl: first letter of "SSL = ..." ('n' when not given);
// autoacc: handed to the verbal description at the terminal.
void QGSSIM(Run& run, Text action, bool shocksonswk, char ssl, bool autoacc,
            const SolutionTopRun& r, Status& st);

}  // namespace kv
