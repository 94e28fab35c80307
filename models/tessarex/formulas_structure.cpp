// The formulas of the structure group of statement routines (their kernels
// and rows).
#include "models/tessarex/formulas_structure.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <initializer_list>
#include <string>

#include "frame/trace.hpp"
#include "includes/formula_builders.hpp"
#include "includes/formula_frame.hpp"
#include "models/formula_chains.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/engine_formulas.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/model_sets.hpp"
#include "modules/set_tables.hpp"

static_assert(LDBL_MANT_DIG == 64, "the tax column EXP_COL is summed in extended precision");

namespace kv::tessarex {

namespace {

// Coefficients by the description's names.
using namespace coef;

// ---- The single formulas as the engine's data ----

using namespace formula;

// Each is the next FORMULA of the coefficient it writes in the description
// (number_by_coefficient). A copy keeps the bit pattern, a difference is
// rounded once, a sum is a 4-byte sum over the last set, and the tax
// column's sum of differences takes each step a + sum - b in extended
// precision.

// The eight pieces of NVFA, then the four of NVPA and of NVGA: for each
// source (1 domestic, 2 imported) and component (1 market value, 2 tax).
void purchase_formulas(std::vector<Formula>& v) {
  // A piece: a copy of a, the difference a - b, or +0.0 (a 0).
  struct Piece {
    int subset, src, comp;
    int a, b;
  };
  const auto piece = [](std::initializer_list<int> loops, Elem target, Elem a, Elem b) {
    if (a.coef == 0) return F(loops, target, {});
    if (b.coef == 0) return F(loops, target, {T(a)});
    return in_double(F(loops, target, {T(a), neg(T(b))}));
  };
  // Firms: the ENDW_COMM inputs (ENDW_COMM_in_DEMD_COMM) have no imported part.
  static constexpr Piece firms[] = {
      {subset::ENDW_COMM_in_DEMD_COMM, 1, 1, ENDUSE_MKT, 0},
      {subset::ENDW_COMM_in_DEMD_COMM, 2, 1, 0, 0},
      {subset::TRAD_COMM_in_DEMD_COMM, 1, 1, FIRMDOM_MKT, 0},
      {subset::TRAD_COMM_in_DEMD_COMM, 2, 1, FIRMIMP_MKT, 0},
      {subset::ENDW_COMM_in_DEMD_COMM, 1, 2, ENDUSE_AGT, ENDUSE_MKT},
      {subset::ENDW_COMM_in_DEMD_COMM, 2, 2, 0, 0},
      {subset::TRAD_COMM_in_DEMD_COMM, 1, 2, FIRMDOM_AGT, FIRMDOM_MKT},
      {subset::TRAD_COMM_in_DEMD_COMM, 2, 2, FIRMIMP_AGT, FIRMIMP_MKT}};
  for (const Piece& p : firms) {
    const int small = p.subset == subset::ENDW_COMM_in_DEMD_COMM ? set::ENDW_COMM : set::TRAD_COMM;
    const auto at = [](int c) { return c == 0 ? Elem{} : E(c, V(2), V(1), V(0)); };
    v.push_back(piece({set::REG, set::OUTP_COMM, small},
                      E(NVFA, V(2, p.subset), V(1), V(0), K(p.src), K(p.comp)), at(p.a), at(p.b)));
  }
  // Households and government: market values, then values with tax less
  // the market values.
  struct Agent {
    int target, dom, imp, dom_tax, imp_tax;
  };
  static constexpr Agent agents[] = {{NVPA, HOUDOM_MKT, HOUIMP_MKT, HOUDOM_AGT, HOUIMP_AGT},
                                     {NVGA, GOVDOM_MKT, GOVIMP_MKT, GOVDOM_AGT, GOVIMP_AGT}};
  for (const Agent& g : agents) {
    const int a[4] = {g.dom, g.imp, g.dom_tax, g.imp_tax};
    for (int k = 0; k < 4; ++k) {
      const int src = k % 2 + 1, comp = k / 2 + 1;
      v.push_back(piece({set::REG, set::TRAD_COMM}, E(g.target, V(1), V(0), K(src), K(comp)),
                        E(a[k], V(1), V(0)), comp == 2 ? E(a[k - 2], V(1), V(0)) : Elem{}));
    }
  }
}

// One structure table (comp 1: the values BVSTRUCT, 2: the taxes
// TXSTRUCT) in its eighteen formulas, the tables by origin first. Rows of
// STRUCT_ROWS: ENDW_COMM through ENDW_DCOM and INPUT_ROWS; the domestic
// commodities (DCOM) likewise; the imported (MCOM) through INPUT_ROWS; the
// totals (TOTAL_ROWS) directly. Columns of STRUCT_COLS: TRAD_COMM and
// FINAL_USERS through STRUCT_USERS; the totals (TOTAL_COL) and the single
// columns INV_COL, PRIV_COL, GOV_COL and EXP_COL directly.
void structure_formulas(std::vector<Formula>& v, int comp) {
  // The table, its row and column totals, its domestic and imported parts.
  struct Arrays {
    int T, RT, CT, D, M;
  };
  static constexpr Arrays kValues{BVSTRUCT, BVSTRUCT_RT, BVSTRUCT_CT, BVSTRUCT_D, BVSTRUCT_M};
  static constexpr Arrays kTaxes{TXSTRUCT, TXSTRUCT_RT, TXSTRUCT_CT, TXSTRUCT_D, TXSTRUCT_M};
  const Arrays& x = comp == 1 ? kValues : kTaxes;
  const int TB = x.T, RT = x.RT, CT = x.CT, D = x.D, M = x.M;
  // Each commodity row of a table by origin takes the commodity of TRAD_COMM
  // that its mapping gives.
  const auto nvfa = [&](int map, int src, Ix col) {
    return E(NVFA, MV(2, map, subset::TRAD_COMM_in_DEMD_COMM), col, V(0), K(src), K(comp));
  };
  const Ix user = V(1, subset::TRAD_COMM_in_STRUCT_USERS, subset::STRUCT_USERS_in_STRUCT_COLS);
  v.push_back(F({set::REG, set::TRAD_COMM, set::DCOM}, E(D, V(2), user, V(0)),
                {T(nvfa(COMDCOM, 1, V(1, subset::TRAD_COMM_in_OUTP_COMM)))}));
  v.push_back(F({set::REG, set::TRAD_COMM, set::MCOM}, E(M, V(2), user, V(0)),
                {T(nvfa(COMMCOM, 2, V(1, subset::TRAD_COMM_in_OUTP_COMM)))}));
  // The single columns INV_COL to EXP_COL: the capital goods (INVG_COMM),
  // households, government, the last column; an empty set writes nothing.
  v.push_back(first_only(
      F({set::REG, set::INV_COL, set::DCOM}, E(D, V(2), V(1, subset::INV_COL_in_STRUCT_COLS), V(0)),
        {Sum(set::INVG_COMM, 3, nvfa(COMDCOM, 1, V(3, subset::INVG_COMM_in_OUTP_COMM)))}),
      1));
  v.push_back(first_only(
      F({set::REG, set::INV_COL, set::MCOM}, E(M, V(2), V(1, subset::INV_COL_in_STRUCT_COLS), V(0)),
        {Sum(set::INVG_COMM, 3, nvfa(COMMCOM, 2, V(3, subset::INVG_COMM_in_OUTP_COMM)))}),
      1));
  v.push_back(first_only(F({set::REG, set::PRIV_COL, set::DCOM},
                           E(D, V(2), V(1, subset::PRIV_COL_in_STRUCT_COLS), V(0)),
                           {T(E(NVPA, MV(2, COMDCOM), V(0), K(1), K(comp)))}),
                         1));
  v.push_back(first_only(F({set::REG, set::PRIV_COL, set::MCOM},
                           E(M, V(2), V(1, subset::PRIV_COL_in_STRUCT_COLS), V(0)),
                           {T(E(NVPA, MV(2, COMMCOM), V(0), K(2), K(comp)))}),
                         1));
  v.push_back(first_only(
      F({set::REG, set::GOV_COL, set::DCOM}, E(D, V(2), V(1, subset::GOV_COL_in_STRUCT_COLS), V(0)),
        {T(E(NVGA, MV(2, COMDCOM), V(0), K(1), K(comp)))}),
      1));
  v.push_back(first_only(
      F({set::REG, set::GOV_COL, set::MCOM}, E(M, V(2), V(1, subset::GOV_COL_in_STRUCT_COLS), V(0)),
        {T(E(NVGA, MV(2, COMMCOM), V(0), K(2), K(comp)))}),
      1));
  // The column of EXP_COL: for values the domestic sales' column 5, for
  // taxes the sum over the regions s of EXPORT_FOB - EXPORT_MKT, each step
  // rounded once from extended precision; imports none.
  const Elem exp_d = E(D, V(2), V(1, subset::EXP_COL_in_STRUCT_COLS), V(0));
  if (comp == 1)
    v.push_back(first_only(
        F({set::REG, set::EXP_COL, set::DCOM}, exp_d,
          {T(E(DOMSALESDISP, MV(2, COMDCOM, subset::TRAD_COMM_in_COMM_ROWS), K(5), V(0)))}),
        1));
  else
    v.push_back(first_only(F({set::REG, set::EXP_COL, set::DCOM}, exp_d,
                             {less(Sum(set::REG, 3, E(EXPORT_FOB, MV(2, COMDCOM), V(0), V(3))),
                                   E(EXPORT_MKT, MV(2, COMDCOM), V(0), V(3)))}),
                           1));
  v.push_back(first_only(F({set::REG, set::EXP_COL, set::MCOM},
                           E(M, V(2), V(1, subset::EXP_COL_in_STRUCT_COLS), V(0)), {}),
                         1));
  // The table: ENDW_COMM rows, the rows by origin, then the totals.
  const Ix endw_row = V(2, subset::ENDW_COMM_in_ENDW_DCOM, subset::ENDW_DCOM_in_INPUT_ROWS,
                        subset::INPUT_ROWS_in_STRUCT_ROWS);
  v.push_back(F({set::REG, set::TRAD_COMM, set::ENDW_COMM}, E(TB, endw_row, user, V(0)),
                {T(E(NVFA, V(2, subset::ENDW_COMM_in_DEMD_COMM),
                     V(1, subset::TRAD_COMM_in_OUTP_COMM), V(0), K(1), K(comp)))}));
  v.push_back(
      F({set::REG, set::FINAL_USERS, set::ENDW_COMM},
        E(TB, endw_row,
          V(1, subset::FINAL_USERS_in_STRUCT_USERS, subset::STRUCT_USERS_in_STRUCT_COLS), V(0)),
        {}));
  v.push_back(F({set::REG, set::STRUCT_USERS, set::DCOM},
                E(TB,
                  V(2, subset::DCOM_in_ENDW_DCOM, subset::ENDW_DCOM_in_INPUT_ROWS,
                    subset::INPUT_ROWS_in_STRUCT_ROWS),
                  V(1, subset::STRUCT_USERS_in_STRUCT_COLS), V(0)),
                {T(E(D, V(2), V(1, subset::STRUCT_USERS_in_STRUCT_COLS), V(0)))}));
  v.push_back(F({set::REG, set::STRUCT_USERS, set::MCOM},
                E(TB, V(2, subset::MCOM_in_INPUT_ROWS, subset::INPUT_ROWS_in_STRUCT_ROWS),
                  V(1, subset::STRUCT_USERS_in_STRUCT_COLS), V(0)),
                {T(E(M, V(2), V(1, subset::STRUCT_USERS_in_STRUCT_COLS), V(0)))}));
  v.push_back(F({set::REG, set::INPUT_ROWS}, E(RT, V(1), V(0)),
                {Sum(set::STRUCT_USERS, 2,
                     E(TB, V(1, subset::INPUT_ROWS_in_STRUCT_ROWS),
                       V(2, subset::STRUCT_USERS_in_STRUCT_COLS), V(0)))}));
  v.push_back(F(
      {set::REG, set::TOTAL_COL, set::INPUT_ROWS},
      E(TB, V(2, subset::INPUT_ROWS_in_STRUCT_ROWS), V(1, subset::TOTAL_COL_in_STRUCT_COLS), V(0)),
      {T(E(RT, V(2), V(0)))}));
  v.push_back(
      F({set::REG, set::STRUCT_COLS}, E(CT, V(1), V(0)),
        {Sum(set::INPUT_ROWS, 2, E(TB, V(2, subset::INPUT_ROWS_in_STRUCT_ROWS), V(1), V(0)))}));
  v.push_back(F({set::REG, set::STRUCT_COLS, set::TOTAL_ROWS},
                E(TB, V(2, subset::TOTAL_ROWS_in_STRUCT_ROWS), V(1), V(0)),
                {T(E(CT, V(1), V(0)))}));
}

const std::vector<Formula>& formulas() {
  static const std::vector<Formula> all = [] {
    std::vector<Formula> v;
    purchase_formulas(v);
    structure_formulas(v, 1);
    structure_formulas(v, 2);
    return v;
  }();
  return all;
}

}  // namespace

const std::vector<SliceBase>& slice_bases_structure() {
  // NVFA's blocks: (source, component) (1, 1) DOMMKT, (2, 1) IMPMKT, (1, 2)
  // DOMCTX, (2, 2) IMPCTX; NVPA and NVGA hold the region second and the
  // source third, the component fixed.
  static const std::vector<SliceBase> b = {
      {.source = BVSTRUCT,
       .base = BVSTRUCT_,
       .rdim = 2,
       .from = {0, 1, 2},
       .subset = subset::SLICE_REG_in_REG},
      {.source = TXSTRUCT,
       .base = TXSTRUCT_,
       .rdim = 2,
       .from = {0, 1, 2},
       .subset = subset::SLICE_REG_in_REG},
      {.source = NVFA,
       .base = NVFADOMMKT_,
       .rdim = 2,
       .from = {0, 1, 2, -1, -1},
       .subset = subset::SLICE_REG_in_REG},
      {.source = NVFA,
       .base = NVFAIMPMKT_,
       .rdim = 2,
       .from = {0, 1, 2, -2, -1},
       .subset = subset::SLICE_REG_in_REG},
      {.source = NVFA,
       .base = NVFADOMCTX_,
       .rdim = 2,
       .from = {0, 1, 2, -1, -2},
       .subset = subset::SLICE_REG_in_REG},
      {.source = NVFA,
       .base = NVFAIMPCTX_,
       .rdim = 2,
       .from = {0, 1, 2, -2, -2},
       .subset = subset::SLICE_REG_in_REG},
      {.source = NVPA,
       .base = NVPAMKT_,
       .rdim = 2,
       .from = {0, 2, 1, -1},
       .subset = subset::SLICE_REG_in_REG},
      {.source = NVPA,
       .base = NVPACOMTAX_,
       .rdim = 2,
       .from = {0, 2, 1, -2},
       .subset = subset::SLICE_REG_in_REG},
      {.source = NVGA,
       .base = NVGAMKT_,
       .rdim = 2,
       .from = {0, 2, 1, -1},
       .subset = subset::SLICE_REG_in_REG},
  };
  return b;
}

std::vector<SliceFamily> group_families_structure() {
  // Each family's selectors read its base, held over the slice set: the
  // family line's table (the writer checks it), through its work array.
  std::vector<SliceFamily> v;
  struct F {
    int family;
    int last;
  };
  static constexpr F kBased[] = {
      {family::BVSTRUCT, 20},   {family::TXSTRUCT, 20},   {family::NVFADOMMKT, 20},
      {family::NVFAIMPMKT, 20}, {family::NVFADOMCTX, 20}, {family::NVFAIMPCTX, 20},
      {family::NVPAMKT, 20},    {family::NVPACOMTAX, 20}, {family::NVGAMKT, 4}};
  const std::vector<SliceBase>& bases = slice_bases_structure();
  for (size_t i = 0; i < bases.size(); ++i) {
    const desc::Family& line = desc::kFamilies[static_cast<size_t>(kBased[i].family - 1)];
    const int nd = coefficient(bases[i].base).nargs;
    std::array<int, 5> from{};
    for (int d = 0; d < nd; ++d) from[static_cast<size_t>(d)] = d;
    v.push_back({.family = kBased[i].family,
                 .source = bases[i].base,
                 .temp = line.work,
                 .first = 1,
                 .last = kBased[i].last,
                 .rdim = nd - 1,
                 .from = from,
                 .subset = 0});
  }
  // The end of the self-sufficiency family, which has no base: the sum of
  // slice 19, whose temporary ends the routines before, and the pair of
  // slice 20.
  SliceFamily suffic{.family = family::SUFFIC,
                     .source = SUFFICIENCY,
                     .temp = SUFFICIENCY_,
                     .first = 19,
                     .last = 20,
                     .rdim = 1,
                     .from = {0, 1},
                     .subset = subset::SLICE_REG_in_REG};
  suffic.begins_with_sum = true;
  v.push_back(suffic);
  return v;
}

std::vector<ExportedChain> subset_chains_structure() {
  std::vector<ExportedChain> v;
  for (const Formula& f : formulas()) engine::chains_of(f, v);
  for (const SliceBase& b : slice_bases_structure()) base_chains(b, v);
  return v;
}

std::vector<FormulaRow> group_rows_structure() {
  std::vector<FormulaRow> rows;
  const std::vector<Formula>& d = formulas();
  for (size_t i = 0; i < d.size(); ++i)
    rows.push_back({.writes = d[i].target.coef,
                    .reads = formula_reads(d[i]),
                    .kernel = &structure_kernel,
                    .param = static_cast<int>(i),
                    .list = "models/tessarex/formulas_structure.cpp, formulas()",
                    .entry = static_cast<int>(i) + 1});
  const std::vector<SliceBase>& b = slice_bases_structure();
  for (size_t i = 0; i < b.size(); ++i)
    rows.push_back({.writes = b[i].base,
                    .reads = {b[i].source},
                    .kernel = &base_kernel,
                    .param = static_cast<int>(i),
                    .list = "models/tessarex/formulas_structure.cpp, slice_bases_structure()",
                    .entry = static_cast<int>(i) + 1});
  number_by_coefficient(rows);
  return rows;
}

void structure_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  engine::run_row(run, row, formulas().at(static_cast<size_t>(row.param)), doig, st);
}

void base_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  const std::string name = routine_name(row.routine);
  const FormulaCall call{name, coefficient(row.writes).name, doig};
  if (!formula_starts(run, call, st)) return;
  if (!base_loops(run, slice_bases_structure().at(static_cast<size_t>(row.param)))) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

std::vector<FormulaRow> formula_rows_structure() { return group_rows_structure(); }

std::vector<SliceFamily> slice_families_structure() { return group_families_structure(); }

}  // namespace kv::tessarex
