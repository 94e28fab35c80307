// The single formulas of the trade and disposition group: copies of a
// table's part, differences, zero fills and sums over subsets, each
// described for the formula engine and run inside the formula frame; the
// self-sufficiency ratio, with its zero-divide defaults, has the engine's
// loops and terms and its own quotient. Values are 4-byte reals:
// a copy keeps the bit pattern, each addition or subtraction is rounded to
// 4 bytes, a sum starts at +0.0 and adds its terms in increasing position
// (term + sum). Loops run the written array's last index outermost.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "includes/formula_builders.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_frame.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formulas_trade_disposition.hpp"

namespace kv::tessarex {

namespace {

// The arrays these formulas read and write, by the description's names.
using namespace coef;
// The sets most of these formulas loop over.
constexpr int REG = set::REG, SLICE = set::SLICE_REG, COMM = set::TRAD_COMM;

// ---- The formulas as the engine's descriptions ----

namespace fm = formula;
using namespace formula;

// T(c, r, s[, k]) = A(c, r, s[, ka]) over the trade flows, a copy.
fm::Formula flow_copy(int t, int kt, int a, int ka) {
  const auto el = [](int c, int k) {
    return k == 0 ? E(c, V(2), V(1), V(0)) : E(c, V(2), V(1), V(0), K(k));
  };
  return F({REG, REG, COMM}, el(t, kt), {T(el(a, ka))});
}

// T(c, r, s, k) = A(c, r, s) - B(c, r, s).
fm::Formula flow_difference(int t, int k, int a, int b) {
  fm::Term minus = T(E(b, V(2), V(1), V(0)));
  minus.sign = '-';
  return in_double(
      F({REG, REG, COMM}, E(t, V(2), V(1), V(0), K(k)), {T(E(a, V(2), V(1), V(0))), minus}));
}

// The sum over the importers s (variable var) of EXPORT_MKT(c, r, s).
fm::Term exports_of(fm::Ix c, fm::Ix r, int var) {
  return Sum(REG, var, E(EXPORT_MKT, c, r, V(var)));
}

// Sales tables T over (row of COMM_ROWS, column of SALES_COL, region): column k
// of the commodity rows is the sum of A(j, u, r) over the users u of
// subset `sub` (set `over` within OUTP_COMM).
fm::Formula sales_by_users(int t, int k, int a, int over, int sub) {
  return F({REG, COMM}, E(t, V(1, subset::TRAD_COMM_in_COMM_ROWS), K(k), V(0)),
           {Sum(over, 2, E(a, V(1), V(2, sub), V(0)))});
}

// Column k of the commodity rows = A(j, r), or 0 when A is 0.
fm::Formula sales_column(int t, int k, int a) {
  return F({REG, COMM}, E(t, V(1, subset::TRAD_COMM_in_COMM_ROWS), K(k), V(0)),
           a == 0 ? std::vector<fm::Term>{} : std::vector<fm::Term>{T(E(a, V(1), V(0)))});
}

// Every column of the total rows cleared.
fm::Formula sales_totals_cleared(int t) {
  return F({REG, set::SALES_COL, set::TOTAL_ROW},
           E(t, V(2, subset::TOTAL_ROW_in_COMM_ROWS), V(1), V(0)), {});
}

// RT(j, r): the sum of the row's columns that SALES_USERS_in_SALES_COL selects.
fm::Formula sales_row_totals(int t, int rt) {
  return F({REG, COMM}, E(rt, V(1), V(0)),
           {Sum(set::SALES_USERS, 2,
                E(t, V(1, subset::TRAD_COMM_in_COMM_ROWS), V(2, subset::SALES_USERS_in_SALES_COL),
                  V(0)))});
}

// Column 6 of the commodity rows: the row totals.
fm::Formula sales_total_column(int t, int rt) {
  return F({REG, COMM}, E(t, V(1, subset::TRAD_COMM_in_COMM_ROWS), K(6), V(0)),
           {T(E(rt, V(1), V(0)))});
}

// CT(k, r): the sum of column k over the commodity rows.
fm::Formula sales_column_totals(int t, int ct) {
  return F({REG, set::SALES_COL}, E(ct, V(1), V(0)),
           {Sum(COMM, 2, E(t, V(2, subset::TRAD_COMM_in_COMM_ROWS), V(1), V(0)))});
}

// The first total row: the column totals. Without a total row there is
// no first one, and nothing is written.
fm::Formula sales_first_total(int t, int ct) {
  return first_only(
      F({REG, set::SALES_COL, set::TOTAL_ROW},
        E(t, V(2, subset::TOTAL_ROW_in_COMM_ROWS), V(1), V(0)), {T(E(ct, V(1), V(0)))}),
      2);
}

// The place of commodity c (variable var) in the tables of output VOA and VOM.
fm::Ix output_row(int var) {
  return {var, 0, 0, {subset::TRAD_COMM_in_OUTP_COMM, subset::OUTP_COMM_in_NSAV_COMM, 0}};
}

// VALOUTPUT(p(c), r, k): 1 VOA, 2 VOM - VOA, 3 VOM.
fm::Formula valoutput_column(int k) {
  const fm::Elem target = E(VALOUTPUT, V(1, subset::TRAD_COMM_in_COMM_ROWS), V(0), K(k));
  const fm::Term voa = T(E(VOA, output_row(1), V(0)));
  const fm::Term vom = T(E(VOM, output_row(1), V(0)));
  if (k == 1) return F({REG, COMM}, target, {voa});
  if (k == 3) return F({REG, COMM}, target, {vom});
  fm::Term minus = voa;
  minus.sign = '-';
  return in_double(F({REG, COMM}, target, {vom, minus}));
}

// VALOUTPUT_(r, 1 or 3): the sum of VOA or VOM over the commodities.
fm::Formula valoutput_sum(int a) {
  return F({REG}, E(VALOUTPUT_, V(0), K(a == VOA ? 1 : 3)),
           {Sum(COMM, 1, E(a, output_row(1), V(0)))});
}

// The second VALOUTPUT_ column, the sum of VOM - VOA: each step adds VOM to the sum and subtracts
// VOA with the intermediate held as an 8-byte real, the result stored in 4.
fm::Formula valoutput_margin_sum() {
  fm::Term t = Sum(COMM, 1, E(VOM, output_row(1), V(0)));
  t.minus = E(VOA, output_row(1), V(0));
  return in_double(F({REG}, E(VALOUTPUT_, V(0), K(2)), {t}));
}

// SUFFICIENCY(c, r): VOM(c', r), VDM(c, r) and the sum over s of
// IMPORT_MKT(c, s, r), c' the place of c in VOM; the kernel divides the
// first by the sum of the others.
fm::Formula sufficiency() {
  return F({REG, COMM}, E(SUFFICIENCY, V(1), V(0)),
           {T(E(VOM, output_row(1), V(0))), T(E(VDM, V(1), V(0))),
            Sum(REG, 2, E(IMPORT_MKT, V(1), V(2), V(0)))});
}

// ---- The kernels ----

// The rows of the group are its formulas: each is the next FORMULA of the
// coefficient it writes in the description (number_by_coefficient), and
// what it reads is what it names (formula_reads). A formula of a
// coefficient beyond the FORMULA lines the description has of it, or a
// FORMULA line without its formula, is refused where the build writes the
// auxiliary files.

void single_kernel(Run& run, const FormulaRow& row, char doig, Status& st);
void sufficiency_kernel(Run& run, const FormulaRow& row, char doig, Status& st);

const std::vector<fm::Formula>& singles() {
  static const std::vector<fm::Formula> table = [] {
    // EVFA_(p(i), j, t) = ENDUSE_AGT(i, j, r(t)) over the endowments i of ENDW_COMM; the
    // first total row the sum over ENDW_COMM (none without a total row).
    fm::Formula evfa_rows = F({SLICE, set::OUTP_COMM, set::ENDW_COMM},
                              E(EVFA_, V(2, subset::ENDW_COMM_in_ENDW_ROWS), V(1), V(0)),
                              {T(E(ENDUSE_AGT, V(2), V(1), V(0, subset::SLICE_REG_in_REG)))});
    fm::Formula evfa_total = first_only(
        F({SLICE, set::OUTP_COMM, set::TOTAL_ROW},
          E(EVFA_, V(2, subset::TOTAL_ROW_in_ENDW_ROWS), V(1), V(0)),
          {Sum(set::ENDW_COMM, 3, E(ENDUSE_AGT, V(3), V(1), V(0, subset::SLICE_REG_in_REG)))}),
        2);
    // CIFDECOMP_(p(c), r, k): the sum over the importers; CIFCOMP_tt(r, k):
    // for each importer the sum over the commodities, then their sum (the
    // inner total first); every total row gets the total.
    fm::Formula cif_rows = F({set::CIF_PARTS, REG, COMM},
                             E(CIFDECOMP_, V(2, subset::TRAD_COMM_in_COMM_ROWS), V(1), V(0)),
                             {Sum(REG, 3, E(CIFDECOMP, V(2), V(1), V(3), V(0)))});
    fm::Formula cif_total = [] {
      fm::Term t = Sum(REG, 2, E(CIFDECOMP, V(3), V(1), V(2), V(0)));
      t.set2 = COMM;
      t.var2 = 3;
      fm::Formula f = F({set::CIF_PARTS, REG}, E(CIFCOMP_tt, V(1), V(0)), {t});
      f.rules.inner_first = true;
      return f;
    }();
    fm::Formula cif_total_rows = F({set::CIF_PARTS, REG, set::TOTAL_ROW},
                                   E(CIFDECOMP_, V(2, subset::TOTAL_ROW_in_COMM_ROWS), V(1), V(0)),
                                   {T(E(CIFCOMP_tt, V(1), V(0)))});
    // The output disposition table OUTDISP(c, column, r).
    fm::Formula outdisp_cleared =
        F({REG, set::OUTDISP_COL, COMM}, E(OUTDISP, V(2), V(1), V(0)), {});
    fm::Formula outdisp_domestic =
        F({REG, COMM}, E(OUTDISP, V(1), K(1), V(0)), {T(E(VDM, V(1), V(0)))});
    fm::Formula outdisp_margins =
        F({REG, set::MARG_COMM}, E(OUTDISP, V(1, subset::MARG_COMM_in_TRAD_COMM), K(2), V(0)),
          {T(E(MARGSERVICE, V(1), V(0)))});
    fm::Formula outdisp_exports =
        F({REG, COMM}, E(OUTDISP, V(1), K(3), V(0)), {exports_of(V(1), V(0), 2)});
    fm::Formula outdisp_exports_and_margins = in_double(
        F({REG, set::MARG_COMM}, E(OUTDISP, V(1, subset::MARG_COMM_in_TRAD_COMM), K(3), V(0)),
          {T(E(MARGSERVICE, V(1), V(0))),
           exports_of(V(1, subset::MARG_COMM_in_TRAD_COMM), V(0), 2)}));
    // Column 5 of the domestic sales table: the exports.
    fm::Formula domsales_exports =
        F({REG, COMM}, E(DOMSALESDISP, V(1, subset::TRAD_COMM_in_COMM_ROWS), K(5), V(0)),
          {exports_of(V(1), V(0), 2)});
    fm::Formula domsales_exports_and_margins = in_double(
        F({REG, set::MARG_COMM},
          E(DOMSALESDISP, V(1, subset::MARG_COMM_in_TRAD_COMM, subset::TRAD_COMM_in_COMM_ROWS),
            K(5), V(0)),
          {T(E(MARGSERVICE, V(1), V(0))),
           exports_of(V(1, subset::MARG_COMM_in_TRAD_COMM), V(0), 2)}));
    fm::Formula valoutput_total_rows =
        F({set::VALOUT_COL, REG, set::TOTAL_ROW},
          E(VALOUTPUT, V(2, subset::TOTAL_ROW_in_COMM_ROWS), V(1), V(0)),
          {T(E(VALOUTPUT_, V(1), V(0)))});
    std::vector<fm::Formula> t;
    t.push_back(std::move(evfa_rows));
    t.push_back(std::move(evfa_total));
    t.push_back(flow_copy(VALEXPORTS, 1, EXPORT_MKT, 0));
    t.push_back(flow_difference(VALEXPORTS, 2, EXPORT_FOB, EXPORT_MKT));
    t.push_back(flow_copy(VALIMPORTS, 1, IMPORT_CIF, 0));
    t.push_back(flow_difference(VALIMPORTS, 2, IMPORT_MKT, IMPORT_CIF));
    t.push_back(flow_copy(CIFDECOMP, 1, EXPORT_FOB, 0));
    t.push_back(flow_difference(CIFDECOMP, 2, IMPORT_CIF, EXPORT_FOB));
    t.push_back(flow_copy(VALEXPREV_, 0, VALEXPORTS, 1));
    t.push_back(flow_copy(VALEXPTAX_, 0, VALEXPORTS, 2));
    t.push_back(flow_copy(VALIMPCOS_, 0, VALIMPORTS, 1));
    t.push_back(flow_copy(VALIMPTAX_, 0, VALIMPORTS, 2));
    t.push_back(std::move(cif_rows));
    t.push_back(std::move(cif_total));
    t.push_back(std::move(cif_total_rows));
    t.push_back(flow_copy(CIFDECFOB_, 0, CIFDECOMP, 1));
    t.push_back(flow_copy(CIFDECTRN_, 0, CIFDECOMP, 2));
    t.push_back(std::move(outdisp_cleared));
    t.push_back(std::move(outdisp_domestic));
    t.push_back(std::move(outdisp_margins));
    t.push_back(std::move(outdisp_exports));
    t.push_back(std::move(outdisp_exports_and_margins));
    // A sales table's columns of the users: the firms (the commodities,
    // then the investment goods), the households and the government.
    const auto users = [&t](int tb, int firms, int hou, int gov) {
      t.push_back(sales_by_users(tb, 1, firms, COMM, subset::TRAD_COMM_in_OUTP_COMM));
      t.push_back(sales_by_users(tb, 4, firms, set::INVG_COMM, subset::INVG_COMM_in_OUTP_COMM));
      t.push_back(sales_column(tb, 2, hou));
      t.push_back(sales_column(tb, 3, gov));
    };
    // Its totals: cleared, the row totals and their column, the column
    // totals and the first total row.
    const auto totals = [&t](int tb, int rt, int ct) {
      t.push_back(sales_totals_cleared(tb));
      t.push_back(sales_row_totals(tb, rt));
      t.push_back(sales_total_column(tb, rt));
      t.push_back(sales_column_totals(tb, ct));
      t.push_back(sales_first_total(tb, ct));
    };
    users(DOMSALESDISP, FIRMDOM_MKT, HOUDOM_MKT, GOVDOM_MKT);
    t.push_back(std::move(domsales_exports));
    t.push_back(std::move(domsales_exports_and_margins));
    totals(DOMSALESDISP, DOMSALESD_RT, DOMSALESD_CT);
    users(IMPSALESDISP, FIRMIMP_MKT, HOUIMP_MKT, GOVIMP_MKT);
    t.push_back(sales_column(IMPSALESDISP, 5, 0));
    totals(IMPSALESDISP, IMPSALESD_RT, IMPSALESD_CT);
    t.push_back(valoutput_column(1));
    t.push_back(valoutput_column(2));
    t.push_back(valoutput_column(3));
    t.push_back(valoutput_sum(VOA));
    t.push_back(valoutput_margin_sum());
    t.push_back(valoutput_sum(VOM));
    t.push_back(std::move(valoutput_total_rows));
    t.push_back(sufficiency());
    return t;
  }();
  return table;
}

// The frame around the formula's loops; an index outside its array is an
// internal error.
void single_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  const std::string name = routine_name(row.routine);
  const FormulaCall call{name, coefficient(row.writes).name, doig};
  if (!formula_starts(run, call, st)) return;
  TESSAREX_C1& c1 = run.mod<TESSAREX_C1>();
  const fm::Store store{c1.R.data(), c1.I.data(), kNumCoefficients};
  if (!fm::run_loops(run, store, singles()[static_cast<size_t>(row.param)])) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

// SUFFICIENCY(c, r) = VOM(c', r) / (VDM(c, r) + sum over s of IMPORT_MKT(c, s, r)),
// c' the place of c in VOM. A zero divisor takes the default the
// description sets above the FORMULA, counted (or, with the setting off, is
// a fault of the formula).
void sufficiency_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  const ZeroDivide zd = zero_divide_of(run, row.routine);
  const std::string name = routine_name(row.routine);
  const FormulaCall call{name, coefficient(row.writes).name, doig};
  if (!formula_starts(run, call, st)) return;
  FormulaOutcome out;
  const fm::Formula& f = singles()[static_cast<size_t>(row.param)];
  TESSAREX_C1& c1 = run.mod<TESSAREX_C1>();
  const fm::Store store{c1.R.data(), c1.I.data(), kNumCoefficients};
  // The divisor is one 4-byte addition: VDM + the sum of the imports.
  const auto ratio = [&zd](const float* v, FormulaOutcome& o) {
    return fm::quotient(v[0], fm::add(v[1], v[2]), zd, o, 0.0f);
  };
  if (!fm::run_loops_with(run, store, f, ratio, &out)) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, &zd, out, st);
}

}  // namespace

const std::vector<fm::Formula>& trade_disposition_singles() { return singles(); }

const std::vector<FormulaRow>& trade_disposition_formulas() {
  static const std::vector<FormulaRow> rows = [] {
    std::vector<FormulaRow> v;
    const std::vector<fm::Formula>& t = singles();
    for (size_t i = 0; i < t.size(); ++i)
      v.push_back({.writes = t[i].target.coef,
                   .reads = formula_reads(t[i]),
                   .kernel = t[i].target.coef != SUFFICIENCY ? &single_kernel : &sufficiency_kernel,
                   .param = static_cast<int>(i),
                   .list = "models/tessarex/formulas_trade_disposition_kernels.cpp, singles()",
                   .entry = static_cast<int>(i) + 1,
                   .divides = t[i].target.coef == SUFFICIENCY});
    number_by_coefficient(v);
    return v;
  }();
  return rows;
}

}  // namespace kv::tessarex
