// The tests' own small model (its description is tools/models/testmodel2.txt):
// its sets and coefficients by number, its coefficient arrays with their
// allocation and copy procedures, its statement routines and formulas.
#pragma once

#include <array>
#include <string_view>

#include "core/farray.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "models/model_kit.hpp"
#include "program/main_program.hpp"

namespace kv::testmodel2 {

// Sets in the order of their SET statements.
namespace set {
inline constexpr int REG = 1, COM = 2, TRD = 3, FAC = 4, DEM = 5, NAT = 6, CR = 7;
}

// Coefficients in the order of their declarations.
namespace coef {
inline constexpr int NYEAR = 1, VAL = 2, FLOW = 3, TOT = 4, SHR = 5, PROJ = 6, VCR = 7, COMOF = 8;
}
inline constexpr int kNumCoefficients = 8;

struct CoefShape {
  std::string_view name;
  char type;  // 'r' real, 'i' integer
  int nargs;
  std::array<int, 3> sets;
};
const CoefShape& coefficient(int n);

// The arrays by coefficient number (see ModelArrays).
struct TESTMODEL2_C1 : ModelArrays<kNumCoefficients> {};

// The shape of coefficient n as the store's procedures take it; SSAL1C
// allocates coefficient n with the current set sizes, SSCTRI / SSRITC copy
// it to / from the generic memory, install_copy_procedures registers them.
CoefficientShape coefficient_shape(int n);
using Store = ModelStore<TESTMODEL2_C1, kNumCoefficients, &coefficient_shape>;
#include "models/store_names.hpp"  // real_coefficient, SSAL1C ... over Store

// The formulas: each has its statement number in the action list.
inline constexpr int kNumFormulas = 4;
struct FormulaDef {
  int statement;
  std::string_view routine;  // "S00001"
  int target;
};
const FormulaDef& formula(int k);  // k = 1..kNumFormulas
// Runs formula k with its action-list entry doig.
void run_formula(Run& run, int k, char doig, Status& st);

void M00001(Run& run, Status& st);
void M00002(Run& run, Status& st);
void M00003(Run& run, Status& st);
// The model's own equation code (equations.cpp); nothing without equations.
void M00004(Run& run, Status& st);
// The model's hook on post-simulation pass 2 (equations.cpp).
void SSVFTS(Run& run, Status& st);
// The statements of a post-simulation part after the model's own, when the
// tables end with one (M00004 carries them out after the equations).
void postsim_part(Run& run, Status& st);

// The model's hook at the start of a subinterval whose updated values
// share memory: there is nothing to move, so it only counts its calls.
struct TESTMODEL2_HOOKS {
  int SSDAUC = 0;
};
void SSDAUC(Run& run, Status& st);

const ModelProgram& model_program();

}  // namespace kv::testmodel2
