// Argument sizes of coefficients, variables and equations from the set
// sizes, places in the generic coefficient memory, and object sizes.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Places-in-use counters and flags of the main program's pass state that
// the argument-size routines read and write.
struct QGPASS {
  bool PRELIM = false;  // the current pass is the preliminary pass
  int ARGSZK = 0;       // argument sizes known
  int TPRCM = 0;        // places in use of RCMEM
  int TPICM = 0;        // places in use of ICMEM
  int TPSSMP = 0;       // places in use of SSMP
};

// Start of the preliminary pass: sizes unknown, counters cleared (nothing
// when an existing BCV file is used or the pass is not preliminary).
void QGBPRE(Run& run, bool prelim, bool bcv, Status& st);
// Sizes of the coefficients and their places in the generic memories.
void QGAPR1(Run& run, Text caller, bool prelim, Status& st);
// Values of the main part's coefficients that the model keeps in arrays of
// its own, outside the generic memories (after QGAPR1 of the preliminary
// pass): real and integer places.
void own_array_places(Run& run, int64_t& reals, int64_t& integers);
// Sizes of the variables and totals of the condensed system.
void QGAPR2(Run& run, Text caller, int doit, int64_t& eqsize, int64_t& vcsize, int64_t& bigvc,
            Status& st);
// Size of one coefficient ("cs") or variable ("vc").
void QGCVSIZ(Run& run, Text kind, int number, int64_t& size, Status& st);
// Sizes of N objects with packed argument set numbers; flag "y" gives the
// product of the set sizes, "n" gives 0.
void QGOBSZ(Run& run, int N, const int32_t* counts, int nstn, const int32_t* stn, const char* flags,
            int64_t* sizes, Status& st);

}  // namespace kv
