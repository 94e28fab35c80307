// The model's coefficient arrays C00001 ... (one for each coefficient of the
// description), each allocated once its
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
#include "models/store_names.hpp"  // real_coefficient, SSAL1C ... over Store

}  // namespace kv::tessarex
