// One right-hand side of a step solved with the existing LU factors and
// improved by iterative refinement (M4828I): the residual of the current
// solution from the kept matrix (VORSID), a correction solved with the same
// factors, and corrected solutions accepted while the residuals keep
// falling, with warnings about variables the corrections change too much.
#pragma once

#include <span>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "simulation/solve_context.hpp"

namespace kv {

// What M4828I keeps between calls.
struct M4828IS {
  int LIMIT = 0;           // refinement limit: ICNTL(9) of the last call with MA48
  bool MA48SEEN = false;   // a call with MA48 has set the limit
  bool NOREFSAID = false;  // the run has been told that MA28 alone refines nothing
};

// How much worse an iteration's residuals are than the previous ones (the
// sum and the largest absolute residual): 0 when both fall or one falls and
// the other stays equal, else 1 for each measure that does not fall.
int refinement_badness(double SUMRES, double SUMRS0, double MAXRES, double MAXRS0);

// Every element is finite: no solve hands on NaN or an overflow as an answer.
bool all_finite(std::span<const float> v);

// Solves the context's system for the right-hand side b into x: the first
// solution, then at most the refinement limit of accepted corrections.
// `header` is the matrix-file header handed to VORSID, `solname` heads the
// warnings. The status may end as a warning ("W-Possible ill-conditioned
// matrix", "W-Iterative refinement in MA48C did not converge"). An answer of
// MA28C or a residual that is not finite is an error.
void M4828I(Run& run, SparseSolveContext& c, std::span<const float> b, std::span<float> x,
            Text header, Text solname, Status& st);

}  // namespace kv
