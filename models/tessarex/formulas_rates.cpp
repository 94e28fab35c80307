// The formulas of the tax-rate group of statement routines (their kernels
// and rows).
#include "models/tessarex/formulas_rates.hpp"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <vector>

#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "includes/formula_builders.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_frame.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/engine_formulas.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/slice_engine.hpp"
#include "modules/set_tables.hpp"

namespace kv::tessarex {

namespace {

// The base copy of the group: NVGACOMTAX_(c, i, t) = NVGA(c, region of
// slot t, i, 2).
const SliceBase kBaseCopy{.source = coef::NVGA,
                          .base = coef::NVGACOMTAX_,
                          .rdim = 2,
                          .from = {0, 2, 1, -2},
                          .subset = subset::SLICE_REG_in_REG};

// The rates: the array written, numerator A and divisor B. rTF's numerator
// is held over the set that contains its first set, and is indexed through
// ENDW_COMM_in_DEMD_COMM.
struct Rate {
  int writes, num, den;
  bool num_via_subset = false;
};
constexpr int kRateSubset = subset::ENDW_COMM_in_DEMD_COMM;
constexpr auto kRates = std::to_array<Rate>({
    {coef::rTO, coef::VOA, coef::VOM},                   // rTO  = VOA / VOM
    {coef::rTF, coef::VFA, coef::ENDUSE_MKT, true},      // rTF  = VFA / ENDUSE_MKT
    {coef::rTPD, coef::HOUDOM_AGT, coef::HOUDOM_MKT},    // rTPD
    {coef::rTPI, coef::HOUIMP_AGT, coef::HOUIMP_MKT},    // rTPI
    {coef::rTGD, coef::GOVDOM_AGT, coef::GOVDOM_MKT},    // rTGD
    {coef::rTGI, coef::GOVIMP_AGT, coef::GOVIMP_MKT},    // rTGI
    {coef::rTFD, coef::FIRMDOM_AGT, coef::FIRMDOM_MKT},  // rTFD
    {coef::rTFI, coef::FIRMIMP_AGT, coef::FIRMIMP_MKT},  // rTFI
    {coef::rTXS, coef::EXPORT_MKT, coef::EXPORT_FOB},    // rTXS
    {coef::rTMS, coef::IMPORT_MKT, coef::IMPORT_CIF},    // rTMS
});

}  // namespace

// A rate's loops as the engine's formula: the written array's last index
// outermost, the numerator and the divisor its terms.
formula::Formula rate_formula(const Rate& rt, const CoefShape& shape) {
  formula::Formula f;
  const int nd = std::min(shape.nargs, formula::kMaxRank);
  f.nloops = nd;
  f.target = {rt.writes, nd, {}};
  formula::Term num, den;
  num.e = {rt.num, nd, {}};
  den.e = {rt.den, nd, {}};
  for (int d = 0; d < nd; ++d) {
    const size_t k = static_cast<size_t>(d);
    f.loops[static_cast<size_t>(nd - 1 - d)] = shape.sets[k];
    const formula::Ix ix{nd - 1 - d, 0, 0, {}};
    f.target.ix[k] = den.e.ix[k] = num.e.ix[k] = ix;
  }
  if (rt.num_via_subset && nd > 0) num.e.ix[0].sub[0] = kRateSubset;
  f.terms = {num, den};
  return f;
}

// Every rate's formula, made once, in the order of the rate table.
const std::vector<formula::Formula>& rate_formulas() {
  static const std::vector<formula::Formula> v = [] {
    std::vector<formula::Formula> f;
    for (const Rate& r : kRates) f.push_back(rate_formula(r, coefficient(r.writes)));
    return f;
  }();
  return v;
}

void base_copy_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  const std::string name = routine_name(row.routine);
  const FormulaCall call{name, coefficient(kBaseCopy.base).name, doig};
  if (!formula_starts(run, call, st)) return;
  if (!base_loops(run, kBaseCopy)) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

void rate_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  // The description's zero/zero default above the rates is 1.0, so that a
  // rate of zero over zero is 0.
  const ZeroDivide zd = zero_divide_of(run, row.routine);
  const std::string name = routine_name(row.routine);
  const Rate& rt = kRates.at(static_cast<size_t>(row.param));
  const CoefShape& shape = coefficient(rt.writes);
  const FormulaCall call{name, shape.name, doig};
  if (!formula_starts(run, call, st)) return;
  FormulaOutcome out;
  // The rate of one element: the quotient held in single precision, less
  // one, times 100, formed in extended precision. A division by zero takes
  // the default in force, counted, or (its setting off) is a fault of the
  // formula and gives 1.0.
  const formula::Combine rates{
      const_cast<ZeroDivide*>(&zd),
      [](void* p, FormulaOutcome& o, const float* y, int, int n, float* v) {
        formula::rates(y, y + n, n, *static_cast<const ZeroDivide*>(p), o, 1.0f, v);
      },
      &out};
  TESSAREX_C1& c1 = run.mod<TESSAREX_C1>();
  const formula::Store store{c1.R.data(), c1.I.data(), kNumCoefficients};
  const formula::Formula& f = rate_formulas().at(static_cast<size_t>(row.param));
  if (!formula::run_loops(run, store, f, nullptr, &rates)) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, &zd, out, st);
}

std::vector<FormulaRow> rows_rates() {
  std::vector<FormulaRow> rows;
  rows.push_back({.writes = kBaseCopy.base,
                  .reads = {kBaseCopy.source},
                  .kernel = &base_copy_kernel,
                  .param = 0,
                  .list = "models/tessarex/formulas_rates.cpp, kBaseCopy",
                  .entry = 1});
  for (int k = 0; k < static_cast<int>(kRates.size()); ++k) {
    const Rate& r = kRates[static_cast<size_t>(k)];
    rows.push_back({.writes = r.writes,
                    .reads = formula::formula_reads(rate_formulas()[static_cast<size_t>(k)]),
                    .kernel = &rate_kernel,
                    .param = k,
                    .list = "models/tessarex/formulas_rates.cpp, kRates",
                    .entry = k + 1,
                    .divides = true});
  }
  number_by_coefficient(rows);
  return rows;
}

std::vector<SliceFamily> families_rates() {
  // Both are held over the slice set itself: X_(c, i, t).
  return {
      {.family = family::NVGAMKT,
       .source = coef::NVGAMKT_,
       .temp = coef::NVGAMKT_t,
       .first = 5,
       .last = 20,
       .rdim = 2,
       .from = {0, 1, 2},
       .subset = 0},
      {.family = family::NVGACOMTAX,
       .source = coef::NVGACOMTAX_,
       .temp = coef::NVGACOMTAX_t,
       .first = 1,
       .last = 20,
       .rdim = 2,
       .from = {0, 1, 2},
       .subset = 0},
  };
}

std::vector<ExportedChain> subset_chains_rates() {
  std::vector<ExportedChain> v;
  for (const formula::Formula& f : rate_formulas()) engine::chains_of(f, v);
  base_chains(kBaseCopy, v);
  return v;
}

std::vector<FormulaRow> formula_rows_rates() { return rows_rates(); }

std::vector<SliceFamily> slice_families_rates() { return families_rates(); }

}  // namespace kv::tessarex
