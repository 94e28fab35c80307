// The sparse LU adapter's scaling: the kept values, the equilibration of
// their largest entries and the centring of their exponents.
#include "simulation/sparse_lu_impl.hpp"

namespace kv {

using namespace sparse_lu_detail;

namespace {

// Sweeps of the equilibration that settle a matrix whose units vary little
// (the last finds nothing to change); one that takes more has its
// exponents centred, and is equilibrated again. One whose first sweep
// takes a step of more than a power of two has its diagonal pinned
// instead where that leaves no entry large.
constexpr int kQuickSweeps = 2;

// 1 where a sweep's step k is of more than one power of two, else 0.
unsigned large_step(int k) { return static_cast<unsigned>(static_cast<unsigned>(k + 1) > 2u); }

}  // namespace

// The scales' exponents scaling.row_exponents and scaling.column_exponents equilibrated on the
// entries' exponents (exponents; E = diag(2^scaling.row_exponents) A
// diag(2^scaling.column_exponents), A the kept values). Rows and columns are scaled together by the
// square roots of their largest entries (in powers of two) until every largest entry is within
// [1/2, 2): scaling the rows first, or the columns first, would leave a matrix whose one column of
// large units swamps the rows it meets. A row or column with no value but zeros keeps its scale.
// The scales are powers of two, so the exponent of a scaled entry is exactly the sum of its own and
// its scales'. With first_done, scaling.row_largest and scaling.column_largest hold the first
// sweep's largest exponents already. False when `sweeps` sweeps do not settle it (the scales are
// then as far as they went). A sweep that follows one whose every step was a single power of two is
// likely to settle, and makes E as it goes (values_made then tells that E, and whether its diagonal
// is a matching of large entries, are those of the final scales); small_steps says so of the last
// sweep (false before the first), and carries it from one call to the next that goes on with the
// same sweeps.
bool SparseLU::Impl::equilibrate(int sweeps, bool first_done, bool& small_steps) {
  const size_t N = static_cast<size_t>(n);
  scaling.row_largest.resize(N);
  scaling.column_largest.resize(N);
  bool settled = false;
  for (int sweep = 0; sweep < sweeps && !settled; ++sweep) {
    const bool values = small_steps;
    if (values) begin_values();
    if (sweep > 0 || !first_done) {
      std::fill(scaling.row_largest.begin(), scaling.row_largest.end(), kNoEntry);
      if (values) {
        columns<true, true>();
      } else {
        columns<true, false>();
      }
    }
    // Whether any step was taken, and any of more than one power of two,
    // gathered without a branch.
    unsigned moved = 0, large = 0;
    int* __restrict rx_ = scaling.row_exponents.data();
    int* __restrict cx_ = scaling.column_exponents.data();
    const int* __restrict rm = scaling.row_largest.data();
    const int* __restrict cm = scaling.column_largest.data();
    for (size_t k = 0; k < N; ++k) {
      const int r = half_way(rm[k] + rx_[k]), c = half_way(cm[k]);
      moved |= static_cast<unsigned>(r | c);
      large |= large_step(r) | large_step(c);
      rx_[k] += r;
      cx_[k] += c;
    }
    settled = moved == 0;
    small_steps = large == 0;
    values_made = values && settled;
  }
  return settled;
}

// Starts making E in the present scales: row_scales = 2^scaling.row_exponents and column_scales =
// 2^scaling.column_exponents, and E's diagonal a matching of large entries where it is pinned (else
// to be seen as E is made).
void SparseLU::Impl::begin_values(bool pinned) {
  const size_t N = static_cast<size_t>(n);
  // 2^e from its bits, for every scale at once; where one is not a
  // normal number, all again as pow2 makes them.
  const int* __restrict r = scaling.row_exponents.data();
  const int* __restrict c = scaling.column_exponents.data();
  double* __restrict sr = row_scales.data();
  double* __restrict sc = column_scales.data();
  unsigned outside = 0;
  for (size_t k = 0; k < N; ++k) {
    outside |= static_cast<unsigned>(static_cast<unsigned>(r[k] + 1022) > 2045u) |
               static_cast<unsigned>(static_cast<unsigned>(c[k] + 1022) > 2045u);
    sr[k] = normal_pow2(r[k]);
    sc[k] = normal_pow2(c[k]);
  }
  if (outside != 0) {
    for (size_t k = 0; k < N; ++k) {
      sr[k] = pow2(r[k]);
      sc[k] = pow2(c[k]);
    }
  }
  Ax.resize(kept.size());
  diagonal_matches = pinned;
}

// A sweep over the columns: with kMaxima, their largest exponents (into
// scaling.column_largest, and into scaling.row_largest those of the rows, but for their own
// scales); with kValues, the values of E (the kept values scaled by row_scales and column_scales,
// exact) and whether E's diagonal is a matching of large entries (each of at least 1/4).
template <bool kMaxima, bool kValues>
void SparseLU::Impl::columns() {
  const size_t N = static_cast<size_t>(n);
  const int* __restrict ap = Ap.data();
  const int* __restrict ai = Ai.data();
  const int16_t* __restrict e = exponents.data();
  const int* __restrict r = scaling.row_exponents.data();
  const int* __restrict cexp = scaling.column_exponents.data();
  int* __restrict rm = scaling.row_largest.data();
  int* __restrict cm = scaling.column_largest.data();
  const float* __restrict a1 = kept.data();
  const double* __restrict sr = row_scales.data();
  const double* __restrict scs = column_scales.data();
  double* __restrict out = Ax.data();
  bool all = true;
  for (size_t c = 0; c < N; ++c) {
    const int cc = cexp[c];
    int col = kNoEntry;
    const double sc = kValues ? scs[c] : 0.0;
    bool large_diagonal = false;
    const int q1 = ap[c + 1];
    for (int q = ap[c]; q < q1; ++q) {
      const int i = ai[q];
      if constexpr (kMaxima) {
        const int eq = e[q];
        rm[i] = std::max(rm[i], eq + cc);
        col = std::max(col, eq + r[i]);
      }
      if constexpr (kValues) {
        const double v = static_cast<double>(a1[q]) * sr[i] * sc;
        out[q] = v;
        large_diagonal = large_diagonal | ((static_cast<size_t>(i) == c) & (std::fabs(v) >= 0.25));
      }
    }
    if constexpr (kMaxima) cm[c] = col + cc;
    all = all & large_diagonal;
  }
  if constexpr (kValues) diagonal_matches = all;
}

// The scales' exponents scaling.row_exponents and scaling.column_exponents moved by the powers of
// two nearest to the scales that centre the binary exponents (ilogb) of every row's and column's
// nonzero entries of E on 0 (the least-squares scales, by a few sweeps of rows then columns): the
// same, but for one factor and the rounding, in any units of the equations and the variables, and
// near them after a few sweeps where units vary from one equation or variable to the next. Each
// step after the first columns' goes kOverRelaxation times as far as the sweep's own (successive
// over-relaxation): a sweep of rows then columns moves the scales only part of the way, so that
// three of them over-relaxed end nearer the least-squares scales than
// three plain ones, and the equilibration after them takes fewer sweeps
// and finds a matching of large entries more often. Each sweep's column
// step and the next sweep's row sums share one pass over the entries (a
// row's sum still adds its terms in the order of its columns).
constexpr double kOverRelaxation = 1.3;
void SparseLU::Impl::centre_exponents() {
  if (zeros) {
    centre<true>();
  } else {
    centre<false>();
  }
}

template <bool kZeros>
void SparseLU::Impl::centre() {
  constexpr int kSweeps = 3;
  const size_t N = static_cast<size_t>(n);
  centring.row_counts.assign(N, 0);
  centring.row_minus_reciprocals.resize(N);
  centring.column_minus_reciprocals.resize(N);
  centring.row_exponent_sums.assign(N, 0);
  centring.column_exponent_sums.resize(N);
  centring.row_scale_sums.resize(N);
  centring.row_log_scales.resize(N);
  centring.column_log_scales.resize(N);
  const int* __restrict ap = Ap.data();
  const int* __restrict ai = Ai.data();
  const int16_t* __restrict e = exponents.data();
  double* __restrict rs_ = centring.row_scale_sums.data();
  double* __restrict rl = centring.row_log_scales.data();
  double* __restrict cl = centring.column_log_scales.data();
  // Whether entry q is a zero, which no sum takes.
  auto zero = [e](int q) { return kZeros && e[q] == kZeroExponent; };
  // The sums of the entries' exponents in E (integers, exact in any
  // order) of each row (centring.row_exponent_sums) and column (centring.column_exponent_sums): a
  // row's or column's mean with the other side's scales is then that sum and the sum of those
  // scales over its entries.
  {
    int* __restrict rn_ = centring.row_counts.data();
    int* __restrict rx_ = centring.row_exponent_sums.data();
    const int* __restrict r = scaling.row_exponents.data();
    for (size_t c = 0; c < N; ++c) {
      int count = 0, sum = 0;
      const int cc = scaling.column_exponents[c] - 1, q1 = ap[c + 1];
      for (int q = ap[c]; q < q1; ++q) {
        if (zero(q)) continue;
        const int i = ai[q];
        const int v = e[q] + r[i] + cc;
        sum += v;
        rx_[i] += v;
        ++rn_[i];
        ++count;
      }
      centring.column_minus_reciprocals[c] = count > 0 ? -reciprocal(count) : 0.0;
      centring.column_exponent_sums[c] = sum;
    }
  }
  // A mean is its sum times -1/count (the same as minus the sum over the
  // count, the sign apart); a row or column with no nonzero entry gets 0.
  double* __restrict ri = centring.row_minus_reciprocals.data();
  const double* __restrict ci = centring.column_minus_reciprocals.data();
  for (size_t i = 0; i < N; ++i) {
    ri[i] = centring.row_counts[i] > 0 ? -reciprocal(centring.row_counts[i]) : 0.0;
    rl[i] = static_cast<double>(centring.row_exponent_sums[i]) * ri[i];
  }
  // Column c's scale s added to the sums of its rows' columns' scales.
  auto add_to_rows = [&](size_t c, double s) {
    const int q1 = ap[c + 1];
    for (int q = ap[c]; q < q1; ++q) {
      if (zero(q)) continue;
      rs_[ai[q]] += s;
    }
  };
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    const bool rows_next = sweep + 1 < kSweeps;
    if (rows_next) std::fill(centring.row_scale_sums.begin(), centring.row_scale_sums.end(), 0.0);
    for (size_t c = 0; c < N; ++c) {
      double t = 0.0;
      const int q1 = ap[c + 1];
      for (int q = ap[c]; q < q1; ++q) {
        if (zero(q)) continue;
        t += rl[ai[q]];
      }
      const double mean = (static_cast<double>(centring.column_exponent_sums[c]) + t) * ci[c];
      cl[c] = sweep == 0 ? mean : cl[c] + kOverRelaxation * (mean - cl[c]);
      // The column before's terms, while this one's division runs.
      if (rows_next && c > 0) add_to_rows(c - 1, cl[c - 1]);
    }
    if (!rows_next) continue;
    add_to_rows(N - 1, cl[N - 1]);
    for (size_t i = 0; i < N; ++i) {
      const double mean = (static_cast<double>(centring.row_exponent_sums[i]) + rs_[i]) * ri[i];
      rl[i] += kOverRelaxation * (mean - rl[i]);
    }
  }
  for (size_t k = 0; k < N; ++k) {
    scaling.row_exponents[k] += nearest(rl[k]);
    scaling.column_exponents[k] += nearest(cl[k]);
  }
}

// The kept values and their exponents (Keeping::entry) of the columns from
// c0 on, with the first sweep of the equilibration's largest exponents
// (every scale 1) into scaling.column_largest and, with kRows, scaling.row_largest; false at a
// value that is not finite.
template <bool kRepeats, bool kRows>
bool SparseLU::Impl::keep_values(const float* val, size_t c0) {
  const int* __restrict ap = Ap.data();
  const int* __restrict ai = Ai.data();
  int* __restrict rm = scaling.row_largest.data();
  const size_t N = static_cast<size_t>(n);
  Keeping keep = keeping(val);
  for (size_t c = c0; c < N; ++c) {
    int col = kNoEntry;
    const int q1 = ap[c + 1];
    for (int q = ap[c]; q < q1; ++q) {
      const int e = keep.entry<kRepeats>(q);
      if (e == kNotKept) return false;
      if constexpr (kRows) {
        const int i = ai[q];
        rm[i] = std::max(rm[i], e);
      }
      col = std::max(col, e);
    }
    scaling.column_largest[c] = col;
  }
  return true;
}

// The rows' largest exponents of the kept values (the first sweep of the
// equilibration, every scale 1) into scaling.row_largest.
void SparseLU::Impl::row_largest_exponents() {
  const size_t N = static_cast<size_t>(n);
  const int* __restrict ap = Ap.data();
  const int* __restrict ai = Ai.data();
  const int16_t* __restrict e = exponents.data();
  int* __restrict rm = scaling.row_largest.data();
  for (size_t c = 0; c < N; ++c)
    for (int q = ap[c]; q < ap[c + 1]; ++q) rm[ai[q]] = std::max<int>(rm[ai[q]], e[q]);
}

// Whether a column's first step of the equilibration is of more than a
// power of two.
bool SparseLU::Impl::large_first_step() const {
  const size_t N = static_cast<size_t>(n);
  unsigned large = 0;
  const int* __restrict cm = scaling.column_largest.data();
  for (size_t c = 0; c < N; ++c) large |= large_step(half_way(cm[c]));
  return large != 0;
}

// The kept values and their exponents from the values val, with the first
// sweep of the equilibration's largest exponents (every scale 1): false at
// a value that is not finite. The rows' largest exponents are left to a
// pass of their own where the last factorisation pinned its diagonal: a
// matrix in units mostly has a column whose first step is large, which
// decides the pinning alone. The values are then kept in the pinning's
// first pass, whose result (first, else kNotPassed) is taken where the
// pinning follows; rows tells whether the rows' largest exponents are
// made.
bool SparseLU::Impl::keep_with_first_sweep(const float* val, bool repeats, bool& rows,
                                           size_t& first) {
  const size_t nz = kept.size(), N = static_cast<size_t>(n);
  exponents.resize(nz);
  scaling.row_largest.assign(N, kNoEntry);
  scaling.column_largest.resize(N);
  zeros = false;
  rows = !pinned_last;
  pinned_last = false;
  first = kNotPassed;
  bool kept_ok = true;
  if (rows) {
    kept_ok = repeats ? keep_values<true, true>(val) : keep_values<false, true>(val);
  } else {
    first = pin_first(val, repeats);
    kept_ok = keep_from != static_cast<size_t>(kNotKept) &&
              (repeats ? keep_values<true, false>(val, keep_from)
                       : keep_values<false, false>(val, keep_from));
  }
  if (!kept_ok) return false;
  if (!rows && !large_first_step()) {
    row_largest_exponents();
    rows = true;
    first = kNotPassed;
  }
  return true;
}

// The exponents centred where the equilibration does not settle, then
// equilibrated again, so that it ends near the units of the matching.
void SparseLU::Impl::centre_and_equilibrate() {
  centre_exponents();
  bool centred_small = false;
  equilibrate(64, false, centred_small);
}

// The scales that equilibrate the kept values (their exponents and the
// first sweep's largest: rows and first as keep_with_first_sweep left
// them), and E made in them where a sweep or the pinning made it
// (values_made). The factors are the equilibrated matrix's, so that the
// library's pivoting and its estimates see entries of like size whatever
// the units of the equations and the variables: its largest entries
// equilibrated, and where those leave no matching of the rows to the
// columns through large entries (the units of a few equations or variables
// swamp the rest), brought into the units of its best matching, whose
// search is long from units far from its own (equilibrated).
void SparseLU::Impl::equilibrate_units(bool rows, size_t first) {
  scaling.row_exponents.assign(static_cast<size_t>(n), 0);
  scaling.column_exponents.assign(static_cast<size_t>(n), 0);
  row_scales.resize(static_cast<size_t>(n));
  column_scales.resize(static_cast<size_t>(n));
  values_made = false;
  bool small_steps = false;
  // Without the rows' maxima, a column's first step is large: the first
  // sweep neither settles nor takes small steps.
  bool settled = rows && equilibrate(1, true, small_steps);
  // Units that vary widely from one row or column to the next: undone
  // through the diagonal where it is the matrix's matching, else the
  // equilibration goes on and its exponents are centred where it does
  // not settle, then equilibrated again.
  if (!settled && !small_steps) {
    if (pin_diagonal(first)) {
      pinned_last = true;
    } else {
      if (!rows) {
        row_largest_exponents();
        equilibrate(1, true, small_steps);
      }
      centre_and_equilibrate();
    }
  } else if (!settled && !equilibrate(kQuickSweeps - 1, false, small_steps)) {
    centre_and_equilibrate();
  }
}

// E, equilibrated, into Ax and its scales into row_scales and
// column_scales, from the values val (summed into Ax where entries
// repeat), with the kept values: 0, or kNotFinite; rescaled tells whether
// E is in the units of its best matching.
int SparseLU::Impl::equilibrated(const float* val, bool repeats, bool& rescaled) {
  bool rows = true;
  size_t first = kNotPassed;
  if (!keep_with_first_sweep(val, repeats, rows, first)) return kNotFinite;
  equilibrate_units(rows, first);
  if (!values_made) {
    begin_values();
    columns<false, true>();
  }
  if (!large_matching()) {
    rescaled = match_scale(Ax);
    matching_scalings += rescaled ? 1 : 0;
  }
  return 0;
}

}  // namespace kv
