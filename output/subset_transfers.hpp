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
#include "hafile/hafile.hpp"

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

// A caller's integer store for a moved part, as RealStore is for reals.
struct IntStore {
  int32_t* vec = nullptr;
  int64_t cap = 0;
  Text capname = " ";
  int64_t first = 1;
};

// The map steps of a move: nstep per dimension, read one after another from
// step (dstep places).
struct SubsetSteps {
  const int* nstep = nullptr;
  int dstep = 0;
  const int32_t* step = nullptr;
};

// The part sec of array (the coefficient) moved into or out of the store
// vect, first index fastest from vect.first. vect.capname names the
// store's capacity in a report ("?" for none): a moved-out part larger than
// it fails through INCPAR, a part moved in from a too small store is an
// internal error.
void QGTRSS(Run& run, SubsetMove act, RealStore vect, float* array, Section7 sec,
            const SubsetMaps& maps, SubsetSteps steps, Status& st);
void QGTISS(Run& run, SubsetMove act, IntStore vect, int32_t* array, Section7 sec,
            const SubsetMaps& maps, SubsetSteps steps, Status& st);

}  // namespace kv
