// The model's formula routines: the frame shared by every formula
// (includes/formula_frame.hpp) around the kernel its row of the formula
// table names.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "includes/formula_types.hpp"

namespace kv::parvose8 {

// Carries out formula routine `routine` (1..190) with doig, its
// statement's entry of the action list for this pass: nothing beyond the
// first arithmetic check when doig is "n".
void run_formula(Run& run, int routine, char doig, Status& st);

// The slice pairs of SAM: SAM_t takes region P_1(q) of ASAM for slot q of
// the slice set, and each slice sums SAM_t over the slice set.
const formula::SlicePair& slice_pair();

}  // namespace kv::parvose8
