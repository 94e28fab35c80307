// The formulas of statement routines M00016 to M00023 (their kernels and rows).
#include "models/tessarex/formulas_m16_m23.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <initializer_list>
#include <string>

#include "frame/trace.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_frame.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/model_sets.hpp"
#include "modules/set_tables.hpp"

static_assert(LDBL_MANT_DIG == 64, "the tax column EXP_COL is summed in extended precision");

namespace kv::tessarex {

namespace {

// Coefficients by the description's names.
using namespace coef;

// ---- The single formulas as data ----

// An index of an element: a loop variable (0 the outermost loop) or a
// fixed position, taken through a mapping's values first, then through
// up to three subset maps in turn: {25, 27, 29} is pos29(pos27(pos25(x))).
struct Ix {
  int var = -1;  // -1: the fixed position k
  int k = 0;
  int map = 0;
  std::array<int, 3> sub{};
};
Ix V(int v, std::array<int, 3> sub = {}) { return {v, 0, 0, sub}; }
Ix MV(int v, int map, std::array<int, 3> sub = {}) { return {v, 0, map, sub}; }
Ix K(int k) { return {-1, k, 0, {}}; }

struct El {
  int coef = 0;
  int n = 0;
  std::array<Ix, 5> ix{};
};
El E(int coef, std::initializer_list<Ix> ix) {
  El e{coef, static_cast<int>(ix.size()), {}};
  std::copy(ix.begin(), ix.end(), e.ix.begin());
  return e;
}

enum class Op {
  Copy,     // target = a, bit for bit
  Zero,     // target = +0.0
  Diff,     // target = a - b, rounded once
  Sum,      // target = sum of a over the last loop, a 4-byte sum
  SumDiff,  // target = sum of (a - b) over the last loop, each step a + sum - b in extended
            // precision
};

// Each is the next FORMULA of the coefficient it writes in the description
// (number_by_coefficient).
struct Def {
  std::vector<int> loops;  // the sets of the loops, outermost first; a sum's last
  int first_only = -1;     // a loop that takes only the first element of its set
  Op op = Op::Copy;
  El target, a, b;
};

bool summed(Op op) { return op == Op::Sum || op == Op::SumDiff; }

void note(std::vector<int>& v, int c) {
  if (c != 0 && std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
}
void note_maps(std::vector<int>& v, const El& e) {
  for (int d = 0; d < e.n; ++d) note(v, e.ix[static_cast<size_t>(d)].map);
}

// The eight pieces of NVFA, then the four of NVPA and of NVGA: for each
// source (1 domestic, 2 imported) and component (1 market value, 2 tax).
void purchase_defs(std::vector<Def>& v) {
  struct Piece {
    int subset, src, comp;
    Op op;
    int a, b;
  };
  // Firms: the ENDW_COMM inputs (ENDW_COMM_in_DEMD_COMM) have no imported part.
  static constexpr Piece firms[] = {
      {subset::ENDW_COMM_in_DEMD_COMM, 1, 1, Op::Copy, ENDUSE_MKT, 0},
      {subset::ENDW_COMM_in_DEMD_COMM, 2, 1, Op::Zero, 0, 0},
      {subset::TRAD_COMM_in_DEMD_COMM, 1, 1, Op::Copy, FIRMDOM_MKT, 0},
      {subset::TRAD_COMM_in_DEMD_COMM, 2, 1, Op::Copy, FIRMIMP_MKT, 0},
      {subset::ENDW_COMM_in_DEMD_COMM, 1, 2, Op::Diff, ENDUSE_AGT, ENDUSE_MKT},
      {subset::ENDW_COMM_in_DEMD_COMM, 2, 2, Op::Zero, 0, 0},
      {subset::TRAD_COMM_in_DEMD_COMM, 1, 2, Op::Diff, FIRMDOM_AGT, FIRMDOM_MKT},
      {subset::TRAD_COMM_in_DEMD_COMM, 2, 2, Op::Diff, FIRMIMP_AGT, FIRMIMP_MKT}};
  for (const Piece& p : firms) {
    const int small = p.subset == subset::ENDW_COMM_in_DEMD_COMM ? set::ENDW_COMM : set::TRAD_COMM;
    Def d{{set::REG, set::OUTP_COMM, small}, -1, p.op, {}, {}, {}};
    d.target = E(NVFA, {V(2, {p.subset}), V(1), V(0), K(p.src), K(p.comp)});
    if (p.a != 0) d.a = E(p.a, {V(2), V(1), V(0)});
    if (p.b != 0) d.b = E(p.b, {V(2), V(1), V(0)});
    v.push_back(d);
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
      Def d{{set::REG, set::TRAD_COMM}, -1, comp == 1 ? Op::Copy : Op::Diff, {}, {}, {}};
      d.target = E(g.target, {V(1), V(0), K(src), K(comp)});
      d.a = E(a[k], {V(1), V(0)});
      if (comp == 2) d.b = E(a[k - 2], {V(1), V(0)});
      v.push_back(d);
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
void structure_defs(std::vector<Def>& v, int comp) {
  // The table, its row and column totals, its domestic and imported parts.
  struct Arrays {
    int T, RT, CT, D, M;
  };
  static constexpr Arrays kValues{BVSTRUCT, BVSTRUCT_RT, BVSTRUCT_CT, BVSTRUCT_D, BVSTRUCT_M};
  static constexpr Arrays kTaxes{TXSTRUCT, TXSTRUCT_RT, TXSTRUCT_CT, TXSTRUCT_D, TXSTRUCT_M};
  const Arrays& x = comp == 1 ? kValues : kTaxes;
  const int T = x.T, RT = x.RT, CT = x.CT, D = x.D, M = x.M;
  const auto add = [&](std::vector<int> loops, int first_only, Op op, El target, El a = {},
                       El b = {}) {
    v.push_back({std::move(loops), first_only, op, target, a, b});
  };
  // Each commodity row of a table by origin takes the commodity of TRAD_COMM
  // that its mapping gives.
  const auto nvfa = [&](int map, int src, Ix col) {
    return E(NVFA, {MV(2, map, {subset::TRAD_COMM_in_DEMD_COMM}), col, V(0), K(src), K(comp)});
  };
  add({set::REG, set::TRAD_COMM, set::DCOM}, -1, Op::Copy,
      E(D, {V(2), V(1, {subset::TRAD_COMM_in_STRUCT_USERS, subset::STRUCT_USERS_in_STRUCT_COLS}),
            V(0)}),
      nvfa(COMDCOM, 1, V(1, {subset::TRAD_COMM_in_OUTP_COMM})));
  add({set::REG, set::TRAD_COMM, set::MCOM}, -1, Op::Copy,
      E(M, {V(2), V(1, {subset::TRAD_COMM_in_STRUCT_USERS, subset::STRUCT_USERS_in_STRUCT_COLS}),
            V(0)}),
      nvfa(COMMCOM, 2, V(1, {subset::TRAD_COMM_in_OUTP_COMM})));
  // The single columns INV_COL to EXP_COL: the capital goods (INVG_COMM),
  // households, government, the last column; an empty set writes nothing.
  add({set::REG, set::INV_COL, set::DCOM, set::INVG_COMM}, 1, Op::Sum,
      E(D, {V(2), V(1, {subset::INV_COL_in_STRUCT_COLS}), V(0)}),
      nvfa(COMDCOM, 1, V(3, {subset::INVG_COMM_in_OUTP_COMM})));
  add({set::REG, set::INV_COL, set::MCOM, set::INVG_COMM}, 1, Op::Sum,
      E(M, {V(2), V(1, {subset::INV_COL_in_STRUCT_COLS}), V(0)}),
      nvfa(COMMCOM, 2, V(3, {subset::INVG_COMM_in_OUTP_COMM})));
  add({set::REG, set::PRIV_COL, set::DCOM}, 1, Op::Copy,
      E(D, {V(2), V(1, {subset::PRIV_COL_in_STRUCT_COLS}), V(0)}),
      E(NVPA, {MV(2, COMDCOM), V(0), K(1), K(comp)}));
  add({set::REG, set::PRIV_COL, set::MCOM}, 1, Op::Copy,
      E(M, {V(2), V(1, {subset::PRIV_COL_in_STRUCT_COLS}), V(0)}),
      E(NVPA, {MV(2, COMMCOM), V(0), K(2), K(comp)}));
  add({set::REG, set::GOV_COL, set::DCOM}, 1, Op::Copy,
      E(D, {V(2), V(1, {subset::GOV_COL_in_STRUCT_COLS}), V(0)}),
      E(NVGA, {MV(2, COMDCOM), V(0), K(1), K(comp)}));
  add({set::REG, set::GOV_COL, set::MCOM}, 1, Op::Copy,
      E(M, {V(2), V(1, {subset::GOV_COL_in_STRUCT_COLS}), V(0)}),
      E(NVGA, {MV(2, COMMCOM), V(0), K(2), K(comp)}));
  // The column of EXP_COL: for values the domestic sales' column 5, for
  // taxes the sum over the regions s of EXPORT_FOB - EXPORT_MKT, each step
  // rounded once from extended precision; imports none.
  if (comp == 1)
    add({set::REG, set::EXP_COL, set::DCOM}, 1, Op::Copy,
        E(D, {V(2), V(1, {subset::EXP_COL_in_STRUCT_COLS}), V(0)}),
        E(DOMSALESDISP, {MV(2, COMDCOM, {subset::TRAD_COMM_in_COMM_ROWS}), K(5), V(0)}));
  else
    add({set::REG, set::EXP_COL, set::DCOM, set::REG}, 1, Op::SumDiff,
        E(D, {V(2), V(1, {subset::EXP_COL_in_STRUCT_COLS}), V(0)}),
        E(EXPORT_FOB, {MV(2, COMDCOM), V(0), V(3)}), E(EXPORT_MKT, {MV(2, COMDCOM), V(0), V(3)}));
  add({set::REG, set::EXP_COL, set::MCOM}, 1, Op::Zero,
      E(M, {V(2), V(1, {subset::EXP_COL_in_STRUCT_COLS}), V(0)}));
  // The table: ENDW_COMM rows, the rows by origin, then the totals.
  add({set::REG, set::TRAD_COMM, set::ENDW_COMM}, -1, Op::Copy,
      E(T, {V(2, {subset::ENDW_COMM_in_ENDW_DCOM, subset::ENDW_DCOM_in_INPUT_ROWS,
                  subset::INPUT_ROWS_in_STRUCT_ROWS}),
            V(1, {subset::TRAD_COMM_in_STRUCT_USERS, subset::STRUCT_USERS_in_STRUCT_COLS}), V(0)}),
      E(NVFA, {V(2, {subset::ENDW_COMM_in_DEMD_COMM}), V(1, {subset::TRAD_COMM_in_OUTP_COMM}), V(0),
               K(1), K(comp)}));
  add({set::REG, set::FINAL_USERS, set::ENDW_COMM}, -1, Op::Zero,
      E(T,
        {V(2, {subset::ENDW_COMM_in_ENDW_DCOM, subset::ENDW_DCOM_in_INPUT_ROWS,
               subset::INPUT_ROWS_in_STRUCT_ROWS}),
         V(1, {subset::FINAL_USERS_in_STRUCT_USERS, subset::STRUCT_USERS_in_STRUCT_COLS}), V(0)}));
  add({set::REG, set::STRUCT_USERS, set::DCOM}, -1, Op::Copy,
      E(T, {V(2, {subset::DCOM_in_ENDW_DCOM, subset::ENDW_DCOM_in_INPUT_ROWS,
                  subset::INPUT_ROWS_in_STRUCT_ROWS}),
            V(1, {subset::STRUCT_USERS_in_STRUCT_COLS}), V(0)}),
      E(D, {V(2), V(1, {subset::STRUCT_USERS_in_STRUCT_COLS}), V(0)}));
  add({set::REG, set::STRUCT_USERS, set::MCOM}, -1, Op::Copy,
      E(T, {V(2, {subset::MCOM_in_INPUT_ROWS, subset::INPUT_ROWS_in_STRUCT_ROWS}),
            V(1, {subset::STRUCT_USERS_in_STRUCT_COLS}), V(0)}),
      E(M, {V(2), V(1, {subset::STRUCT_USERS_in_STRUCT_COLS}), V(0)}));
  add({set::REG, set::INPUT_ROWS, set::STRUCT_USERS}, -1, Op::Sum, E(RT, {V(1), V(0)}),
      E(T, {V(1, {subset::INPUT_ROWS_in_STRUCT_ROWS}), V(2, {subset::STRUCT_USERS_in_STRUCT_COLS}),
            V(0)}));
  add({set::REG, set::TOTAL_COL, set::INPUT_ROWS}, -1, Op::Copy,
      E(T, {V(2, {subset::INPUT_ROWS_in_STRUCT_ROWS}), V(1, {subset::TOTAL_COL_in_STRUCT_COLS}),
            V(0)}),
      E(RT, {V(2), V(0)}));
  add({set::REG, set::STRUCT_COLS, set::INPUT_ROWS}, -1, Op::Sum, E(CT, {V(1), V(0)}),
      E(T, {V(2, {subset::INPUT_ROWS_in_STRUCT_ROWS}), V(1), V(0)}));
  add({set::REG, set::STRUCT_COLS, set::TOTAL_ROWS}, -1, Op::Copy,
      E(T, {V(2, {subset::TOTAL_ROWS_in_STRUCT_ROWS}), V(1), V(0)}), E(CT, {V(1), V(0)}));
}

const std::vector<Def>& defs() {
  static const std::vector<Def> all = [] {
    std::vector<Def> v;
    purchase_defs(v);
    structure_defs(v, 1);
    structure_defs(v, 2);
    return v;
  }();
  return all;
}

// ---- Their loops, run by the formula engine ----

formula::Ix engine_ix(const Ix& ix) {
  formula::Ix x{ix.var, ix.k, ix.map, {}};
  std::copy(ix.sub.begin(), ix.sub.end(), x.sub.begin());
  return x;
}

formula::Elem engine_elem(const El& e) {
  formula::Elem x{e.coef, e.n, {}};
  for (int d = 0; d < e.n; ++d)
    x.ix[static_cast<size_t>(d)] = engine_ix(e.ix[static_cast<size_t>(d)]);
  return x;
}

// A definition as the engine's formula: a sum's last loop becomes its SUM.
formula::Formula engine_formula(const Def& d) {
  formula::Formula f;
  const int outer = static_cast<int>(d.loops.size()) - (summed(d.op) ? 1 : 0);
  f.nloops = outer;
  for (int l = 0; l < outer; ++l) f.loops[static_cast<size_t>(l)] = d.loops[static_cast<size_t>(l)];
  f.first_only = d.first_only;
  f.target = engine_elem(d.target);
  formula::Term t;
  t.e = engine_elem(d.a);
  switch (d.op) {
    case Op::Copy:
      f.terms = {t};
      break;
    case Op::Zero:
      break;
    case Op::Diff: {
      formula::Term b;
      b.sign = '-';
      b.e = engine_elem(d.b);
      f.terms = {t, b};
      f.rules.in_double = true;
      break;
    }
    case Op::Sum:
    case Op::SumDiff:
      t.set = d.loops.back();
      t.var = outer;
      if (d.op == Op::SumDiff) t.minus = engine_elem(d.b);
      f.terms = {t};
      break;
  }
  return f;
}

const std::vector<formula::Formula>& engine_formulas() {
  static const std::vector<formula::Formula> all = [] {
    std::vector<formula::Formula> v;
    for (const Def& d : defs()) v.push_back(engine_formula(d));
    return v;
  }();
  return all;
}

bool structure_loops(Run& run, int param) {
  TESSAREX_C1& c1 = run.mod<TESSAREX_C1>();
  const formula::Store store{c1.R.data(), c1.I.data(), kNumCoefficients};
  return formula::run_loops(run, store, engine_formulas().at(static_cast<size_t>(param)));
}

// The frame around loops that report an index outside its array.
template <class F>
void framed(Run& run, const FormulaRow& row, char doig, F&& loops, Status& st) {
  const std::string name = routine_name(row.routine);
  const FormulaCall call{name, coefficient(row.writes).name, doig};
  if (!formula_starts(run, call, st)) return;
  if (!loops()) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

}  // namespace

const std::vector<SliceBase>& slice_bases_m16_m23() {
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

std::vector<SliceFamily> group_families_m16_m23() {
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
  const std::vector<SliceBase>& bases = slice_bases_m16_m23();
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

std::vector<ExportedChain> subset_chains_m16_m23() {
  std::vector<ExportedChain> v;
  const auto add = [&](int member, int top, std::vector<int> subs) {
    if (subs.empty() && member == top) return;
    for (const ExportedChain& c : v)
      if (c.member == member && c.top == top && c.subsets == subs) return;
    v.push_back({member, top, std::move(subs)});
  };
  for (const Def& d : defs())
    for (const El* e : {&d.target, &d.a, &d.b})
      for (int k = 0; k < e->n; ++k) {
        const Ix& ix = e->ix[static_cast<size_t>(k)];
        if (ix.var < 0) continue;
        int member = d.loops[static_cast<size_t>(ix.var)];
        if (ix.map != 0) {
          add(member, coefficient(ix.map).sets[0], {});
          member = set::TRAD_COMM;  // both mappings map onto the commodities
        }
        std::vector<int> subs;
        for (int j : ix.sub)
          if (j != 0) subs.push_back(j);
        add(member, coefficient(e->coef).sets[static_cast<size_t>(k)], subs);
      }
  add(set::SLICE, set::REG, {subset::SLICE_REG_in_REG});  // the bases take the region of each slot
  return v;
}

std::vector<FormulaRow> group_rows_m16_m23() {
  std::vector<FormulaRow> rows;
  const std::vector<Def>& d = defs();
  for (size_t i = 0; i < d.size(); ++i) {
    std::vector<int> reads;
    note_maps(reads, d[i].target);
    for (const El* e : {&d[i].a, &d[i].b}) {
      note(reads, e->coef);
      note_maps(reads, *e);
    }
    rows.push_back({.writes = d[i].target.coef,
                    .reads = reads,
                    .kernel = &structure_kernel,
                    .param = static_cast<int>(i)});
  }
  const std::vector<SliceBase>& b = slice_bases_m16_m23();
  for (size_t i = 0; i < b.size(); ++i)
    rows.push_back({.writes = b[i].base,
                    .reads = {b[i].source},
                    .kernel = &base_kernel,
                    .param = static_cast<int>(i)});
  number_by_coefficient(rows);
  return rows;
}

void structure_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  framed(
      run, row, doig, [&] { return structure_loops(run, row.param); }, st);
}

void base_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  framed(
      run, row, doig,
      [&] { return base_loops(run, slice_bases_m16_m23().at(static_cast<size_t>(row.param))); },
      st);
}

std::vector<FormulaRow> formula_rows_m16_m23() {
  return kRegistered_m16_m23 ? group_rows_m16_m23() : std::vector<FormulaRow>{};
}

std::vector<SliceFamily> slice_families_m16_m23() {
  return kRegistered_m16_m23 ? group_families_m16_m23() : std::vector<SliceFamily>{};
}

}  // namespace kv::tessarex
