// The parts of the sparse LU adapter (sparse_lu.hpp) that its files by
// phase share: the helpers of the scaling's exponents, the kept values, and
// the adapter's state, SparseLU::Impl, whose member functions are defined in
// the file of their phase:
//   sparse_lu.cpp           the faces (MA48A/B/C, MA28A/C) and the life of
//                           the factors (analysis, factorisation, solves,
//                           the scratch's size)
//   sparse_lu_scaling.cpp   the kept values, the equilibration and the
//                           centring
//   sparse_lu_pinning.cpp   the diagonal's pinning and the rows brought down
//   sparse_lu_matching.cpp  the matchings and the balancing
//   sparse_lu_pattern.cpp   the pattern and the MA48 layout
//   sparse_lu_verdict.cpp   the verdict and the rank
#pragma once

#include <klu.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulation/sparse_lu.hpp"

namespace kv {

namespace sparse_lu_detail {

// 2^e for e in [-1022, 1023], a normal number, from its bits alone.
inline double normal_pow2(int e) {
  return std::bit_cast<double>(static_cast<uint64_t>(static_cast<int64_t>(e) + 1023) << 52);
}
// 2^e, made from its bits where it is a normal number (ldexp's value, at a
// fraction of its cost in the scaling's sweeps).
inline double pow2(int e) {
  if (e < -1022 || e > 1023) return std::ldexp(1.0, e);
  return normal_pow2(e);
}

// The exponent frexp gives m > 0 (m in [2^(e-1), 2^e)), read from its bits
// where m is a normal number.
inline int frexp_exponent(double m) {
  const int biased = static_cast<int>((std::bit_cast<uint64_t>(m) >> 52) & 0x7ff);
  if (biased > 0 && biased < 0x7ff) return biased - 1022;
  int e = 0;
  std::frexp(m, &e);
  return e;
}

// The exponent kept for an entry that is zero, which no largest entry
// takes; every other entry's is above kHasEntries (the exponents of the
// values and of the scales are a few hundred at most).
constexpr int kZeroExponent = -20000;
constexpr int kHasEntries = -10000;
// The largest exponent of a row or column before its sweep looks at it.
constexpr int kNoEntry = -(1 << 20);

// The exponent of the power of two that brings a largest entry of frexp
// exponent e (in [2^(e-1), 2^e)) toward 1 by half its exponent: 0 when
// the entry is in [1/2, 2), and for a row or column with no entry but
// zeros.
inline int half_way(int e) {
  // -floor(e / 2): -(e / 2) for e >= 0 and (1 - e) / 2 below; with no
  // branch, so that the sweeps' loops over the rows and columns run several
  // at a time.
  return -(e >> 1) & -static_cast<int>(e > kHasEntries);
}

// std::lround of x, halves away from zero, for |x| well within the range
// of an int (the library call costs more than the scaling's sweeps).
inline int nearest(double x) {
  int k = static_cast<int>(x);                  // toward zero
  const double f = x - static_cast<double>(k);  // exact
  return k + static_cast<int>(f >= 0.5) - static_cast<int>(f <= -0.5);
}

// The exponent frexp gives a finite f other than 0, read from its bits
// where f is a normal number.
inline int float_exponent(float f) {
  const int biased = static_cast<int>((std::bit_cast<uint32_t>(f) >> 23) & 0xff);
  if (biased > 0) return biased - 126;
  return frexp_exponent(std::fabs(static_cast<double>(f)));
}

// 1/k for the counts the scaling's means divide by (a division costs
// several multiplications, and the centring makes two for each row and
// column in each sweep): from a table up to kReciprocals.
constexpr int kReciprocals = 1024;
struct Reciprocals {
  std::array<double, kReciprocals> v{};
  constexpr Reciprocals() {
    for (int k = 1; k < kReciprocals; ++k) v[static_cast<size_t>(k)] = 1.0 / k;
  }
};
constexpr Reciprocals kReciprocalTable{};
inline double reciprocal(int k) {
  return k < kReciprocals ? kReciprocalTable.v[static_cast<size_t>(k)] : 1.0 / k;
}

// The largest magnitude of v(0..n-1); NaN when any element is NaN.
inline double max_abs(const double* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double a = std::fabs(v[i]);
    if (std::isnan(a)) return a;
    s = std::max(s, a);
  }
  return s;
}

// The exponent of what Keeping::entry keeps from a value that is not
// finite: none is kept.
constexpr int kNotKept = INT32_MAX;

// Where the factorisation keeps its matrix's values: the given values
// (val, which the pattern's entries read at first) or, where entries
// repeat, their sums (sums), into the kept values (out, in single
// precision) and their exponents (exponents); zeros is set at a kept value that
// is zero.
struct Keeping {
  const float* val;
  const double* sums;
  const int* first;
  float* out;
  int16_t* exponents;
  bool& zeros;
  // Entry q's kept value (a zero as +0) and exponent, the exponent
  // returned; kNotKept for a value that is not finite.
  template <bool kRepeats>
  int entry(int q) {
    float f = kRepeats ? static_cast<float>(sums[q]) : val[first[q]];
    // A normal number's exponent from its bits; zeros (kept as +0),
    // subnormal numbers and values not finite apart.
    const uint32_t biased = (std::bit_cast<uint32_t>(f) >> 23) & 0xffu;
    int e = static_cast<int>(biased) - 126;
    if (biased - 1u >= 0xfeu) {
      if (biased == 0xffu) return kNotKept;
      f += 0.0f;
      e = f == 0.0f ? kZeroExponent : float_exponent(f);
      if (f == 0.0f) zeros = true;
    }
    out[q] = f;
    exponents[q] = static_cast<int16_t>(e);
    return e;
  }
};

}  // namespace sparse_lu_detail

struct SparseLU::Impl {
  using Keeping = sparse_lu_detail::Keeping;
  QGMNZ* needs = nullptr;
  klu_common common{};
  klu_symbolic* symbolic = nullptr;
  klu_numeric* numeric = nullptr;
  int n = 0;
  int ne = 0;  // entries given to the analysis
  // The analysed pattern in compressed columns (the library's names: each
  // column's start, each entry's row; repeated entries merged, rows
  // ascending in each column) and, where entries repeat, where each given
  // entry went (left as scratch when the analysis is dropped).
  std::vector<int> Ap, Ai, map;
  // The powers of two that equilibrate the matrix: the factors are those of
  // E = diag(row_scales) A diag(column_scales), whose every entry is below 2
  // and whose every row and column has one of at least 1/4 (or, where its
  // diagonal is pinned, whose diagonal is in [1/2, 1) and every entry below
  // 32).
  std::vector<double> row_scales, column_scales;
  size_t peak = 0;
  long long solves = 0;
  long long dense_ranks = 0;        // ranks worked out densely
  long long matching_scalings = 0;  // factorisations in the matching's units

  // Scratch of the solves: the solution and the residual of the
  // refinement (in double precision), the products of the kept matrix's
  // rows, and the row position of each equation.
  struct SolveScratch {
    std::vector<double> solution, residual, row_products;
    std::vector<int> position_of_equation;
  } solve_scratch;

  // Scratch of the pattern's build: where each column starts (N+1), where
  // its next entry goes, and, where a column's rows are out of order or
  // repeat, the entries by columns (the row in the high half, the given
  // entry's place in the low).
  struct PatternBuild {
    std::vector<int> column_start, column_fill;
    std::vector<uint64_t> by_column;
  } pattern_build;
  // The first given entry of each entry of the pattern (what the
  // factorisation reads where no entry is repeated).
  std::vector<int> first_entry;

  // Scratch of the factorisation, pattern order: the summed values, scaled
  // into E before the library gets them (the library's name); the same
  // rounded to single precision (the kept matrix); the frexp exponents of
  // those (kZeroExponent for a zero).
  std::vector<double> Ax;
  std::vector<float> kept;
  std::vector<int16_t> exponents;
  // Whether E (Ax), and whether its diagonal is a matching of large
  // entries (each of at least 1/4: diagonal_matches), are made in the final
  // scales; whether a kept value is zero.
  bool values_made = false, zeros = false;
  bool diagonal_matches = false;
  // The columns from this on are still to be kept where the pinning's
  // first pass kept the values (kNotKept at a value not finite).
  size_t keep_from = 0;
  Keeping keeping(const float* val) {
    return Keeping{val, Ax.data(), first_entry.data(), kept.data(), exponents.data(), zeros};
  }

  // The scaling's exponents while it runs (row_scales = 2^row_exponents,
  // column_scales = 2^column_exponents), and the largest exponents of E's
  // rows and columns in a sweep of the equilibration (the rows' without
  // their own scale).
  struct Scaling {
    std::vector<int> row_exponents, column_exponents, row_largest, column_largest;
  } scaling;

  // Scratch of the centring: the sums of each column's and each row's
  // exponents in E then, the rows' numbers of nonzero entries, -1/that
  // number of each row and column (0 for none), the sums of the columns'
  // scales over each row, and the least-squares scales (log2) of the rows
  // and columns.
  struct Centring {
    std::vector<int> column_exponent_sums, row_counts, row_exponent_sums;
    std::vector<double> row_minus_reciprocals, column_minus_reciprocals;
    std::vector<double> row_scale_sums, row_log_scales, column_log_scales;
  } centring;

  // Scratch of the diagonal's pinning (see pin_pass): each row's log2 scale
  // u, the sum, number and least of the estimates each row has had from
  // the columns before it (+inf for none); the exponents of the scales
  // while it is tried, and the columns' as rounded; the prefix sums of
  // u + d/2 and of their moments where a drift is taken away; each row's
  // set of units and where each set starts; the least row of the columns
  // from each on, where the pass looks for the rows at which the matrix
  // splits; 1 at each column's first entry but the first column's (pattern
  // order) where E is made in pinned scales; and the step of each row
  // where rows are brought down.
  struct Pinning {
    std::vector<double> row_log_scales, estimate_sums, least_estimates;
    std::vector<int> estimate_counts;
    std::vector<int> row_exponents, column_exponents, rounded_column_exponents;
    std::vector<double> drift_sums, drift_moments;
    std::vector<int> set_of_row, set_start, lowest_row_from;
    std::vector<uint8_t> column_start_flags;
    std::vector<int> row_steps;
  } pinning;

  // Scratch of the matching through large entries: each row's column and
  // each column's row (-1 free).
  struct LargeMatching {
    std::vector<int> column_of_row, row_of_column;
  } large_matches;

  // Scratch of MA48B's layout: the entries above the pivot (values and row
  // positions), before they follow those on and below it.
  struct Layout {
    std::vector<float> above_values;
    std::vector<int> above_rows;
  } layout;

  // The analysed pattern is a forest (see forest_pattern): its factors are
  // its entries, and its verdict needs no units.
  bool forest = false;
  // The last factorisation pinned its diagonal (a hint of the next's path,
  // which changes no result).
  bool pinned_last = false;

  // The values the library gets are equilibrated already, and their
  // pattern is built here, sorted and without repeats: its own scaling of
  // the rows and its check of the pattern would repeat the work.
  Impl() {
    klu_defaults(&common);
    common.scale = -1;
  }
  ~Impl() { drop(); }

  void drop_numeric();
  void drop();
  void note_peak() { peak = std::max(peak, common.mempeak); }

  // A matrix of more entries than this has its scratch released after each
  // call, so that the memory the adapter holds beside the factors is that
  // of its pattern, scales and solves; a smaller one's is kept for the next
  // call, whose allocations would cost more than the work they serve.
  static constexpr size_t kKeptScratch = size_t{1} << 16;
  template <class... V>
  static void release(V&... v) {
    (V().swap(v), ...);
  }
  void trim_after_analysis();
  void trim_after_factors();
  // f applied to the arrays of m (an Impl, const or not), a few at a time:
  // those of a factorisation's scratch, and then all (the pattern, scales
  // and solves too).
  template <class M, class F>
  static void each_factorisation_array(M& m, F f) {
    f(m.Ax, m.kept, m.exponents);
    auto& s = m.scaling;
    f(s.row_exponents, s.column_exponents, s.row_largest, s.column_largest);
    auto& c = m.centring;
    f(c.column_exponent_sums, c.row_counts, c.row_exponent_sums, c.row_minus_reciprocals,
      c.column_minus_reciprocals, c.row_scale_sums, c.row_log_scales, c.column_log_scales);
    auto& p = m.pinning;
    f(p.row_log_scales, p.estimate_sums, p.least_estimates, p.estimate_counts, p.row_exponents,
      p.column_exponents, p.rounded_column_exponents, p.drift_sums, p.drift_moments, p.set_of_row,
      p.set_start, p.lowest_row_from, p.column_start_flags, p.row_steps);
    f(m.large_matches.column_of_row, m.large_matches.row_of_column);
    f(m.layout.above_values, m.layout.above_rows);
  }
  template <class M, class F>
  static void each_array(M& m, F f) {
    f(m.Ap, m.Ai, m.map, m.row_scales, m.column_scales, m.first_entry);
    auto& s = m.solve_scratch;
    f(s.solution, s.residual, s.row_products, s.position_of_equation);
    auto& b = m.pattern_build;
    f(b.column_start, b.column_fill, b.by_column);
    each_factorisation_array(m, f);
  }
  void fit_arrays(size_t entries);
  size_t bytes() const;
  void need(int64_t entries, int64_t factors);

  // The life of the factors (sparse_lu.cpp; each function's comment is at
  // its definition).
  int factorise(const float* val, int* rank = nullptr);
  template <bool kRepeats>
  bool keep_plain(const float* val);
  bool solve(double* b, bool trans);

  // The scaling (sparse_lu_scaling.cpp).
  template <bool kRepeats, bool kRows>
  bool keep_values(const float* val, size_t c0 = 0);
  int equilibrated(const float* val, bool repeats, bool& rescaled);
  bool keep_with_first_sweep(const float* val, bool repeats, bool& rows, size_t& first);
  void row_largest_exponents();
  bool large_first_step() const;
  void equilibrate_units(bool rows, size_t first);
  bool equilibrate(int sweeps, bool first_done, bool& small_steps);
  void begin_values(bool pinned = false);
  template <bool kMaxima, bool kValues>
  void columns();
  void centre_and_equilibrate();
  void centre_exponents();
  template <bool kZeros>
  void centre();

  // The pinning (sparse_lu_pinning.cpp). kNotPassed: no pass made yet.
  static constexpr size_t kNotPassed = ~size_t{0} - 1;
  bool pin_diagonal(size_t first = kNotPassed);
  void pin_begin();
  size_t pin_first(const float* val, bool repeats);
  template <bool kZeros>
  bool pin(size_t first);
  template <bool kZeros, bool kSets, bool kRepeats = false, bool kKeep = false>
  size_t pin_pass(size_t c0, const float* val = nullptr);
  bool drift_taken_away();
  bool pinned_values(bool scales_made = false);
  bool pinned_entries();
  bool bring_down_large_rows();

  // The matchings and the balancing (sparse_lu_matching.cpp).
  bool large_matching();
  bool match_scale(std::vector<double>& Ex);
  void balance(std::vector<double>& Ex);
  void apply_scales(std::vector<double>& Ex, const std::vector<double>& sr,
                    const std::vector<double>& sc);
  void judging_units(std::vector<double>& Ex);

  // The pattern and the MA48 layout (sparse_lu_pattern.cpp).
  int analyse(int N, int NE, const int* row, const int* col);
  void build_pattern(int N, int NE, const int* row, const int* col);
  bool forest_pattern() const;

  // The verdict and the rank (sparse_lu_verdict.cpp). The factors' L and U
  // (the library's copies) by compressed columns, and the row and column
  // permutations: P E Q = L U + F, F the entries outside the diagonal
  // blocks.
  struct Factors {
    std::vector<int> Lp, Li, Up, Ui, P, Q;
    std::vector<double> Lx, Ux;
  };
  int verdict(std::vector<double>& Ex);
  double pivot_spread() const;
  double growth_estimate(const std::vector<double>& Ex);
  double norm_inf(const std::vector<double>& Ex) const;
  static void mixed_start(std::vector<double>& y);
  bool near_null_vector(const std::vector<double>& Ex);
  bool extract(Factors& f);
  int dense_rank(bool rescaled);
};

// The MA48 layout of the factorised matrix (sparse_lu_pattern.cpp).
void lay_out_ma48(SparseLU::Impl& m, std::vector<float>& A, std::vector<int>& IRN, int irn_start,
                  std::vector<int>& KEEP);

}  // namespace kv
