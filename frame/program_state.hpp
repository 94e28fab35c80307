// The main program's cells that every layer shares: the debug flags, what
// the main program's own command-line words asked for, the run's status
// string, and the pass state and option settings that the statement
// routines and executors read. They sit in the lowest library layer so that
// no layer includes the main program to reach them.
#pragma once

#include <array>

#include "core/fixed_text.hpp"
#include "core/status.hpp"
#include "frame/run_options.hpp"

namespace kv {

// Debug flags DEBG(1..200), set from the command line or the Command file.
struct QGDEBG {
  std::array<int, 201> DEBG{};  // [0] unused
};

// What the words asked for (all cleared before they are read).
struct ProgramWords {
  bool si_given = false;
  int si = 0;  // subintervals
  bool meth_given = false;
  FixedStr<6> meth;  // method
  bool shm = false;  // share memory
  bool aa = false;   // automatic accuracy
  bool ap_given = false;
  float ap = 0.0f;  // automatic-accuracy percent
  bool af_given = false;
  int af = 0;  // automatic-accuracy figures
  bool ac_given = false;
  FixedStr<10> ac;  // automatic-accuracy criterion
  bool aaflsi_given = false;
  int aaflsi = 0;
  bool aaflsia_given = false;
  int aaflsia = 0;
  bool aafllast = false;
  bool csifludexsi_given = false;
  int csifludexsi = 0;
  bool csiflud_given = false;
  int csiflud[2] = {0, 0};
  bool tr = false;     // LU decompose transpose
  bool m28 = false;    // use MA28
  bool nosim = false;  // no simulation
  bool nps = false;    // postsim suppressed
  bool udc = false;    // UDC file wanted
  bool steps_given = false;
  FixedStr<40> steps;
  bool msc_given = false;
  FixedStr<6> msc;  // multi-step choice
};

// Module KVMAIN1: the run's status string.
struct KVMAIN1 {
  Status ERRMES;
};

// Cells of the main program that the statement routines and executors share.
struct QGPROGM {
  FixedStr<512> PGNAME;  // program name, and its copy
  FixedStr<512> PGNAME2;
  FixedStr<2> CALLER{"qg"};      // caller code
  FixedStr<70> IDLINE;           // identification line
  FixedStr<6> PGKIND{"QGPROG"};  // program kind word
  int PGVERSION = 34000;
  // Start-up state.
  int LOGREPORTED = 0;
  int TEMPLOG = 1;
  int KEEPTEMPLOG = 0;
  int CMDFLAG = 0;
  int CMDUNIT = 0;
  int FILETABLE = 0;
  int INRANGE = 1;  // cleared by a range check that fails
  // Pass state.
  int SUBINTERVAL = 1;
  int NSUBINTERVALS = 1;
  int SOLUTION = 1;
  int NSOLUTIONS = 1;
  int PASS = -1;  // 0 the preliminary pass, then 1
  int LASTPASS = 1;
  int PASSCOUNT = 0;
  int ALLOCATION = 0;  // 1 exactly on the preliminary pass
  int GIVENDATA = 0;   // 0 on pass 0, 1 on pass 1
  int FIRSTPASS = 0;
  int LATERPASS = 0;
  int FIRSTSTEP = 0;
  float ZERODIVDEF[2] = {0.0f, 0.0f};  // zero-divide defaults, 0 at each pass
  int POSTSIMPASS = 0;                 // current post-simulation pass: 0 none, else 1, 2 or 3
  // Element names and sets: places of STEL in use, and the settings from
  // which sets and subsets are done (all on in these programs): on a
  // preliminary pass; names formed at run time placed at run time; sizes
  // not limited by the maximum recorded with a SET; condition sets taking
  // map places by their actual size.
  int TPSTEL = 0;
  bool PRELIMMODE = true;
  bool RTELPL = true;
  bool SZWAIV = true;
  bool RTMPSZ = true;
  // The run's option settings: start values and the options screen or the
  // Command file's option statements, then the command-line words.
  RunOptions OPTS;
  ProgramWords WORDS;
};

}  // namespace kv
