#include "models/parvose8/coefficient_table.hpp"

#include "models/parvose8/model_sets.hpp"

namespace kv::parvose8 {

namespace {

using namespace set;

constexpr CoefShape I(std::string_view n, int s) { return {n, 'i', 1, {s, 0, 0, 0}}; }
constexpr CoefShape R(std::string_view n, int a, int b) { return {n, 'r', 2, {a, b, 0, 0}}; }
constexpr CoefShape R(std::string_view n, int a, int b, int c) { return {n, 'r', 3, {a, b, c, 0}}; }
constexpr CoefShape R(std::string_view n, int a, int b, int c, int d) {
  return {n, 'r', 4, {a, b, c, d}};
}

constexpr std::array<CoefShape, kNumCoefficients> kTable = {{
    // The projection mappings: for each element of the domain, an element
    // number of the target.
    I("REGTMM", TMM),
    I("REGTEE", TEE),
    I("REGWW", WW),
    I("ACTCOM", ACT),
    I("COMMCOM", MCOM),
    I("COMDCOM", DCOM),
    I("MARGCOM", MARG_DCOM),
    I("MARGTRXM", TRXM),
    I("COMTSSM", TSSM),
    I("COMTSSD", TSSD),
    I("FACTTFF", TFF),
    I("MARGTRMM", TRMM),
    I("REGTRMM", TRMM),
    I("MARGAMARG", AMARG),
    // The arrays the READ statements fill.
    R("", TRAD_COMM, S7, REG),              // 15
    R("", TRAD_COMM, REG),                  // 16
    R("", TRAD_COMM, REG),                  // 17
    R("", TRAD_COMM, S7, REG),              // 18
    R("", TRAD_COMM, REG),                  // 19
    R("", TRAD_COMM, REG),                  // 20
    R("", TRAD_COMM, S7, REG),              // 21
    R("", TRAD_COMM, REG),                  // 22
    R("", TRAD_COMM, REG),                  // 23
    R("", MARG_COMM, REG),                  // 24
    R("", TRAD_COMM, REG, REG),             // 25
    R("", TRAD_COMM, REG, REG),             // 26
    R("", TRAD_COMM, S7, REG),              // 27
    R("", TRAD_COMM, REG),                  // 28
    R("", TRAD_COMM, REG),                  // 29
    R("", ENDW_COMM, S7, REG),              // 30
    R("", ENDW_COMM, S7, REG),              // 31
    R("", ENDW_COMM, REG),                  // 32
    R("", S8, REG),                         // 33
    R("", TRAD_COMM, REG, REG),             // 34
    R("", TRAD_COMM, REG, REG),             // 35
    R("", MARG_COMM, TRAD_COMM, REG, REG),  // 36
    R("", S6, REG),                         // 37
    // The flows onto the accounts.
    R("VIAM", MCOM, ACT, REG),
    R("VIPM", MCOM, S10, REG),
    R("VIGM", MCOM, S14, REG),
    R("VIIM", MCOM, S6, REG),
    R("VDAM", DCOM, ACT, REG),
    R("VDPM", DCOM, S10, REG),
    R("VDGM", DCOM, S14, REG),
    R("VDIM", DCOM, S6, REG),
    R("VST_QL1", MARG_COMM, MARG_COMM, REG),
    R("VST", DCOM, TRXM, REG),
    R("VXWD", DCOM, WW, REG),
    R("AVXWD", DCOM, S40, REG),
    R("VOM_QL", TRAD_COMM, REG),
    R("VOM_QL1", TRAD_COMM, TRAD_COMM, REG),
    R("VOM", ACT, DCOM, REG),
    R("VFM", ENDW_COMM, ACT, REG),
    R("IMD", TMM, MCOM, REG),
    R("AIMD", S38, MCOM, REG),
    R("EXTAX", TEE, DCOM, REG),
    R("AEXTAX", S39, DCOM, REG),
    R("TSSMA", TSSM, ACT, REG),
    R("TSSMK", TSSM, S6, REG),
    R("TSSMH", TSSM, S10, REG),
    R("TSSMG", TSSM, S14, REG),
    R("TSSDA", TSSD, ACT, REG),
    R("TSSDK", TSSD, S6, REG),
    R("TSSDH", TSSD, S10, REG),
    R("TSSDG", TSSD, S14, REG),
    R("TFFA", TFF, ACT, REG),
    R("VTWR_QL1", MARG_COMM, MCOM, REG, REG),
    R("VTWR", TRMM, MCOM, REG),
    R("AVTWR", AMARG, MCOM, REG),
    R("VTWR_X", TRXM, REG, REG),
    R("VTWR_EX", TRXM, TRMM, REG),
    R("AVTWR_EX", TRXM, AMARG, REG),
    R("WWM", WW, MCOM, REG),
    R("AWWM", S40, MCOM, REG),
    R("YH", S10, S9, REG),
    R("YG", S14, S9, REG),
    R("VDEP", S6, ENDW_COMM, REG),
    R("SAVE", S6, S9, REG),
    R("CAPTR", S6, TRXM, REG),
    R("CAPWW", S6, WW, REG),
    R("ACAPWW", S6, S40, REG),
    R("PTAXACT", S12, ACT, REG),
    R("PTAXINV", S12, S6, REG),
    R("RHF", S9, ENDW_COMM, REG),
    R("DTAX", S13, ENDW_COMM, REG),
    R("RHTMM", S9, TMM, REG),
    R("RHTEE", S9, TEE, REG),
    R("ARHTMM", S9, S38, REG),
    R("ARHTEE", S9, S39, REG),
    R("RHTSSM", S9, TSSM, REG),
    R("RHTSSD", S9, TSSD, REG),
    R("RHTFF", S9, TFF, REG),
    R("RHTPT", S9, S12, REG),
    R("RHTDT", S9, S13, REG),
    // The matrices.
    R("ASAM", ASAMACC, ASAMACC, REG),
    R("SAM", SAMACC, SAMACC, REG),
    R("SAM_t", ASAMACC, ASAMACC, SLICE),
    R("SAM01", ASAMACC, ASAMACC),
    R("SAM02", ASAMACC, ASAMACC),
    R("SAM03", ASAMACC, ASAMACC),
    R("SAM04", ASAMACC, ASAMACC),
    R("SAM05", ASAMACC, ASAMACC),
    R("SAM06", ASAMACC, ASAMACC),
    R("SAM07", ASAMACC, ASAMACC),
    R("SAM08", ASAMACC, ASAMACC),
    R("SAM09", ASAMACC, ASAMACC),
    R("SAM10", ASAMACC, ASAMACC),
    R("SAM11", ASAMACC, ASAMACC),
    R("SAM12", ASAMACC, ASAMACC),
    R("SAM13", ASAMACC, ASAMACC),
    R("SAM14", ASAMACC, ASAMACC),
    R("SAM15", ASAMACC, ASAMACC),
    R("SAM16", ASAMACC, ASAMACC),
    R("SAM17", ASAMACC, ASAMACC),
    R("SAM18", ASAMACC, ASAMACC),
    R("SAM19", ASAMACC, ASAMACC),
    R("SAM20", ASAMACC, ASAMACC),
}};

}  // namespace

const std::array<CoefShape, kNumCoefficients>& coefficient_table() { return kTable; }

}  // namespace kv::parvose8
