// Storage layout of a run: the numbers of coefficient values, updated
// values and simulation results, where each block lies, and the starting
// sizes of the left-hand-side nonzero arrays.
#pragma once

#include <cstdint>
#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

struct LayoutInput {
  std::string caller = "qg";
  bool DIDPRE = false;  // the preliminary pass has been made
  bool LAYOUT = true;   // work out the positions
  bool SIMF = false;    // the program simulates (or the layout is asked for)
  bool UCSHM = false;
  int64_t NROWS = 0;  // rows of the linear system
};

struct LayoutFigures {
  int64_t UPD = 0, RES = 0, COL = 0, ROWX = 0, BIG = 0;
};

// The storage layout of the linear system from in: the figures UPD, RES, COL, ROWX and BIG.
void QGAPR3(Run& run, const LayoutInput& in, LayoutFigures& out, Status& st);

// Number of chunks in which a coefficient is moved, at most "mmrdr" - 20
// values at a time, plus one.
int64_t coefficient_chunks(Run& run, int cs, int mmrdr);

// The starting sizes of the nonzero arrays from the "start with MMNZ[12] ="
// statements (-1 when not given).
struct StartSizes {
  int64_t MMNZ = -1, MMNZ1 = -1, MMNZ2 = -1;
};
// Settles the sizes given (steps after the statements were found) and
// reports them; ma48_original: the option "ma48 use_original" is set.
void settle_start_sizes(Run& run, Text caller, int MA48, bool ma48_original, StartSizes& s,
                        Status& st);
// (QGSNZ, which reads the statements, is in cmdfile/start_sizes.hpp.)

}  // namespace kv
