// The model's statement routines as tables of steps, walked by the runner
// of program/statement_steps.hpp (a SET or SUBSET statement, an allocation,
// a projection MAPPING, a READ, WRITE or DISPLAY statement, the check of a
// mapping's values, a FORMULA, a range check). The routines and the
// statements each carries out come from the model description
// (models/description_steps.hpp says how a statement becomes its steps);
// the executors take each statement's details from its records on the
// Auxiliary Statement file, in the same order.
#pragma once

#include <vector>

#include "generated/tessarex_description.hpp"
#include "program/statement_steps.hpp"

namespace kv::tessarex {

using kv::Step;
using kv::StepKind;

inline constexpr int kNumRoutines = static_cast<int>(desc::kRoutines.size());

// The steps of routine m (1..kNumRoutines).
const std::vector<Step>& routine_steps(int m);

}  // namespace kv::tessarex
