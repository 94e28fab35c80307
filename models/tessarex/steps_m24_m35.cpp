// The steps of statement routines M00024 to M00035: the last government
// purchase slices, then the model's 509 READ, WRITE and DISPLAY statements
// (the last 27 steps of M00025, fifty in each of the nine block routines
// M00026 to M00034, 32 in M00035 around the ten tax rates) and the range
// check that ends every pass.
#include "models/tessarex/formulas_m24_m35.hpp"
#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

namespace {

void formulas(std::vector<Step>& v, int from, int to) {
  for (int r = from; r <= to; ++r) v.push_back({StepKind::Formula, r});
}

// n READ, WRITE or DISPLAY statements, each the next of the Auxiliary
// Statement file.
void outputs(std::vector<Step>& v, int n) {
  v.insert(v.end(), static_cast<size_t>(n), Step{StepKind::Io});
}

constexpr int kBlock = 50;         // the statements of one output block routine
constexpr int kMargServices = 15;  // the read array the last range check tests

}  // namespace

void group_steps_m24_m35(RoutineSteps& m) {
  // M00024: NVGAMKT slices 05 to 20, the base of NVGACOMTAX, its slices 01
  // to 08 and the temporary of slice 09.
  formulas(m[23], 1044, 1093);
  // M00025: NVGACOMTAX slices 09 to 20, then the first output statements.
  formulas(m[24], 1094, 1116);
  outputs(m[24], 27);
  // M00026 to M00034: one body, the next fifty output statements each.
  for (size_t k = 25; k <= 33; ++k) outputs(m[k], kBlock);
  // M00035: 22 output statements, the ten rates (the first gives the
  // zero/zero default its 1.0), their ten outputs and the range check.
  std::vector<Step>& last = m[34];
  outputs(last, 22);
  formulas(last, 1117, 1126);
  outputs(last, 10);
  last.push_back({StepKind::Range, kMargServices});
}

void steps_m24_m35(RoutineSteps& m) {
  if (kRegistered_m24_m35) group_steps_m24_m35(m);
}

}  // namespace kv::tessarex
