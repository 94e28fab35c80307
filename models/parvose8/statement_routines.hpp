// The model's statement routines (M00001 ...) as tables of steps,
// walked by the runner of program/statement_steps.hpp; the statements each
// carries out are those its routine line in the description opens. The executors take
// each statement's details from its records on the Auxiliary Statement
// file, so the steps that read records must come in the order of the
// records; the auxiliary-file writer checks that order against these
// tables.
#pragma once

#include <string_view>
#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "generated/parvose8_description.hpp"
#include "program/main_program.hpp"
#include "program/statement_steps.hpp"

namespace kv::parvose8 {

using kv::Step;
using kv::StepKind;

inline constexpr int kNumRoutines = static_cast<int>(desc::kRoutines.size());

// The steps of routine m (1..kNumRoutines), from the statements the
// description gives it (models/description_steps.hpp).
const std::vector<Step>& routine_steps(int m);

// The names the program holds for the sets its mapping checks name.
std::string_view held_set_name(int set);

// The statement routines M00001 ... of the description's routine lines, in
// their order: each carries out the steps of its routine.
std::vector<StatementRoutine> statement_routines();

}  // namespace kv::parvose8
