// The model's formula routines S00001 ... carried out by number: each runs
// its row's kernel (see formula_table.hpp), which holds the formula frame:
// the arithmetic checks, the statement's flag, the loops.
#pragma once

#include <string>

#include "core/run.hpp"
#include "core/status.hpp"
#include "includes/formula_frame.hpp"

namespace kv::tessarex {

struct FormulaRow;

// The routine's name "S00001".
std::string routine_name(int routine);

// The zero-divide defaults of formula routine `routine`: those the
// description has in force at its FORMULA line (desc::kFormulas). A default
// that is on is set in the program's defaults first, but in the second and
// third passes after a simulation, which keep those of the first.
ZeroDivide zero_divide_of(Run& run, int routine);

// Formula routine `routine` with its statement's entry `doig` of the action list.
void run_formula(Run& run, int routine, char doig, Status& st);

}  // namespace kv::tessarex
