// The formulas of statement routines M00024 to M00035 (their kernels and rows).
#include "models/tessarex/formulas_m24_m35.hpp"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <vector>

#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_frame.hpp"
#include "includes/formula_positions.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/coefficient_table.hpp"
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
constexpr std::array<Rate, 10> kRates = {{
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
}};

// Every index of a shape's dimensions, the last outermost, each loop bound
// read from the set table; false as soon as a position is refused.
template <class F>
bool each(FormulaPositions& pos, const CoefShape& s, F&& body) {
  int64_t n[RealView::kMaxRank] = {};
  for (int d = 0; d < s.nargs; ++d) n[d] = pos.size(s.sets[static_cast<size_t>(d)]);
  if (!pos.ok()) return false;
  for (int d = 0; d < s.nargs; ++d)
    if (n[d] <= 0) return true;
  int64_t i[RealView::kMaxRank];
  for (int d = 0; d < s.nargs; ++d) i[d] = 1;
  for (;;) {
    if (!body(i)) return false;
    int d = 0;
    while (d < s.nargs && ++i[d] > n[d]) i[d++] = 1;
    if (d == s.nargs) return true;
  }
}

}  // namespace

// The rates' loops over their arrays once every index has been shown to
// lie inside its array (the sets' sizes, the subset's positions): the same
// elements in the same order as the checked loops, which serve every other
// case. False where a check fails, before anything is written.
template <class F>
bool direct_rates(Run& run, const Rate& rt, const CoefShape& shape, F&& rate_of) {
  constexpr int kRank = RealView::kMaxRank;
  const int nd = shape.nargs;
  if (nd < 1 || nd > kRank) return false;
  RArray& q = real_coefficient(run, rt.writes);
  const RArray& a = real_coefficient(run, rt.num);
  const RArray& b = real_coefficient(run, rt.den);
  for (const RArray* x : {static_cast<const RArray*>(&q), &a, &b})
    if (!x->allocated() || x->rank() != nd) return false;
  const RVINC5& t = run.mod<RVINC5>();
  int64_t n[kRank] = {};
  for (int d = 0; d < nd; ++d) {
    const int set = shape.sets[static_cast<size_t>(d)];
    if (set < 1 || set > t.SSZ.size()) return false;
    n[d] = t.SSZ(set);
  }
  for (int d = 0; d < nd; ++d)
    if (n[d] <= 0) return true;  // no element
  for (int d = 0; d < nd; ++d) {
    if (n[d] > q.extent(d + 1) || n[d] > b.extent(d + 1)) return false;
    if ((d > 0 || !rt.num_via_subset) && n[d] > a.extent(d + 1)) return false;
  }
  // The numerator's first index through the subset, checked once.
  std::vector<int64_t> first(static_cast<size_t>(n[0]));
  for (int64_t x = 1; x <= n[0]; ++x) {
    int64_t y = x;
    if (rt.num_via_subset) {
      if (kRateSubset > t.SSMPST.size()) return false;
      const IArray& ssmp = run.mod<RVINC6>().SSMP;
      const int64_t p = int64_t{t.SSMPST(kRateSubset)} + x - 1;
      if (p < 1 || p > ssmp.size()) return false;
      y = ssmp(p);
      if (y < 1 || y > a.extent(1)) return false;
    }
    first[static_cast<size_t>(x - 1)] = y - 1;
  }
  // The places of each index but the first, the first fastest.
  int64_t i[kRank] = {};
  float* pq = q.data();
  const float* pa = a.data();
  const float* pb = b.data();
  for (;;) {
    int64_t oq = 0, oa = 0, ob = 0, mq = q.extent(1), ma = a.extent(1), mb = b.extent(1);
    for (int d = 1; d < nd; ++d) {
      oq += i[d] * mq;
      oa += i[d] * ma;
      ob += i[d] * mb;
      mq *= q.extent(d + 1);
      ma *= a.extent(d + 1);
      mb *= b.extent(d + 1);
    }
    for (int64_t x = 0; x < n[0]; ++x)
      pq[oq + x] = rate_of(pa[oa + first[static_cast<size_t>(x)]], pb[ob + x]);
    int d = 1;
    while (d < nd && ++i[d] >= n[d]) i[d++] = 0;
    if (d >= nd) return true;
  }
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
  // Before the first rate the zero/zero default becomes 1.0 (but in the
  // second and third passes after a simulation), so that a rate of zero
  // over zero is 0.
  QGPROGM& m = run.mod<QGPROGM>();
  if (row.param == 0 && m.POSTSIMPASS != 2 && m.POSTSIMPASS != 3) m.ZERODIVDEF[0] = 1.0f;
  const std::string name = routine_name(row.routine);
  const Rate& rt = kRates.at(static_cast<size_t>(row.param));
  const CoefShape& shape = coefficient(rt.writes);
  const FormulaCall call{name, shape.name, doig};
  if (!formula_starts(run, call, st)) return;
  const float* defaults = m.ZERODIVDEF;
  FormulaOutcome out;
  // The rate of one element: the quotient held in single precision, less
  // one, times 100, formed in extended precision. A nonzero over zero is a
  // fault of the formula and gives 1.0; zero over zero takes the default,
  // counted.
  const ZeroDivide zd{true, defaults[0], false, defaults[1]};
  const auto rate_of = [&](float a, float b) {
    const float r = formula::quotient(a, b, zd, out, 1.0f);  // held in single precision
    return static_cast<float>((static_cast<long double>(r) - 1.0L) * 100.0L);
  };
  if (!direct_rates(run, rt, shape, rate_of)) {
    out = FormulaOutcome{};
    FormulaPositions pos(run);
    const RealView rate(real_coefficient(run, rt.writes));
    const RealView num(real_coefficient(run, rt.num));
    const RealView den(real_coefficient(run, rt.den));
    const bool inside = each(pos, shape, [&](const int64_t* i) {
      int64_t ia[RealView::kMaxRank];
      std::copy(i, i + shape.nargs, ia);
      if (rt.num_via_subset) ia[0] = pos.subset_position(kRateSubset, static_cast<int>(i[0]));
      const float* pa = num.element(ia, shape.nargs);
      const float* pb = den.element(i, shape.nargs);
      float* q = rate.element(i, shape.nargs);
      if (!pos.ok() || pa == nullptr || pb == nullptr || q == nullptr) return false;
      *q = rate_of(*pa, *pb);
      return true;
    });
    if (!inside) {
      Trace tr(run, name, st);
      return tr.internal("E-Formula index outside its array");
    }
  }
  formula_ends(run, call, &zd, out, st);
}

std::vector<FormulaRow> rows_m24_m35() {
  std::vector<FormulaRow> rows;
  rows.push_back({.writes = kBaseCopy.base,
                  .reads = {kBaseCopy.source},
                  .kernel = &base_copy_kernel,
                  .param = 0});
  for (int k = 0; k < static_cast<int>(kRates.size()); ++k) {
    const Rate& r = kRates[static_cast<size_t>(k)];
    rows.push_back(
        {.writes = r.writes, .reads = {r.num, r.den}, .kernel = &rate_kernel, .param = k});
  }
  number_by_coefficient(rows);
  return rows;
}

std::vector<SliceFamily> families_m24_m35() {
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

std::vector<FormulaRow> formula_rows_m24_m35() {
  return kRegistered_m24_m35 ? rows_m24_m35() : std::vector<FormulaRow>{};
}

std::vector<SliceFamily> slice_families_m24_m35() {
  return kRegistered_m24_m35 ? families_m24_m35() : std::vector<SliceFamily>{};
}

}  // namespace kv::tessarex
