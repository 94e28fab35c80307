// The steps of statement routines M00024 to M00035.
#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

void steps_m24_m35(RoutineSteps&) {}

}  // namespace kv::tessarex
