// Moving one part of a coefficient of up to 7 dimensions between its place
// in the generic memory and a dense work vector: QGTRSS for reals, QGTISS
// for integers.
//
// Per dimension d the part is either one position BS(d) (N(d) = 1) or a
// run of N(d) positions from 1 read through a chain of NSTEP(d) steps:
// map steps (NSTEP > 0; a step value is the offset SSMPST(s) - 1 of subset
// s's map in SSMP, turning p into SSMP(p + step)) or offset steps
// (NSTEP < 0; a step value is a subset number s, turning p into
// p + SSIOS(s)). The steps of dimension d follow those of dimensions
// 1..d-1 in one list. The vector holds the part first index fastest.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The direction of a move: into the coefficient ("t") or out of it ("f").
enum class SubsetMove { Into, OutOf };

// The subset tables a move reads its steps through.
struct SubsetMaps {
  int dssmp = 0;
  const int32_t* ssmp = nullptr;  // SSMP(1..dssmp)
  int mmnss = 0;
  const int32_t* ssios = nullptr;  // SSIOS(1..mmnss)
};

// The subset tables of the run (RVINC6, RVINC5).
SubsetMaps run_subset_maps(Run& run);

// vect: dsvect places; capnam names that capacity in a report ("?" for
// none): a moved-out part larger than it fails through INCPAR, a part
// moved in from a too small vector is an internal error. array: the
// coefficient, extents bd. step: dstep places.
void QGTRSS(Run& run, SubsetMove act, int64_t dsvect, Text capnam, float* vect, const int n[7],
            const int bd[7], float* array, const int bs[7], const SubsetMaps& maps,
            const int nstep[7], int dstep, const int32_t* step, Status& st);
void QGTISS(Run& run, SubsetMove act, int64_t dsvect, Text capnam, int32_t* vect, const int n[7],
            const int bd[7], int32_t* array, const int bs[7], const SubsetMaps& maps,
            const int nstep[7], int dstep, const int32_t* step, Status& st);

}  // namespace kv
