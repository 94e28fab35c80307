// The model's coefficient arrays C00001 to C00117, each allocated once its
// argument sets are known, and the procedures that allocate, free and copy
// them to and from the generic coefficient memory.
//
//   SSAL1C(run, n, st)   allocates coefficient n with the current set sizes
//                        (nothing for a number outside 1..117), filled with
//                        the coefficient-initialisation value while that
//                        setting is on
//   SSDAAC(run, st)      frees every allocated array
//   SSALAC(run, st)      allocates every coefficient outside the
//                        post-simulation part, in number order
//   SSCTRI / SSRITC      copy coefficient n whole to / from an area (first
//                        index fastest); registered for the executors by
//                        install_copy_procedures
#pragma once

#include <array>
#include <cstdint>

#include "core/farray.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "models/parvose8/coefficient_table.hpp"

namespace kv::parvose8 {

// Module PARVOSE8_C1: the arrays by coefficient number (index 0 unused);
// a real coefficient lives in R, an integer one in I.
struct PARVOSE8_C1 {
  std::array<RArray, kNumCoefficients + 1> R;  // real coefficients
  std::array<IArray, kNumCoefficients + 1> I;  // integer coefficients (the mappings)
};

inline RArray& real_coefficient(Run& run, int n) {
  return run.mod<PARVOSE8_C1>().R[static_cast<size_t>(n)];
}
inline IArray& integer_coefficient(Run& run, int n) {
  return run.mod<PARVOSE8_C1>().I[static_cast<size_t>(n)];
}

void SSAL1C(Run& run, int csno, Status& st);
void SSDAAC(Run& run, Status& st);
void SSALAC(Run& run, Status& st);

void SSCTRI(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st);
void SSRITC(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st);

// Makes SSCTRI and SSRITC the copy procedures the statement executors call.
void install_copy_procedures(Run& run);

}  // namespace kv::parvose8
