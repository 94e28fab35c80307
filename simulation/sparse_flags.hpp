// Messages for the flags of the sparse-matrix routines (VOIFLG): the flag
// MA28A, MA48A, MA48B or MA48C returned becomes the family's lines and a
// status text (singular matrices, too little space with the sizes to raise,
// a value that is not finite in the matrix or in MA48C's solution, other
// failures, and the non-convergence warning of MA48C's refinement).
#pragma once

#include <span>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// CALLER "qg", "rv" or "vo"; WHICHR "ma28a", "ma48a", "ma48b" or "ma48c";
// IFLAG the flag of MA28A; INFO the information array of MA48A/B/C (from
// position 1; positions beyond its end read as 0); CALCTP "1" or "m" (a step
// of a multi-step calculation); the sizes, names and needed sizes of the two
// space parameters (MA28 cases). On a flag that is an error the status gets
// its text and the trace line of VOIFLG; on MA48C's -8 the warning
// "W-Iterative refinement in MA48C did not converge", counted once.
void VOIFLG(Run& run, Text CALLER, Text WHICHR, int IFLAG, std::span<const int> INFO, Text CALCTP,
            int size1, Text name1, int size2, Text name2, int need1, int need2, Status& st);

}  // namespace kv
