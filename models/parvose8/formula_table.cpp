#include "models/parvose8/formula_table.hpp"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "includes/formula_builders.hpp"
#include "models/made_rows.hpp"
#include "models/parvose8/coefficient_table.hpp"
#include "models/parvose8/model_sets.hpp"
#include "models/routine_names.hpp"

namespace kv::parvose8 {

namespace {

using namespace formula;
using namespace set;
using namespace coef;

// Loop variables, outermost first, and the variables of the sums.
constexpr int L0 = 0, L1 = 1, L2 = 2, L3 = 3, S = 4, SS = 5;

// The engine's formulas of the flows onto the accounts, the first formula
// routines, in routine order.
std::vector<Formula> engine_rows() {
  std::vector<Formula> v;
  // Copies from the arrays over OUTP_COMM: an activity reads the position in
  // OUTP_COMM of its commodity, an element of INVG_COMM its own position.
  add_made(v, [&] {
    return F({REG, ACT, MCOM}, E(VIAM, V(L2), V(L1), V(L0)),
             {T(E(FIRMIMP_MKT, MV(L2, COMMCOM), MV(L1, ACTCOM, subset::TRAD_COMM_in_OUTP_COMM),
                  V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, PRIVHOU, MCOM}, E(VIPM, V(L2), V(L1), V(L0)),
             {T(E(HOUIMP_MKT, MV(L2, COMMCOM), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, GOVT, MCOM}, E(VIGM, V(L2), V(L1), V(L0)),
             {T(E(GOVIMP_MKT, MV(L2, COMMCOM), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, INVG_COMM, MCOM}, E(VIIM, V(L2), V(L1), V(L0)),
             {T(E(FIRMIMP_MKT, MV(L2, COMMCOM), V(L1, subset::INVG_COMM_in_OUTP_COMM), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, ACT, DCOM}, E(VDAM, V(L2), V(L1), V(L0)),
             {T(E(FIRMDOM_MKT, MV(L2, COMDCOM), MV(L1, ACTCOM, subset::TRAD_COMM_in_OUTP_COMM),
                  V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, PRIVHOU, DCOM}, E(VDPM, V(L2), V(L1), V(L0)),
             {T(E(HOUDOM_MKT, MV(L2, COMDCOM), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, GOVT, DCOM}, E(VDGM, V(L2), V(L1), V(L0)),
             {T(E(GOVDOM_MKT, MV(L2, COMDCOM), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, INVG_COMM, DCOM}, E(VDIM, V(L2), V(L1), V(L0)),
             {T(E(FIRMDOM_MKT, MV(L2, COMDCOM), V(L1, subset::INVG_COMM_in_OUTP_COMM), V(L0)))});
  });
  // The diagonal of the margins' own use, then VST: zero, and the rows of
  // the margin commodities among the domestic ones.
  add_made(v, [&] {
    return F({REG, MARG_COMM}, E(VST_QL1, V(L1), V(L1), V(L0)), {T(E(MARGSERVICE, V(L1), V(L0)))});
  });
  add_made(v, [&] { return F({REG, TRXM, DCOM}, E(VST, V(L2), V(L1), V(L0)), {}); });
  add_made(v, [&] {
    return F({REG, TRXM, MARG_DCOM}, E(VST, V(L2, subset::MARG_DCOM_in_DCOM), V(L1), V(L0)),
             {T(E(VST_QL1, MV(L2, MARGCOM), MV(L1, MARGTRXM), V(L0)))});
  });
  // Exports to the world's transport, with its sum over the regions.
  add_made(v, [&] {
    return F({WW, REG, DCOM}, E(VXWD, V(L2), V(L0), V(L1)),
             {T(E(EXPORT_FOB, MV(L2, COMDCOM), V(L1), MV(L0, REGWW)))});
  });
  add_made(v, [&] {
    return F({REG, WW_ALL, DCOM}, E(AVXWD, V(L2), V(L1), V(L0)),
             {Sum(WW, S, E(VXWD, V(L2), V(S), V(L0)))});
  });
  // The value of output, then again for the margin commodities with their
  // margin services, its diagonal and its spread over the activities.
  add_made(v, [&] {
    return F({REG, TRAD_COMM}, E(VOM_QL, V(L1), V(L0)),
             {T(E(HOUDOM_MKT, V(L1), V(L0))), Sum(OUTP_COMM, S, E(FIRMDOM_MKT, V(L1), V(S), V(L0))),
              T(E(GOVDOM_MKT, V(L1), V(L0))), Sum(REG, S, E(EXPORT_MKT, V(L1), V(L0), V(S)))});
  });
  add_made(v, [&] {
    return grouped(
        F({REG, MARG_COMM}, E(VOM_QL, V(L1, subset::MARG_COMM_in_TRAD_COMM), V(L0)),
          {T(E(MARGSERVICE, V(L1), V(L0))),
           T(E(HOUDOM_MKT, V(L1, subset::MARG_COMM_in_TRAD_COMM), V(L0))),
           Sum(OUTP_COMM, S, E(FIRMDOM_MKT, V(L1, subset::MARG_COMM_in_TRAD_COMM), V(S), V(L0))),
           T(E(GOVDOM_MKT, V(L1, subset::MARG_COMM_in_TRAD_COMM), V(L0))),
           Sum(REG, S, E(EXPORT_MKT, V(L1, subset::MARG_COMM_in_TRAD_COMM), V(L0), V(S)))}),
        1, '+', true);
  });
  add_made(v, [&] {
    return F({REG, TRAD_COMM}, E(VOM_QL1, V(L1), V(L1), V(L0)), {T(E(VOM_QL, V(L1), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, DCOM, ACT}, E(VOM, V(L2), V(L1), V(L0)),
             {T(E(VOM_QL1, MV(L2, ACTCOM), MV(L1, COMDCOM), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, ACT, ENDW_COMM}, E(VFM, V(L2), V(L1), V(L0)),
             {T(E(ENDUSE_MKT, V(L2), MV(L1, ACTCOM, subset::TRAD_COMM_in_OUTP_COMM), V(L0)))});
  });
  // Tariffs by source region and export taxes by destination, with their
  // sums over all regions.
  add_made(v, [&] {
    return F({REG, TMM, MCOM}, E(IMD, V(L1), V(L2), V(L0)),
             {T(E(IMPORT_MKT, MV(L2, COMMCOM), MV(L1, REGTMM), V(L0))),
              neg(T(E(IMPORT_CIF, MV(L2, COMMCOM), MV(L1, REGTMM), V(L0))))});
  });
  add_made(v, [&] {
    return F({REG, MCOM, TMM_ALL}, E(AIMD, V(L2), V(L1), V(L0)),
             {Sum(TMM, S, E(IMD, V(S), V(L1), V(L0)))});
  });
  add_made(v, [&] {
    return F({TEE, DCOM, REG}, E(EXTAX, V(L0), V(L1), V(L2)),
             {T(E(EXPORT_FOB, MV(L1, COMDCOM), V(L2), MV(L0, REGTEE))),
              neg(T(E(EXPORT_MKT, MV(L1, COMDCOM), V(L2), MV(L0, REGTEE))))});
  });
  add_made(v, [&] {
    return F({REG, DCOM, TEE_ALL}, E(AEXTAX, V(L2), V(L1), V(L0)),
             {Sum(TEE, S, E(EXTAX, V(S), V(L1), V(L0)))});
  });
  // Purchase taxes: agents' less market prices, by commodity of the tax.
  const auto tax = [&](int target, int second, int agents, int market, int map, Ix mid) {
    const bool by7 = agents == FIRMIMP_AGT || agents == FIRMDOM_AGT || agents == ENDUSE_AGT;
    Elem b = by7 ? E(agents, MV(L2, map), mid, V(L0)) : E(agents, MV(L2, map), V(L0));
    Elem a = by7 ? E(market, MV(L2, map), mid, V(L0)) : E(market, MV(L2, map), V(L0));
    v.push_back(F({REG, second, coefficient(target).sets[0]}, E(target, V(L2), V(L1), V(L0)),
                  {T(b), neg(T(a))}));
  };
  tax(TSSMA, ACT, FIRMIMP_AGT, FIRMIMP_MKT, COMTSSM,
      MV(L1, ACTCOM, subset::TRAD_COMM_in_OUTP_COMM));
  tax(TSSMK, INVG_COMM, FIRMIMP_AGT, FIRMIMP_MKT, COMTSSM, V(L1, subset::INVG_COMM_in_OUTP_COMM));
  tax(TSSMH, PRIVHOU, HOUIMP_AGT, HOUIMP_MKT, COMTSSM, V(L1));
  tax(TSSMG, GOVT, GOVIMP_AGT, GOVIMP_MKT, COMTSSM, V(L1));
  tax(TSSDA, ACT, FIRMDOM_AGT, FIRMDOM_MKT, COMTSSD,
      MV(L1, ACTCOM, subset::TRAD_COMM_in_OUTP_COMM));
  tax(TSSDK, INVG_COMM, FIRMDOM_AGT, FIRMDOM_MKT, COMTSSD, V(L1, subset::INVG_COMM_in_OUTP_COMM));
  tax(TSSDH, PRIVHOU, HOUDOM_AGT, HOUDOM_MKT, COMTSSD, V(L1));
  tax(TSSDG, GOVT, GOVDOM_AGT, GOVDOM_MKT, COMTSSD, V(L1));
  tax(TFFA, ACT, ENDUSE_AGT, ENDUSE_MKT, FACTTFF, MV(L1, ACTCOM, subset::TRAD_COMM_in_OUTP_COMM));

  // Margins: by route, onto the supplying region, aggregated, and by route.
  add_made(v, [&] {
    return F({REG, REG, MCOM, MARG_COMM}, E(VTWR_QL1, V(L3), V(L2), V(L1), V(L0)),
             {T(E(MARGROUTE, V(L3), MV(L2, COMMCOM), V(L1), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, TRMM, MCOM}, E(VTWR, V(L1), V(L2), V(L0)),
             {T(E(VTWR_QL1, MV(L1, MARGTRMM), V(L2), MV(L1, REGTRMM), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, MCOM, AMARG}, E(AVTWR, V(L2), V(L1), V(L0)),
             {Sum(REG, S, E(VTWR_QL1, MV(L2, MARGAMARG), V(L1), V(S), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, REG, TRXM}, E(VTWR_X, V(L2), V(L1), V(L0)),
             {Sum(TRAD_COMM, S, E(MARGROUTE, MV(L2, MARGTRXM), V(S), V(L1), V(L0)))});
  });
  add_made(v, [&] { return F({REG, TRMM, TRXM}, E(VTWR_EX, V(L2), V(L1), V(L0)), {}); });
  add_made(v, [&] {
    return where(F({TRXM, TRMM, REG}, E(VTWR_EX, V(L0), V(L1), V(L2)),
                   {T(E(VTWR_X, V(L0), MV(L1, REGTRMM), V(L2)))}),
                 Eq(MV(L0, MARGTRXM), MV(L1, MARGTRMM)));
  });
  add_made(v, [&] {
    return F({REG, AMARG, TRXM}, E(AVTWR_EX, V(L2), V(L1), V(L0)),
             {where(Sum(TRMM, S, E(VTWR_EX, V(L2), V(S), V(L0))),
                    Eq(MV(S, MARGTRMM), MV(L1, MARGAMARG)))});
  });
  // The world's transport: imports less their margins, and its sum.
  add_made(v, [&] {
    return F({REG, WW, MCOM}, E(WWM, V(L1), V(L2), V(L0)),
             {T(E(IMPORT_CIF, MV(L2, COMMCOM), MV(L1, REGWW), V(L0))),
              neg(Sum(MARG_COMM, S, E(MARGROUTE, V(S), MV(L2, COMMCOM), MV(L1, REGWW), V(L0))))});
  });
  add_made(v, [&] {
    return F({REG, MCOM, WW_ALL}, E(AWWM, V(L2), V(L1), V(L0)),
             {Sum(WW, S, E(WWM, V(S), V(L1), V(L0)))});
  });
  // The incomes of private households and of government.
  const auto income = [&](int target, int agent, std::array<int, 4> src) {
    v.push_back(
        F({REG, REGHOU, agent}, E(target, V(L2), V(L1), V(L0)),
          {Sum(MCOM, S, E(src[0], V(S), V(L2), V(L0))), Sum(DCOM, S, E(src[1], V(S), V(L2), V(L0))),
           Sum(TSSM, S, E(src[2], V(S), V(L2), V(L0))),
           Sum(TSSD, S, E(src[3], V(S), V(L2), V(L0)))}));
  };
  income(YH, PRIVHOU, {VIPM, VDPM, TSSMH, TSSDH});
  income(YG, GOVT, {VIGM, VDGM, TSSMG, TSSDG});
  // Depreciation, saving and the capital account.
  add_made(v, [&] { return F({REG, ENDW_COMM, INVG_COMM}, E(VDEP, V(L2), V(L1), V(L0)), {}); });
  add_made(v, [&] {
    return F({REG, KEND_COMM, INVG_COMM},
             E(VDEP, V(L2), V(L1, subset::KEND_COMM_in_ENDW_COMM), V(L0)),
             {T(E(DEPREC_KEND, V(L1), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, REGHOU, INVG_COMM}, E(SAVE, V(L2), V(L1), V(L0)),
             {T(E(SAVE_INV, V(L2), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, TRXM, INVG_COMM}, E(CAPTR, V(L2), V(L1), V(L0)),
             {Sum2(REG, S, TRAD_COMM, SS, E(MARGROUTE, MV(L1, MARGTRXM), V(SS), V(S), V(L0))),
              neg(Sum(DCOM, S, E(VST, V(S), V(L1), V(L0))))});
  });
  add_made(v, [&] {
    return F(
        {REG, WW, INVG_COMM}, E(CAPWW, V(L2), V(L1), V(L0)),
        {Sum(TRAD_COMM, S, E(IMPORT_CIF, V(S), MV(L1, REGWW), V(L0))),
         neg(Sum2(TRAD_COMM, S, MARG_COMM, SS, E(MARGROUTE, V(SS), V(S), MV(L1, REGWW), V(L0)))),
         neg(Sum(DCOM, S, E(VXWD, V(S), V(L1), V(L0))))});
  });
  add_made(v, [&] {
    return F({REG, WW_ALL, INVG_COMM}, E(ACAPWW, V(L2), V(L1), V(L0)),
             {Sum(WW, S, E(CAPWW, V(L2), V(S), V(L0)))});
  });
  // Production taxes: the value of output less all costs, the six costs
  // added first; and on investment.
  add_made(v, [&] {
    return grouped(
        F({REG, ACT, PRODTAX}, E(PTAXACT, V(L2), V(L1), V(L0)),
          {Sum(DCOM, S, E(VOM, V(L1), V(S), V(L0))), Sum(MCOM, S, E(VIAM, V(S), V(L1), V(L0))),
           Sum(DCOM, S, E(VDAM, V(S), V(L1), V(L0))), Sum(ENDW_COMM, S, E(VFM, V(S), V(L1), V(L0))),
           Sum(TSSM, S, E(TSSMA, V(S), V(L1), V(L0))), Sum(TSSD, S, E(TSSDA, V(S), V(L1), V(L0))),
           Sum(TFF, S, E(TFFA, V(S), V(L1), V(L0)))}),
        1, '-', false);
  });
  add_made(v, [&] {
    return F(
        {REG, INVG_COMM, PRODTAX}, E(PTAXINV, V(L2), V(L1), V(L0)),
        {Sum(ENDW_COMM, S, E(VDEP, V(L1), V(S), V(L0))),
         Sum(REGHOU, S, E(SAVE, V(L1), V(S), V(L0))), Sum(TRXM, S, E(CAPTR, V(L1), V(S), V(L0))),
         Sum(WW, S, E(CAPWW, V(L1), V(S), V(L0))), neg(Sum(MCOM, S, E(VIIM, V(S), V(L1), V(L0)))),
         neg(Sum(DCOM, S, E(VDIM, V(S), V(L1), V(L0)))),
         neg(Sum(TSSM, S, E(TSSMK, V(S), V(L1), V(L0)))),
         neg(Sum(TSSD, S, E(TSSDK, V(S), V(L1), V(L0))))});
  });
  // Endowment income of the regional household, and the direct taxes.
  add_made(v, [&] {
    return F({REG, ENDW_COMM, REGHOU}, E(RHF, V(L2), V(L1), V(L0)),
             {T(E(ENDINCOME, V(L1), V(L0)))});
  });
  add_made(v, [&] {
    return F({REG, KEND_COMM, REGHOU}, E(RHF, V(L2), V(L1, subset::KEND_COMM_in_ENDW_COMM), V(L0)),
             {T(E(ENDINCOME, V(L1, subset::KEND_COMM_in_ENDW_COMM), V(L0))),
              neg(T(E(DEPREC_KEND, V(L1), V(L0))))});
  });
  add_made(v, [&] {
    return F(
        {REG, ENDW_COMM, DIRTAX}, E(DTAX, V(L2), V(L1), V(L0)),
        {Sum(ACT, S, E(VFM, V(L1), V(S), V(L0))), neg(Sum(REGHOU, S, E(RHF, V(S), V(L1), V(L0)))),
         neg(Sum(INVG_COMM, S, E(VDEP, V(S), V(L1), V(L0))))});
  });
  // What the regional household receives from each account.
  const auto receipt = [&](int target, int account, int src, int over) {
    v.push_back(F({REG, account, REGHOU}, E(target, V(L2), V(L1), V(L0)),
                  {Sum(over, S, E(src, V(L1), V(S), V(L0)))}));
  };
  receipt(RHTMM, TMM, IMD, MCOM);
  receipt(RHTEE, TEE, EXTAX, DCOM);
  receipt(ARHTMM, TMM_ALL, AIMD, MCOM);
  receipt(ARHTEE, TEE_ALL, AEXTAX, DCOM);
  const auto tax_receipt = [&](int target, int account, std::array<int, 4> src) {
    v.push_back(
        F({REG, account, REGHOU}, E(target, V(L2), V(L1), V(L0)),
          {Sum(ACT, S, E(src[0], V(L1), V(S), V(L0))), Sum(GOVT, S, E(src[1], V(L1), V(S), V(L0))),
           Sum(PRIVHOU, S, E(src[2], V(L1), V(S), V(L0))),
           Sum(INVG_COMM, S, E(src[3], V(L1), V(S), V(L0)))}));
  };
  tax_receipt(RHTSSM, TSSM, {TSSMA, TSSMG, TSSMH, TSSMK});
  tax_receipt(RHTSSD, TSSD, {TSSDA, TSSDG, TSSDH, TSSDK});
  receipt(RHTFF, TFF, TFFA, ACT);
  add_made(v, [&] {
    return F({REG, PRODTAX, REGHOU}, E(RHTPT, V(L2), V(L1), V(L0)),
             {Sum(ACT, S, E(PTAXACT, V(L1), V(S), V(L0))),
              Sum(INVG_COMM, S, E(PTAXINV, V(L1), V(S), V(L0)))});
  });
  receipt(RHTDT, DIRTAX, DTAX, ENDW_COMM);
  return v;
}

// The arrays copied into ASAM, in the order of its formulas (0: the
// zeroing of the rows of MCOM), and the array SAM's twin copies instead.
constexpr int kAsamSources[] = {
    0,     VIAM,  VIPM,  VIGM,     VIIM,    VDAM,  VDPM,   VDGM,   VDIM,   VST,    AVXWD,
    VOM,   VFM,   AIMD,  AEXTAX,   TSSMA,   TSSMH, TSSMG,  TSSMK,  TSSDA,  TSSDH,  TSSDG,
    TSSDK, TFFA,  AVTWR, AVTWR_EX, AWWM,    RHF,   ARHTMM, ARHTEE, RHTSSM, RHTSSD, RHTFF,
    RHTPT, RHTDT, YH,    PTAXACT,  PTAXINV, DTAX,  YG,     VDEP,   SAVE,   CAPTR,  ACAPWW};
struct Twin {
  int asam, sam;
};
constexpr Twin kSamTwins[] = {{AVXWD, VXWD},   {AIMD, IMD},         {AEXTAX, EXTAX},
                              {AVTWR, VTWR},   {AVTWR_EX, VTWR_EX}, {AWWM, WWM},
                              {ARHTMM, RHTMM}, {ARHTEE, RHTEE},     {ACAPWW, CAPWW}};

int sam_twin(int asam_source) {
  for (const Twin& t : kSamTwins)
    if (t.asam == asam_source) return t.sam;
  return asam_source;
}

// The table in routine order. The slice pairs take their routines from the
// family line of SAM; every other row is the k-th FORMULA of the
// coefficient it writes (its k-th row of that coefficient). A row whose
// FORMULA the description lacks comes after the description's routines
// (the writer refuses it: its statement is none of the description's).
std::vector<FormulaDef> numbered(std::vector<FormulaDef> t) {
  std::map<int, int> seen;
  for (FormulaDef& f : t)
    if (f.kernel != Kernel::SliceT && f.kernel != Kernel::SliceSum)
      f.routine = desc::formula_routine(f.target, ++seen[f.target]);
  int beyond = desc::kNumFormulas;
  for (FormulaDef& f : t)
    if (f.routine == 0) f.routine = ++beyond;
  std::stable_sort(t.begin(), t.end(),
                   [](const FormulaDef& a, const FormulaDef& b) { return a.routine < b.routine; });
  for (size_t i = 0; i < t.size(); ++i) {
    if (i > 0 && t[i].routine == t[i - 1].routine)
      throw std::logic_error("formula table: routine " + std::to_string(t[i].routine));
    if (t[i].routine <= desc::kNumFormulas)
      t[i].statement = desc::kFormulas[static_cast<size_t>(t[i].routine - 1)].statement;
  }
  return t;
}

// The engine's formulas under the model's rules: a lone negated term is combined in
// extended precision, and a nested SUM's step adds the inner total first.
// Made once; the table's rows point into them.
const std::vector<Formula>& ruled_rows() {
  static const std::vector<Formula> v = [] {
    std::vector<Formula> rows = engine_rows();
    for (Formula& r : rows) {
      r.rules.flip_lone_negated = false;
      r.rules.inner_first = true;
    }
    return rows;
  }();
  return v;
}

std::vector<FormulaDef> build() {
  const std::vector<Formula>& rows = ruled_rows();
  const desc::Family& slices = desc::kFamilies[static_cast<size_t>(family::SAM - 1)];
  std::vector<FormulaDef> t;
  t.reserve(rows.size() + 2 * std::size(kAsamSources) + 2 * static_cast<size_t>(slices.count));
  for (const Formula& r : rows) {
    FormulaDef f;
    f.target = r.target.coef;
    f.kernel = Kernel::Engine;
    f.engine = &r;
    f.list = "models/parvose8/formula_table.cpp, engine_rows()";
    f.entry = static_cast<int>(&r - rows.data()) + 1;
    t.push_back(f);
  }
  for (int matrix : {ASAM, SAM}) {
    int entry = 0;
    for (int src : kAsamSources) {
      FormulaDef f;
      f.target = matrix;
      f.kernel = src == 0 ? Kernel::Zero : Kernel::Block;
      f.source = matrix == SAM ? sam_twin(src) : src;
      f.list = "models/parvose8/formula_table.cpp, kAsamSources";
      f.entry = ++entry;
      t.push_back(std::move(f));
    }
  }
  for (int n = 1; n <= slices.count; ++n) {
    const desc::FamilySlice& s = slices.slices[static_cast<size_t>(n - 1)];
    FormulaDef a;
    a.routine = s.work_routine;
    a.target = SAM_T;
    a.kernel = Kernel::SliceT;
    a.slice = n;
    t.push_back(a);
    FormulaDef b;
    b.routine = s.slice_routine;
    b.target = s.coefficient;
    b.kernel = Kernel::SliceSum;
    b.slice = n;
    t.push_back(b);
  }
  return numbered(std::move(t));
}

}  // namespace

const std::vector<FormulaDef>& formula_table() {
  static const std::vector<FormulaDef> t = build();
  return t;
}

const FormulaDef& formula(int routine) {
  static const FormulaDef none;
  const std::vector<FormulaDef>& t = formula_table();
  const auto it = std::lower_bound(t.begin(), t.end(), routine,
                                   [](const FormulaDef& f, int r) { return f.routine < r; });
  return it != t.end() && it->routine == routine ? *it : none;
}

std::string routine_name(int routine) {
  // Within eight bytes with the end of the text, as PARVOSE8 has always
  // held it.
  std::string s = formula_routine_name(routine);
  if (s.size() > 7) s.resize(7);
  return s;
}

std::vector<int> formula_reads(const FormulaDef& f) {
  switch (f.kernel) {
    case Kernel::Engine:
      return formula::formula_reads(*f.engine);
    case Kernel::Zero:
      return {};
    case Kernel::Block:
      return {f.source};
    case Kernel::SliceT:
      return {ASAM};
    case Kernel::SliceSum:
      return {SAM_T};
  }
  return {};
}

namespace {

// The nests of accounts: ACCOUNTS42 holds MCOM and DCOM; every later set
// of a nest holds the set before it and one member set, each a subset. SAM's accounts are
// ACCOUNTS42 to SAM_ACC, ASAM's ACCOUNTS42 to ACCOUNTS44 and ASAMACC60 to
// ASAM_ACC.
struct Level {
  int set, member;
};
constexpr Level kSamNest[] = {{ACCOUNTS42, DCOM},  {ACCOUNTS43, ACT},  {ACCOUNTS44, ENDW_COMM},
                              {SAMACC45, TMM},     {SAMACC46, TEE},    {SAMACC47, TSSM},
                              {SAMACC48, TSSD},    {SAMACC49, TFF},    {SAMACC50, TRMM},
                              {SAMACC51, TRXM},    {SAMACC52, WW},     {SAMACC53, REGHOU},
                              {SAMACC54, PRIVHOU}, {SAMACC55, RESACC}, {SAMACC56, PRODTAX},
                              {SAMACC57, DIRTAX},  {SAMACC58, GOVT},   {SAM_ACC, INVG_COMM}};
constexpr Level kAsamNest[] = {{ACCOUNTS42, DCOM},   {ACCOUNTS43, ACT},    {ACCOUNTS44, ENDW_COMM},
                               {ASAMACC60, TMM_ALL}, {ASAMACC61, TEE_ALL}, {ASAMACC62, TSSM},
                               {ASAMACC63, TSSD},    {ASAMACC64, TFF},     {ASAMACC65, AMARG},
                               {ASAMACC66, TRXM},    {ASAMACC67, WW_ALL},  {ASAMACC68, REGHOU},
                               {ASAMACC69, PRIVHOU}, {ASAMACC70, RESACC},  {ASAMACC71, PRODTAX},
                               {ASAMACC72, DIRTAX},  {ASAMACC73, GOVT},    {ASAM_ACC, INVG_COMM}};

// The subset of set small in set big (0: none).
int subset_of(int small, int big) {
  for (size_t k = 0; k < desc::kSubsets.size(); ++k)
    if (desc::kSubsets[k].small == small && desc::kSubsets[k].big == big)
      return static_cast<int>(k) + 1;
  return 0;
}

// MCOM enters at the first level; a member set at its own level; each
// level is then a subset of the next.
template <size_t N>
std::vector<int> chain(const Level (&nest)[N], int member) {
  std::vector<int> c;
  size_t from = N;
  if (member == MCOM) {
    c.push_back(subset_of(MCOM, nest[0].set));
    from = 1;
  } else {
    for (size_t l = 0; l < N; ++l)
      if (nest[l].member == member) {
        c.push_back(subset_of(member, nest[l].set));
        from = l + 1;
      }
    if (c.empty()) return c;
  }
  for (size_t l = from; l < N; ++l) c.push_back(subset_of(nest[l - 1].set, nest[l].set));
  return c;
}

}  // namespace

const std::vector<int>& account_chain(int matrix, int member) {
  // Every chain made once: by member set, for each of the two matrices.
  using Chains = std::vector<std::vector<int>>;
  static const std::pair<Chains, Chains> made = [] {
    std::pair<Chains, Chains> m;
    for (int s = 0; s <= kNumSets; ++s) {
      m.first.push_back(chain(kSamNest, s));
      m.second.push_back(chain(kAsamNest, s));
    }
    return m;
  }();
  static const std::vector<int> none;
  if (member < 0 || member > kNumSets) return none;
  const size_t k = static_cast<size_t>(member);
  if (matrix == SAM) return made.first[k];
  if (matrix == ASAM) return made.second[k];
  return none;
}

}  // namespace kv::parvose8
