// The model's own copy procedures between a coefficient array and the
// generic coefficient memory. The model registers them once at start-up;
// the statement executors call them by coefficient number.
//
// SSCTRI copies coefficient csno whole into the memory given (first index
// fastest): a real one into rcmem[1..], an integer one into icmem[1..]
// (pointers to the first place to fill, with the capacities drcmem and
// dicmem from there). SSRITC copies the same places back into the array.
// A number the model does not have fails with "E-Unexpected CSNO".
//
// SSAREA gives the model's own array of coefficient csno, so that an
// executor can read into it or write from it in place of the two copies:
// true with rvals (real) or ivals (integer) at its first element and n its
// places, first index fastest; false when the model cannot (no procedure
// registered, a number it does not have, an array not allocated or not of
// the current set sizes), and the caller then copies.
#pragma once

#include <cstdint>

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

using CoefficientCopy = void (*)(Run& run, int csno, int drcmem, float* rcmem, int dicmem,
                                 int32_t* icmem, Status& st);

using CoefficientArea = bool (*)(Run& run, int csno, float*& rvals, int32_t*& ivals, int64_t& n);

// The registered procedures (none until a model registers them).
struct SSCOPY {
  CoefficientCopy to_memory = nullptr;    // the model's SSCTRI
  CoefficientCopy from_memory = nullptr;  // the model's SSRITC
  CoefficientArea area = nullptr;         // the model's own arrays, when it gives them
};

// Copies coefficient csno into the generic memory through the model's procedure.
void SSCTRI(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st);

// Copies coefficient csno back from the generic memory through the model's procedure.
void SSRITC(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st);
bool SSAREA(Run& run, int csno, float*& rvals, int32_t*& ivals, int64_t& n);

}  // namespace kv
