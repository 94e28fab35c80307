// The step solve: every right-hand side of a simulation step solved with
// the LU factors of the step's matrix (QGS3C for the step, QGS1C for one
// solution set), with the row and column scaling undone, the accuracy of
// each solution checked when asked, and CPU times reported.
#pragma once

#include <span>

#include "core/run.hpp"
#include "core/status.hpp"
#include "simulation/solve_context.hpp"

namespace kv {

// Solves columns 1 to NSUB+1 of the right-hand-side array rhs (leading
// dimension ld; column k belongs to subtotal k, column NSUB+1 to the
// cumulative solution) in place. On entry a column holds its right-hand side
// with the opposite sign; on return its unscaled solution.
void QGS1C(Run& run, SparseSolveContext& c, std::span<float> rhs, int ld, int NSUB, Status& st);

// One step: scales the right-hand sides by the row factors (with scaling),
// solves them (QGS1C) and says so; on step 1 of a run whose two or three
// multi-step solutions share that step (multi = 1, nsolutions >= 2), also
// the right-hand sides of the second and third solutions, held in slices 2
// and 3 of the multi-solution array (extents ld2, MSUB+1, at least 3).
void QGS3C(Run& run, SparseSolveContext& c, std::span<float> rhs1, int ld1, std::span<float> multi,
           int ld2, int MSUB, int NSUB, int step, int multi_switch, int nsolutions, Status& st);

}  // namespace kv
