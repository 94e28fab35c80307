// The model's 35 statement routines M00001 to M00035 as tables of steps,
// walked by the runner of program/statement_steps.hpp (a SET or SUBSET
// statement, an allocation, a projection MAPPING, a READ, WRITE or DISPLAY
// statement, the check of a mapping's values, a FORMULA). The executors take
// each statement's details from its records on the Auxiliary Statement
// file, so the steps that read records come in the order of the records;
// the auxiliary-file writer checks that order against these tables. Each
// group of routines fills its own entries from a file of its own
// (steps_m01_m05.cpp ...).
#pragma once

#include <array>
#include <vector>

#include "program/statement_steps.hpp"

namespace kv::tessarex {

using kv::Step;
using kv::StepKind;

inline constexpr int kNumRoutines = 35;

// Entry m-1: the steps of routine M0000m.
using RoutineSteps = std::array<std::vector<Step>, kNumRoutines>;

void steps_m01_m05(RoutineSteps& m);
void steps_m03_m05(RoutineSteps& m);  // called at the end of steps_m01_m05
void steps_m06_m15(RoutineSteps& m);
void steps_m16_m23(RoutineSteps& m);
void steps_m24_m35(RoutineSteps& m);

// The steps of routine m (1..35), gathered from the four groups.
const std::vector<Step>& routine_steps(int m);

}  // namespace kv::tessarex
