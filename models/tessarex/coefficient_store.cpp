#include "models/tessarex/coefficient_store.hpp"

#include "models/tessarex/model_sets.hpp"
#include "modules/coefficient_copy.hpp"

namespace kv::tessarex {

CoefficientShape coefficient_shape(int n) {
  const CoefShape& c = coefficient(n);
  CoefficientShape s{c.name, c.type, c.nargs, {}, {}};
  for (size_t k = 0; k < static_cast<size_t>(c.nargs); ++k) {
    s.sets[k] = c.sets[k];
    s.fixed[k] = c.sets[k] == 0 ? 1 : fixed_set_size(c.sets[k]);
  }
  return s;
}

namespace {

CoefficientArrays arrays(Run& run) {
  TESSAREX_C1& m = run.mod<TESSAREX_C1>();
  return {m.R, m.I, kNumCoefficients, &coefficient_shape};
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

}  // namespace kv::tessarex
