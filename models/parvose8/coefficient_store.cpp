#include "models/parvose8/coefficient_store.hpp"

#include "modules/coefficient_copy.hpp"
#include "modules/model_coefficients.hpp"

namespace kv::parvose8 {

namespace {

CoefficientShape shape(int n) {
  const CoefShape& c = coefficient(n);
  CoefficientShape s{c.name, c.type, c.nargs, {}, {}};
  for (int k = 0; k < c.nargs; ++k) s.sets[static_cast<size_t>(k)] = c.sets[static_cast<size_t>(k)];
  return s;
}

CoefficientArrays arrays(Run& run) {
  PARVOSE8_C1& m = run.mod<PARVOSE8_C1>();
  return {m.R, m.I, kNumCoefficients, &shape};
}

}  // namespace

void SSAL1C(Run& run, int csno, Status& st) { allocate_coefficient(run, arrays(run), csno, st); }

void SSDAAC(Run& run, Status& st) { free_coefficients(run, arrays(run), st); }

void SSALAC(Run& run, Status& st) { allocate_coefficients(run, arrays(run), st); }

void SSCTRI(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  copy_coefficient(run, arrays(run), "SSCTRI    ", csno, drcmem, rcmem, dicmem, icmem, true, st);
}

void SSRITC(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  copy_coefficient(run, arrays(run), "SSRITC    ", csno, drcmem, rcmem, dicmem, icmem, false, st);
}

void install_copy_procedures(Run& run) {
  SSCOPY& p = run.mod<SSCOPY>();
  p.to_memory = &SSCTRI;
  p.from_memory = &SSRITC;
}

}  // namespace kv::parvose8
