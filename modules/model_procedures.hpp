// The model's own coefficient procedures, which the library calls by
// coefficient number: copy a coefficient array whole into the generic
// memory (SSCTRI), back out of it (SSRITC), and its updated values into the
// updated-value memory (SSCTU). Each model fills the table once at start-up
// (run.mod<QGMODL>()); the library code calls the fronts below.
//
// Memory layout: from position 1 of the given store, first index fastest,
// extents the sizes of the coefficient's sets (or the model's fixed sizes);
// a real coefficient uses the real store, an integer one the integer store.
// The capacities are those of the stores passed (at least 1 each).
#pragma once

#include <cstdint>

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

using CoefficientCopyIn = void (*)(Run& run, int csno, int drcmem, float* rcmem, int dicmem,
                                   int32_t* icmem, Status& st);
using CoefficientCopyOut = void (*)(Run& run, int csno, int drcmem, const float* rcmem, int dicmem,
                                    const int32_t* icmem, Status& st);

struct QGMODL {
  CoefficientCopyIn SSCTRI = nullptr;   // coefficient -> memory
  CoefficientCopyOut SSRITC = nullptr;  // memory -> coefficient
  CoefficientCopyIn SSCTU = nullptr;    // updated values -> memory (none in data-only models)
};

// Fronts: a coefficient number the model does not know fails with
// "E-Unexpected CSNO"; a model that has not given its procedures is an
// internal error. SSCTU without a procedure does nothing.
void SSCTRI(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st);
void SSRITC(Run& run, int csno, int drcmem, const float* rcmem, int dicmem, const int32_t* icmem,
            Status& st);
void SSCTU(Run& run, int csno, int ducmem, float* ucmem, Status& st);

}  // namespace kv
