// The steps of statement routines M00016 to M00023.
#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

void steps_m16_m23(RoutineSteps&) {}

}  // namespace kv::tessarex
