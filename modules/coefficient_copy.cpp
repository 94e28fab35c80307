// Calls of the model's copy procedures.
#include "modules/coefficient_copy.hpp"

#include "frame/trace.hpp"

namespace kv {

void SSCTRI(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  Trace tr(run, "SSCTRI", st);
  const CoefficientCopy p = run.get<SSCOPY>().to_memory;
  if (p == nullptr) return tr.internal("E-Unexpected CSNO");
  p(run, csno, drcmem, rcmem, dicmem, icmem, st);
  tr.traced();  // the model's procedure is the routine itself and traces its own errors
}

void SSRITC(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  Trace tr(run, "SSRITC", st);
  const CoefficientCopy p = run.get<SSCOPY>().from_memory;
  if (p == nullptr) return tr.internal("E-Unexpected CSNO");
  p(run, csno, drcmem, rcmem, dicmem, icmem, st);
  tr.traced();  // the model's procedure is the routine itself and traces its own errors
}

bool SSAREA(Run& run, int csno, float*& rvals, int32_t*& ivals, int64_t& n) {
  rvals = nullptr;
  ivals = nullptr;
  n = 0;
  const CoefficientArea p = run.get<SSCOPY>().area;
  return p != nullptr && p(run, csno, rvals, ivals, n);
}

}  // namespace kv
