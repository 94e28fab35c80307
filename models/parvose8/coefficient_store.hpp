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
inline RArray& real_coefficient(Run& run, int n) { return Store::real(run, n); }
inline IArray& integer_coefficient(Run& run, int n) { return Store::integer(run, n); }
inline constexpr auto SSAL1C = &Store::allocate_one;
inline constexpr auto SSDAAC = &Store::free_all;
inline constexpr auto SSALAC = &Store::allocate_all;
inline constexpr auto SSCTRI = &Store::to_area;
inline constexpr auto SSRITC = &Store::from_area;
// Makes SSCTRI and SSRITC the copy procedures the statement executors call,
// and gives them the arrays in place.
inline constexpr auto install_copy_procedures = &Store::install;

}  // namespace kv::parvose8
