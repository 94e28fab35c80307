// Calls of the model's copy procedures.
#include "modules/coefficient_copy.hpp"

#include "modules/program_error.hpp"

namespace kv {

void SSCTRI(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  const CoefficientCopy p = run.mod<SSCOPY>().to_memory;
  if (p == nullptr) return program_error(run, "SSCTRI", "E-Unexpected CSNO", st);
  p(run, csno, drcmem, rcmem, dicmem, icmem, st);
}

void SSRITC(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  const CoefficientCopy p = run.mod<SSCOPY>().from_memory;
  if (p == nullptr) return program_error(run, "SSRITC", "E-Unexpected CSNO", st);
  p(run, csno, drcmem, rcmem, dicmem, icmem, st);
}

}  // namespace kv
