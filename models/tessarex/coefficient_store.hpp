// The model's coefficient arrays C00001 to C00608, each allocated once its
// argument sets are known, and the procedures that allocate, free and copy
// them to and from the generic coefficient memory (see
// modules/model_coefficients.hpp for what each does).
#pragma once

#include <array>
#include <cstdint>

#include "core/farray.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "models/tessarex/coefficient_table.hpp"
#include "modules/model_coefficients.hpp"

namespace kv::tessarex {

// Module TESSAREX_C1: the arrays by coefficient number (index 0 unused);
// a real coefficient lives in R, an integer one (the two mappings) in I.
struct TESSAREX_C1 {
  std::array<RArray, kNumCoefficients + 1> R;  // real coefficients
  std::array<IArray, kNumCoefficients + 1> I;  // integer coefficients
};

inline RArray& real_coefficient(Run& run, int n) {
  return run.mod<TESSAREX_C1>().R[static_cast<size_t>(n)];
}
inline IArray& integer_coefficient(Run& run, int n) {
  return run.mod<TESSAREX_C1>().I[static_cast<size_t>(n)];
}

// The shape of coefficient n as the store's procedures take it: each
// dimension's set, and the size the model fixes for it.
CoefficientShape coefficient_shape(int n);

using Procedures = CoefficientProcedures<TESSAREX_C1, kNumCoefficients, &coefficient_shape>;
inline constexpr auto SSAL1C = &Procedures::allocate_one;
inline constexpr auto SSDAAC = &Procedures::free_all;
inline constexpr auto SSALAC = &Procedures::allocate_all;
inline constexpr auto SSCTRI = &Procedures::to_area;
inline constexpr auto SSRITC = &Procedures::from_area;
// Makes SSCTRI and SSRITC the copy procedures the statement executors call.
inline constexpr auto install_copy_procedures = &Procedures::install;

}  // namespace kv::tessarex
