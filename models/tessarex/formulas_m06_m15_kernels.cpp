// The single formulas of statement routines M00006 to M00015: copies of a
// table's part, differences, zero fills and sums over subsets, each a
// small body of loops inside the formula frame. Values are 4-byte reals:
// a copy keeps the bit pattern, each addition or subtraction is rounded to
// 4 bytes, a sum starts at +0.0 and adds its terms in increasing position
// (term + sum). Loops run the written array's last index outermost.
#include <cfenv>
#include <cmath>
#include <cstdint>

#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "includes/formula_frame.hpp"
#include "includes/formula_positions.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formulas_m06_m15.hpp"

namespace kv::tessarex {

namespace {

// The arrays, sizes and subset maps a formula reads. The formulas trust
// their positions; an index outside its array (tables that do not agree
// with the model) is noted and touches a spare cell instead, and the
// formula then ends with an internal error.
class Cells {
 public:
  explicit Cells(Run& run) : c1_(run.mod<TESSAREX_C1>()), p_(run) {}
  bool ok() const { return ok_ && p_.ok(); }

  // The size of set s.
  int n(int s) { return p_.size(s); }
  // The position in its big set of element i of the small set of subset k.
  int pos(int k, int i) { return p_.subset_position(k, i); }
  // Element (i, ...) of real coefficient c.
  template <class... I>
  float& at(int c, I... i) {
    const int64_t idx[] = {static_cast<int64_t>(i)...};
    float* e = view(c).element(idx, static_cast<int>(sizeof...(I)));
    if (e != nullptr) return *e;
    ok_ = false;
    return spare_;
  }

 private:
  // A formula touches a handful of arrays: each is looked up once.
  const RealView& view(int c) {
    for (int k = 0; k < nviews_; ++k)
      if (coefs_[k] == c) return views_[k];
    const RealView w =
        c >= 1 && c <= kNumCoefficients ? RealView(c1_.R[static_cast<size_t>(c)]) : RealView();
    if (nviews_ == kViews) return scratch_ = w;
    coefs_[nviews_] = c;
    return views_[nviews_++] = w;
  }
  static constexpr int kViews = 6;
  TESSAREX_C1& c1_;
  FormulaPositions p_;
  int coefs_[kViews] = {};
  RealView views_[kViews];
  RealView scratch_;
  int nviews_ = 0;
  float spare_ = 0.0f;
  bool ok_ = true;
};

// Coefficient numbers of the arrays these formulas read and write.
enum : int {
  C4 = 4,  // endowments used, by region
  C14 = 14,
  C15,
  C17 = 17,
  C18,
  C19,
  C20,
  C21,
  C22,
  C23,
  C24,
  C25,
  VOA = 29,
  VDM = 37,
  VOM = 38,
  EVFA_ = 110,
  VALEXPORTS = 153,
  VALIMPORTS,
  CIFDECOMP,
  VALEXPREV_,
  VALEXPTAX_ = 168,
  VALIMPCOS_ = 180,
  VALIMPTAX_ = 192,
  CIFDECOMP_ = 204,
  CIFCOMP_tt,
  CIFDECFOB_ = 227,
  CIFDECTRN_ = 239,
  OUTDISP = 251,
  DOMSALESDISP,
  DOMSALESD_RT,
  DOMSALESD_CT,
  IMPSALESDISP,
  IMPSALESD_RT,
  IMPSALESD_CT,
  VALOUTPUT,
  VALOUTPUT_,
  SUFFICIENCY,
};
// Sets and subsets by number.
enum : int { REG = 1, SLICE = 2, COMM = 3 };

using Body = void (*)(Cells&);

// ---- Shapes shared by several formulas ----

// T(c, r, s[, k]) = A(c, r, s[, ka]) over the trade flows, a copy.
template <int T, int KT, int A, int KA>
void flow_copy(Cells& a) {
  for (int s = 1, ns = a.n(REG); s <= ns; ++s)
    for (int r = 1, nr = a.n(REG); r <= nr; ++r)
      for (int c = 1, nc = a.n(COMM); c <= nc; ++c) {
        const float v = KA == 0 ? a.at(A, c, r, s) : a.at(A, c, r, s, KA);
        (KT == 0 ? a.at(T, c, r, s) : a.at(T, c, r, s, KT)) = v;
      }
}

// T(c, r, s, k) = A(c, r, s) - B(c, r, s).
template <int T, int K, int A, int B>
void flow_difference(Cells& a) {
  for (int s = 1, ns = a.n(REG); s <= ns; ++s)
    for (int r = 1, nr = a.n(REG); r <= nr; ++r)
      for (int c = 1, nc = a.n(COMM); c <= nc; ++c)
        a.at(T, c, r, s, K) = a.at(A, c, r, s) - a.at(B, c, r, s);
}

// The sum over the importers s of C14(c, r, s).
float exports_of(Cells& a, int c, int r) {
  float sum = 0.0f;
  for (int s = 1, ns = a.n(REG); s <= ns; ++s) sum = a.at(C14, c, r, s) + sum;
  return sum;
}

// Sales tables T over (row of set 14, column of set 24, region): column k
// of the commodity rows is the sum of A(j, u, r) over the users u of
// subset `sub` (set `over` within set 9).
template <int T, int K, int A, int Over, int Sub>
void sales_by_users(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int j = 1, nj = a.n(COMM); j <= nj; ++j) {
      float sum = 0.0f;
      for (int i = 1, ni = a.n(Over); i <= ni; ++i) sum = a.at(A, j, a.pos(Sub, i), r) + sum;
      a.at(T, a.pos(14, j), K, r) = sum;
    }
}

// Column k of the commodity rows = A(j, r), or 0 when A is 0.
template <int T, int K, int A>
void sales_column(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int j = 1, nj = a.n(COMM); j <= nj; ++j)
      a.at(T, a.pos(14, j), K, r) = A == 0 ? 0.0f : a.at(A, j, r);
}

// Every column of the total rows cleared.
template <int T>
void sales_totals_cleared(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int k = 1, nk = a.n(24); k <= nk; ++k)
      for (int t = 1, nt = a.n(12); t <= nt; ++t) a.at(T, a.pos(15, t), k, r) = 0.0f;
}

// RT(j, r): the sum of the row's columns that subset 18 selects.
template <int T, int RT>
void sales_row_totals(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int j = 1, nj = a.n(COMM); j <= nj; ++j) {
      float sum = 0.0f;
      for (int q = 1, nq = a.n(22); q <= nq; ++q)
        sum = a.at(T, a.pos(14, j), a.pos(18, q), r) + sum;
      a.at(RT, j, r) = sum;
    }
}

// Column 6 of the commodity rows: the row totals.
template <int T, int RT>
void sales_total_column(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int j = 1, nj = a.n(COMM); j <= nj; ++j) a.at(T, a.pos(14, j), 6, r) = a.at(RT, j, r);
}

// CT(k, r): the sum of column k over the commodity rows.
template <int T, int CT>
void sales_column_totals(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int k = 1, nk = a.n(24); k <= nk; ++k) {
      float sum = 0.0f;
      for (int j = 1, nj = a.n(COMM); j <= nj; ++j) sum = a.at(T, a.pos(14, j), k, r) + sum;
      a.at(CT, k, r) = sum;
    }
}

// The first total row: the column totals. Without a total row there is
// no first one, and nothing is written.
template <int T, int CT>
void sales_first_total(Cells& a) {
  if (a.n(12) < 1) return;
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int k = 1, nk = a.n(24); k <= nk; ++k) a.at(T, a.pos(15, 1), k, r) = a.at(CT, k, r);
}

// The place of commodity c in the tables of output VOA and VOM.
int output_row(Cells& a, int c) { return a.pos(10, a.pos(4, c)); }

// ---- The endowment table ----

// EVFA_(p(i), j, t) = C4(i, j, r(t)) over the endowments i of set 7.
void evfa_rows(Cells& a) {
  for (int t = 1, nt = a.n(SLICE); t <= nt; ++t)
    for (int j = 1, nj = a.n(9); j <= nj; ++j)
      for (int i = 1, ni = a.n(7); i <= ni; ++i)
        a.at(EVFA_, a.pos(12, i), j, t) = a.at(C4, i, j, a.pos(1, t));
}

// EVFA_(q, j, t), q the first total row: the sum over set 7. Without a
// total row nothing is written.
void evfa_total(Cells& a) {
  if (a.n(12) < 1) return;
  for (int t = 1, nt = a.n(SLICE); t <= nt; ++t)
    for (int j = 1, nj = a.n(9); j <= nj; ++j) {
      float sum = 0.0f;
      for (int i = 1, ni = a.n(7); i <= ni; ++i) sum = a.at(C4, i, j, a.pos(1, t)) + sum;
      a.at(EVFA_, a.pos(13, 1), j, t) = sum;
    }
}

// ---- The cif composition ----

// CIFDECOMP_(p(c), r, k): the sum over the importers.
void cif_commodity_rows(Cells& a) {
  for (int k = 1, nk = a.n(20); k <= nk; ++k)
    for (int r = 1, nr = a.n(REG); r <= nr; ++r)
      for (int c = 1, nc = a.n(COMM); c <= nc; ++c) {
        float sum = 0.0f;
        for (int s = 1, ns = a.n(REG); s <= ns; ++s) sum = a.at(CIFDECOMP, c, r, s, k) + sum;
        a.at(CIFDECOMP_, a.pos(14, c), r, k) = sum;
      }
}

// CIFCOMP_tt(r, k): for each importer the sum over the commodities, then
// their sum.
void cif_total(Cells& a) {
  for (int k = 1, nk = a.n(20); k <= nk; ++k)
    for (int r = 1, nr = a.n(REG); r <= nr; ++r) {
      float sum = 0.0f;
      for (int s = 1, ns = a.n(REG); s <= ns; ++s) {
        float inner = 0.0f;
        for (int c = 1, nc = a.n(COMM); c <= nc; ++c) inner = a.at(CIFDECOMP, c, r, s, k) + inner;
        sum = inner + sum;
      }
      a.at(CIFCOMP_tt, r, k) = sum;
    }
}

// Every total row of CIFDECOMP_ gets the total.
void cif_total_rows(Cells& a) {
  for (int k = 1, nk = a.n(20); k <= nk; ++k)
    for (int r = 1, nr = a.n(REG); r <= nr; ++r)
      for (int i = 1, ni = a.n(12); i <= ni; ++i)
        a.at(CIFDECOMP_, a.pos(15, i), r, k) = a.at(CIFCOMP_tt, r, k);
}

// ---- The output disposition table OUTDISP(c, column, r) ----

void outdisp_cleared(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int j = 1, nj = a.n(21); j <= nj; ++j)
      for (int c = 1, nc = a.n(COMM); c <= nc; ++c) a.at(OUTDISP, c, j, r) = 0.0f;
}

void outdisp_domestic(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int c = 1, nc = a.n(COMM); c <= nc; ++c) a.at(OUTDISP, c, 1, r) = a.at(VDM, c, r);
}

void outdisp_margins(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int i = 1, ni = a.n(4); i <= ni; ++i) a.at(OUTDISP, a.pos(2, i), 2, r) = a.at(C15, i, r);
}

void outdisp_exports(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int c = 1, nc = a.n(COMM); c <= nc; ++c) a.at(OUTDISP, c, 3, r) = exports_of(a, c, r);
}

void outdisp_exports_and_margins(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int i = 1, ni = a.n(4); i <= ni; ++i) {
      const int c = a.pos(2, i);
      const float sum = exports_of(a, c, r);
      a.at(OUTDISP, c, 3, r) = a.at(C15, i, r) + sum;
    }
}

// ---- Column 5 of the domestic sales table: the exports ----

void domsales_exports(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int j = 1, nj = a.n(COMM); j <= nj; ++j)
      a.at(DOMSALESDISP, a.pos(14, j), 5, r) = exports_of(a, j, r);
}

void domsales_exports_and_margins(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int m = 1, nm = a.n(4); m <= nm; ++m) {
      const int c = a.pos(2, m);
      const float sum = exports_of(a, c, r);
      a.at(DOMSALESDISP, a.pos(14, c), 5, r) = a.at(C15, m, r) + sum;
    }
}

// ---- The value of output VALOUTPUT(row, r, column) ----

template <int K>
void valoutput_column(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int c = 1, nc = a.n(COMM); c <= nc; ++c) {
      const int q = output_row(a, c);
      float& e = a.at(VALOUTPUT, a.pos(14, c), r, K);
      if (K == 1) e = a.at(VOA, q, r);
      if (K == 2) e = a.at(VOM, q, r) - a.at(VOA, q, r);
      if (K == 3) e = a.at(VOM, q, r);
    }
}

template <int A>
void valoutput_sum(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r) {
    float sum = 0.0f;
    for (int c = 1, nc = a.n(COMM); c <= nc; ++c) sum = a.at(A, output_row(a, c), r) + sum;
    a.at(VALOUTPUT_, r, A == VOA ? 1 : 3) = sum;
  }
}

// S00451, the sum of VOM - VOA: each step adds VOM to the sum and subtracts VOA
// with the intermediate held as an 8-byte real, the result stored in 4.
void valoutput_margin_sum(Cells& a) {
  for (int r = 1, nr = a.n(REG); r <= nr; ++r) {
    float sum = 0.0f;
    for (int c = 1, nc = a.n(COMM); c <= nc; ++c) {
      const int q = output_row(a, c);
      const double held = static_cast<double>(a.at(VOM, q, r)) + static_cast<double>(sum);
      sum = static_cast<float>(held - static_cast<double>(a.at(VOA, q, r)));
    }
    a.at(VALOUTPUT_, r, 2) = sum;
  }
}

void valoutput_total_rows(Cells& a) {
  for (int k = 1, nk = a.n(30); k <= nk; ++k)
    for (int r = 1, nr = a.n(REG); r <= nr; ++r)
      for (int i = 1, ni = a.n(12); i <= ni; ++i)
        a.at(VALOUTPUT, a.pos(15, i), r, k) = a.at(VALOUTPUT_, r, k);
}

// ---- The kernels ----

struct Single {
  int routine, statement, writes;
  std::vector<int> reads;
  Body body;
};

void single_kernel(Run& run, const FormulaRow& row, char doig, Status& st);
void sufficiency_kernel(Run& run, const FormulaRow& row, char doig, Status& st);

const std::vector<Single>& singles() {
  static const std::vector<Single> t = {
      {164, 378, EVFA_, {C4}, &evfa_rows},
      {165, 379, EVFA_, {C4}, &evfa_total},
      {246, 503, VALEXPORTS, {C14}, &flow_copy<VALEXPORTS, 1, C14, 0>},
      {247, 504, VALEXPORTS, {C24, C14}, &flow_difference<VALEXPORTS, 2, C24, C14>},
      {248, 506, VALIMPORTS, {C25}, &flow_copy<VALIMPORTS, 1, C25, 0>},
      {249, 507, VALIMPORTS, {C23, C25}, &flow_difference<VALIMPORTS, 2, C23, C25>},
      {250, 509, CIFDECOMP, {C24}, &flow_copy<CIFDECOMP, 1, C24, 0>},
      {251, 510, CIFDECOMP, {C25, C24}, &flow_difference<CIFDECOMP, 2, C25, C24>},
      {252, 512, VALEXPREV_, {VALEXPORTS}, &flow_copy<VALEXPREV_, 0, VALEXPORTS, 1>},
      {273, 545, VALEXPTAX_, {VALEXPORTS}, &flow_copy<VALEXPTAX_, 0, VALEXPORTS, 2>},
      {294, 578, VALIMPCOS_, {VALIMPORTS}, &flow_copy<VALIMPCOS_, 0, VALIMPORTS, 1>},
      {315, 611, VALIMPTAX_, {VALIMPORTS}, &flow_copy<VALIMPTAX_, 0, VALIMPORTS, 2>},
      {336, 645, CIFDECOMP_, {CIFDECOMP}, &cif_commodity_rows},
      {337, 646, CIFCOMP_tt, {CIFDECOMP}, &cif_total},
      {338, 647, CIFDECOMP_, {CIFCOMP_tt}, &cif_total_rows},
      {379, 710, CIFDECFOB_, {CIFDECOMP}, &flow_copy<CIFDECFOB_, 0, CIFDECOMP, 1>},
      {400, 743, CIFDECTRN_, {CIFDECOMP}, &flow_copy<CIFDECTRN_, 0, CIFDECOMP, 2>},
      {421, 776, OUTDISP, {}, &outdisp_cleared},
      {422, 777, OUTDISP, {VDM}, &outdisp_domestic},
      {423, 778, OUTDISP, {C15}, &outdisp_margins},
      {424, 779, OUTDISP, {C14}, &outdisp_exports},
      {425, 780, OUTDISP, {C14, C15}, &outdisp_exports_and_margins},
      {426, 784, DOMSALESDISP, {C18}, &sales_by_users<DOMSALESDISP, 1, C18, COMM, 4>},
      {427, 785, DOMSALESDISP, {C18}, &sales_by_users<DOMSALESDISP, 4, C18, 6, 5>},
      {428, 786, DOMSALESDISP, {C20}, &sales_column<DOMSALESDISP, 2, C20>},
      {429, 787, DOMSALESDISP, {C22}, &sales_column<DOMSALESDISP, 3, C22>},
      {430, 788, DOMSALESDISP, {C14}, &domsales_exports},
      {431, 789, DOMSALESDISP, {C14, C15}, &domsales_exports_and_margins},
      {432, 790, DOMSALESDISP, {}, &sales_totals_cleared<DOMSALESDISP>},
      {433, 791, DOMSALESD_RT, {DOMSALESDISP}, &sales_row_totals<DOMSALESDISP, DOMSALESD_RT>},
      {434, 792, DOMSALESDISP, {DOMSALESD_RT}, &sales_total_column<DOMSALESDISP, DOMSALESD_RT>},
      {435, 793, DOMSALESD_CT, {DOMSALESDISP}, &sales_column_totals<DOMSALESDISP, DOMSALESD_CT>},
      {436, 794, DOMSALESDISP, {DOMSALESD_CT}, &sales_first_total<DOMSALESDISP, DOMSALESD_CT>},
      {437, 798, IMPSALESDISP, {C17}, &sales_by_users<IMPSALESDISP, 1, C17, COMM, 4>},
      {438, 799, IMPSALESDISP, {C17}, &sales_by_users<IMPSALESDISP, 4, C17, 6, 5>},
      {439, 800, IMPSALESDISP, {C19}, &sales_column<IMPSALESDISP, 2, C19>},
      {440, 801, IMPSALESDISP, {C21}, &sales_column<IMPSALESDISP, 3, C21>},
      {441, 802, IMPSALESDISP, {}, &sales_column<IMPSALESDISP, 5, 0>},
      {442, 803, IMPSALESDISP, {}, &sales_totals_cleared<IMPSALESDISP>},
      {443, 804, IMPSALESD_RT, {IMPSALESDISP}, &sales_row_totals<IMPSALESDISP, IMPSALESD_RT>},
      {444, 805, IMPSALESDISP, {IMPSALESD_RT}, &sales_total_column<IMPSALESDISP, IMPSALESD_RT>},
      {445, 806, IMPSALESD_CT, {IMPSALESDISP}, &sales_column_totals<IMPSALESDISP, IMPSALESD_CT>},
      {446, 807, IMPSALESDISP, {IMPSALESD_CT}, &sales_first_total<IMPSALESDISP, IMPSALESD_CT>},
      {447, 810, VALOUTPUT, {VOA}, &valoutput_column<1>},
      {448, 811, VALOUTPUT, {VOM, VOA}, &valoutput_column<2>},
      {449, 812, VALOUTPUT, {VOM}, &valoutput_column<3>},
      {450, 813, VALOUTPUT_, {VOA}, &valoutput_sum<VOA>},
      {451, 814, VALOUTPUT_, {VOM, VOA}, &valoutput_margin_sum},
      {452, 815, VALOUTPUT_, {VOM}, &valoutput_sum<VOM>},
      {453, 816, VALOUTPUT, {VALOUTPUT_}, &valoutput_total_rows},
      {454, 820, SUFFICIENCY, {C23, VOM, VDM}, nullptr},
  };
  return t;
}

// The frame around a body; an index outside its array is an internal error.
void single_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  const std::string name = routine_name(row.routine);
  const FormulaCall call{name, coefficient(row.writes).name, doig};
  if (!formula_starts(run, call, st)) return;
  Cells a(run);
  singles()[static_cast<size_t>(row.param)].body(a);
  if (!a.ok()) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

// A divisor or numerator the test takes for zero: +0, -0, and a value that
// is not a number (the comparison is unordered, and raises the invalid
// operation flag as such a comparison does).
bool counts_as_zero(float x) {
  if (std::isnan(x)) {
    std::feraiseexcept(FE_INVALID);
    return true;
  }
  return x == 0.0f;
}

// SUFFICIENCY(c, r) = VOM(c', r) / (VDM(c, r) + sum over s of C23(c, s, r)),
// c' the place of c in VOM. A zero divisor takes a default, counted.
void sufficiency_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  // The zero-divide defaults of this formula are 0, set just before it
  // unless the run is in a later post-simulation pass.
  float* def = run.mod<QGPROGM>().ZERODIVDEF;
  const int post = run.mod<QGPROGM>().POSTSIMPASS;
  if (post != 2 && post != 3) def[0] = 0.0f;
  if (post != 2 && post != 3) def[1] = 0.0f;
  const std::string name = routine_name(row.routine);
  const FormulaCall call{name, coefficient(row.writes).name, doig};
  if (!formula_starts(run, call, st)) return;
  const ZeroDivide zd{true, def[0], true, def[1]};
  FormulaOutcome out;
  Cells a(run);
  for (int r = 1, nr = a.n(REG); r <= nr; ++r)
    for (int c = 1, nc = a.n(COMM); c <= nc; ++c) {
      float sum = 0.0f;
      for (int s = 1, ns = a.n(REG); s <= ns; ++s) sum = a.at(C23, c, s, r) + sum;
      const float num = a.at(VOM, output_row(a, c), r);
      const float den = a.at(VDM, c, r) + sum;
      float v;
      if (!counts_as_zero(den)) {
        v = num / den;
      } else if (counts_as_zero(num)) {
        v = zd.zz;
        ++out.nzz;
      } else {
        v = zd.nz;
        ++out.nnz;
      }
      a.at(SUFFICIENCY, c, r) = v;
    }
  if (!a.ok()) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, &zd, out, st);
}

}  // namespace

const std::vector<FormulaRow>& m06_m15_formulas() {
  static const std::vector<FormulaRow> rows = [] {
    std::vector<FormulaRow> v;
    const std::vector<Single>& t = singles();
    for (size_t i = 0; i < t.size(); ++i)
      v.push_back({t[i].routine, t[i].statement, t[i].writes, t[i].reads,
                   t[i].body ? &single_kernel : &sufficiency_kernel, static_cast<int>(i)});
    return v;
  }();
  return rows;
}

}  // namespace kv::tessarex
