// The model's 117 coefficients: their numbers, the names the program
// itself uses, their types and argument sets. Everything that needs a
// coefficient's shape reads this table: the allocator, the copy procedures,
// the formula kernels and the auxiliary-file writer's checks.
#pragma once

#include <array>
#include <string_view>

namespace kv::parvose8 {

inline constexpr int kNumCoefficients = 117;

struct CoefShape {
  std::string_view name;  // "" for the arrays the program knows by number only (the READs')
  char type;              // 'i' integer, 'r' real
  int nargs;
  std::array<int, 4> sets;  // argument sets, first index first
};

// Row n-1 is coefficient n (array C0000n).
const std::array<CoefShape, kNumCoefficients>& coefficient_table();
inline const CoefShape& coefficient(int n) {
  return coefficient_table()[static_cast<size_t>(n - 1)];
}

// Coefficient numbers the model code names.
namespace coef {
inline constexpr int REGTMM = 1, REGTEE = 2, REGWW = 3, ACTCOM = 4, COMMCOM = 5, COMDCOM = 6,
                     MARGCOM = 7, MARGTRXM = 8, COMTSSM = 9, COMTSSD = 10, FACTTFF = 11,
                     MARGTRMM = 12, REGTRMM = 13, MARGAMARG = 14;
inline constexpr int FIRST_READ = 15, LAST_READ = 37;
inline constexpr int VIAM = 38, VIPM = 39, VIGM = 40, VIIM = 41, VDAM = 42, VDPM = 43, VDGM = 44,
                     VDIM = 45, VST_QL1 = 46, VST = 47, VXWD = 48, AVXWD = 49, VOM_QL = 50,
                     VOM_QL1 = 51, VOM = 52, VFM = 53, IMD = 54, AIMD = 55, EXTAX = 56, AEXTAX = 57,
                     TSSMA = 58, TSSMK = 59, TSSMH = 60, TSSMG = 61, TSSDA = 62, TSSDK = 63,
                     TSSDH = 64, TSSDG = 65, TFFA = 66, VTWR_QL1 = 67, VTWR = 68, AVTWR = 69,
                     VTWR_X = 70, VTWR_EX = 71, AVTWR_EX = 72, WWM = 73, AWWM = 74, YH = 75,
                     YG = 76, VDEP = 77, SAVE = 78, CAPTR = 79, CAPWW = 80, ACAPWW = 81,
                     PTAXACT = 82, PTAXINV = 83, RHF = 84, DTAX = 85, RHTMM = 86, RHTEE = 87,
                     ARHTMM = 88, ARHTEE = 89, RHTSSM = 90, RHTSSD = 91, RHTFF = 92, RHTPT = 93,
                     RHTDT = 94, ASAM = 95, SAM = 96, SAM_T = 97, SAM01 = 98, SAM20 = 117;
}  // namespace coef

}  // namespace kv::parvose8
