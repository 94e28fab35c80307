// The steps of statement routines M00003 to M00005.
#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

void steps_m03_m05(RoutineSteps&) {}

}  // namespace kv::tessarex
