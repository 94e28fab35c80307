// The formulas of statement routines M00001 to M00005: the national
// accounts (private purchases, GDP by expenditure and by source, net taxes,
// net investment, the capital and current accounts, the GDP components),
// each a row of one table run by the flow evaluator. Their slices
// (GDPCOMP01 to GDPCOMP20, CAPACCT01 to CAPACCT20, CURACCT01 to CURACCT14)
// are slice families (slice_families.cpp).
//
// Sets, subsets and coefficients go by the description's names; a subset
// SMALL_in_BIG takes an element of SMALL to its place in BIG.
#include "models/tessarex/formulas_m01_m05.hpp"

#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex {

namespace {

using namespace flows;
using namespace coef;

// Loop indexes are numbered from the outermost loop (0); SUM indexes
// follow them.
Term T(Elem e) { return {'+', e, 0, 0, 0, 0, {}, {}}; }
Term neg(Term t) {
  t.sign = '-';
  return t;
}
Term sum(int set, int var, Elem e) { return {'+', e, set, var, 0, 0, {}, {}}; }
Term sum2(int set, int var, int set2, int var2, Elem e) {
  return {'+', e, set, var, set2, var2, {}, {}};
}
// A SUM whose steps add `e` and take away `m`.
Term sum_less(Term t, Elem m) {
  t.minus = m;
  return t;
}
Term with_plus(Term t, Elem p) {
  t.plus = p;
  return t;
}

// Each is the next FORMULA of its coefficient in the description
// (number_by_coefficient).
struct Def {
  Flow f;
};

// r: the region (REG), the outermost loop but where said.
const std::vector<Def>& defs() {
  static const std::vector<Def> d = {
      // VPA(c, r) = HOUIMP_AGT(c, r) + HOUDOM_AGT(c, r)
      {{VPA,
        2,
        {set::REG, set::TRAD_COMM},
        {v(1), v(0)},
        {T(E(HOUIMP_AGT, v(1), v(0))), T(E(HOUDOM_AGT, v(1), v(0)))}}},
      // PRIVEXP(r) = sum over c of VPA(c, r)
      {{PRIVEXP, 1, {set::REG}, {v(0)}, {sum(set::TRAD_COMM, 1, E(VPA, v(1), v(0)))}}},
      // VFA(ENDW_COMM_in_DEMD_COMM(i), j, r) = ENDUSE_AGT(i, j, r); VFA(TRAD_COMM_in_DEMD_COMM(c),
      // j, r) = FIRMIMP_AGT + FIRMDOM_AGT
      {{VFA,
        3,
        {set::REG, set::OUTP_COMM, set::ENDW_COMM},
        {v(2, subset::ENDW_COMM_in_DEMD_COMM), v(1), v(0)},
        {T(E(ENDUSE_AGT, v(2), v(1), v(0)))}}},
      {{VFA,
        3,
        {set::REG, set::OUTP_COMM, set::TRAD_COMM},
        {v(2, subset::TRAD_COMM_in_DEMD_COMM), v(1), v(0)},
        {T(E(FIRMIMP_AGT, v(2), v(1), v(0))), T(E(FIRMDOM_AGT, v(2), v(1), v(0)))}}},
      // VOA(DEMD_COMM_in_NSAV_COMM(ENDW_COMM_in_DEMD_COMM(i)), r) = ENDINCOME(i, r);
      // VOA(OUTP_COMM_in_NSAV_COMM(j), r) = sum over i in DEMD_COMM of VFA(i, j,
      // r)
      {{VOA,
        2,
        {set::REG, set::ENDW_COMM},
        {v(1, subset::ENDW_COMM_in_DEMD_COMM, subset::DEMD_COMM_in_NSAV_COMM), v(0)},
        {T(E(ENDINCOME, v(1), v(0)))}}},
      {{VOA,
        2,
        {set::REG, set::OUTP_COMM},
        {v(1, subset::OUTP_COMM_in_NSAV_COMM), v(0)},
        {sum(set::DEMD_COMM, 2, E(VFA, v(2), v(1), v(0)))}}},
      // REGINV(r) = sum over capital goods k of
      // VOA(OUTP_COMM_in_NSAV_COMM(INVG_COMM_in_OUTP_COMM(k)), r)
      {{REGINV,
        1,
        {set::REG},
        {v(0)},
        {sum(set::INVG_COMM, 1,
             E(VOA, v(1, subset::INVG_COMM_in_OUTP_COMM, subset::OUTP_COMM_in_NSAV_COMM), v(0)))}}},
      {{VGA,
        2,
        {set::REG, set::TRAD_COMM},
        {v(1), v(0)},
        {T(E(GOVIMP_AGT, v(1), v(0))), T(E(GOVDOM_AGT, v(1), v(0)))}}},
      {{GOVEXP, 1, {set::REG}, {v(0)}, {sum(set::TRAD_COMM, 1, E(VGA, v(1), v(0)))}}},
      // VEXPORTS(r) = A + B: A over s (outer) and the non-margin commodities k (NMRG_COMM)
      // (inner) of EXPORT_FOB(NMRG_COMM_in_TRAD_COMM(k), r, s); B over the margin commodities m
      // (outer) and s (inner) of EXPORT_FOB(MARG_COMM_in_TRAD_COMM(m), r, s), with MARGSERVICE(m,
      // r) added
      // to each outer step.
      {{VEXPORTS,
        1,
        {set::REG},
        {v(0)},
        {sum2(set::REG, 1, set::NMRG_COMM, 2,
              E(EXPORT_FOB, v(2, subset::NMRG_COMM_in_TRAD_COMM), v(0), v(1))),
         with_plus(sum2(set::MARG_COMM, 1, set::REG, 2,
                        E(EXPORT_FOB, v(1, subset::MARG_COMM_in_TRAD_COMM), v(0), v(2))),
                   E(MARGSERVICE, v(1), v(0)))}}},
      // VIMPORTS(r) = sum over s of (sum over c of IMPORT_CIF(c, s, r))
      {{VIMPORTS,
        1,
        {set::REG},
        {v(0)},
        {sum2(set::REG, 1, set::TRAD_COMM, 2, E(IMPORT_CIF, v(2), v(1), v(0)))}}},
      // The five columns of GDPEXP; the imports with their sign reversed.
      {{GDPEXP, 1, {set::REG}, {v(0), at(1)}, {T(E(PRIVEXP, v(0)))}}},
      {{GDPEXP, 1, {set::REG}, {v(0), at(2)}, {T(E(REGINV, v(0)))}}},
      {{GDPEXP, 1, {set::REG}, {v(0), at(3)}, {T(E(GOVEXP, v(0)))}}},
      {{GDPEXP, 1, {set::REG}, {v(0), at(4)}, {T(E(VEXPORTS, v(0)))}}},
      {{GDPEXP, 1, {set::REG}, {v(0), at(5)}, {neg(T(E(VIMPORTS, v(0))))}}},
      // NETFACTINC(r) = sum over endowments i of
      // VOA(DEMD_COMM_in_NSAV_COMM(ENDW_COMM_in_DEMD_COMM(i)), r) - DEPREC(r)
      {{NETFACTINC,
        1,
        {set::REG},
        {v(0)},
        {sum(set::ENDW_COMM, 1,
             E(VOA, v(1, subset::ENDW_COMM_in_DEMD_COMM, subset::DEMD_COMM_in_NSAV_COMM), v(0))),
         neg(T(E(DEPREC, v(0))))}}},
      // VDM(c, r) = GOVDOM_MKT(c, r) + HOUDOM_MKT(c, r) + sum over j of FIRMDOM_MKT(c, j, r)
      {{VDM,
        2,
        {set::REG, set::TRAD_COMM},
        {v(1), v(0)},
        {T(E(GOVDOM_MKT, v(1), v(0))), T(E(HOUDOM_MKT, v(1), v(0))),
         sum(set::OUTP_COMM, 2, E(FIRMDOM_MKT, v(1), v(2), v(0)))}}},
      // The rows of VOM: endowments, margin and other traded commodities,
      // capital goods.
      {{VOM,
        2,
        {set::REG, set::ENDW_COMM},
        {v(1, subset::ENDW_COMM_in_DEMD_COMM, subset::DEMD_COMM_in_NSAV_COMM), v(0)},
        {sum(set::OUTP_COMM, 2, E(ENDUSE_MKT, v(1), v(2), v(0)))}}},
      {{VOM,
        2,
        {set::REG, set::MARG_COMM},
        {v(1, subset::MARG_COMM_in_TRAD_COMM, subset::TRAD_COMM_in_OUTP_COMM,
           subset::OUTP_COMM_in_NSAV_COMM),
         v(0)},
        {T(E(VDM, v(1, subset::MARG_COMM_in_TRAD_COMM), v(0))),
         sum(set::REG, 2, E(EXPORT_MKT, v(1, subset::MARG_COMM_in_TRAD_COMM), v(0), v(2))),
         T(E(MARGSERVICE, v(1), v(0)))}}},
      {{VOM,
        2,
        {set::REG, set::NMRG_COMM},
        {v(1, subset::NMRG_COMM_in_TRAD_COMM, subset::TRAD_COMM_in_OUTP_COMM,
           subset::OUTP_COMM_in_NSAV_COMM),
         v(0)},
        {T(E(VDM, v(1, subset::NMRG_COMM_in_TRAD_COMM), v(0))),
         sum(set::REG, 2, E(EXPORT_MKT, v(1, subset::NMRG_COMM_in_TRAD_COMM), v(0), v(2)))}}},
      {{VOM,
        2,
        {set::REG, set::INVG_COMM},
        {v(1, subset::INVG_COMM_in_OUTP_COMM, subset::OUTP_COMM_in_NSAV_COMM), v(0)},
        {T(E(VOA, v(1, subset::INVG_COMM_in_OUTP_COMM, subset::OUTP_COMM_in_NSAV_COMM), v(0)))}}},
      // NETAXES(r) = A1 + ... + A10, each a SUM of what is paid at market
      // prices less the same at agents' prices.
      {{NETAXES,
        1,
        {set::REG},
        {v(0)},
        {
            sum_less(sum(set::NSAV_COMM, 1, E(VOM, v(1), v(0))), E(VOA, v(1), v(0))),
            sum_less(sum2(set::OUTP_COMM, 1, set::ENDW_COMM, 2,
                          E(VFA, v(2, subset::ENDW_COMM_in_DEMD_COMM), v(1), v(0))),
                     E(ENDUSE_MKT, v(2), v(1), v(0))),
            sum_less(sum(set::TRAD_COMM, 1, E(HOUIMP_AGT, v(1), v(0))), E(HOUIMP_MKT, v(1), v(0))),
            sum_less(sum(set::TRAD_COMM, 1, E(HOUDOM_AGT, v(1), v(0))), E(HOUDOM_MKT, v(1), v(0))),
            sum_less(sum(set::TRAD_COMM, 1, E(GOVIMP_AGT, v(1), v(0))), E(GOVIMP_MKT, v(1), v(0))),
            sum_less(sum(set::TRAD_COMM, 1, E(GOVDOM_AGT, v(1), v(0))), E(GOVDOM_MKT, v(1), v(0))),
            sum_less(sum2(set::OUTP_COMM, 1, set::TRAD_COMM, 2, E(FIRMIMP_AGT, v(2), v(1), v(0))),
                     E(FIRMIMP_MKT, v(2), v(1), v(0))),
            sum_less(sum2(set::OUTP_COMM, 1, set::TRAD_COMM, 2, E(FIRMDOM_AGT, v(2), v(1), v(0))),
                     E(FIRMDOM_MKT, v(2), v(1), v(0))),
            sum_less(sum2(set::TRAD_COMM, 1, set::REG, 2, E(EXPORT_FOB, v(1), v(0), v(2))),
                     E(EXPORT_MKT, v(1), v(0), v(2))),
            sum_less(sum2(set::TRAD_COMM, 1, set::REG, 2, E(IMPORT_MKT, v(1), v(2), v(0))),
                     E(IMPORT_CIF, v(1), v(2), v(0))),
        }}},
      {{GDPSRC, 1, {set::REG}, {v(0), at(1)}, {T(E(NETFACTINC, v(0)))}}},
      {{GDPSRC, 1, {set::REG}, {v(0), at(2)}, {T(E(NETAXES, v(0)))}}},
      {{GDPSRC, 1, {set::REG}, {v(0), at(3)}, {T(E(DEPREC, v(0)))}}},
      // NETINV(r) = REGINV(r) - DEPREC(r); the capital account.
      {{NETINV, 1, {set::REG}, {v(0)}, {T(E(REGINV, v(0))), neg(T(E(DEPREC, v(0))))}}},
      {{CAPITALACCT, 1, {set::REG}, {v(0), at(1)}, {T(E(REGSAVING, v(0)))}}},
      {{CAPITALACCT, 1, {set::REG}, {v(0), at(2)}, {neg(T(E(NETINV, v(0))))}}},
      {{CAPITALACCT,
        1,
        {set::REG},
        {v(0), at(3)},
        {T(E(REGSAVING, v(0))), neg(T(E(NETINV, v(0))))}}},
      // The rows of TRAD_COMM of CURRENTACCT(r, k, p): exports (with the
      // margins' MARGSERVICE on the rows of MARG_COMM), imports negated, the balance.
      {{CURRENTACCT,
        2,
        {set::REG, set::MARG_COMM},
        {v(0), at(1), v(1, subset::MARG_COMM_in_TRAD_COMM, subset::TRAD_COMM_in_COMM_ROWS)},
        {T(E(MARGSERVICE, v(1), v(0))),
         sum(set::REG, 2, E(EXPORT_FOB, v(1, subset::MARG_COMM_in_TRAD_COMM), v(0), v(2)))}}},
      {{CURRENTACCT,
        2,
        {set::REG, set::NMRG_COMM},
        {v(0), at(1), v(1, subset::NMRG_COMM_in_TRAD_COMM, subset::TRAD_COMM_in_COMM_ROWS)},
        {sum(set::REG, 2, E(EXPORT_FOB, v(1, subset::NMRG_COMM_in_TRAD_COMM), v(0), v(2)))}}},
      {{CURRENTACCT,
        2,
        {set::REG, set::TRAD_COMM},
        {v(0), at(2), v(1, subset::TRAD_COMM_in_COMM_ROWS)},
        {neg(sum(set::REG, 2, E(IMPORT_CIF, v(1), v(2), v(0))))}}},
      // CURRENTACCX(r, c) = CURRENTACCT(r, 1, TRAD_COMM_in_COMM_ROWS(c)): c outermost.
      {{CURRENTACCX,
        2,
        {set::TRAD_COMM, set::REG},
        {v(1), v(0)},
        {T(E(CURRENTACCT, v(1), at(1), v(0, subset::TRAD_COMM_in_COMM_ROWS)))}}},
      {{CURRENTACCT,
        2,
        {set::REG, set::TRAD_COMM},
        {v(0), at(3), v(1, subset::TRAD_COMM_in_COMM_ROWS)},
        {T(E(CURRENTACCX, v(0), v(1))), neg(sum(set::REG, 2, E(IMPORT_CIF, v(1), v(2), v(0))))}}},
      // CURRENTACC_(r, k) = sum over c of CURRENTACCT(r, k, TRAD_COMM_in_COMM_ROWS(c)): k
      // outermost.
      {{CURRENTACC_,
        2,
        {set::CURACCT_COL, set::REG},
        {v(1), v(0)},
        {sum(set::TRAD_COMM, 2,
             E(CURRENTACCT, v(1), v(0), v(2, subset::TRAD_COMM_in_COMM_ROWS)))}}},
      // Every total row t of TOTAL_ROW gets the totals: t, then k, then r.
      {{CURRENTACCT,
        3,
        {set::TOTAL_ROW, set::CURACCT_COL, set::REG},
        {v(2), v(1), v(0, subset::TOTAL_ROW_in_COMM_ROWS)},
        {T(E(CURRENTACC_, v(2), v(1)))}}},
      {{CAPITALACCT,
        1,
        {set::REG},
        {v(0), at(4)},
        {T(E(REGSAVING, v(0))), neg(T(E(NETINV, v(0)))), neg(T(E(CURRENTACC_, v(0), at(3))))}}},
      // GDPCOMP(r, .) over the sliced regions r (SLICE_REG), read at SLICE_REG_in_REG(r):
      // the components, c outermost, then the two totals and their
      // difference.
      {{GDPCOMP,
        2,
        {set::GDPEXP_COL, set::SLICE_REG},
        {v(1), v(0, subset::GDPEXP_COL_in_GDPCOMP_COL)},
        {T(E(GDPEXP, v(1, subset::SLICE_REG_in_REG), v(0)))}}},
      {{GDPCOMP,
        2,
        {set::GDPSRC_COL, set::SLICE_REG},
        {v(1), v(0, subset::GDPSRC_COL_in_GDPCOMP_COL)},
        {T(E(GDPSRC, v(1, subset::SLICE_REG_in_REG), v(0)))}}},
      {{GDPCOMP,
        1,
        {set::SLICE_REG},
        {v(0), at(6)},
        {sum(set::GDPEXP_COL, 1, E(GDPEXP, v(0, subset::SLICE_REG_in_REG), v(1)))}}},
      {{GDPCOMP,
        1,
        {set::SLICE_REG},
        {v(0), at(10)},
        {sum(set::GDPSRC_COL, 1, E(GDPSRC, v(0, subset::SLICE_REG_in_REG), v(1)))}}},
      {{GDPCOMP,
        1,
        {set::SLICE_REG},
        {v(0), at(11)},
        {sum(set::GDPEXP_COL, 1, E(GDPEXP, v(0, subset::SLICE_REG_in_REG), v(1))),
         neg(sum(set::GDPSRC_COL, 1, E(GDPSRC, v(0, subset::SLICE_REG_in_REG), v(1))))}}},
  };
  return d;
}

void kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  flows::flow_formula(run, row, defs()[static_cast<size_t>(row.param)].f, doig, st);
}

}  // namespace

std::vector<FormulaRow> national_accounts_formulas() {
  std::vector<FormulaRow> rows;
  const std::vector<Def>& d = defs();
  for (size_t i = 0; i < d.size(); ++i)
    rows.push_back({.writes = d[i].f.target,
                    .reads = flows::flow_reads(d[i].f),
                    .kernel = &kernel,
                    .param = static_cast<int>(i)});
  number_by_coefficient(rows);
  return rows;
}

std::vector<ExportedChain> national_accounts_chains() {
  std::vector<ExportedChain> c;
  for (const Def& d : defs()) flows::flow_chains(d.f, c);
  return c;
}

const flows::Flow* national_accounts_flow(int routine) {
  const FormulaRow* row = formula_row(routine);
  if (row == nullptr || row->kernel != &kernel) return nullptr;
  return &defs()[static_cast<size_t>(row->param)].f;
}

std::vector<FormulaRow> formula_rows_m01_m05() { return national_accounts_formulas(); }

}  // namespace kv::tessarex
