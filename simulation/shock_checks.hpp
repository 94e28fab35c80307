// Checks that a solution honours the closure and the shocks (QGCSHS): every
// exogenous component that is not shocked must have a result of exactly
// zero, every shocked one its shock for the part of the simulation in
// hand, within a tolerance. A breach is recorded and counted for the end
// of the run, not an error at once. QGCPSI gives the part of each shock
// that belongs to a stretch of the simulation.
#pragma once

#include <array>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The breaches of the run (cleared at start-up, read at its end).
struct QGSHCK {
  bool problem = false;                 // at least one breach
  std::array<FixedStr<80>, 5> lines{};  // the first breach (with debug flag 197, the latest)
  float errsize = 0.0f;                 // the size of the error described
  int count = 0;                        // breaches so far
};

// The shocks of the whole simulation from header "SHOC" of the SWK work
// file on unit, each turned into its part for the stretch from fraction
// f0 of the simulation, of length f1: a percentage change ("p") x becomes
// 100 f1 x / (100 + f0 x), a change ("c") f1 x, type "n" stays. shcount:
// the shocked components of each of the numcvc condensed variables, cvctp
// their types. shocks: room for mmshk values; nshock: how many were read.
void QGCPSI(Run& run, int unit, int numcvc, const int32_t* shcount, const char* cvctp, int mmshk,
            int& nshock, float* shocks, double f0, double f1, Status& st);

// kind: "endmstsl" (after a multi-step solution: its kept results),
// "endint" (end of a subinterval) or "end" (end of the simulation: the
// current solution, whose shocked components then take their shocks).
// before: the fraction of the simulation done before this subinterval;
// frac: this subinterval's. listsonfile: the closure lists are read from
// the SWK file at "end"; accurate: the accurate calculation of a
// complementarity simulation is under way. The tables are those of the run.
void QGCSHS(Run& run, Text kind, int swkunit, int kmstsl, int subint, bool listsonfile,
            bool accurate, double before, double frac, Status& st);

}  // namespace kv
