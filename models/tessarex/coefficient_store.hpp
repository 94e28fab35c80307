// The model's coefficient arrays C00001 to C00608, each allocated once its
// argument sets are known, and the procedures that allocate, free and copy
// them to and from the generic coefficient memory (see
// modules/model_coefficients.hpp for what each does).
#pragma once

#include "models/model_kit.hpp"
#include "models/tessarex/coefficient_table.hpp"

namespace kv::tessarex {

// Module TESSAREX_C1: the arrays by coefficient number (see ModelArrays).
struct TESSAREX_C1 : ModelArrays<kNumCoefficients> {};

// The shape of coefficient n as the store's procedures take it: each
// dimension's set, and the size the model fixes for it.
CoefficientShape coefficient_shape(int n);

using Store = ModelStore<TESSAREX_C1, kNumCoefficients, &coefficient_shape>;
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

}  // namespace kv::tessarex
