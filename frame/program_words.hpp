// The main program's own command-line words (up to 15, after the library's
// keys; accepted only together with -cmf). Each is -key or -key=value. For a
// model without a simulation they are checked and kept but change nothing.
#pragma once

#include <array>

#include "frame/fixed_text.hpp"
#include "frame/run.hpp"
#include "frame/status.hpp"

namespace kv {

// Debug flags DEBG(1..200), set from the command line or the Command file.
struct QGDEBG {
  std::array<int, 201> DEBG{};  // [0] unused
};

// What the words asked for (all cleared before they are read).
struct ProgramWords {
  bool si_given = false;
  int si = 0;                 // subintervals
  bool meth_given = false;
  FixedStr<6> meth;           // method
  bool shm = false;           // share memory
  bool aa = false;            // automatic accuracy
  bool ap_given = false;
  float ap = 0.0f;            // automatic-accuracy percent
  bool af_given = false;
  int af = 0;                 // automatic-accuracy figures
  bool ac_given = false;
  FixedStr<10> ac;            // automatic-accuracy criterion
  bool aaflsi_given = false;
  int aaflsi = 0;
  bool aaflsia_given = false;
  int aaflsia = 0;
  bool aafllast = false;
  bool csifludexsi_given = false;
  int csifludexsi = 0;
  bool csiflud_given = false;
  int csiflud[2] = {0, 0};
  bool tr = false;            // LU decompose transpose
  bool m28 = false;           // use MA28
  bool nosim = false;         // no simulation
  bool nps = false;           // postsim suppressed
  bool udc = false;           // UDC file wanted
  bool steps_given = false;
  FixedStr<40> steps;
  bool msc_given = false;
  FixedStr<6> msc;            // multi-step choice
};

// Reads PGOTHERWORDSCOMMANDLINE (module KVBAS1) into words. On failure the
// status holds the error; own is true when it is the main program's own
// error (the others come from the routines it calls).
void read_program_words(Run& run, ProgramWords& words, bool& own, Status& st);

}  // namespace kv
