#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

const std::vector<Step>& routine_steps(int m) {
  static const RoutineSteps steps = [] {
    RoutineSteps s;
    steps_m01_m05(s);
    steps_m06_m15(s);
    steps_m16_m23(s);
    steps_m24_m35(s);
    return s;
  }();
  static const std::vector<Step> none;
  return m >= 1 && m <= kNumRoutines ? steps[static_cast<size_t>(m - 1)] : none;
}

}  // namespace kv::tessarex
