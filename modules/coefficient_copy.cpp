// Calls of the model's copy procedures.
#include "modules/coefficient_copy.hpp"

#include "frame/trace.hpp"

namespace kv {

void SSCTRI(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  Trace tr(run, "SSCTRI", st);
  const CoefficientCopy p = run.mod<SSCOPY>().to_memory;
  if (p == nullptr) return tr.internal("E-Unexpected CSNO");
  p(run, csno, drcmem, rcmem, dicmem, icmem, st);
  tr.traced();  // the model's procedure is the routine itself and traces its own errors
}

void SSRITC(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  Trace tr(run, "SSRITC", st);
  const CoefficientCopy p = run.mod<SSCOPY>().from_memory;
  if (p == nullptr) return tr.internal("E-Unexpected CSNO");
  p(run, csno, drcmem, rcmem, dicmem, icmem, st);
  tr.traced();  // the model's procedure is the routine itself and traces its own errors
}

}  // namespace kv
