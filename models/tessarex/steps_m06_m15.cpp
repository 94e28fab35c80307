// The steps of statement routines M00006 to M00015.
#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

void steps_m06_m15(RoutineSteps&) {}

}  // namespace kv::tessarex
