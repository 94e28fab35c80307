#include "models/parvose8/formula_table.hpp"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>

#include "models/parvose8/coefficient_table.hpp"
#include "models/parvose8/model_sets.hpp"

namespace kv::parvose8 {

namespace {

using namespace set;
using namespace coef;

// Loop variables, outermost first, and the variables of the sums.
constexpr int L0 = 0, L1 = 1, L2 = 2, L3 = 3, S = 4, SS = 5;

Ix X(int v) { return Ix{v, 0, {}}; }
Ix M(int map, int v) { return Ix{v, map, {}}; }
Ix P(int k, int v) { return Ix{v, 0, {k, 0}}; }
Ix MP(int map, int k, int v) { return Ix{v, map, {k, 0}}; }

Elem E(int c, std::initializer_list<Ix> ix) {
  Elem e;
  e.coef = c;
  e.n = static_cast<int>(ix.size());
  std::copy(ix.begin(), ix.end(), e.ix.begin());
  return e;
}

Term plus(Elem e) { return Term{'+', 0, 0, {}, 0, 0, e}; }
Term minus(Elem e) { return Term{'-', 0, 0, {}, 0, 0, e}; }
// The sum over set s (variable var) of e.
Term sum(int s, int var, Elem e, char sign = '+') { return Term{sign, s, var, {}, 0, 0, e}; }
// The sum over s (var) of the sum over s2 (var2) of e.
Term sum2(int s, int var, int s2, int var2, Elem e, char sign = '+') {
  return Term{sign, s, var, {}, s2, var2, e};
}

Flow F(std::initializer_list<int> loops, std::initializer_list<Ix> target,
       std::initializer_list<Term> terms) {
  Flow f;
  f.nloops = static_cast<int>(loops.size());
  std::copy(loops.begin(), loops.end(), f.loops.begin());
  std::copy(target.begin(), target.end(), f.target.begin());
  f.terms.assign(terms);
  return f;
}

// The flows onto the accounts, S00001 to S00062, in routine order, with
// the coefficient each writes.
struct FlowRow {
  int target;
  Flow flow;
};

std::vector<FlowRow> flow_rows() {
  std::vector<FlowRow> v;
  // Copies from the arrays over OUTP_COMM: an activity reads the position in
  // OUTP_COMM of its commodity, an element of INVG_COMM its own position.
  v.push_back(
      {VIAM, F({REG, ACT, MCOM}, {X(L2), X(L1), X(L0)},
               {plus(E(FIRMIMP_MKT, {M(COMMCOM, L2), MP(ACTCOM, subset::TRAD_COMM_in_OUTP_COMM, L1),
                                     X(L0)}))})});
  v.push_back({VIPM, F({REG, PRIVHOU, MCOM}, {X(L2), X(L1), X(L0)},
                       {plus(E(HOUIMP_MKT, {M(COMMCOM, L2), X(L0)}))})});
  v.push_back({VIGM, F({REG, GOVT, MCOM}, {X(L2), X(L1), X(L0)},
                       {plus(E(GOVIMP_MKT, {M(COMMCOM, L2), X(L0)}))})});
  v.push_back(
      {VIIM,
       F({REG, INVG_COMM, MCOM}, {X(L2), X(L1), X(L0)},
         {plus(E(FIRMIMP_MKT, {M(COMMCOM, L2), P(subset::INVG_COMM_in_OUTP_COMM, L1), X(L0)}))})});
  v.push_back(
      {VDAM, F({REG, ACT, DCOM}, {X(L2), X(L1), X(L0)},
               {plus(E(FIRMDOM_MKT, {M(COMDCOM, L2), MP(ACTCOM, subset::TRAD_COMM_in_OUTP_COMM, L1),
                                     X(L0)}))})});
  v.push_back({VDPM, F({REG, PRIVHOU, DCOM}, {X(L2), X(L1), X(L0)},
                       {plus(E(HOUDOM_MKT, {M(COMDCOM, L2), X(L0)}))})});
  v.push_back({VDGM, F({REG, GOVT, DCOM}, {X(L2), X(L1), X(L0)},
                       {plus(E(GOVDOM_MKT, {M(COMDCOM, L2), X(L0)}))})});
  v.push_back(
      {VDIM,
       F({REG, INVG_COMM, DCOM}, {X(L2), X(L1), X(L0)},
         {plus(E(FIRMDOM_MKT, {M(COMDCOM, L2), P(subset::INVG_COMM_in_OUTP_COMM, L1), X(L0)}))})});
  // The diagonal of the margins' own use, then VST: zero, and the rows of
  // the margin commodities among the domestic ones.
  v.push_back({VST_QL1,
               F({REG, MARG_COMM}, {X(L1), X(L1), X(L0)}, {plus(E(MARGSERVICE, {X(L1), X(L0)}))})});
  v.push_back({VST, F({REG, TRXM, DCOM}, {X(L2), X(L1), X(L0)}, {})});
  v.push_back({VST, F({REG, TRXM, MARG_DCOM}, {P(subset::MARG_DCOM_in_DCOM, L2), X(L1), X(L0)},
                      {plus(E(VST_QL1, {M(MARGCOM, L2), M(MARGTRXM, L1), X(L0)}))})});
  // Exports to the world's transport, with its sum over the regions.
  v.push_back({VXWD, F({WW, REG, DCOM}, {X(L2), X(L0), X(L1)},
                       {plus(E(EXPORT_FOB, {M(COMDCOM, L2), X(L1), M(REGWW, L0)}))})});
  v.push_back({AVXWD, F({REG, WW_ALL, DCOM}, {X(L2), X(L1), X(L0)},
                        {sum(WW, S, E(VXWD, {X(L2), X(S), X(L0)}))})});
  // The value of output, then again for the margin commodities with their
  // margin services, its diagonal and its spread over the activities.
  v.push_back({VOM_QL, F({REG, TRAD_COMM}, {X(L1), X(L0)},
                         {plus(E(HOUDOM_MKT, {X(L1), X(L0)})),
                          sum(OUTP_COMM, S, E(FIRMDOM_MKT, {X(L1), X(S), X(L0)})),
                          plus(E(GOVDOM_MKT, {X(L1), X(L0)})),
                          sum(REG, S, E(EXPORT_MKT, {X(L1), X(L0), X(S)}))})});
  {
    Flow f =
        F({REG, MARG_COMM}, {P(subset::MARG_COMM_in_TRAD_COMM, L1), X(L0)},
          {plus(E(MARGSERVICE, {X(L1), X(L0)})),
           plus(E(HOUDOM_MKT, {P(subset::MARG_COMM_in_TRAD_COMM, L1), X(L0)})),
           sum(OUTP_COMM, S, E(FIRMDOM_MKT, {P(subset::MARG_COMM_in_TRAD_COMM, L1), X(S), X(L0)})),
           plus(E(GOVDOM_MKT, {P(subset::MARG_COMM_in_TRAD_COMM, L1), X(L0)})),
           sum(REG, S, E(EXPORT_MKT, {P(subset::MARG_COMM_in_TRAD_COMM, L1), X(L0), X(S)}))});
    f.group = Group{1, '+', true};
    v.push_back({VOM_QL, f});
  }
  v.push_back(
      {VOM_QL1, F({REG, TRAD_COMM}, {X(L1), X(L1), X(L0)}, {plus(E(VOM_QL, {X(L1), X(L0)}))})});
  v.push_back({VOM, F({REG, DCOM, ACT}, {X(L2), X(L1), X(L0)},
                      {plus(E(VOM_QL1, {M(ACTCOM, L2), M(COMDCOM, L1), X(L0)}))})});
  v.push_back(
      {VFM,
       F({REG, ACT, ENDW_COMM}, {X(L2), X(L1), X(L0)},
         {plus(E(ENDUSE_MKT, {X(L2), MP(ACTCOM, subset::TRAD_COMM_in_OUTP_COMM, L1), X(L0)}))})});
  // Tariffs by source region and export taxes by destination, with their
  // sums over all regions.
  v.push_back({IMD, F({REG, TMM, MCOM}, {X(L1), X(L2), X(L0)},
                      {plus(E(IMPORT_MKT, {M(COMMCOM, L2), M(REGTMM, L1), X(L0)})),
                       minus(E(IMPORT_CIF, {M(COMMCOM, L2), M(REGTMM, L1), X(L0)}))})});
  v.push_back({AIMD, F({REG, MCOM, TMM_ALL}, {X(L2), X(L1), X(L0)},
                       {sum(TMM, S, E(IMD, {X(S), X(L1), X(L0)}))})});
  v.push_back({EXTAX, F({TEE, DCOM, REG}, {X(L0), X(L1), X(L2)},
                        {plus(E(EXPORT_FOB, {M(COMDCOM, L1), X(L2), M(REGTEE, L0)})),
                         minus(E(EXPORT_MKT, {M(COMDCOM, L1), X(L2), M(REGTEE, L0)}))})});
  v.push_back({AEXTAX, F({REG, DCOM, TEE_ALL}, {X(L2), X(L1), X(L0)},
                         {sum(TEE, S, E(EXTAX, {X(S), X(L1), X(L0)}))})});
  // Purchase taxes: agents' less market prices, by commodity of the tax.
  const auto tax = [&](int target, int second, int agents, int market, int map, Ix mid) {
    const bool by7 = agents == FIRMIMP_AGT || agents == FIRMDOM_AGT || agents == ENDUSE_AGT;
    Elem b = by7 ? E(agents, {M(map, L2), mid, X(L0)}) : E(agents, {M(map, L2), X(L0)});
    Elem a = by7 ? E(market, {M(map, L2), mid, X(L0)}) : E(market, {M(map, L2), X(L0)});
    v.push_back({target, F({REG, second, coefficient(target).sets[0]}, {X(L2), X(L1), X(L0)},
                           {plus(b), minus(a)})});
  };
  tax(TSSMA, ACT, FIRMIMP_AGT, FIRMIMP_MKT, COMTSSM,
      MP(ACTCOM, subset::TRAD_COMM_in_OUTP_COMM, L1));
  tax(TSSMK, INVG_COMM, FIRMIMP_AGT, FIRMIMP_MKT, COMTSSM, P(subset::INVG_COMM_in_OUTP_COMM, L1));
  tax(TSSMH, PRIVHOU, HOUIMP_AGT, HOUIMP_MKT, COMTSSM, X(L1));
  tax(TSSMG, GOVT, GOVIMP_AGT, GOVIMP_MKT, COMTSSM, X(L1));
  tax(TSSDA, ACT, FIRMDOM_AGT, FIRMDOM_MKT, COMTSSD,
      MP(ACTCOM, subset::TRAD_COMM_in_OUTP_COMM, L1));
  tax(TSSDK, INVG_COMM, FIRMDOM_AGT, FIRMDOM_MKT, COMTSSD, P(subset::INVG_COMM_in_OUTP_COMM, L1));
  tax(TSSDH, PRIVHOU, HOUDOM_AGT, HOUDOM_MKT, COMTSSD, X(L1));
  tax(TSSDG, GOVT, GOVDOM_AGT, GOVDOM_MKT, COMTSSD, X(L1));
  tax(TFFA, ACT, ENDUSE_AGT, ENDUSE_MKT, FACTTFF, MP(ACTCOM, subset::TRAD_COMM_in_OUTP_COMM, L1));

  // Margins: by route, onto the supplying region, aggregated, and by route.
  v.push_back({VTWR_QL1, F({REG, REG, MCOM, MARG_COMM}, {X(L3), X(L2), X(L1), X(L0)},
                           {plus(E(MARGROUTE, {X(L3), M(COMMCOM, L2), X(L1), X(L0)}))})});
  v.push_back({VTWR, F({REG, TRMM, MCOM}, {X(L1), X(L2), X(L0)},
                       {plus(E(VTWR_QL1, {M(MARGTRMM, L1), X(L2), M(REGTRMM, L1), X(L0)}))})});
  v.push_back({AVTWR, F({REG, MCOM, AMARG}, {X(L2), X(L1), X(L0)},
                        {sum(REG, S, E(VTWR_QL1, {M(MARGAMARG, L2), X(L1), X(S), X(L0)}))})});
  v.push_back(
      {VTWR_X, F({REG, REG, TRXM}, {X(L2), X(L1), X(L0)},
                 {sum(TRAD_COMM, S, E(MARGROUTE, {M(MARGTRXM, L2), X(S), X(L1), X(L0)}))})});
  v.push_back({VTWR_EX, F({REG, TRMM, TRXM}, {X(L2), X(L1), X(L0)}, {})});
  {
    Flow f = F({TRXM, TRMM, REG}, {X(L0), X(L1), X(L2)},
               {plus(E(VTWR_X, {X(L0), M(REGTRMM, L1), X(L2)}))});
    f.cond = Cond{true, M(MARGTRXM, L0), M(MARGTRMM, L1)};
    v.push_back({VTWR_EX, f});
  }
  {
    Term t = sum(TRMM, S, E(VTWR_EX, {X(L2), X(S), X(L0)}));
    t.cond = Cond{true, M(MARGTRMM, S), M(MARGAMARG, L1)};
    v.push_back({AVTWR_EX, F({REG, AMARG, TRXM}, {X(L2), X(L1), X(L0)}, {t})});
  }
  // The world's transport: imports less their margins, and its sum.
  v.push_back({WWM, F({REG, WW, MCOM}, {X(L1), X(L2), X(L0)},
                      {plus(E(IMPORT_CIF, {M(COMMCOM, L2), M(REGWW, L1), X(L0)})),
                       sum(MARG_COMM, S, E(MARGROUTE, {X(S), M(COMMCOM, L2), M(REGWW, L1), X(L0)}),
                           '-')})});
  v.push_back({AWWM, F({REG, MCOM, WW_ALL}, {X(L2), X(L1), X(L0)},
                       {sum(WW, S, E(WWM, {X(S), X(L1), X(L0)}))})});
  // The incomes of private households and of government.
  const auto income = [&](int target, int agent, std::array<int, 4> src) {
    v.push_back({target, F({REG, REGHOU, agent}, {X(L2), X(L1), X(L0)},
                           {sum(MCOM, S, E(src[0], {X(S), X(L2), X(L0)})),
                            sum(DCOM, S, E(src[1], {X(S), X(L2), X(L0)})),
                            sum(TSSM, S, E(src[2], {X(S), X(L2), X(L0)})),
                            sum(TSSD, S, E(src[3], {X(S), X(L2), X(L0)}))})});
  };
  income(YH, PRIVHOU, {VIPM, VDPM, TSSMH, TSSDH});
  income(YG, GOVT, {VIGM, VDGM, TSSMG, TSSDG});
  // Depreciation, saving and the capital account.
  v.push_back({VDEP, F({REG, ENDW_COMM, INVG_COMM}, {X(L2), X(L1), X(L0)}, {})});
  v.push_back(
      {VDEP, F({REG, KEND_COMM, INVG_COMM}, {X(L2), P(subset::KEND_COMM_in_ENDW_COMM, L1), X(L0)},
               {plus(E(DEPREC_KEND, {X(L1), X(L0)}))})});
  v.push_back({SAVE, F({REG, REGHOU, INVG_COMM}, {X(L2), X(L1), X(L0)},
                       {plus(E(SAVE_INV, {X(L2), X(L0)}))})});
  v.push_back(
      {CAPTR, F({REG, TRXM, INVG_COMM}, {X(L2), X(L1), X(L0)},
                {sum2(REG, S, TRAD_COMM, SS, E(MARGROUTE, {M(MARGTRXM, L1), X(SS), X(S), X(L0)})),
                 sum(DCOM, S, E(VST, {X(S), X(L1), X(L0)}), '-')})});
  v.push_back({CAPWW, F({REG, WW, INVG_COMM}, {X(L2), X(L1), X(L0)},
                        {sum(TRAD_COMM, S, E(IMPORT_CIF, {X(S), M(REGWW, L1), X(L0)})),
                         sum2(TRAD_COMM, S, MARG_COMM, SS,
                              E(MARGROUTE, {X(SS), X(S), M(REGWW, L1), X(L0)}), '-'),
                         sum(DCOM, S, E(VXWD, {X(S), X(L1), X(L0)}), '-')})});
  v.push_back({ACAPWW, F({REG, WW_ALL, INVG_COMM}, {X(L2), X(L1), X(L0)},
                         {sum(WW, S, E(CAPWW, {X(L2), X(S), X(L0)}))})});
  // Production taxes: the value of output less all costs, the six costs
  // added first; and on investment.
  {
    Flow f = F(
        {REG, ACT, PRODTAX}, {X(L2), X(L1), X(L0)},
        {sum(DCOM, S, E(VOM, {X(L1), X(S), X(L0)})), sum(MCOM, S, E(VIAM, {X(S), X(L1), X(L0)})),
         sum(DCOM, S, E(VDAM, {X(S), X(L1), X(L0)})),
         sum(ENDW_COMM, S, E(VFM, {X(S), X(L1), X(L0)})),
         sum(TSSM, S, E(TSSMA, {X(S), X(L1), X(L0)})), sum(TSSD, S, E(TSSDA, {X(S), X(L1), X(L0)})),
         sum(TFF, S, E(TFFA, {X(S), X(L1), X(L0)}))});
    f.group = Group{1, '-', false};
    v.push_back({PTAXACT, f});
  }
  v.push_back({PTAXINV, F({REG, INVG_COMM, PRODTAX}, {X(L2), X(L1), X(L0)},
                          {sum(ENDW_COMM, S, E(VDEP, {X(L1), X(S), X(L0)})),
                           sum(REGHOU, S, E(SAVE, {X(L1), X(S), X(L0)})),
                           sum(TRXM, S, E(CAPTR, {X(L1), X(S), X(L0)})),
                           sum(WW, S, E(CAPWW, {X(L1), X(S), X(L0)})),
                           sum(MCOM, S, E(VIIM, {X(S), X(L1), X(L0)}), '-'),
                           sum(DCOM, S, E(VDIM, {X(S), X(L1), X(L0)}), '-'),
                           sum(TSSM, S, E(TSSMK, {X(S), X(L1), X(L0)}), '-'),
                           sum(TSSD, S, E(TSSDK, {X(S), X(L1), X(L0)}), '-')})});
  // Endowment income of the regional household, and the direct taxes.
  v.push_back({RHF, F({REG, ENDW_COMM, REGHOU}, {X(L2), X(L1), X(L0)},
                      {plus(E(ENDINCOME, {X(L1), X(L0)}))})});
  v.push_back(
      {RHF, F({REG, KEND_COMM, REGHOU}, {X(L2), P(subset::KEND_COMM_in_ENDW_COMM, L1), X(L0)},
              {plus(E(ENDINCOME, {P(subset::KEND_COMM_in_ENDW_COMM, L1), X(L0)})),
               minus(E(DEPREC_KEND, {X(L1), X(L0)}))})});
  v.push_back({DTAX, F({REG, ENDW_COMM, DIRTAX}, {X(L2), X(L1), X(L0)},
                       {sum(ACT, S, E(VFM, {X(L1), X(S), X(L0)})),
                        sum(REGHOU, S, E(RHF, {X(S), X(L1), X(L0)}), '-'),
                        sum(INVG_COMM, S, E(VDEP, {X(S), X(L1), X(L0)}), '-')})});
  // What the regional household receives from each account.
  const auto receipt = [&](int target, int account, int src, int over) {
    v.push_back({target, F({REG, account, REGHOU}, {X(L2), X(L1), X(L0)},
                           {sum(over, S, E(src, {X(L1), X(S), X(L0)}))})});
  };
  receipt(RHTMM, TMM, IMD, MCOM);
  receipt(RHTEE, TEE, EXTAX, DCOM);
  receipt(ARHTMM, TMM_ALL, AIMD, MCOM);
  receipt(ARHTEE, TEE_ALL, AEXTAX, DCOM);
  const auto tax_receipt = [&](int target, int account, std::array<int, 4> src) {
    v.push_back({target, F({REG, account, REGHOU}, {X(L2), X(L1), X(L0)},
                           {sum(ACT, S, E(src[0], {X(L1), X(S), X(L0)})),
                            sum(GOVT, S, E(src[1], {X(L1), X(S), X(L0)})),
                            sum(PRIVHOU, S, E(src[2], {X(L1), X(S), X(L0)})),
                            sum(INVG_COMM, S, E(src[3], {X(L1), X(S), X(L0)}))})});
  };
  tax_receipt(RHTSSM, TSSM, {TSSMA, TSSMG, TSSMH, TSSMK});
  tax_receipt(RHTSSD, TSSD, {TSSDA, TSSDG, TSSDH, TSSDK});
  receipt(RHTFF, TFF, TFFA, ACT);
  v.push_back({RHTPT, F({REG, PRODTAX, REGHOU}, {X(L2), X(L1), X(L0)},
                        {sum(ACT, S, E(PTAXACT, {X(L1), X(S), X(L0)})),
                         sum(INVG_COMM, S, E(PTAXINV, {X(L1), X(S), X(L0)}))})});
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

std::vector<FormulaDef> build() {
  std::vector<FormulaDef> t;
  for (FlowRow& r : flow_rows()) {
    FormulaDef f;
    f.target = r.target;
    f.kernel = Kernel::Flow;
    f.flow = std::move(r.flow);
    t.push_back(std::move(f));
  }
  for (int matrix : {ASAM, SAM}) {
    for (int src : kAsamSources) {
      FormulaDef f;
      f.target = matrix;
      f.kernel = src == 0 ? Kernel::Zero : Kernel::Block;
      f.source = matrix == SAM ? sam_twin(src) : src;
      t.push_back(std::move(f));
    }
  }
  const desc::Family& slices = desc::kFamilies[static_cast<size_t>(family::SAM - 1)];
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
  char b[8];
  std::snprintf(b, sizeof b, "S%05d", routine);
  return b;
}

namespace {

void note(std::vector<int>& v, int c) {
  if (c > 0 && std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
}
void note(std::vector<int>& v, const Ix& ix) { note(v, ix.map); }
void note(std::vector<int>& v, const Cond& c) {
  if (!c.on) return;
  note(v, c.a);
  note(v, c.b);
}

}  // namespace

std::vector<int> formula_reads(const FormulaDef& f) {
  std::vector<int> v;
  switch (f.kernel) {
    case Kernel::Flow:
      for (int d = 0; d < coefficient(f.target).nargs; ++d) note(v, f.flow.target[d]);
      note(v, f.flow.cond);
      for (const Term& t : f.flow.terms) {
        note(v, t.cond);
        note(v, t.e.coef);
        for (int d = 0; d < t.e.n; ++d) note(v, t.e.ix[d]);
      }
      break;
    case Kernel::Zero:
      break;
    case Kernel::Block:
      note(v, f.source);
      break;
    case Kernel::SliceT:
      note(v, ASAM);
      break;
    case Kernel::SliceSum:
      note(v, SAM_T);
      break;
  }
  return v;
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

int nest_member(int level) {
  for (const Level& l : kSamNest)
    if (l.set == level) return l.member;
  for (const Level& l : kAsamNest)
    if (l.set == level) return l.member;
  return 0;
}

std::vector<int> account_chain(int matrix, int member) {
  if (matrix == SAM) return chain(kSamNest, member);
  if (matrix == ASAM) return chain(kAsamNest, member);
  return {};
}

}  // namespace kv::parvose8
