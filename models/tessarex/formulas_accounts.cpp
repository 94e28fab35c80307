// The formulas of the national-accounts group of statement routines: the
// national accounts (private purchases, GDP by expenditure and by source, net taxes,
// net investment, the capital and current accounts, the GDP components),
// each a row of one table run by the formula engine. Their slices are
// slice families (slice_families.cpp).
//
// Sets, subsets and coefficients go by the description's names; a subset
// SMALL_in_BIG takes an element of SMALL to its place in BIG.
#include "models/tessarex/formulas_accounts.hpp"

#include "includes/formula_builders.hpp"
#include "models/made_rows.hpp"
#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/engine_formulas.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex {

namespace {

using namespace formula;
using namespace coef;

// Loop indexes are numbered from the outermost loop (0); SUM indexes
// follow them. Each formula is the next FORMULA of its coefficient in the
// description (number_by_coefficient).

// r: the region (REG), the outermost loop but where said.
const std::vector<Formula>& defs() {
  static const std::vector<formula::Formula> d = [] {
    std::vector<formula::Formula> v;
    // VPA(c, r) = HOUIMP_AGT(c, r) + HOUDOM_AGT(c, r)
    add_made(v, [] {
      return F({set::REG, set::TRAD_COMM}, E(VPA, V(1), V(0)),
               {T(E(HOUIMP_AGT, V(1), V(0))), T(E(HOUDOM_AGT, V(1), V(0)))});
    });
    // PRIVEXP(r) = sum over c of VPA(c, r)
    add_made(v, [] {
      return F({set::REG}, E(PRIVEXP, V(0)), {Sum(set::TRAD_COMM, 1, E(VPA, V(1), V(0)))});
    });
    // VFA(ENDW_COMM_in_DEMD_COMM(i), j, r) = ENDUSE_AGT(i, j, r); VFA(TRAD_COMM_in_DEMD_COMM(c),
    // j, r) = FIRMIMP_AGT + FIRMDOM_AGT
    add_made(v, [] {
      return F({set::REG, set::OUTP_COMM, set::ENDW_COMM},
               E(VFA, V(2, subset::ENDW_COMM_in_DEMD_COMM), V(1), V(0)),
               {T(E(ENDUSE_AGT, V(2), V(1), V(0)))});
    });
    add_made(v, [] {
      return F({set::REG, set::OUTP_COMM, set::TRAD_COMM},
               E(VFA, V(2, subset::TRAD_COMM_in_DEMD_COMM), V(1), V(0)),
               {T(E(FIRMIMP_AGT, V(2), V(1), V(0))), T(E(FIRMDOM_AGT, V(2), V(1), V(0)))});
    });
    // VOA(DEMD_COMM_in_NSAV_COMM(ENDW_COMM_in_DEMD_COMM(i)), r) = ENDINCOME(i, r);
    // VOA(OUTP_COMM_in_NSAV_COMM(j), r) = sum over i in DEMD_COMM of VFA(i, j,
    // r)
    add_made(v, [] {
      return F({set::REG, set::ENDW_COMM},
               E(VOA, V(1, subset::ENDW_COMM_in_DEMD_COMM, subset::DEMD_COMM_in_NSAV_COMM), V(0)),
               {T(E(ENDINCOME, V(1), V(0)))});
    });
    add_made(v, [] {
      return F({set::REG, set::OUTP_COMM}, E(VOA, V(1, subset::OUTP_COMM_in_NSAV_COMM), V(0)),
               {Sum(set::DEMD_COMM, 2, E(VFA, V(2), V(1), V(0)))});
    });
    // REGINV(r) = sum over capital goods k of
    // VOA(OUTP_COMM_in_NSAV_COMM(INVG_COMM_in_OUTP_COMM(k)), r)
    add_made(v, [] {
      return F({set::REG}, E(REGINV, V(0)),
               {Sum(set::INVG_COMM, 1,
                    E(VOA, V(1, subset::INVG_COMM_in_OUTP_COMM, subset::OUTP_COMM_in_NSAV_COMM),
                      V(0)))});
    });
    add_made(v, [] {
      return F({set::REG, set::TRAD_COMM}, E(VGA, V(1), V(0)),
               {T(E(GOVIMP_AGT, V(1), V(0))), T(E(GOVDOM_AGT, V(1), V(0)))});
    });
    add_made(v, [] {
      return F({set::REG}, E(GOVEXP, V(0)), {Sum(set::TRAD_COMM, 1, E(VGA, V(1), V(0)))});
    });
    // VEXPORTS(r) = A + B: A over s (outer) and the non-margin commodities k (NMRG_COMM)
    // (inner) of EXPORT_FOB(NMRG_COMM_in_TRAD_COMM(k), r, s); B over the margin commodities m
    // (outer) and s (inner) of EXPORT_FOB(MARG_COMM_in_TRAD_COMM(m), r, s), with MARGSERVICE(m,
    // r) added
    // to each outer step.
    add_made(v, [] {
      return F({set::REG}, E(VEXPORTS, V(0)),
               {Sum2(set::REG, 1, set::NMRG_COMM, 2,
                     E(EXPORT_FOB, V(2, subset::NMRG_COMM_in_TRAD_COMM), V(0), V(1))),
                with_plus(Sum2(set::MARG_COMM, 1, set::REG, 2,
                               E(EXPORT_FOB, V(1, subset::MARG_COMM_in_TRAD_COMM), V(0), V(2))),
                          E(MARGSERVICE, V(1), V(0)))});
    });
    // VIMPORTS(r) = sum over s of (sum over c of IMPORT_CIF(c, s, r))
    add_made(v, [] {
      return F({set::REG}, E(VIMPORTS, V(0)),
               {Sum2(set::REG, 1, set::TRAD_COMM, 2, E(IMPORT_CIF, V(2), V(1), V(0)))});
    });
    // The five columns of GDPEXP; the imports with their sign reversed.
    add_made(v, [] { return F({set::REG}, E(GDPEXP, V(0), K(1)), {T(E(PRIVEXP, V(0)))}); });
    add_made(v, [] { return F({set::REG}, E(GDPEXP, V(0), K(2)), {T(E(REGINV, V(0)))}); });
    add_made(v, [] { return F({set::REG}, E(GDPEXP, V(0), K(3)), {T(E(GOVEXP, V(0)))}); });
    add_made(v, [] { return F({set::REG}, E(GDPEXP, V(0), K(4)), {T(E(VEXPORTS, V(0)))}); });
    add_made(v, [] { return F({set::REG}, E(GDPEXP, V(0), K(5)), {neg(T(E(VIMPORTS, V(0))))}); });
    // NETFACTINC(r) = sum over endowments i of
    // VOA(DEMD_COMM_in_NSAV_COMM(ENDW_COMM_in_DEMD_COMM(i)), r) - DEPREC(r)
    add_made(v, [] {
      return F(
          {set::REG}, E(NETFACTINC, V(0)),
          {Sum(set::ENDW_COMM, 1,
               E(VOA, V(1, subset::ENDW_COMM_in_DEMD_COMM, subset::DEMD_COMM_in_NSAV_COMM), V(0))),
           neg(T(E(DEPREC, V(0))))});
    });
    // VDM(c, r) = GOVDOM_MKT(c, r) + HOUDOM_MKT(c, r) + sum over j of FIRMDOM_MKT(c, j, r)
    add_made(v, [] {
      return F({set::REG, set::TRAD_COMM}, E(VDM, V(1), V(0)),
               {T(E(GOVDOM_MKT, V(1), V(0))), T(E(HOUDOM_MKT, V(1), V(0))),
                Sum(set::OUTP_COMM, 2, E(FIRMDOM_MKT, V(1), V(2), V(0)))});
    });
    // The rows of VOM: endowments, margin and other traded commodities,
    // capital goods.
    add_made(v, [] {
      return F({set::REG, set::ENDW_COMM},
               E(VOM, V(1, subset::ENDW_COMM_in_DEMD_COMM, subset::DEMD_COMM_in_NSAV_COMM), V(0)),
               {Sum(set::OUTP_COMM, 2, E(ENDUSE_MKT, V(1), V(2), V(0)))});
    });
    add_made(v, [] {
      return F({set::REG, set::MARG_COMM},
               E(VOM,
                 V(1, subset::MARG_COMM_in_TRAD_COMM, subset::TRAD_COMM_in_OUTP_COMM,
                   subset::OUTP_COMM_in_NSAV_COMM),
                 V(0)),
               {T(E(VDM, V(1, subset::MARG_COMM_in_TRAD_COMM), V(0))),
                Sum(set::REG, 2, E(EXPORT_MKT, V(1, subset::MARG_COMM_in_TRAD_COMM), V(0), V(2))),
                T(E(MARGSERVICE, V(1), V(0)))});
    });
    add_made(v, [] {
      return F({set::REG, set::NMRG_COMM},
               E(VOM,
                 V(1, subset::NMRG_COMM_in_TRAD_COMM, subset::TRAD_COMM_in_OUTP_COMM,
                   subset::OUTP_COMM_in_NSAV_COMM),
                 V(0)),
               {T(E(VDM, V(1, subset::NMRG_COMM_in_TRAD_COMM), V(0))),
                Sum(set::REG, 2, E(EXPORT_MKT, V(1, subset::NMRG_COMM_in_TRAD_COMM), V(0), V(2)))});
    });
    add_made(v, [] {
      return F(
          {set::REG, set::INVG_COMM},
          E(VOM, V(1, subset::INVG_COMM_in_OUTP_COMM, subset::OUTP_COMM_in_NSAV_COMM), V(0)),
          {T(E(VOA, V(1, subset::INVG_COMM_in_OUTP_COMM, subset::OUTP_COMM_in_NSAV_COMM), V(0)))});
    });
    // NETAXES(r) = A1 + ... + A10, each a SUM of what is paid at market
    // prices less the same at agents' prices.
    add_made(v, [] {
      return F(
          {set::REG}, E(NETAXES, V(0)),
          {
              less(Sum(set::NSAV_COMM, 1, E(VOM, V(1), V(0))), E(VOA, V(1), V(0))),
              less(Sum2(set::OUTP_COMM, 1, set::ENDW_COMM, 2,
                        E(VFA, V(2, subset::ENDW_COMM_in_DEMD_COMM), V(1), V(0))),
                   E(ENDUSE_MKT, V(2), V(1), V(0))),
              less(Sum(set::TRAD_COMM, 1, E(HOUIMP_AGT, V(1), V(0))), E(HOUIMP_MKT, V(1), V(0))),
              less(Sum(set::TRAD_COMM, 1, E(HOUDOM_AGT, V(1), V(0))), E(HOUDOM_MKT, V(1), V(0))),
              less(Sum(set::TRAD_COMM, 1, E(GOVIMP_AGT, V(1), V(0))), E(GOVIMP_MKT, V(1), V(0))),
              less(Sum(set::TRAD_COMM, 1, E(GOVDOM_AGT, V(1), V(0))), E(GOVDOM_MKT, V(1), V(0))),
              less(Sum2(set::OUTP_COMM, 1, set::TRAD_COMM, 2, E(FIRMIMP_AGT, V(2), V(1), V(0))),
                   E(FIRMIMP_MKT, V(2), V(1), V(0))),
              less(Sum2(set::OUTP_COMM, 1, set::TRAD_COMM, 2, E(FIRMDOM_AGT, V(2), V(1), V(0))),
                   E(FIRMDOM_MKT, V(2), V(1), V(0))),
              less(Sum2(set::TRAD_COMM, 1, set::REG, 2, E(EXPORT_FOB, V(1), V(0), V(2))),
                   E(EXPORT_MKT, V(1), V(0), V(2))),
              less(Sum2(set::TRAD_COMM, 1, set::REG, 2, E(IMPORT_MKT, V(1), V(2), V(0))),
                   E(IMPORT_CIF, V(1), V(2), V(0))),
          });
    });
    add_made(v, [] { return F({set::REG}, E(GDPSRC, V(0), K(1)), {T(E(NETFACTINC, V(0)))}); });
    add_made(v, [] { return F({set::REG}, E(GDPSRC, V(0), K(2)), {T(E(NETAXES, V(0)))}); });
    add_made(v, [] { return F({set::REG}, E(GDPSRC, V(0), K(3)), {T(E(DEPREC, V(0)))}); });
    // NETINV(r) = REGINV(r) - DEPREC(r); the capital account.
    add_made(v, [] {
      return F({set::REG}, E(NETINV, V(0)), {T(E(REGINV, V(0))), neg(T(E(DEPREC, V(0))))});
    });
    add_made(v, [] { return F({set::REG}, E(CAPITALACCT, V(0), K(1)), {T(E(REGSAVING, V(0)))}); });
    add_made(v,
             [] { return F({set::REG}, E(CAPITALACCT, V(0), K(2)), {neg(T(E(NETINV, V(0))))}); });
    add_made(v, [] {
      return F({set::REG}, E(CAPITALACCT, V(0), K(3)),
               {T(E(REGSAVING, V(0))), neg(T(E(NETINV, V(0))))});
    });
    // The rows of TRAD_COMM of CURRENTACCT(r, k, p): exports (with the
    // margins' MARGSERVICE on the rows of MARG_COMM), imports negated, the balance.
    add_made(v, [] {
      return F({set::REG, set::MARG_COMM},
               E(CURRENTACCT, V(0), K(1),
                 V(1, subset::MARG_COMM_in_TRAD_COMM, subset::TRAD_COMM_in_COMM_ROWS)),
               {T(E(MARGSERVICE, V(1), V(0))),
                Sum(set::REG, 2, E(EXPORT_FOB, V(1, subset::MARG_COMM_in_TRAD_COMM), V(0), V(2)))});
    });
    add_made(v, [] {
      return F({set::REG, set::NMRG_COMM},
               E(CURRENTACCT, V(0), K(1),
                 V(1, subset::NMRG_COMM_in_TRAD_COMM, subset::TRAD_COMM_in_COMM_ROWS)),
               {Sum(set::REG, 2, E(EXPORT_FOB, V(1, subset::NMRG_COMM_in_TRAD_COMM), V(0), V(2)))});
    });
    add_made(v, [] {
      return F({set::REG, set::TRAD_COMM},
               E(CURRENTACCT, V(0), K(2), V(1, subset::TRAD_COMM_in_COMM_ROWS)),
               {neg(Sum(set::REG, 2, E(IMPORT_CIF, V(1), V(2), V(0))))});
    });
    // CURRENTACCX(r, c) = CURRENTACCT(r, 1, TRAD_COMM_in_COMM_ROWS(c)): c outermost.
    add_made(v, [] {
      return F({set::TRAD_COMM, set::REG}, E(CURRENTACCX, V(1), V(0)),
               {T(E(CURRENTACCT, V(1), K(1), V(0, subset::TRAD_COMM_in_COMM_ROWS)))});
    });
    add_made(v, [] {
      return F(
          {set::REG, set::TRAD_COMM},
          E(CURRENTACCT, V(0), K(3), V(1, subset::TRAD_COMM_in_COMM_ROWS)),
          {T(E(CURRENTACCX, V(0), V(1))), neg(Sum(set::REG, 2, E(IMPORT_CIF, V(1), V(2), V(0))))});
    });
    // CURRENTACC_(r, k) = sum over c of CURRENTACCT(r, k, TRAD_COMM_in_COMM_ROWS(c)): k
    // outermost.
    add_made(v, [] {
      return F({set::CURACCT_COL, set::REG}, E(CURRENTACC_, V(1), V(0)),
               {Sum(set::TRAD_COMM, 2,
                    E(CURRENTACCT, V(1), V(0), V(2, subset::TRAD_COMM_in_COMM_ROWS)))});
    });
    // Every total row t of TOTAL_ROW gets the totals: t, then k, then r.
    add_made(v, [] {
      return F({set::TOTAL_ROW, set::CURACCT_COL, set::REG},
               E(CURRENTACCT, V(2), V(1), V(0, subset::TOTAL_ROW_in_COMM_ROWS)),
               {T(E(CURRENTACC_, V(2), V(1)))});
    });
    add_made(v, [] {
      return F(
          {set::REG}, E(CAPITALACCT, V(0), K(4)),
          {T(E(REGSAVING, V(0))), neg(T(E(NETINV, V(0)))), neg(T(E(CURRENTACC_, V(0), K(3))))});
    });
    // GDPCOMP(r, .) over the sliced regions r (SLICE_REG), read at SLICE_REG_in_REG(r):
    // the components, c outermost, then the two totals and their
    // difference.
    add_made(v, [] {
      return F({set::GDPEXP_COL, set::SLICE_REG},
               E(GDPCOMP, V(1), V(0, subset::GDPEXP_COL_in_GDPCOMP_COL)),
               {T(E(GDPEXP, V(1, subset::SLICE_REG_in_REG), V(0)))});
    });
    add_made(v, [] {
      return F({set::GDPSRC_COL, set::SLICE_REG},
               E(GDPCOMP, V(1), V(0, subset::GDPSRC_COL_in_GDPCOMP_COL)),
               {T(E(GDPSRC, V(1, subset::SLICE_REG_in_REG), V(0)))});
    });
    add_made(v, [] {
      return F({set::SLICE_REG}, E(GDPCOMP, V(0), K(6)),
               {Sum(set::GDPEXP_COL, 1, E(GDPEXP, V(0, subset::SLICE_REG_in_REG), V(1)))});
    });
    add_made(v, [] {
      return F({set::SLICE_REG}, E(GDPCOMP, V(0), K(10)),
               {Sum(set::GDPSRC_COL, 1, E(GDPSRC, V(0, subset::SLICE_REG_in_REG), V(1)))});
    });
    add_made(v, [] {
      return F({set::SLICE_REG}, E(GDPCOMP, V(0), K(11)),
               {Sum(set::GDPEXP_COL, 1, E(GDPEXP, V(0, subset::SLICE_REG_in_REG), V(1))),
                neg(Sum(set::GDPSRC_COL, 1, E(GDPSRC, V(0, subset::SLICE_REG_in_REG), V(1))))});
    });
    return v;
  }();
  return d;
}

void kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  engine::run_row(run, row, defs()[static_cast<size_t>(row.param)], doig, st);
}

}  // namespace

std::vector<FormulaRow> national_accounts_formulas() {
  std::vector<FormulaRow> rows;
  const std::vector<Formula>& d = defs();
  for (size_t i = 0; i < d.size(); ++i)
    rows.push_back({.writes = d[i].target.coef,
                    .reads = formula_reads(d[i]),
                    .kernel = &kernel,
                    .param = static_cast<int>(i),
                    .list = "models/tessarex/formulas_accounts.cpp, defs()",
                    .entry = static_cast<int>(i) + 1});
  number_by_coefficient(rows);
  return rows;
}

std::vector<ExportedChain> national_accounts_chains() {
  std::vector<ExportedChain> c;
  for (const Formula& f : defs()) engine::chains_of(f, c);
  return c;
}

std::vector<FormulaRow> formula_rows_accounts() { return national_accounts_formulas(); }

}  // namespace kv::tessarex
