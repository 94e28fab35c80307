// The steps of statement routines M00003 to M00005: formulas only, in
// statement order. M00003 runs the national accounts (S00002 to S00043)
// and the first four slice pairs of GDPCOMP (S00044 to S00051); M00004 the
// other sixteen pairs of GDPCOMP and the first nine of CAPITALACCT (S00052
// to S00101); M00005 the other eleven of CAPITALACCT and fourteen of
// CURRENTACCT (S00102 to S00151).
#include "models/tessarex/statement_steps.hpp"

namespace kv::tessarex {

void steps_m03_m05(RoutineSteps& m) {
  const int first[4] = {2, 52, 102, 152};
  for (int k = 0; k < 3; ++k)
    for (int r = first[k]; r < first[k + 1]; ++r)
      m[static_cast<size_t>(2 + k)].push_back({StepKind::Formula, r});
}

}  // namespace kv::tessarex
