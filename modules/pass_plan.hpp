// The pass plan: before each pass, which actions of the action list are
// carried out (DOIG) and which coefficients must be calculated (CSCALC).
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// What the main program tells the plan about the pass. Flags are integers
// as the main program keeps them (nonzero: set).
struct PassPlanInput {
  int DOALLI = 0;   // debug flag 14: every READ and formula of a non-fixed coefficient
  int AXTUN = 0;    // unit of the Auxiliary Table file ("CSRC")
  char RTIV = 'n';  // "range test initial values": "y", "n" or "w"
  int pass = 0, step = 0, subint = 0;  // F1 is pass 1 of step 1 of subinterval 1
  bool PRELIM = false;                 // the preliminary pass
  bool P1 = false;                     // post-simulation pass 1
  bool POSTSIMPASS2 = false;
  bool POSTSIMPASS3 = false;
  int PW = 0, PD = 0, P16 = 0;  // program flags 8, 1 and 16 for this pass
  int AW = 0, AD = 0;           // writes / displays at every ordinary pass
  bool PGDSIM = false;
  int PGF2 = 0;          // program flag 2
  bool PGDSIM0 = false;  // PGDSIM as first read
  int S2 = 0;
  bool OB = false;                 // an existing BCV file is used
  int N0 = 0;                      // NUMIG as first read: later actions are extra statements
  int PD0 = 0, PW0 = 0, P160 = 0;  // flags 1, 8, 16 as first read
  int ALLREQ1 = 0, ALLREQ2 = 0;    // all-coefficient requests
  int NUCS = 0;                    // value of header "NUCS"
  int ALLCSSW = 0;                 // all coefficients rather than the first NUCS
  int LEVRES = 0;                  // levels results wanted
};

// Reads the action list, coefficient and variable tables of the modules and
// writes DOIG and CSCALC only.
void QGRFTD(Run& run, const PassPlanInput& in, Status& st);

}  // namespace kv
