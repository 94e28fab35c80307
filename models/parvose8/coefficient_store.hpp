// The model's coefficient arrays, one for each coefficient of the
// description, each allocated once its argument sets are known, and the
// procedures that allocate, free and copy them to and from the generic
// coefficient memory.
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
//                        install_copy_procedures, with the arrays
//                        themselves, which the executors read into and
//                        write from where they can
#pragma once

#include "models/model_kit.hpp"
#include "models/parvose8/coefficient_table.hpp"

namespace kv::parvose8 {

// Module PARVOSE8_C1: the arrays by coefficient number (see ModelArrays).
struct PARVOSE8_C1 : ModelArrays<kNumCoefficients> {};

// The shape of coefficient n as the store's procedures take it.
CoefficientShape coefficient_shape(int n);

using Store = ModelStore<PARVOSE8_C1, kNumCoefficients, &coefficient_shape>;
#include "models/store_names.hpp"  // real_coefficient, SSAL1C ... over Store

}  // namespace kv::parvose8
