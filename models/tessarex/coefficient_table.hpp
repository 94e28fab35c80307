// The model's 608 coefficients: their numbers, the names the program itself
// uses, their types and the sets of their dimensions. The allocator, the
// copy procedures, the formula kernels and the auxiliary-file writer's
// checks all read this table.
#pragma once

#include <array>
#include <string_view>

namespace kv::tessarex {

inline constexpr int kNumCoefficients = 608;

struct CoefShape {
  std::string_view name;  // "" for the arrays the program knows by number only (the READs')
  char type;              // 'i' integer, 'r' real
  int nargs;
  std::array<int, 5> sets;  // the sets of the dimensions, first first (0: size 1, no set)
};

// Row n-1 is coefficient n (array C0000n).
const std::array<CoefShape, kNumCoefficients>& coefficient_table();
inline const CoefShape& coefficient(int n) {
  return coefficient_table()[static_cast<size_t>(n - 1)];
}

// The SET statement after which coefficient n is allocated: the highest set
// of its dimensions (0: before the first).
int allocating_set(int n);

// Coefficient numbers the model code names.
namespace coef {
inline constexpr int COMMCOM = 1, COMDCOM = 2, FIRST_READ = 3, LAST_READ = 25;
inline constexpr int VPA = 26, PRIVEXP = 27, VFA = 28, VOA = 29, REGINV = 30, VGA = 31, GOVEXP = 32,
                     VEXPORTS = 33, VIMPORTS = 34, GDPEXP = 35, NETFACTINC = 36, VDM = 37, VOM = 38,
                     NETAXES = 39, GDPSRC = 40, NETINV = 41, CAPITALACCT = 42, CURRENTACCT = 43,
                     CURRENTACC_ = 44, CURRENTACCX = 45, GDPCOMP = 46, GDPCOMP_t = 47,
                     GDPCOMP01 = 48, CAPACCT_t = 68, CAPACCT01 = 69, CURACCT_t = 89, CURACCT01 = 90;
}  // namespace coef

}  // namespace kv::tessarex
