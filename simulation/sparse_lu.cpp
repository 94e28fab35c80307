// The sparse LU adapter: the library (KLU) factorises and solves in double
// precision; the matrix is kept in the caller's single-precision arrays in
// the layout the residual checks read (see sparse_lu.hpp).
#include "simulation/sparse_lu.hpp"

#include <klu.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modules/simulation_tables.hpp"

namespace kv {

namespace {

// Corrections of the refinement below this part of the solution's largest
// element no longer change a single-precision result.
constexpr double kRefineTol = 0x1p-24;

int at(std::span<const int> v, int pos1) { return v[static_cast<size_t>(pos1 - 1)]; }

// The largest order whose rank is worked out densely after a numerically
// singular verdict (10 MB of work space); above it the rank is not known.
constexpr int kDenseRankMax = 1100;

// A residual, or a step of the rank's elimination, is rounding when it is
// no more than n ulps of what its computation carried: for the residuals
// E y of a vector y found with the factors L U, the largest of (|E| |y|)_i
// and (|L| |U| |y|)_i; for the step k of the rank's QR, |r_11|.
double rank_tolerance(int n) { return static_cast<double>(n) * 0x1p-52; }

// The rank of the n x n matrix in compressed columns (Ap, Ai, Ax), whose
// units are balanced: Householder QR with column pivoting in double
// precision, each step taking the column of largest norm left; the rank is
// the number of steps whose |r_kk| exceeds the rank tolerance of |r_11|,
// the largest column's norm. An exact dependency leaves columns whose norms
// are the rounding of the steps before, well below it.
int qr_rank(int n, const std::vector<int>& Ap, const std::vector<int>& Ai,
            const std::vector<double>& Ax) {
  const size_t N = static_cast<size_t>(n);
  std::vector<double> a(N * N, 0.0);  // by columns
  for (size_t c = 0; c < N; ++c)
    for (int q = Ap[c]; q < Ap[c + 1]; ++q)
      a[c * N + static_cast<size_t>(Ai[static_cast<size_t>(q)])] = Ax[static_cast<size_t>(q)];
  std::vector<double> norm(N), first(N), v(N);
  auto column_norm = [&](size_t j, size_t from) {
    double s = 0.0;
    for (size_t i = from; i < N; ++i) s += a[j * N + i] * a[j * N + i];
    return s;
  };
  for (size_t j = 0; j < N; ++j) norm[j] = first[j] = column_norm(j, 0);
  const double tol = rank_tolerance(n);
  double r11 = 0.0;
  int rank = 0;
  for (size_t k = 0; k < N; ++k) {
    size_t p = k;
    for (size_t j = k + 1; j < N; ++j)
      if (norm[j] > norm[p]) p = j;
    if (p != k) {
      std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(k * N),
                       a.begin() + static_cast<std::ptrdiff_t>((k + 1) * N),
                       a.begin() + static_cast<std::ptrdiff_t>(p * N));
      std::swap(norm[k], norm[p]);
      std::swap(first[k], first[p]);
    }
    double* x = &a[k * N];
    const double len = std::sqrt(column_norm(k, k));
    if (k == 0) r11 = len;
    if (!(len > tol * r11) || len == 0.0) break;
    ++rank;
    // v = x - alpha e_k, alpha = -sign(x_k) len: H x = alpha e_k.
    const double alpha = x[k] >= 0.0 ? -len : len;
    for (size_t i = k; i < N; ++i) v[i] = x[i];
    v[k] -= alpha;
    const double vv = -alpha * v[k];  // v'v / 2
    for (size_t j = k + 1; j < N; ++j) {
      double* y = &a[j * N];
      double d = 0.0;
      for (size_t i = k; i < N; ++i) d += v[i] * y[i];
      const double f = d / vv;
      for (size_t i = k; i < N; ++i) y[i] -= f * v[i];
      // The norm of what is left below row k, recomputed when cancellation
      // has eaten most of it.
      norm[j] -= y[k] * y[k];
      if (norm[j] <= 0x1p-26 * first[j]) {
        norm[j] = column_norm(j, k + 1);
        first[j] = norm[j];
      }
    }
  }
  return rank;
}

// Spreads of the pivots of the equilibrated matrix's factors (the
// library's cheap reciprocal condition estimate): at or above the first the
// factors show a matrix far from singular; below it the growth of one
// solve, and below the second the library's condition estimate, decide
// whether a null vector is sought.
constexpr double kPivotSpreadSound = 0x1p-4;
constexpr double kPivotSpreadCheck = 0x1p-12;

// Sweeps of the equilibration that settle a matrix whose units vary little
// (the last finds nothing to change); one that takes more has its
// exponents centred, and is equilibrated again. One whose first sweep
// takes a step of more than a power of two has its diagonal pinned
// instead where that leaves no entry large.
constexpr int kQuickSweeps = 2;

// The exponent below which every entry of E must come out where the scales
// pin its diagonal to [1/2, 1) (its entries then below 32): more room than
// the equilibration's 2, since one pass leaves each row's scale within a
// few powers of two of its neighbours' (an entry half its column's
// diagonal, a quarter of its row's, can come out at 16 or more).
constexpr int kPinnedExponent = 5;
// How far the pinning lets a row's scale go past the one that brings the
// largest entry beside the diagonal, on either side, to the diagonal's
// size (powers of two): an entry of E up to 8 times its diagonal.
constexpr double kPinSlack = 3;
// Which leaves the largest entry above the diagonal below the pinning's
// bound wherever no scale is held below the slack (see pin_pass).
static_assert(kPinSlack + 1 < kPinnedExponent);
// The largest exponent of a pinned scale (single-precision entries and
// their units need a few hundred at most, and E stays finite).
constexpr double kPinnedRange = 512;

// A residual of inverse iteration above this part of what it carried shows
// a matrix far from singular: near one, one step brings it to rounding.
constexpr double kFarFromSingular = 0x1p-20;

// A condition estimate of the equilibrated matrix above which its rounding
// may reach a singular matrix within n ulps of its entries: the null
// vector decides.
double condition_threshold(int n) { return 1.0 / (16.0 * n * rank_tolerance(n)); }

// 2^e for e in [-1022, 1023], a normal number, from its bits alone.
double normal_pow2(int e) {
  return std::bit_cast<double>(static_cast<uint64_t>(static_cast<int64_t>(e) + 1023) << 52);
}
// 2^e, made from its bits where it is a normal number (ldexp's value, at a
// fraction of its cost in the scaling's sweeps).
double pow2(int e) {
  if (e < -1022 || e > 1023) return std::ldexp(1.0, e);
  return normal_pow2(e);
}

// The exponent frexp gives m > 0 (m in [2^(e-1), 2^e)), read from its bits
// where m is a normal number.
int frexp_exponent(double m) {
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
int half_way(int e) {
  // -floor(e / 2): -(e / 2) for e >= 0 and (1 - e) / 2 below; with no
  // branch, so that the sweeps' loops over the rows and columns run several
  // at a time.
  return -(e >> 1) & -static_cast<int>(e > kHasEntries);
}

// 1 where a sweep's step k is of more than one power of two, else 0.
unsigned large_step(int k) { return static_cast<unsigned>(static_cast<unsigned>(k + 1) > 2u); }

// std::lround of x, halves away from zero, for |x| well within the range
// of an int (the library call costs more than the scaling's sweeps).
int nearest(double x) {
  int k = static_cast<int>(x);                  // toward zero
  const double f = x - static_cast<double>(k);  // exact
  return k + static_cast<int>(f >= 0.5) - static_cast<int>(f <= -0.5);
}

// The pinning's scales of one row and its column from the row's log2
// scale x and the exponent d of its diagonal: the row's rounded (nearest,
// held within +-kPinnedRange, so within an int's range where the pinning
// is left) into rc, its column's -d - rc into cc; whether |x| or |x + d|
// is not below kPinnedRange.
unsigned round_pinned(double x, int d, int& rc, int& cc) {
  const unsigned out = static_cast<unsigned>(!(std::fabs(x) < kPinnedRange)) |
                       static_cast<unsigned>(!(std::fabs(x + d) < kPinnedRange));
  rc = nearest(std::min(std::max(x, -kPinnedRange), kPinnedRange));
  cc = -d - rc;
  return out;
}

// The same of the log2 scales x(0..N-1) of the rows and the
// exponents d of its diagonal: each row's rounded (nearest, held within
// +-kPinnedRange) into pr, its column's -d - pr into to, and both as powers
// of two into sr and sc; whether any |x| or |x + d| is not below
// kPinnedRange (the scales are then left, and may be returned before all
// are made). Where the processor has SSE2,
// two columns at a time by the same operations as the loop that takes the
// last (in a pass that no compiler here vectorises: it mixes the types).
unsigned round_pinned(size_t N, const double* __restrict x, const int* __restrict d,
                      int* __restrict pr, int* __restrict to, double* __restrict sr,
                      double* __restrict sc) {
  constexpr double range = kPinnedRange;
  size_t c = 0;
  unsigned out = 0;
#if defined(__SSE2__)
  const __m128d r = _mm_set1_pd(range), minus_r = _mm_set1_pd(-range);
  const __m128d half = _mm_set1_pd(0.5), minus_half = _mm_set1_pd(-0.5);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  const __m128i bias = _mm_set1_epi32(1023), zero = _mm_setzero_si128();
  __m128d wide = _mm_setzero_pd();
  // (Looked at after every 64 columns: a drift takes the scales of a
  // large matrix out of range within its first few hundred, and the line
  // then taken away makes all again.)
  for (size_t next = 0; c + 2 <= N; c += 2) {
    if (c == next) {
      if (_mm_movemask_pd(wide) != 0) return 1;
      next += 64;
    }
    const __m128d v = _mm_loadu_pd(x + c);
    const __m128i di = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + c));
    const __m128d dv = _mm_cvtepi32_pd(di);
    wide = _mm_or_pd(wide, _mm_or_pd(_mm_cmpnlt_pd(_mm_and_pd(v, magnitude), r),
                                     _mm_cmpnlt_pd(_mm_and_pd(_mm_add_pd(v, dv), magnitude), r)));
    // std::min(std::max(v, -range), range), NaN kept as they keep it.
    const __m128d held = _mm_min_pd(r, _mm_max_pd(minus_r, v));
    const __m128i k = _mm_cvttpd_epi32(held);
    const __m128d f = _mm_sub_pd(held, _mm_cvtepi32_pd(k));
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(f, half)), 0x08);
    const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(f, minus_half)), 0x08);
    const __m128i rc = _mm_add_epi32(_mm_sub_epi32(k, up), down);
    const __m128i cc = _mm_sub_epi32(_mm_sub_epi32(zero, di), rc);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pr + c), rc);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + c), cc);
    _mm_storeu_pd(sr + c, _mm_castsi128_pd(_mm_slli_epi64(
                              _mm_unpacklo_epi32(_mm_add_epi32(rc, bias), zero), 52)));
    _mm_storeu_pd(sc + c, _mm_castsi128_pd(_mm_slli_epi64(
                              _mm_unpacklo_epi32(_mm_add_epi32(cc, bias), zero), 52)));
  }
  out = static_cast<unsigned>(_mm_movemask_pd(wide) != 0);
#endif
  for (; c < N; ++c) {
    out |= round_pinned(x[c], d[c], pr[c], to[c]);
    sr[c] = normal_pow2(pr[c]);
    sc[c] = normal_pow2(to[c]);
  }
  return out;
}

// The exponent frexp gives a finite f other than 0, read from its bits
// where f is a normal number.
int float_exponent(float f) {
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
double reciprocal(int k) {
  return k < kReciprocals ? kReciprocalTable.v[static_cast<size_t>(k)] : 1.0 / k;
}

// The largest magnitude of v(0..n-1); NaN when any element is NaN.
double max_abs(const double* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double a = std::fabs(v[i]);
    if (std::isnan(a)) return a;
    s = std::max(s, a);
  }
  return s;
}

}  // namespace

// The exponent of what Keeping::entry keeps from a value that is not
// finite: none is kept.
constexpr int kNotKept = INT32_MAX;

// Where the factorisation keeps its matrix's values: the given values
// (val, which the pattern's entries read at first) or, where entries
// repeat, their sums (sums), into the kept values (out, in single
// precision) and their exponents (ex); zeros is set at a kept value that
// is zero.
struct Keeping {
  const float* val;
  const double* sums;
  const int* first;
  float* out;
  int16_t* ex;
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
    ex[q] = static_cast<int16_t>(e);
    return e;
  }
};

struct SparseLU::Impl {
  QGMNZ* needs = nullptr;
  klu_common common{};
  klu_symbolic* symbolic = nullptr;
  klu_numeric* numeric = nullptr;
  int n = 0;
  int ne = 0;  // entries given to the analysis
  // The analysed pattern in compressed columns (repeated entries merged,
  // rows ascending in each column) and, where entries repeat, where each
  // given entry went (left as scratch when the analysis is dropped).
  std::vector<int> Ap, Ai, map;
  // The powers of two that equilibrate the matrix: the factors are those of
  // E = diag(rs) A diag(cs), whose every entry is below 2 and whose every
  // row and column has one of at least 1/4 (or, where its diagonal is
  // pinned, whose diagonal is in [1/2, 1) and every entry below 32).
  std::vector<double> rs, cs;
  size_t peak = 0;
  long long solves = 0;
  long long dense_ranks = 0;        // ranks worked out densely
  long long matching_scalings = 0;  // factorisations in the matching's units
  // Scratch of the solves.
  std::vector<double> xb, rb, acc;
  std::vector<int> eqpos;
  // Scratch of the pattern's build: where each column starts (N+1), where
  // its next entry goes, and, where a column's rows are out of order or
  // repeat, the entries by columns (the row in the high half, the given
  // entry's place in the low).
  std::vector<int> colstart, colfill;
  std::vector<uint64_t> bycol;
  // The first given entry of each entry of the pattern (what the
  // factorisation reads where no entry is repeated).
  std::vector<int> first_entry;
  // Scratch of the factorisation, pattern order: the summed values, scaled
  // into E before the library gets them; the same rounded to single
  // precision (the kept matrix); the frexp exponents of those
  // (kZeroExponent for a zero).
  std::vector<double> Ax;
  std::vector<float> kept;
  std::vector<int16_t> ex;
  // Exponents of the scales while the scaling runs (rs = 2^re, cs = 2^ce),
  // and the largest exponents of E's rows and columns in a sweep (the rows'
  // without their own scale).
  std::vector<int> re, ce, rmax, cmax;
  // Whether E (Ax), and whether its diagonal is a matching of large
  // entries, are made in the final scales; whether a kept value is zero.
  bool values_made = false, zeros = false;
  // The columns from this on are still to be kept where the pinning's
  // first pass kept the values (kNotKept at a value not finite).
  size_t keep_from = 0;
  Keeping keeping(const float* val) {
    return Keeping{val, Ax.data(), first_entry.data(), kept.data(), ex.data(), zeros};
  }
  // Scratch of the centring: the sums of each column's and each row's
  // exponents in E then, the rows' numbers of nonzero entries, -1/that
  // number of each row and column (0 for none), the sums of the other
  // side's scales over each row, and the least-squares scales of the rows
  // and columns.
  std::vector<int> cx, rn, rx;
  std::vector<double> rinv, cinv, rsum, rlog, clog;
  // Scratch of the diagonal's pinning: the exponents of its scales while it
  // is tried (it takes rn, rsum, rlog and clog of the centring's too).
  std::vector<int> pin_re, pin_ce;
  // The least of the estimates each row has had from the columns before
  // it (+inf for none) while the diagonal is pinned.
  std::vector<double> pin_least;
  // Scratch of the pinning where rows start sets of units of their own
  // (see pin_pass).
  std::vector<int> pin_set, pin_start;
  // The least row of the columns from each on, where the pinning looks
  // for the rows at which the matrix splits.
  std::vector<int> pin_lowest;
  // Scratch of the matching through large entries: each row's column and
  // each column's row (-1 free).
  std::vector<int> lm_col, lm_row;
  // Scratch of E's values in pinned scales: 1 at each column's first
  // entry but the first column's, else 0 (pattern order).
  std::vector<uint8_t> col_starts;
  bool lm_all = false;  // E's diagonal is a matching of large entries
  // Scratch of MA48B's layout: the entries above the pivot, before they
  // follow those on and below it.
  std::vector<float> upA;
  std::vector<int> upI;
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

  void drop_numeric() {
    if (numeric) klu_free_numeric(&numeric, &common);
    numeric = nullptr;
  }
  void drop() {
    drop_numeric();
    if (symbolic) klu_free_symbolic(&symbolic, &common);
    symbolic = nullptr;
    n = 0;
    ne = 0;
  }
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
  // After an analysis: the build's scratch, and of map and first_entry the
  // one the factorisation does not read.
  void trim_after_analysis() {
    if (Ai.size() <= kKeptScratch) return;
    release(colstart, colfill, bycol);
    if (Ai.size() == static_cast<size_t>(ne)) {
      release(map);
    } else {
      release(first_entry);
    }
  }
  // After a factorisation: its scratch.
  void trim_after_factors() {
    if (Ai.size() <= kKeptScratch) return;
    release(Ax, kept, ex, re, ce, rmax, cmax, cx, rn, rx, rinv, cinv, rsum, rlog, clog, lm_col,
            lm_row, upA, upI, pin_re, pin_ce, pin_least, pin_set, pin_start, pin_lowest,
            col_starts);
  }
  // f applied to every array of m (an Impl, const or not): the scratch
  // above and the pattern, scales and solves.
  template <class M, class F>
  static void each_array(M& m, F f) {
    f(m.Ap, m.Ai, m.map, m.rs, m.cs, m.xb, m.rb, m.acc, m.eqpos, m.colstart, m.colfill,
      m.first_entry, m.bycol, m.Ax, m.kept, m.ex, m.re, m.ce, m.rmax, m.cmax, m.cx, m.rn, m.rx,
      m.rinv, m.cinv, m.rsum, m.rlog, m.clog, m.lm_col, m.lm_row, m.upA, m.upI, m.pin_re, m.pin_ce,
      m.pin_least, m.pin_set, m.pin_start, m.pin_lowest, m.col_starts);
  }
  // Before the analysis of a pattern of entries entries: where the arrays
  // were sized for a pattern many times as large, they are released, so that
  // the memory held follows the matrix, and a small matrix's arrays come
  // from the heap together rather than each from pages of its own.
  void fit_arrays(size_t entries) {
    if (Ai.capacity() <= kKeptScratch || entries >= Ai.capacity() / 4) return;
    each_array(*this, [](auto&... v) { release(v...); });
  }
  // The bytes of the arrays.
  size_t bytes() const {
    size_t b = 0;
    each_array(*this, [&b](const auto&... v) {
      b = ((v.capacity() * sizeof(typename std::decay_t<decltype(v)>::value_type)) + ...);
    });
    return b;
  }
  // The run's figures raised to arrays of entries entries and of factors
  // factor entries.
  void need(int64_t entries, int64_t factors) {
    auto raise = [](int32_t& figure, int64_t v) {
      figure = static_cast<int32_t>(std::max<int64_t>(figure, std::min<int64_t>(v, INT32_MAX)));
    };
    raise(needs->NEEDNZ2, entries);
    raise(needs->NEEDNZ, std::max(entries, factors));
    raise(needs->NEEDNZ1, std::max(entries, factors));
  }

  // b (double, length n) := solution of A b = b or A' b = b, through the
  // factors of E (A x = b is E (x / cs) = rs b, A' x = b is E' (x / rs) =
  // cs b; the scales are powers of two, so exact); false when the library
  // fails.
  bool solve(double* b, bool trans) {
    ++solves;
    const std::vector<double>& in = trans ? cs : rs;
    const std::vector<double>& out = trans ? rs : cs;
    for (int i = 0; i < n; ++i) b[i] *= in[static_cast<size_t>(i)];
    const int ok = trans ? klu_tsolve(symbolic, numeric, n, 1, b, &common)
                         : klu_solve(symbolic, numeric, n, 1, b, &common);
    for (int i = 0; i < n; ++i) b[i] *= out[static_cast<size_t>(i)];
    return ok != 0;
  }

  // The scales' exponents re and ce equilibrated on the entries' exponents
  // ex (E = diag(2^re) A diag(2^ce), A the kept values). Rows and columns
  // are scaled together by the square roots of their largest entries (in
  // powers of two) until every largest entry is within [1/2, 2): scaling
  // the rows first, or the columns first, would leave a matrix whose one
  // column of large units swamps the rows it meets. A row or column with no
  // value but zeros keeps its scale. The scales are powers of two, so the
  // exponent of a scaled entry is exactly the sum of its own and its
  // scales'. With first_done, rmax and cmax hold the first sweep's largest
  // exponents already. False when `sweeps` sweeps do not settle it (the
  // scales are then as far as they went). A sweep that follows one whose
  // every step was a single power of two is likely to settle, and makes E
  // as it goes (values_made then tells that E, and whether its diagonal is
  // a matching of large entries, are those of the final scales); small_steps
  // says so of the last sweep (false before the first), and carries it from
  // one call to the next that goes on with the same sweeps.
  bool equilibrate(int sweeps, bool first_done, bool& small_steps) {
    const size_t N = static_cast<size_t>(n);
    rmax.resize(N);
    cmax.resize(N);
    bool settled = false;
    for (int sweep = 0; sweep < sweeps && !settled; ++sweep) {
      const bool values = small_steps;
      if (values) begin_values();
      if (sweep > 0 || !first_done) {
        std::fill(rmax.begin(), rmax.end(), kNoEntry);
        if (values) {
          columns<true, true>();
        } else {
          columns<true, false>();
        }
      }
      // Whether any step was taken, and any of more than one power of two,
      // gathered without a branch.
      unsigned moved = 0, large = 0;
      int* __restrict rx_ = re.data();
      int* __restrict cx_ = ce.data();
      const int* __restrict rm = rmax.data();
      const int* __restrict cm = cmax.data();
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

  // Starts making E in the present scales: rs = 2^re and cs = 2^ce, and
  // E's diagonal a matching of large entries where it is pinned (else to be
  // seen as E is made).
  void begin_values(bool pinned = false) {
    const size_t N = static_cast<size_t>(n);
    // 2^e from its bits, for every scale at once; where one is not a
    // normal number, all again as pow2 makes them.
    const int* __restrict r = re.data();
    const int* __restrict c = ce.data();
    double* __restrict sr = rs.data();
    double* __restrict sc = cs.data();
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
    lm_all = pinned;
  }

  // A sweep over the columns: with kMaxima, their largest exponents (into
  // cmax, and into rmax those of the rows, but for their own scales); with
  // kValues, the values of E (the kept values scaled by rs and cs, exact)
  // and whether E's diagonal is a matching of large entries (each of at
  // least 1/4).
  template <bool kMaxima, bool kValues>
  void columns() {
    const size_t N = static_cast<size_t>(n);
    const int* __restrict ap = Ap.data();
    const int* __restrict ai = Ai.data();
    const int16_t* __restrict e = ex.data();
    const int* __restrict r = re.data();
    const int* __restrict cexp = ce.data();
    int* __restrict rm = rmax.data();
    int* __restrict cm = cmax.data();
    const float* __restrict a1 = kept.data();
    const double* __restrict sr = rs.data();
    const double* __restrict scs = cs.data();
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
          large_diagonal =
              large_diagonal | ((static_cast<size_t>(i) == c) & (std::fabs(v) >= 0.25));
        }
      }
      if constexpr (kMaxima) cm[c] = col + cc;
      all = all & large_diagonal;
    }
    if constexpr (kValues) lm_all = all;
  }

  // E's values where its diagonal is pinned (a matching already), and
  // whether every entry is below 2^kPinnedExponent. Where columns hold
  // fewer than three entries on average, in one pass over the entries
  // rather than a loop over each column's few, whose ends no processor
  // foresees: each entry's column followed by the places where columns
  // start (col_starts), no column being empty where its diagonal is
  // pinned.
  bool pinned_entries() {
    const size_t N = static_cast<size_t>(n), nz = kept.size();
    const int* __restrict ap = Ap.data();
    const int* __restrict ai = Ai.data();
    const float* __restrict a1 = kept.data();
    const double* __restrict sr = rs.data();
    const double* __restrict scs = cs.data();
    double* __restrict out = Ax.data();
    const double limit = pow2(kPinnedExponent);
    unsigned large = 0;
    auto entry = [&](size_t q, double sc) {
      const double v = static_cast<double>(a1[q]) * sr[ai[q]] * sc;
      out[q] = v;
      large |= static_cast<unsigned>(std::fabs(v) >= limit);
    };
    if (nz >= 3 * N) {
      for (size_t c = 0; c < N; ++c)
        for (size_t q = static_cast<size_t>(ap[c]); q < static_cast<size_t>(ap[c + 1]); ++q)
          entry(q, scs[c]);
      return large == 0;
    }
    col_starts.assign(nz, 0);
    uint8_t* __restrict starts = col_starts.data();
    for (size_t c = 1; c < N; ++c) starts[ap[c]] = 1;
    size_t c = 0;
    for (size_t q = 0; q < nz; ++q) {
      c += starts[q];
      entry(q, scs[c]);
    }
    return large == 0;
  }

  // Ex (pattern order) scaled by powers of two, rows by sr and columns by
  // sc, which rs and cs take in.
  void apply_scales(std::vector<double>& Ex, const std::vector<double>& sr,
                    const std::vector<double>& sc) {
    for (size_t c = 0; c < static_cast<size_t>(n); ++c) {
      rs[c] *= sr[c];
      cs[c] *= sc[c];
      for (int q = Ap[c]; q < Ap[c + 1]; ++q)
        Ex[static_cast<size_t>(q)] *= sr[static_cast<size_t>(Ai[static_cast<size_t>(q)])] * sc[c];
    }
  }

  // The scales' exponents re and ce moved by the powers of two nearest to
  // the scales that centre the binary exponents (ilogb) of every row's and
  // column's nonzero entries of E on 0 (the least-squares scales, by a few
  // sweeps of rows then columns): the same, but for one factor and the
  // rounding, in any units of the equations and the variables, and near
  // them after a few sweeps where units vary from one equation or variable
  // to the next. Each step after the first columns' goes kOverRelaxation
  // times as far as the sweep's own (successive over-relaxation): a sweep
  // of rows then columns moves the scales only part of the way, so that
  // three of them over-relaxed end nearer the least-squares scales than
  // three plain ones, and the equilibration after them takes fewer sweeps
  // and finds a matching of large entries more often. Each sweep's column
  // step and the next sweep's row sums share one pass over the entries (a
  // row's sum still adds its terms in the order of its columns).
  static constexpr double kOverRelaxation = 1.3;
  void centre_exponents() {
    if (zeros) {
      centre<true>();
    } else {
      centre<false>();
    }
  }
  template <bool kZeros>
  void centre() {
    constexpr int kSweeps = 3;
    const size_t N = static_cast<size_t>(n);
    rn.assign(N, 0);
    rinv.resize(N);
    cinv.resize(N);
    rx.assign(N, 0);
    cx.resize(N);
    rsum.resize(N);
    rlog.resize(N);
    clog.resize(N);
    const int* __restrict ap = Ap.data();
    const int* __restrict ai = Ai.data();
    const int16_t* __restrict e = ex.data();
    double* __restrict rs_ = rsum.data();
    double* __restrict rl = rlog.data();
    double* __restrict cl = clog.data();
    // Whether entry q is a zero, which no sum takes.
    auto zero = [e](int q) { return kZeros && e[q] == kZeroExponent; };
    // The sums of the entries' exponents in E (integers, exact in any
    // order) of each row (rx) and column (cx): a row's or column's mean
    // with the other side's scales is then that sum and the sum of those
    // scales over its entries.
    {
      int* __restrict rn_ = rn.data();
      int* __restrict rx_ = rx.data();
      const int* __restrict r = re.data();
      for (size_t c = 0; c < N; ++c) {
        int count = 0, sum = 0;
        const int cc = ce[c] - 1, q1 = ap[c + 1];
        for (int q = ap[c]; q < q1; ++q) {
          if (zero(q)) continue;
          const int i = ai[q];
          const int v = e[q] + r[i] + cc;
          sum += v;
          rx_[i] += v;
          ++rn_[i];
          ++count;
        }
        cinv[c] = count > 0 ? -reciprocal(count) : 0.0;
        cx[c] = sum;
      }
    }
    // A mean is its sum times -1/count (the same as minus the sum over the
    // count, the sign apart); a row or column with no nonzero entry gets 0.
    double* __restrict ri = rinv.data();
    const double* __restrict ci = cinv.data();
    for (size_t i = 0; i < N; ++i) {
      ri[i] = rn[i] > 0 ? -reciprocal(rn[i]) : 0.0;
      rl[i] = static_cast<double>(rx[i]) * ri[i];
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
      if (rows_next) std::fill(rsum.begin(), rsum.end(), 0.0);
      for (size_t c = 0; c < N; ++c) {
        double t = 0.0;
        const int q1 = ap[c + 1];
        for (int q = ap[c]; q < q1; ++q) {
          if (zero(q)) continue;
          t += rl[ai[q]];
        }
        const double mean = (static_cast<double>(cx[c]) + t) * ci[c];
        cl[c] = sweep == 0 ? mean : cl[c] + kOverRelaxation * (mean - cl[c]);
        // The column before's terms, while this one's division runs.
        if (rows_next && c > 0) add_to_rows(c - 1, cl[c - 1]);
      }
      if (!rows_next) continue;
      add_to_rows(N - 1, cl[N - 1]);
      for (size_t i = 0; i < N; ++i) {
        const double mean = (static_cast<double>(rx[i]) + rs_[i]) * ri[i];
        rl[i] += kOverRelaxation * (mean - rl[i]);
      }
    }
    for (size_t k = 0; k < N; ++k) {
      re[k] += nearest(rl[k]);
      ce[k] += nearest(cl[k]);
    }
  }

  // Scales whose every diagonal entry of E is in [1/2, 1), found in one
  // pass over the columns in order: the log2 scale u of row c is the mean of
  // its entries' estimates before the diagonal, each the u that brings the
  // entry to the size of its column's diagonal (rows above c in column c,
  // columns left of c in row c), kept near the estimates of its largest
  // entries (see pin_pass), and column c's scale brings the diagonal
  // to [1/2, 1). Where the diagonal is the matrix's matching (a banded
  // matrix's, say), the units of the equations and the variables leave no
  // trace in E, however widely they vary from one row or column to the
  // next: each row's estimates come from its neighbours, whose units are
  // already undone. Taken, with E made, where every entry of E comes out
  // below 2^kPinnedExponent; false, with the scales and E as they were (E
  // to be made), where a diagonal entry is missing or zero or an entry
  // would be larger (the check of the entries above the diagonal ends the
  // pass early, as it does at once for a matrix whose diagonal is not its
  // matching).
  // With first, the pinning goes on from what its first pass returned
  // (pin_first), which kept the values as it went.
  static constexpr size_t kNotPassed = ~size_t{0} - 1;
  bool pin_diagonal(size_t first = kNotPassed) {
    if (zeros) return pin<true>(first);
    return pin<false>(first);
  }
  // The pinning's scratch, before its first pass.
  void pin_begin() {
    const size_t N = static_cast<size_t>(n);
    rlog.resize(N);
    rsum.assign(N, 0.0);
    rn.assign(N, 0);
    pin_least.assign(N, INFINITY);
    pin_re.resize(N);
    pin_ce.resize(N);
  }
  // The pinning's first pass, which keeps the values (Keeping::entry) and the
  // columns' largest exponents (cmax) as it goes: what the pass returns,
  // and the columns from keep_from on still to keep; kNotKept in keep_from
  // at a value that is not finite. Kept in the same pass, the values cost
  // little beside the pass's chain of each row's scale on the rows
  // before.
  size_t pin_first(const float* val, bool repeats) {
    pin_begin();
    keep_from = 0;
    return repeats ? pin_pass<true, false, true, true>(0, val)
                   : pin_pass<true, false, false, true>(0, val);
  }
  template <bool kZeros>
  bool pin(size_t first) {
    const size_t N = static_cast<size_t>(n);
    size_t at = first;
    if (first == kNotPassed) {
      pin_begin();
      at = pin_pass<kZeros, false>(0);
    }
    if (at < N) at = pin_pass<kZeros, true>(at);
    if (at != N) return false;
    double* __restrict u = rlog.data();
    int* __restrict pr = pin_re.data();
    int* __restrict pc = pin_ce.data();
    // Each row's scale is rounded to a power of two, and its column's
    // brings the diagonal to [1/2, 1): as the pass left them, where all
    // are within the range of any units of single-precision entries.
    cx.resize(N);
    if (round_pinned(N, u, pc, pr, cx.data(), rs.data(), cs.data()) == 0) {
      pin_ce.swap(cx);
      return pinned_values(true);
    }
    // Else entries that lean one way from the diagonal (those below it
    // larger than those above, say) look to the pass like units that grow
    // from one row to the next, and its scales drift along the columns, out
    // of range of a large matrix. No entry of E shows a drift, slow from
    // one row to its neighbours; it is taken away as the moving straight
    // line of u + d/2 fitted over 2 kDrift + 1 columns (fewer where the
    // matrix has fewer), in which the units themselves average out (u
    // being minus the row's units and d their sum with the column's, but
    // for the drift and the sizes of the entries). The window keeps its
    // width at the ends of the matrix, moved inward, and the line is taken
    // at the column itself: a mean over a window that is not centred on
    // the column would leave there as much of a steep drift as the window
    // is off centre.
    constexpr size_t kDrift = 256;
    rsum.resize(N + 1);
    clog.resize(N + 1);
    double* __restrict sum = rsum.data();
    double* __restrict moment = clog.data();
    double t = 0.0, tm = 0.0;
    for (size_t c = 0; c < N; ++c) {
      sum[c] = t;
      moment[c] = tm;
      const double y = u[c] + 0.5 * pc[c];
      t += y;
      tm += static_cast<double>(static_cast<int64_t>(c)) * y;
    }
    sum[N] = t;
    moment[N] = tm;
    const size_t width = std::min(N, 2 * kDrift + 1);
    const double m = static_cast<double>(width), per_column = 1.0 / m;
    // 1 over the sum of squares of the columns' distances from the
    // window's middle (0 for a window of one column, which has no slope).
    const double per_spread = width > 1 ? 12.0 / (m * (m * m - 1.0)) : 0.0;
    // Scales still beyond range show a drift that was not taken away.
    // (Whether one is, gathered in each loop's own register: one flag of
    // the pass's would be read and written through memory at every
    // column.)
    auto take_away = [&](size_t c, double line) {
      return round_pinned(u[c] - line, pc[c], pr[c], pc[c]);
    };
    // The lines at the columns whose window is not centred on them (at the
    // ends of the matrix, or all of one narrower than the window): the
    // window of each end is the same for all of its columns.
    auto at_an_end = [&](size_t from, size_t to, size_t lo) {
      const size_t hi = lo + width;
      const double middle = 0.5 * static_cast<double>(lo + hi - 1);
      const double s0 = sum[hi] - sum[lo], mean = s0 * per_column;
      const double slope = (moment[hi] - moment[lo] - middle * s0) * per_spread;
      unsigned out = 0;
      for (size_t c = from; c < to; ++c)
        out |= take_away(c, mean + slope * (static_cast<double>(static_cast<int64_t>(c)) - middle));
      return out;
    };
    // Columns kDrift to N - kDrift - 1 of a matrix wider than the window
    // are its centres, which need no slope: the line is there the window's
    // mean.
    const size_t first_centred = N > width ? kDrift : N, past_centred = N > width ? N - kDrift : N;
    unsigned wide = at_an_end(0, first_centred, 0);
    {
      unsigned out = 0;
      for (size_t c = first_centred; c < past_centred; ++c)
        out |= take_away(c, (sum[c + kDrift + 1] - sum[c - kDrift]) * per_column);
      wide |= out;
    }
    wide |= at_an_end(past_centred, N, N - width);
    if (wide != 0) return false;
    return pinned_values();
  }
  // Takes the pinning's scales (pin_re, pin_ce; rs and cs made of them
  // already with scales_made), with E made, where every entry comes out
  // below 2^kPinnedExponent (or does once the rows that hold those above
  // are brought down); else leaves re and ce as they were (rs and cs, and
  // E, are then made again before they are read).
  bool pinned_values(bool scales_made = false) {
    re.swap(pin_re);
    ce.swap(pin_ce);
    if (scales_made) {
      Ax.resize(kept.size());
      lm_all = true;
    } else {
      begin_values(true);
    }
    if (!pinned_entries() && !bring_down_large_rows()) {
      re.swap(pin_re);
      ce.swap(pin_ce);
      return false;
    }
    values_made = true;
    return true;
  }

  // Where the pinning leaves a few entries of E at 2^kPinnedExponent or
  // more (a row whose scale came from one entry far smaller than the row's
  // others, which the pass meets only later), the rows that hold them are
  // brought down to their largest entry's size in [1/2, 1), then the
  // columns left with no entry of 1/2 up to theirs, and those whose
  // diagonal is left below 1/4 up toward bringing it to [1/2, 1) as far as
  // their entries stay below 2^kPinnedExponent, once: taken, with E made
  // (and whether its diagonal is still a matching of large entries), where
  // every entry is then below 2^kPinnedExponent. These depend on E alone,
  // so that they hold in any units as the pinning does.
  bool bring_down_large_rows() {
    const size_t N = static_cast<size_t>(n);
    const int* __restrict ap = Ap.data();
    const int* __restrict ai = Ai.data();
    double* __restrict out = Ax.data();
    // The largest exponent of each row's entries in E, then the step of
    // the row (in the pinning's scratch rn, which it no longer needs).
    std::vector<int>& rows = rn;
    rows.assign(N, kNoEntry);
    auto exponent = [](double v) { return v == 0.0 ? kNoEntry : frexp_exponent(std::fabs(v)); };
    for (size_t c = 0; c < N; ++c)
      for (int q = ap[c]; q < ap[c + 1]; ++q) rows[ai[q]] = std::max(rows[ai[q]], exponent(out[q]));
    bool any = false;
    for (size_t i = 0; i < N; ++i) {
      if (rows[i] <= kPinnedExponent) {
        rows[i] = 0;
        continue;
      }
      re[i] -= rows[i];
      rs[i] = pow2(re[i]);
      rows[i] = -rows[i];
      any = true;
    }
    if (!any) return false;
    // Each column's step from its entries as they were, then its entries
    // of E made anew in its scales as columns<false, true> makes them (and
    // whether its diagonal is still a matching of large entries), and
    // whether every entry is below 2^kPinnedExponent.
    const float* __restrict a1 = kept.data();
    const double* __restrict sr = rs.data();
    const double limit = pow2(kPinnedExponent);
    unsigned large = 0;
    bool all = true;
    for (size_t c = 0; c < N; ++c) {
      int col = kNoEntry, diagonal = kNoEntry;
      for (int q = ap[c]; q < ap[c + 1]; ++q) {
        const int e = exponent(out[q]) + rows[ai[q]];
        col = std::max(col, e);
        if (static_cast<size_t>(ai[q]) == c) diagonal = e;
      }
      // A column whose diagonal a row's step has left below 1/4 is
      // raised toward bringing it to [1/2, 1), as far as its largest entry
      // stays below 2^kPinnedExponent, where that brings it to 1/4 or
      // more; else as far as its largest entry's 1/2.
      int step = std::max(0, -col);
      if (diagonal > kNoEntry && diagonal + step < -1) {
        const int toward = std::min(-diagonal, kPinnedExponent - col);
        if (diagonal + toward >= -1) step = toward;
      }
      if (step > 0) {
        ce[c] += step;
        cs[c] = pow2(ce[c]);
      }
      const double sc = cs[c];
      bool large_diagonal = false;
      for (int q = ap[c]; q < ap[c + 1]; ++q) {
        const int i = ai[q];
        const double v = static_cast<double>(a1[q]) * sr[i] * sc;
        out[q] = v;
        const double a = std::fabs(v);
        large |= static_cast<unsigned>(!(a < limit));
        large_diagonal = large_diagonal | ((static_cast<size_t>(i) == c) & (a >= 0.25));
      }
      all = all & large_diagonal;
    }
    lm_all = all;
    return large == 0;
  }

  // What pin_pass returns where the pinning is left.
  static constexpr size_t kPinLeft = ~size_t{0};

  // The pinning's pass over the columns from c0 on: each row's scale u
  // (rlog) and each column's diagonal exponent (pin_ce); n when done,
  // kPinLeft where the pinning is left (an entry above the diagonal coming
  // out too large among the reasons). A row's scale is the mean of its
  // estimates, kept within kPinSlack of the least of those from the columns
  // before it (pin_least) and of the largest from the rows above it, the
  // two that bring the largest entry on either side of the diagonal to its
  // size. Without kSets it ends at the first row past the first that finds
  // no estimate where the matrix does not split, returned, from which the
  // pass goes on with kSets: such a row starts a set of rows of units of
  // their own, and a row whose estimates come from two sets joins them,
  // the newer set's scales (and the estimates it left rows to come) moved
  // by the difference of the two means. pin_set holds each row's set once
  // it has a scale, and of a row still to come, the set of the estimates
  // other columns left it (0 for every row before c0); a set's rows are at
  // or after its first, pin_start, and none is after `last`, the last row
  // reached (with a scale or an estimate). Where the joins would look
  // through more than 4n rows, or sets start too often, the pinning is
  // left.
  //
  // With kKeep, the pass keeps the values val too (pin_first), those of a
  // column as it reads them; kRepeats tells where they are.
  template <bool kZeros, bool kSets, bool kRepeats = false, bool kKeep = false>
  size_t pin_pass(size_t c0, const float* val = nullptr) {
    const size_t N = static_cast<size_t>(n);
    const int* __restrict ap = Ap.data();
    const int* __restrict ai = Ai.data();
    // (Written through keep where the pass keeps the values.)
    const int16_t* e = ex.data();
    Keeping keep = keeping(val);
    int* __restrict cm = cmax.data();
    double* __restrict u = rlog.data();
    double* __restrict later = rsum.data();
    double* __restrict least = pin_least.data();
    int* __restrict count = rn.data();
    int* __restrict pc = pin_ce.data();
    auto zero = [e](int q) { return kZeros && e[q] == kZeroExponent; };
    if constexpr (kSets) {
      pin_set.assign(N, 0);
    } else {
      pin_start.assign(1, 0);
    }
    int* __restrict set_of = pin_set.data();
    size_t last = c0;
    // The largest row of the columns before c (zeros too), and whether
    // pin_lowest holds the least row of the columns from each on.
    int reach = 0;
    if constexpr (kSets)
      for (size_t c = 0; c < c0; ++c) reach = std::max(reach, ai[ap[c + 1] - 1]);
    bool lowest_known = false;
    // Sets started (with kSets) where the matrix does not split.
    size_t starts = 0;
    // Whether no entry links the rows and columns before c with those from
    // c on: the matrix splits there into blocks whose units never meet.
    auto splits = [&](size_t c) {
      if (static_cast<size_t>(reach) >= c) return false;
      if (!lowest_known) {
        pin_lowest.resize(N);
        int low = n;
        for (size_t j = N; j-- > 0;) {
          low = std::min(low, ai[ap[j]]);
          pin_lowest[j] = low;
        }
        lowest_known = true;
      }
      return static_cast<size_t>(pin_lowest[c]) >= c;
    };
    int64_t budget = 4 * static_cast<int64_t>(N);
    // Joins sets a and b, b's scales shifted by `shift` being a's: the
    // older remains; -1 past the budget.
    auto join = [&](int a, int b, double shift) {
      if (a > b) {
        std::swap(a, b);
        shift = -shift;
      }
      const size_t from = static_cast<size_t>(pin_start[static_cast<size_t>(b)]);
      budget -= static_cast<int64_t>(last - from + 1);
      if (budget < 0) return -1;
      for (size_t i = from; i <= last; ++i) {
        if (set_of[i] != b) continue;
        u[i] += shift;
        later[i] += shift * count[i];
        least[i] += shift;
        set_of[i] = a;
      }
      return a;
    };
    // Where the pass keeps the values, each entry's exponent as it is
    // kept (the largest of the column's in col; kNotKept at a value not
    // finite), in the loops that read it; else as kept before. Where the
    // pass stops within a column, keep_from is still that column.
    static_assert(!(kKeep && kSets));
    constexpr bool keeping_values = kKeep;
    int col = kNoEntry;
    auto exponent = [&](int q) {
      if (!keeping_values) return static_cast<int>(e[q]);
      const int eq = keep.entry<kRepeats>(q);
      col = std::max(col, eq);
      return eq;
    };
    auto not_finite = [&] {
      keep_from = static_cast<size_t>(kNotKept);
      return kPinLeft;
    };
    for (size_t c = c0; c < N; ++c) {
      if constexpr (kSets) last = std::max(last, c);
      const int q0 = ap[c], q1 = ap[c + 1];
      col = kNoEntry;
      int qd = q0;
      // The sum of the rows' scales above the diagonal, and of their
      // entries' exponents apart (exact), so that the scale of this row
      // waits on those of the rows before it for as few steps as it can:
      // the pass goes no faster than that chain.
      double own = 0.0;
      int own_e = 0;
      int k = 0;
      // The largest of the rows' scales above the diagonal with their
      // entries' exponents: the scale that brings the largest of them to
      // the diagonal's size (but for d).
      [[maybe_unused]] double most = -INFINITY;
      // The estimates' set, joining any two they come from.
      int set = kSets && count[c] > 0 ? set_of[c] : -1;
      for (; qd < q1 && static_cast<size_t>(ai[qd]) < c; ++qd) {
        const int eq = exponent(qd);
        if (keeping_values && eq == kNotKept) return not_finite();
        if (kZeros && eq == kZeroExponent) continue;
        const double ui = u[ai[qd]];
        own += ui;
        own_e += eq;
        most = std::max(most, ui + static_cast<double>(eq));
        ++k;
        if (kSets && set < 0) set = set_of[ai[qd]];
      }
      if (qd == q1 || static_cast<size_t>(ai[qd]) != c) return kPinLeft;
      const int d = exponent(qd);
      if (keeping_values && d == kNotKept) return not_finite();
      if (kZeros && d == kZeroExponent) return kPinLeft;
      pc[c] = d;
      const int estimates = k + count[c];
      if constexpr (!kSets) {
        // A row with no estimate where the matrix splits starts a set that
        // no other ever joins: it needs no sets' bookkeeping.
        if (estimates == 0 && c > 0 && !splits(c)) return c;
      } else {
        // Rows above from sets other than the first's join it, each by the
        // difference of its own mean from the first set's.
        for (int q = q0; q < qd && k > 0; ++q) {
          if (zero(q) || set_of[ai[q]] == set) continue;
          const int other = set_of[ai[q]];
          double sum = later[c], mine = 0.0;
          int ns = count[c], nm = 0;
          for (int r = q0; r < qd; ++r) {
            if (zero(r)) continue;
            const double v = u[ai[r]] + static_cast<double>(e[r] - d);
            if (set_of[ai[r]] == set) {
              sum += v;
              ++ns;
            } else if (set_of[ai[r]] == other) {
              mine += v;
              ++nm;
            }
          }
          set = join(set, other, sum / ns - mine / nm);
          if (set < 0) return kPinLeft;
          own = 0.0;
          most = -INFINITY;
          for (int r = q0; r < qd; ++r) {
            if (zero(r)) continue;
            own += u[ai[r]];
            most = std::max(most, u[ai[r]] + static_cast<double>(e[r]));
          }
        }
        if (set < 0) {
          // Sets started more often than one in eight rows show a matrix
          // whose rows are not linked to their neighbours, as a banded
          // matrix's are: its diagonal is not its matching. Where the
          // matrix splits, its blocks' units are their own however small
          // the blocks are (a banded matrix with gaps in its bands).
          if (!splits(c)) {
            if (starts + 1 > 8 + c / 8) return kPinLeft;
            ++starts;
          }
          set = static_cast<int>(pin_start.size());
          pin_start.push_back(static_cast<int>(c));
        }
        set_of[c] = set;
      }
      reach = std::max(reach, ai[q1 - 1]);
      double uc = estimates > 0 ? (later[c] + (own + static_cast<double>(own_e - k * d))) *
                                      reciprocal(estimates)
                                : 0.0;
      // The mean kept within kPinSlack of the scales that bring the
      // largest entry on either side of the diagonal to its size: one
      // estimate far from the others (an entry many powers of two smaller
      // than its neighbours) would leave the others large.
      const double low = most - static_cast<double>(d) - kPinSlack, high = least[c] + kPinSlack;
      uc = std::min(std::max(uc, low), high);
      u[c] = uc;
      // An entry above the diagonal whose exponent in E would be above
      // kPinnedExponent + 1 (the scales not yet rounded) is too large. The
      // largest is within kPinSlack of the diagonal where the scale is not
      // below low, so that only a scale held below it by the estimates of
      // the columns before needs the entries looked at.
      if (uc < low) {
        for (int q = q0; q < qd; ++q)
          if (!zero(q) && static_cast<double>(e[q] - d) + (u[ai[q]] - uc) > kPinnedExponent + 1)
            return kPinLeft;
      }
      for (int q = qd + 1; q < q1; ++q) {
        const int eq = exponent(q);
        if (keeping_values && eq == kNotKept) return not_finite();
        if (kZeros && eq == kZeroExponent) continue;
        const size_t i = static_cast<size_t>(ai[q]);
        if constexpr (kSets) {
          last = std::max(last, i);
          if (count[i] == 0) {
            set_of[i] = set_of[c];
          } else if (set_of[i] != set_of[c]) {
            const double v = uc + static_cast<double>(d - eq);
            if (join(set_of[i], set_of[c], later[i] / count[i] - v) < 0) return kPinLeft;
            uc = u[c];
          }
        }
        const double v = uc + static_cast<double>(d - eq);
        later[i] += v;
        least[i] = std::min(least[i], v);
        ++count[i];
      }
      if (keeping_values) {
        cm[c] = col;
        keep_from = c + 1;
      }
    }
    return N;
  }

  // Brings Ex (the values of E, pattern order) into the matrix's own
  // units, in which its verdict is judged, and takes their scales into rs
  // and cs: rows and columns balanced by turns until every row's and every
  // column's sum of magnitudes is near 1, the scales then rounded to powers
  // of two (so exactly applied). Such scales are unique but for one factor
  // wherever they exist, so that the balanced matrix is much the same in
  // any units of the equations and the variables, where the largest
  // entries' equilibration is not; a matrix with no such scales (zero
  // blocks that no units fill) is balanced as far as the sweeps go. Only a
  // matrix whose nonzero entries admit no matching of its rows to its
  // columns, so that no units are those of a matching, is judged so.
  void balance(std::vector<double>& Ex) {
    const size_t N = static_cast<size_t>(n);
    std::vector<double> sr(N, 1.0), sc(N, 1.0), sum(N);
    for (int sweep = 0; sweep < 100; ++sweep) {
      std::fill(sum.begin(), sum.end(), 0.0);
      for (size_t c = 0; c < N; ++c)
        for (int q = Ap[c]; q < Ap[c + 1]; ++q)
          sum[static_cast<size_t>(Ai[static_cast<size_t>(q)])] +=
              std::fabs(Ex[static_cast<size_t>(q)]) * sc[c];
      for (size_t i = 0; i < N; ++i)
        if (sum[i] > 0.0) sr[i] = 1.0 / sum[i];
      double worst = 0.0;  // the columns' largest departure from 1
      for (size_t c = 0; c < N; ++c) {
        double t = 0.0;
        for (int q = Ap[c]; q < Ap[c + 1]; ++q)
          t += std::fabs(Ex[static_cast<size_t>(q)]) *
               sr[static_cast<size_t>(Ai[static_cast<size_t>(q)])];
        worst = std::max(worst, std::fabs(t * sc[c] - 1.0));
        if (t > 0.0) sc[c] = 1.0 / t;
      }
      if (worst < 0x1p-10) break;
    }
    auto power = [](double v) {
      int e = 0;
      std::frexp(v * M_SQRT1_2, &e);  // v near 2^e
      return std::ldexp(1.0, e);
    };
    for (size_t k = 0; k < N; ++k) {
      sr[k] = power(sr[k]);
      sc[k] = power(sc[k]);
    }
    apply_scales(Ex, sr, sc);
  }

  // Brings Ex (the values of E, pattern order) into units that do not
  // depend on those of the equations and the variables, and takes their
  // scales into rs and cs: the matching of rows to columns whose entries'
  // product of magnitudes is largest (a weighted bipartite matching on the
  // costs c_ij = log2 m_j - log2 |e_ij|, m_j the column's largest
  // magnitude, by shortest augmenting paths with duals u and v), then row
  // scales 2^u_i and column scales 2^(v_j - log2 m_j), rounded to powers of
  // two: the matched entries become 1 and no entry exceeds 1 but by the
  // rounding. The matching is the same in any units of the matrix, and so,
  // up to the rounding, are these units wherever its duals are determined:
  // the entries of E that no matching can do without count alike in all.
  // False, with Ex as it was, when its nonzero entries admit no matching of
  // every row.
  bool match_scale(std::vector<double>& Ex) {
    const size_t N = static_cast<size_t>(n);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> cost(Ex.size(), inf), u(N, inf), v(N, 0.0), lm(N, 0.0);
    for (size_t c = 0; c < N; ++c) {
      double m = 0.0;
      for (int q = Ap[c]; q < Ap[c + 1]; ++q)
        m = std::max(m, std::fabs(Ex[static_cast<size_t>(q)]));
      if (m == 0.0) return false;
      lm[c] = std::log2(m);
      for (int q = Ap[c]; q < Ap[c + 1]; ++q) {
        const double a = std::fabs(Ex[static_cast<size_t>(q)]);
        if (a == 0.0) continue;
        const double k = lm[c] - std::log2(a);
        cost[static_cast<size_t>(q)] = k;
        double& ui = u[static_cast<size_t>(Ai[static_cast<size_t>(q)])];
        ui = std::min(ui, k);
      }
    }
    for (double& ui : u)
      if (ui == inf) return false;  // a row of zeros
    // The matching: row_of[c] is the row matched to column c, col_of[i]
    // the column matched to row i (-1 free). First the entries of reduced
    // cost 0, greedily.
    std::vector<int> row_of(N, -1), col_of(N, -1);
    auto reduced = [&](size_t q, size_t c) {
      return cost[q] - u[static_cast<size_t>(Ai[q])] - v[c];
    };
    for (size_t c = 0; c < N; ++c)
      for (int q = Ap[c]; q < Ap[c + 1]; ++q) {
        const size_t i = static_cast<size_t>(Ai[static_cast<size_t>(q)]);
        if (col_of[i] < 0 && cost[static_cast<size_t>(q)] != inf &&
            reduced(static_cast<size_t>(q), c) <= 0.0) {
          col_of[i] = static_cast<int>(c);
          row_of[c] = static_cast<int>(i);
          break;
        }
      }
    // Then a shortest augmenting path from each free column (Dijkstra on
    // the reduced costs, which stay at least 0 and are 0 on the matching).
    std::vector<double> drow(N, inf), dcol(N, inf);
    std::vector<int> from(N, -1);  // the column a row was reached from
    std::vector<char> done(N, 0);
    std::vector<int> rows_seen, cols_seen;
    using Item = std::pair<double, int>;
    std::vector<Item> heap;
    for (size_t c0 = 0; c0 < N; ++c0) {
      if (row_of[c0] >= 0) continue;
      heap.clear();
      dcol[c0] = 0.0;
      cols_seen.assign(1, static_cast<int>(c0));
      size_t c = c0;
      int end = -1;
      double D = inf;
      for (;;) {
        for (int q = Ap[c]; q < Ap[c + 1]; ++q) {
          const size_t i = static_cast<size_t>(Ai[static_cast<size_t>(q)]);
          if (cost[static_cast<size_t>(q)] == inf || done[i]) continue;
          const double d = dcol[c] + std::max(0.0, reduced(static_cast<size_t>(q), c));
          if (d < drow[i]) {
            if (drow[i] == inf) rows_seen.push_back(static_cast<int>(i));
            drow[i] = d;
            from[i] = static_cast<int>(c);
            heap.push_back({-d, static_cast<int>(i)});
            std::push_heap(heap.begin(), heap.end());
          }
        }
        int i = -1;
        while (!heap.empty()) {
          std::pop_heap(heap.begin(), heap.end());
          const Item top = heap.back();
          heap.pop_back();
          if (!done[static_cast<size_t>(top.second)] &&
              -top.first == drow[static_cast<size_t>(top.second)]) {
            i = top.second;
            break;
          }
        }
        if (i < 0) break;  // no free row can be reached
        done[static_cast<size_t>(i)] = 1;
        if (col_of[static_cast<size_t>(i)] < 0) {
          end = i;
          D = drow[static_cast<size_t>(i)];
          break;
        }
        c = static_cast<size_t>(col_of[static_cast<size_t>(i)]);
        dcol[c] = drow[static_cast<size_t>(i)];
        cols_seen.push_back(static_cast<int>(c));
      }
      if (end < 0) return false;
      for (int j : cols_seen) v[static_cast<size_t>(j)] += D - dcol[static_cast<size_t>(j)];
      for (int i : rows_seen)
        if (done[static_cast<size_t>(i)] && i != end)
          u[static_cast<size_t>(i)] -= D - drow[static_cast<size_t>(i)];
      for (int i = end; i >= 0;) {  // the path flipped, back to c0 (free)
        const int j = from[static_cast<size_t>(i)];
        const int next = row_of[static_cast<size_t>(j)];
        row_of[static_cast<size_t>(j)] = i;
        col_of[static_cast<size_t>(i)] = j;
        i = next;
      }
      for (int i : rows_seen) {
        drow[static_cast<size_t>(i)] = inf;
        done[static_cast<size_t>(i)] = 0;
        from[static_cast<size_t>(i)] = -1;
      }
      rows_seen.clear();
      for (int j : cols_seen) dcol[static_cast<size_t>(j)] = inf;
    }
    std::vector<double> sr(N), sc(N);
    for (size_t k = 0; k < N; ++k) {
      sr[k] = pow2(static_cast<int>(std::lround(u[k])));
      sc[k] = pow2(static_cast<int>(std::lround(v[k] - lm[k])));
    }
    apply_scales(Ex, sr, sc);
    return true;
  }

  // Whether the equilibrated Ex has a matching of every column to a row
  // through entries of at least 1/4: then its units are within a few powers
  // of two of those of its best matching. Its diagonal where that is one
  // (seen as E was made); else found greedily (the largest free entry of
  // each column), then by augmenting paths through such entries, searched
  // depth first; false too when the search would visit more rows than twice
  // the entries (the matching's own search is then as cheap).
  bool large_matching() {
    const size_t N = static_cast<size_t>(n);
    if (lm_all) return true;
    auto large = [&](int q) { return std::fabs(Ax[static_cast<size_t>(q)]) >= 0.25; };
    std::vector<int>& col_of = lm_col;
    std::vector<int>& row_of = lm_row;
    col_of.assign(N, -1);
    row_of.assign(N, -1);
    bool all = true;
    for (size_t c = 0; c < N; ++c) {
      int best = -1;
      double bv = 0.0;
      for (int q = Ap[c]; q < Ap[c + 1]; ++q) {
        const double a = std::fabs(Ax[static_cast<size_t>(q)]);
        const int i = Ai[static_cast<size_t>(q)];
        if (a >= 0.25 && a > bv && col_of[static_cast<size_t>(i)] < 0) {
          bv = a;
          best = i;
        }
      }
      if (best < 0) {
        all = false;
        continue;
      }
      col_of[static_cast<size_t>(best)] = static_cast<int>(c);
      row_of[c] = best;
    }
    if (all) return true;
    // Depth-first search from each free column: cols the columns of the
    // path, next the entry each goes on from; rows seen are stamped with
    // the search's column.
    std::vector<int> stamp(N, -1), cols, next;
    int64_t budget = 2 * static_cast<int64_t>(Ai.size());
    for (size_t c0 = 0; c0 < N; ++c0) {
      if (row_of[c0] >= 0) continue;
      cols.assign(1, static_cast<int>(c0));
      next.assign(1, Ap[c0]);
      int end = -1;
      while (!cols.empty() && end < 0) {
        const size_t c = static_cast<size_t>(cols.back());
        int q = next.back();
        int down = -1;
        for (; q < Ap[c + 1]; ++q) {
          const size_t i = static_cast<size_t>(Ai[static_cast<size_t>(q)]);
          if (stamp[i] == static_cast<int>(c0) || !large(q)) continue;
          stamp[i] = static_cast<int>(c0);
          if (--budget < 0) return false;
          if (col_of[i] < 0) {
            end = static_cast<int>(i);
          } else {
            down = col_of[i];
          }
          ++q;
          break;
        }
        next.back() = q;
        if (end >= 0) break;
        if (down >= 0) {
          cols.push_back(down);
          next.push_back(Ap[static_cast<size_t>(down)]);
        } else {
          cols.pop_back();
          next.pop_back();
        }
      }
      if (end < 0) return false;
      // Each column of the path takes the row it went on through.
      for (size_t lv = cols.size(); lv-- > 0;) {
        const size_t c = static_cast<size_t>(cols[lv]);
        const int was = row_of[c];
        row_of[c] = end;
        col_of[static_cast<size_t>(end)] = static_cast<int>(c);
        end = was;
      }
    }
    return true;
  }

  // Ex (and rs, cs) brought into the units in which a verdict is judged:
  // those of the matching, else balanced.
  void judging_units(std::vector<double>& Ex) {
    if (!match_scale(Ex)) balance(Ex);
  }

  // The factors' L and U (the library's copies) by compressed columns, and
  // the row and column permutations: P E Q = L U + F, F the entries outside
  // the diagonal blocks.
  struct Factors {
    std::vector<int> Lp, Li, Up, Ui, P, Q;
    std::vector<double> Lx, Ux;
  };
  bool extract(Factors& f) {
    const size_t N = static_cast<size_t>(n);
    f.Lp.resize(N + 1);
    f.Up.resize(N + 1);
    f.Li.resize(static_cast<size_t>(numeric->lnz));
    f.Lx.resize(static_cast<size_t>(numeric->lnz));
    f.Ui.resize(static_cast<size_t>(numeric->unz));
    f.Ux.resize(static_cast<size_t>(numeric->unz));
    f.P.resize(N);
    f.Q.resize(N);
    return klu_extract(numeric, symbolic, f.Lp.data(), f.Li.data(), f.Lx.data(), f.Up.data(),
                       f.Ui.data(), f.Ux.data(), nullptr, nullptr, nullptr, f.P.data(), f.Q.data(),
                       nullptr, nullptr, &common) != 0;
  }

  // Whether the factorised E (values Ex) is within rounding of a singular
  // matrix: a vector y whose residual E y is no more than the rank
  // tolerance of what it carried, the sum of magnitudes (|E| |y|)_i of its
  // own computation and (|L| |U| |y|)_i of the factors' rounding, through
  // which y was found. y is sought by inverse iteration with the factors,
  // up to three steps from each of two starts: the unit vector of the
  // equation of the smallest pivot, which the dependency that pivot shows
  // involves, and a vector of mixed values, which no dependency leaves out
  // but by chance (where the pivots spread little, a dependency shows in
  // none of them). A start is left once its residual is far from the
  // tolerance or stops shrinking: near a singular matrix one step already
  // brings the residual to its rounding. A solve that overflows shows a
  // matrix within rounding of singular too.
  bool near_null_vector(const std::vector<double>& Ex) {
    const size_t N = static_cast<size_t>(n);
    std::vector<double> y(N), r(N), c(N), t(N), s(N);
    Factors f;
    if (!extract(f)) return false;
    const double* ud = static_cast<const double*>(numeric->Udiag);
    int k = 0;
    for (int p = 1; p < n; ++p)
      if (std::fabs(ud[p]) < std::fabs(ud[k])) k = p;
    const double tol = rank_tolerance(n);
    for (int start = 0; start < 2; ++start) {
      std::fill(y.begin(), y.end(), 0.0);
      if (start == 0) {
        y[static_cast<size_t>(numeric->Pnum[k])] = 1.0;
      } else {
        mixed_start(y);
      }
      double prev = INFINITY;
      for (int it = 0; it < 3; ++it) {
        if (klu_solve(symbolic, numeric, n, 1, y.data(), &common) == 0) return false;
        const double m = max_abs(y.data(), n);
        if (!std::isfinite(m)) return true;
        if (m == 0.0) break;
        for (double& v : y) v /= m;
        std::fill(r.begin(), r.end(), 0.0);
        std::fill(c.begin(), c.end(), 0.0);
        for (size_t col = 0; col < N; ++col)
          for (int q = Ap[col]; q < Ap[col + 1]; ++q) {
            const size_t i = static_cast<size_t>(Ai[static_cast<size_t>(q)]);
            const double e = Ex[static_cast<size_t>(q)] * y[col];
            r[i] += e;
            c[i] += std::fabs(e);
          }
        // (|L| |U| |Q' y|), by row positions, into c of the rows.
        std::fill(t.begin(), t.end(), 0.0);
        std::fill(s.begin(), s.end(), 0.0);
        for (size_t j = 0; j < N; ++j) {
          const double a = std::fabs(y[static_cast<size_t>(f.Q[j])]);
          for (int q = f.Up[j]; q < f.Up[j + 1]; ++q)
            t[static_cast<size_t>(f.Ui[static_cast<size_t>(q)])] +=
                std::fabs(f.Ux[static_cast<size_t>(q)]) * a;
        }
        for (size_t j = 0; j < N; ++j)
          for (int q = f.Lp[j]; q < f.Lp[j + 1]; ++q)
            s[static_cast<size_t>(f.Li[static_cast<size_t>(q)])] +=
                std::fabs(f.Lx[static_cast<size_t>(q)]) * t[j];
        for (size_t p = 0; p < N; ++p) {
          double& ci = c[static_cast<size_t>(f.P[p])];
          ci = std::max(ci, s[p]);
        }
        const double w = max_abs(r.data(), n) / max_abs(c.data(), n);
        if (w <= tol) return true;
        if (w > kFarFromSingular || w > prev / 16.0) break;
        prev = w;
      }
    }
    return false;
  }

  // The infinity norm of the matrix of values Ex (pattern order).
  double norm_inf(const std::vector<double>& Ex) const {
    std::vector<double> rowsum(static_cast<size_t>(n), 0.0);
    for (size_t c = 0; c < static_cast<size_t>(n); ++c)
      for (int q = Ap[c]; q < Ap[c + 1]; ++q)
        rowsum[static_cast<size_t>(Ai[static_cast<size_t>(q)])] +=
            std::fabs(Ex[static_cast<size_t>(q)]);
    return max_abs(rowsum.data(), n);
  }

  // y := values of mixed signs and sizes in (-1, 1), which no dependency
  // leaves out but by chance.
  static void mixed_start(std::vector<double>& y) {
    uint32_t h = 2463534242u;
    for (double& v : y) {
      h ^= h << 13;
      h ^= h >> 17;
      h ^= h << 5;
      v = static_cast<double>(h) * 0x1p-31 - 1.0;
    }
  }

  // A lower bound of the condition of the factorised E (values Ex) from
  // one solve: |E| |E^-1 b| / |b| for a mixed b (infinity norms). A matrix
  // near singular grows b's part along its dependency by the inverse of its
  // distance from singular, however spread or not its factors' pivots.
  double growth_estimate(const std::vector<double>& Ex) {
    const size_t N = static_cast<size_t>(n);
    std::vector<double> y(N);
    mixed_start(y);
    const double b = max_abs(y.data(), n);
    if (klu_solve(symbolic, numeric, n, 1, y.data(), &common) == 0) return INFINITY;
    const double g = norm_inf(Ex) * max_abs(y.data(), n) / b;
    return std::isfinite(g) ? g : INFINITY;
  }

  // The spread of the factors' pivots, the least magnitude over the
  // largest (the library's cheap reciprocal condition estimate); 0 where
  // a pivot is zero or not a number. Four lanes of minima and maxima, which
  // any grouping leaves exact, so that they run side by side.
  double pivot_spread() const {
    const double* __restrict ud = static_cast<const double*>(numeric->Udiag);
    double lo[4] = {INFINITY, INFINITY, INFINITY, INFINITY}, hi[4] = {0.0, 0.0, 0.0, 0.0};
    unsigned bad = 0;
    const int n4 = n & ~3;
    auto take = [&](int lane, double v) {
      const double a = std::fabs(v);
      bad |= static_cast<unsigned>(!(a > 0.0));
      lo[lane] = std::min(lo[lane], a);
      hi[lane] = std::max(hi[lane], a);
    };
    for (int k = 0; k < n4; k += 4)
      for (int lane = 0; lane < 4; ++lane) take(lane, ud[k + lane]);
    for (int k = n4; k < n; ++k) take(0, ud[k]);
    if (bad != 0) return 0.0;
    const double least = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    const double most = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
    return least / most;
  }

  // The verdict on the factorised E (values Ex): 0 not singular, 2 within
  // rounding of a singular matrix. A condition estimate too small for
  // rounding to reach singular shows a matrix far from it, and so do pivots
  // that spread little: the library's estimate where the factors' pivots
  // spread widely, else the growth of one solve, since pivots within a few
  // powers of two can still multiply to rounding. The library's estimate
  // is believed only where it is finite and no smaller than the inverse of
  // the pivots' spread, which the condition of U alone reaches: an exact
  // dependency leaves a pivot of rounding or less, and the estimate's few
  // solves can miss its direction (a banded matrix in decimal units with
  // two columns dependent, its pivots spread 1e-77 and more, was estimated
  // at 12 to 59). For any other matrix a null vector decides, sought with
  // the same factors: E is in the units of its equilibration or of its
  // matching, in which no equation's or variable's units swamp the
  // others'.
  int verdict(std::vector<double>& Ex) {
    const double spread = pivot_spread();
    if (spread >= kPivotSpreadSound) return 0;
    if (spread >= kPivotSpreadCheck) {
      if (growth_estimate(Ex) < condition_threshold(n)) return 0;
    } else if (klu_condest(Ap.data(), Ex.data(), symbolic, numeric, &common) != 0 &&
               std::isfinite(common.condest) && common.condest * spread >= 1.0 &&
               common.condest < condition_threshold(n)) {
      return 0;
    }
    return near_null_vector(Ex) ? 2 : 0;
  }

  // Builds the compressed-column pattern of NE coordinate entries, whose
  // columns' counts are in colstart(1..N): the entries are placed by
  // columns in their given order (a column comes out in ascending rows
  // when the rows were given in order), a column that does not is sorted,
  // and repeated entries are merged.
  void build_pattern(int N, int NE, const int* row, const int* col) {
    const size_t n1 = static_cast<size_t>(N);
    for (size_t c = 0; c < n1; ++c) colstart[c + 1] += colstart[c];
    colfill.assign(colstart.begin(), colstart.end() - 1);
    Ap.resize(n1 + 1);
    Ai.resize(static_cast<size_t>(NE));
    first_entry.resize(static_cast<size_t>(NE));
    int* __restrict ai = Ai.data();
    int* __restrict first = first_entry.data();
    // Most patterns come with each column's rows ascending and none
    // repeated: then they are the pattern as placed. Each entry is checked
    // against the one placed before it in its column, if any.
    unsigned out_of_order = 0;
    {
      int* __restrict fill = colfill.data();
      const int* __restrict start = colstart.data();
      // (Without a branch: which entry comes first in its column follows
      // the pattern, not a rule the processor foresees. The place before
      // a column's first is read, and the answer dropped.)
      for (int k = 0; k < NE; ++k) {
        const int c = col[k] - 1, r = row[k] - 1;
        const int p = fill[c]++;
        const int before = ai[p > 0 ? p - 1 : 0];
        out_of_order |= static_cast<unsigned>(p > start[c]) & static_cast<unsigned>(r <= before);
        ai[p] = r;
        first[p] = k;
      }
    }
    if (out_of_order == 0) {
      std::copy(colstart.begin(), colstart.end(), Ap.begin());
      return;
    }
    // Else each column's entries as (row, given entry) pairs, sorted where
    // their rows are out of order, and merged where they repeat.
    bycol.resize(static_cast<size_t>(NE));
    for (size_t p = 0; p < static_cast<size_t>(NE); ++p)
      bycol[p] = static_cast<uint64_t>(ai[p]) << 32 | static_cast<uint32_t>(first[p]);
    int out = 0;
    bool repeated = false;
    // The entries b..e of a column, from out on; false, with out where it
    // was, at a row below the one before.
    auto place = [&](const uint64_t* b, const uint64_t* e) {
      const int from = out;
      int last = -1;
      for (const uint64_t* p = b; p != e; ++p) {
        const int r = static_cast<int>(*p >> 32);
        if (r < last) {
          out = from;
          return false;
        }
        if (r == last) {
          repeated = true;
          continue;
        }
        first[out] = static_cast<int>(*p & 0xffffffffu);
        ai[out++] = r;
        last = r;
      }
      return true;
    };
    for (size_t c = 0; c < n1; ++c) {
      Ap[c] = out;
      uint64_t* b = bycol.data() + colstart[c];
      uint64_t* e = bycol.data() + colstart[c + 1];
      if (!place(b, e)) {
        std::sort(b, e);
        place(b, e);
      }
    }
    // Where each given entry went, which the factorisation reads only to
    // sum repeated entries.
    if (repeated) {
      map.resize(static_cast<size_t>(NE));
      int q = -1, last = -1;
      for (size_t c = 0; c < n1; ++c) {
        last = -1;
        for (int p = colstart[c]; p < colstart[c + 1]; ++p) {
          const uint64_t v = bycol[static_cast<size_t>(p)];
          const int r = static_cast<int>(v >> 32);
          if (r != last) ++q;
          last = r;
          map[static_cast<size_t>(v & 0xffffffffu)] = q;
        }
      }
    }
    Ap[n1] = out;
    Ai.resize(static_cast<size_t>(out));
  }

  // Analysis of the pattern: 0, or the MA48A code of the failure.
  int analyse(int N, int NE, const int* row, const int* col) {
    drop();
    if (N < 1) return -1;
    if (NE < 0) return -2;
    fit_arrays(static_cast<size_t>(NE));
    colstart.assign(static_cast<size_t>(N) + 1, 0);
    const auto outside = [N](int v) {
      return static_cast<unsigned>(v) - 1u >= static_cast<unsigned>(N);
    };
    int* counts = colstart.data();
    for (int k = 0; k < NE; ++k) {
      if (outside(row[k]) || outside(col[k])) return -2;
      ++counts[col[k]];
    }
    build_pattern(N, NE, row, col);
    need(NE, 0);
    symbolic = klu_analyze(N, Ap.data(), Ai.data(), &common);
    note_peak();
    if (!symbolic) return -10;
    n = N;
    ne = NE;
    forest = forest_pattern();
    trim_after_analysis();
    return 0;
  }

  // Whether the analysed pattern, as a graph of its rows and columns linked
  // by its entries, is a forest of order below kForestOrders: the library's
  // blocks are single entries (the matrix is triangular but for the order
  // of its rows and columns) and no column holds more than one entry beside
  // its pivot, so that each pivot's equation and variable link to at most
  // one later pair, and no links close a cycle. Such a matrix (a chain of
  // equations each from the one before, say) is factorised without
  // arithmetic: its pivots and the entries off them are the factors. In the
  // units that bring every nonzero entry to 1 (along the links of a forest
  // they exist; the nearest powers of two leave each entry within a factor
  // of 2 of it), every entry of its inverse is of magnitude 1 or 0 but for
  // a factor of 2, so that its condition (1-norm) is at most 8n: at these
  // orders below condition_threshold(n), which leaves a singular matrix
  // beyond the reach of rounding. Nor does any relative change of its
  // entries short of a pivot's whole value make it singular. It is singular
  // only where a pivot is zero, and its scales and verdict are not needed.
  static constexpr int kForestOrders = 1 << 15;
  bool forest_pattern() const {
    if (n >= kForestOrders || symbolic->nblocks != n) return false;
    const int* __restrict ap = Ap.data();
    unsigned wide = 0;
    for (size_t c = 0; c < static_cast<size_t>(n); ++c)
      wide |= static_cast<unsigned>(ap[c + 1] - ap[c] > 2);
    return wide == 0;
  }

  // The kept values and their exponents (Keeping::entry) of the columns from
  // c0 on, with the first sweep of the equilibration's largest exponents
  // (every scale 1) into cmax and, with kRows, rmax; false at a value that
  // is not finite.
  template <bool kRepeats, bool kRows>
  bool keep_values(const float* val, size_t c0 = 0) {
    const int* __restrict ap = Ap.data();
    const int* __restrict ai = Ai.data();
    int* __restrict rm = rmax.data();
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
      cmax[c] = col;
    }
    return true;
  }

  // The kept values (as keep_values gives them) into kept, and the same
  // in double precision into Ax, the matrix the library gets where it is
  // factorised in its own units; false at a value that is not finite.
  template <bool kRepeats>
  bool keep_plain(const float* val) {
    const int* __restrict first = first_entry.data();
    double* __restrict out = Ax.data();
    float* __restrict k = kept.data();
    const size_t nz = kept.size();
    unsigned not_finite = 0;
    for (size_t q = 0; q < nz; ++q) {
      // A zero as +0; every other value as it is.
      const float f = (kRepeats ? static_cast<float>(out[q]) : val[first[q]]) + 0.0f;
      not_finite |=
          static_cast<unsigned>((std::bit_cast<uint32_t>(f) & 0x7f800000u) == 0x7f800000u);
      k[q] = f;
      out[q] = static_cast<double>(f);
    }
    return not_finite == 0;
  }

  // E, equilibrated, into Ax and its scales into rs and cs, from the
  // values val (summed into Ax where entries repeat), with the kept values:
  // 0, or kNotFinite; rescaled tells whether E is in the units of its best
  // matching.
  int equilibrated(const float* val, bool repeats, bool& rescaled) {
    // The kept values and their exponents, with the first sweep of the
    // equilibration's largest exponents (every scale 1).
    const size_t nz = kept.size(), N = static_cast<size_t>(n);
    ex.resize(nz);
    rmax.assign(N, kNoEntry);
    cmax.resize(N);
    zeros = false;
    // The rows' largest exponents are left to a pass of their own where the
    // last factorisation pinned its diagonal: a matrix in units mostly has
    // a column whose first step is large, which decides the pinning alone.
    // The values are then kept in the pinning's first pass, whose result
    // (first) is taken where the pinning follows.
    bool rows = !pinned_last;
    pinned_last = false;
    size_t first = kNotPassed;
    bool kept_ok = true;
    if (rows) {
      kept_ok = repeats ? keep_values<true, true>(val) : keep_values<false, true>(val);
    } else {
      first = pin_first(val, repeats);
      kept_ok = keep_from != static_cast<size_t>(kNotKept) &&
                (repeats ? keep_values<true, false>(val, keep_from)
                         : keep_values<false, false>(val, keep_from));
    }
    if (!kept_ok) return kNotFinite;
    auto row_maxima = [&] {
      const int* __restrict ap = Ap.data();
      const int* __restrict ai = Ai.data();
      const int16_t* __restrict e = ex.data();
      int* __restrict rm = rmax.data();
      for (size_t c = 0; c < N; ++c)
        for (int q = ap[c]; q < ap[c + 1]; ++q) rm[ai[q]] = std::max<int>(rm[ai[q]], e[q]);
      rows = true;
    };
    // Whether a column's first step is of more than a power of two.
    auto large_column = [&] {
      unsigned large = 0;
      const int* __restrict cm = cmax.data();
      for (size_t c = 0; c < N; ++c) large |= large_step(half_way(cm[c]));
      return large != 0;
    };
    if (!rows && !large_column()) {
      row_maxima();
      first = kNotPassed;
    }
    // The factors are the equilibrated matrix's, so that the library's
    // pivoting and its estimates see entries of like size whatever the
    // units of the equations and the variables: its largest entries
    // equilibrated, and where those leave no matching of the rows to the
    // columns through large entries (the units of a few equations or
    // variables swamp the rest), brought into the units of its best
    // matching, whose search is long from units far from its own.
    re.assign(static_cast<size_t>(n), 0);
    ce.assign(static_cast<size_t>(n), 0);
    rs.resize(static_cast<size_t>(n));
    cs.resize(static_cast<size_t>(n));
    values_made = false;
    bool small_steps = false;
    // Without the rows' maxima, a column's first step is large: the first
    // sweep neither settles nor takes small steps.
    bool settled = rows && equilibrate(1, true, small_steps);
    // Units that vary widely from one row or column to the next: undone
    // through the diagonal where it is the matrix's matching, else the
    // equilibration goes on and its exponents are centred where it does
    // not settle, then equilibrated again, so that it ends near the units
    // of the matching.
    auto centred = [&] {
      centre_exponents();
      bool centred_small = false;
      equilibrate(64, false, centred_small);
    };
    if (!settled && !small_steps) {
      if (pin_diagonal(first)) {
        pinned_last = true;
      } else {
        if (!rows) {
          row_maxima();
          equilibrate(1, true, small_steps);
        }
        centred();
      }
    } else if (!settled && !equilibrate(kQuickSweeps - 1, false, small_steps)) {
      centred();
    }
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

  // Factorises the summed values into the factors; keeps the rounded
  // single-precision values in kept (pattern order). 0, 2, kNotFinite or a
  // code < 0; with 2 and rank given, *rank is the matrix's rank, or -1 when
  // the order is too large to work it out.
  int factorise(const float* val, int* rank = nullptr) {
    drop_numeric();
    if (!symbolic || (ne > 0 && !val)) return -1;
    const size_t nz = Ai.size(), N = static_cast<size_t>(n);
    // Repeated entries summed in double precision, in their given order;
    // with none, each value rounds to itself (a zero to +0, as 0.0 + v).
    const bool repeats = nz != static_cast<size_t>(ne);
    Ax.resize(nz);
    if (repeats) {
      std::fill(Ax.begin(), Ax.end(), 0.0);
      for (int k = 0; k < ne; ++k) Ax[static_cast<size_t>(map[static_cast<size_t>(k)])] += val[k];
    }
    // The kept values; the matrix the library gets, which but for a forest
    // is E, equilibrated.
    kept.resize(nz);
    bool rescaled = false;
    if (forest) {
      rs.assign(N, 1.0);
      cs.assign(N, 1.0);
      if (!(repeats ? keep_plain<true>(val) : keep_plain<false>(val))) return kNotFinite;
    } else if (const int code = equilibrated(val, repeats, rescaled); code != 0) {
      return code;
    }
    common.halt_if_singular = 1;
    numeric = klu_factor(Ap.data(), Ai.data(), Ax.data(), symbolic, &common);
    note_peak();
    // A singular verdict's rank is worked out in the units of the matching,
    // then balanced on the rows' and columns' sums of magnitudes, which
    // are the same in any units of the matrix wherever they exist.
    auto singular = [&] {
      drop_numeric();
      if (rank && n > kDenseRankMax) *rank = -1;
      if (rank && n <= kDenseRankMax) {
        ++dense_ranks;
        if (!rescaled) judging_units(Ax);
        balance(Ax);
        *rank = std::min(qr_rank(n, Ap, Ai, Ax), n - 1);
      }
      return 2;
    };
    if (!numeric) {
      if (common.status != KLU_SINGULAR) return -10;
      return singular();
    }
    // A matrix that is singular but for rounding meets no zero pivot; a
    // forest is singular only where it does.
    const int v = forest ? 0 : verdict(Ax);
    if (v == 2) return singular();
    if (v != 0) return v;
    need(ne, static_cast<int64_t>(numeric->lnz) + numeric->unz - n + symbolic->nzoff);
    // The solves' scratch: every element of xb, rb and acc is written
    // before it is read; eqpos is read where KEEP says, which only a valid
    // KEEP makes a permutation, so it is kept within the order.
    xb.resize(static_cast<size_t>(n));
    rb.resize(static_cast<size_t>(n));
    acc.resize(static_cast<size_t>(n));
    eqpos.assign(static_cast<size_t>(n), 0);
    return 0;
  }
};

SparseLU::Impl& sparse_impl(SparseLU& lu) { return *lu.p_; }

SparseLU::SparseLU(QGMNZ& needs) : p_(std::make_unique<Impl>()) { p_->needs = &needs; }
SparseLU::~SparseLU() = default;
SparseLU::SparseLU(SparseLU&&) noexcept = default;
SparseLU& SparseLU::operator=(SparseLU&&) noexcept = default;

int SparseLU::order() const { return p_->n; }
bool SparseLU::factorised() const { return p_->numeric != nullptr; }
long long SparseLU::solves() const { return p_->solves; }
long long SparseLU::dense_ranks() const { return p_->dense_ranks; }
long long SparseLU::matching_scalings() const { return p_->matching_scalings; }
size_t SparseLU::library_peak_bytes() const { return p_->peak; }
size_t SparseLU::scratch_bytes() const { return p_->bytes(); }
void SparseLU::clear() { p_->drop(); }

void MA48I(std::span<float> CNTL, std::span<int> ICNTL) {
  std::fill(CNTL.begin(), CNTL.end(), 0.0f);
  std::fill(ICNTL.begin(), ICNTL.end(), 0);
  if (ICNTL.size() >= 9) ICNTL[8] = kMa48DefaultRefine;
}

void MA48A(SparseLU& lu, int N, int NE, const int* IRN, const int* JCN,
           std::span<const int> /*ICNTL*/, std::span<int> INFO) {
  SparseLU::Impl& m = sparse_impl(lu);
  std::fill(INFO.begin(), INFO.end(), 0);
  int code = 0;
  try {
    code = m.analyse(N, NE, IRN, JCN);
  } catch (const std::bad_alloc&) {
    m.drop();
    code = -10;
  }
  if (code == 0 && m.common.structural_rank >= 0 && m.common.structural_rank < N) {
    if (INFO.size() >= 10) INFO[9] = m.common.structural_rank;
    m.drop();
    code = -4;
  }
  if (!INFO.empty()) INFO[0] = code;
}

namespace {

// Releases a large matrix's scratch of the factorisation when the call
// that made the factors returns.
struct TrimOnExit {
  SparseLU::Impl& m;
  ~TrimOnExit() { m.trim_after_factors(); }
};

}  // namespace

void MA48B(SparseLU& lu, const float* VAL, std::vector<float>& A, std::vector<int>& IRN,
           int irn_start, std::vector<int>& KEEP, std::span<const float> /*CNTL*/,
           std::span<const int> /*ICNTL*/, std::span<int> INFO) {
  SparseLU::Impl& m = sparse_impl(lu);
  const TrimOnExit trim{m};
  std::fill(INFO.begin(), INFO.end(), 0);
  auto result = [&](int code) {
    if (!INFO.empty()) INFO[0] = code;
  };
  if (irn_start < 1) return result(-1);
  try {
    int rank = -1;
    const int code = m.factorise(VAL, &rank);
    if (code == 2 && INFO.size() >= 5) INFO[4] = rank;
    if (code != 0) return result(code);
    const int n = m.n;
    const int* pinv = m.numeric->Pinv;  // row position (0-based) of each row
    const int* Q = m.symbolic->Q;       // column at each column position
    // Every element is written below but KEEP(2N+1..4N), which is 0.
    KEEP.resize(static_cast<size_t>(6) * n + 2);
    std::fill(KEEP.begin() + 2 * n, KEEP.begin() + 4 * n, 0);
    for (int i = 0; i < n; ++i) KEEP[static_cast<size_t>(i)] = pinv[i] + 1;
    for (int j = 0; j < n; ++j) KEEP[static_cast<size_t>(n + j)] = Q[j] + 1;
    // One pass by column positions: the entries on and below the pivot go
    // to their places, those above it to scratch, which then follows them.
    const std::vector<float>& kept = m.kept;
    const size_t nz = kept.size();
    A.resize(nz);
    IRN.resize(static_cast<size_t>(irn_start) - 1 + nz);
    std::fill(IRN.begin(), IRN.begin() + (irn_start - 1), 0);
    m.upA.resize(nz);
    m.upI.resize(nz);
    float* __restrict a1 = A.data();
    int* __restrict i1 = IRN.data() + (irn_start - 1);
    int* k4 = KEEP.data() + 4 * n;      // k4[j] = KEEP(4N+j+1)
    int* k5 = KEEP.data() + 5 * n + 1;  // k5[j] = KEEP(5N+2+j)
    int f = 0, s = 0;
    // Where the matrix splits into many blocks (a banded one with gaps),
    // a column's entries fall either side of its pivot at random, and
    // each entry is written to both places and counted in one, without a
    // branch (a slot written in vain is taken by the next entry, or by
    // those above the pivots where they follow); else the branch is
    // foreseen and costs less than the second writes.
    auto lay_out = [&](auto both) {
      const int* __restrict ap = m.Ap.data();
      const int* __restrict ai = m.Ai.data();
      const float* __restrict values = kept.data();
      float* __restrict ua = m.upA.data();
      int* __restrict ui = m.upI.data();
      for (int j = 0; j < n; ++j) {
        k4[j] = f + 1;
        k5[j] = s;
        const int c = Q[j];
        const int q1 = ap[c + 1];
        for (int q = ap[c]; q < q1; ++q) {
          const int p = pinv[ai[q]];
          if constexpr (decltype(both)::value) {
            const float v = values[q];
            a1[f] = v;
            i1[f] = p + 1;
            ua[s] = v;
            ui[s] = p + 1;
            const int below = static_cast<int>(p >= j);
            f += below;
            s += 1 - below;
          } else if (p >= j) {
            a1[f] = values[q];
            i1[f++] = p + 1;
          } else {
            ua[s] = values[q];
            ui[s++] = p + 1;
          }
        }
      }
    };
    if (m.symbolic->nblocks > n / 8) {
      lay_out(std::true_type{});
    } else {
      lay_out(std::false_type{});
    }
    k4[n] = f + 1;
    for (int j = 0; j <= n; ++j) k5[j] = j < n ? k5[j] + f + 1 : s + f + 1;
    std::copy(m.upA.begin(), m.upA.begin() + s, a1 + f);
    std::copy(m.upI.begin(), m.upI.begin() + s, i1 + f);
    result(0);
  } catch (const std::bad_alloc&) {
    m.drop_numeric();
    result(-10);
  }
}

namespace {

// Checks the MA48 form for order n: 0, or the MA48C code of the fault.
int check_kept(int n, int LA, std::span<const float> A, std::span<const int> IRN,
               std::span<const int> KEEP) {
  if (KEEP.size() < static_cast<size_t>(6) * n + 2) return -3;
  const int last = at(KEEP, 6 * n + 2) - 1;
  if (last < 0 || LA < last || A.size() < static_cast<size_t>(last) ||
      IRN.size() < static_cast<size_t>(last))
    return -3;
  for (int i = 1; i <= 2 * n; ++i)
    if (at(KEEP, i) < 1 || at(KEEP, i) > n) return -5;
  for (int j = 1; j <= n; ++j) {
    const int a1 = at(KEEP, 4 * n + j), b1 = at(KEEP, 4 * n + j + 1);
    const int a2 = at(KEEP, 5 * n + 1 + j), b2 = at(KEEP, 5 * n + 2 + j);
    if (a1 < 1 || b1 < a1 || b1 - 1 > last || a2 < 1 || b2 < a2 || b2 - 1 > last) return -5;
  }
  for (int q = 1; q <= last; ++q)
    if (at(IRN, q) < 1 || at(IRN, q) > n) return -5;
  return 0;
}

// r := b - A x (or b - A' x) in double precision from the kept MA48 form.
void kept_residual(SparseLU::Impl& m, bool trans, std::span<const float> A,
                   std::span<const int> IRN, std::span<const int> KEEP, const float* b,
                   const double* x, double* r) {
  const int n = m.n;
  for (int i = 1; i <= n; ++i) m.eqpos[static_cast<size_t>(at(KEEP, i) - 1)] = i - 1;
  auto ranges = [&](int j, auto&& f) {
    for (int q = at(KEEP, 4 * n + j); q < at(KEEP, 4 * n + j + 1); ++q) f(q);
    for (int q = at(KEEP, 5 * n + 1 + j); q < at(KEEP, 5 * n + 2 + j); ++q) f(q);
  };
  if (!trans) {
    std::fill(m.acc.begin(), m.acc.end(), 0.0);
    for (int j = 1; j <= n; ++j) {
      const double xj = x[at(KEEP, n + j) - 1];
      ranges(j, [&](int q) {
        m.acc[static_cast<size_t>(at(IRN, q) - 1)] +=
            static_cast<double>(A[static_cast<size_t>(q) - 1]) * xj;
      });
    }
    for (int i = 0; i < n; ++i)
      r[i] = static_cast<double>(b[i]) - m.acc[static_cast<size_t>(at(KEEP, i + 1) - 1)];
  } else {
    // (Each element once where KEEP's variables are a permutation.)
    std::fill_n(r, n, 0.0);
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      ranges(j, [&](int q) {
        s += static_cast<double>(A[static_cast<size_t>(q) - 1]) *
             x[m.eqpos[static_cast<size_t>(at(IRN, q) - 1)]];
      });
      const int var = at(KEEP, n + j) - 1;
      r[var] = static_cast<double>(b[var]) - s;
    }
  }
}

}  // namespace

void MA48C(SparseLU& lu, int M, int N, bool TRANS, int JOB, int LA, std::span<const float> A,
           std::span<const int> IRN, std::span<const int> KEEP, std::span<const float> /*CNTL*/,
           std::span<const int> ICNTL, std::span<const float> RHS, std::span<float> X,
           std::span<float> ERROR, std::span<float> /*W*/, std::span<int> /*IW*/,
           std::span<int> INFO) {
  SparseLU::Impl& m = sparse_impl(lu);
  auto result = [&](int code) {
    if (!INFO.empty()) INFO[0] = code;
  };
  if (!m.numeric || M != N || N != m.n || RHS.size() < static_cast<size_t>(N) ||
      X.size() < static_cast<size_t>(N))
    return result(-1);
  if (JOB < 1 || JOB > 4) return result(-2);
  if (JOB >= 3) {
    const int code = check_kept(N, LA, A, IRN, KEEP);
    if (code != 0) return result(code);
  }
  double* x = m.xb.data();
  for (int i = 0; i < N; ++i) x[i] = RHS[static_cast<size_t>(i)];
  if (!m.solve(x, TRANS)) return result(-10);
  bool converged = true;
  double last_rel = 0.0;
  const int steps = JOB >= 3 && ICNTL.size() >= 9 ? ICNTL[8] : 0;
  if (steps > 0) {
    converged = false;
    double prev = 0.0;
    double* r = m.rb.data();
    for (int it = 1; it <= steps; ++it) {
      kept_residual(m, TRANS, A, IRN, KEEP, RHS.data(), x, r);
      if (max_abs(r, N) == 0.0) {
        converged = true;
        last_rel = 0.0;
        break;
      }
      if (!m.solve(r, TRANS)) return result(-10);
      for (int i = 0; i < N; ++i) x[i] += r[i];
      const double d = max_abs(r, N), xs = max_abs(x, N);
      if (!std::isfinite(d) || !std::isfinite(xs)) break;
      last_rel = std::isgreater(xs, 0.0) ? d / xs : d;
      if (std::islessequal(d, kRefineTol * xs)) {
        converged = true;
        break;
      }
      if (it > 1 && std::isgreater(d, 0.5 * prev)) break;  // the corrections no longer shrink
      prev = d;
    }
  }
  for (int i = 0; i < N; ++i) X[static_cast<size_t>(i)] = static_cast<float>(x[i]);
  if (JOB >= 3 && !ERROR.empty()) ERROR[0] = static_cast<float>(last_rel);
  bool finite = true;
  for (int i = 0; i < N; ++i) finite = finite && std::isfinite(X[static_cast<size_t>(i)]);
  result(!finite ? kNotFinite : converged ? 0 : -8);
}

void MA28A(SparseLU& lu, int N, int NZ, const float* VAL, const int* ROW, const int* COL,
           std::vector<float>& A, std::vector<int>& ICN, int first, std::vector<int>& IRN,
           int irn_start, std::vector<int>& IKEEP, int& IFLAG) {
  SparseLU::Impl& m = sparse_impl(lu);
  const TrimOnExit trim{m};
  if (first < 1 || irn_start < 1) {
    IFLAG = -7;
    return;
  }
  try {
    const int code = m.analyse(N, NZ, ROW, COL);
    if (code != 0) {
      IFLAG = code == -10 ? -10 : -7;
      return;
    }
    if (m.common.structural_rank >= 0 && m.common.structural_rank < N) {
      m.drop();
      IFLAG = -1;
      return;
    }
    const int f = m.factorise(VAL);
    if (f != 0) {
      IFLAG = f == 2 ? -2 : f == kNotFinite ? kNotFinite : -10;
      return;
    }
    const size_t p = static_cast<size_t>(first) - 1, s = static_cast<size_t>(irn_start) - 1;
    const size_t nz = static_cast<size_t>(NZ);
    if (A.size() < p + nz) A.resize(p + nz, 0.0f);
    if (ICN.size() < p + nz) ICN.resize(p + nz, 0);
    if (IRN.size() < s + nz) IRN.resize(s + nz, 0);
    for (size_t k = 0; k < nz; ++k) {
      A[p + k] = VAL[k];
      ICN[p + k] = COL[k];
      IRN[s + k] = ROW[k];
    }
    IKEEP.assign(static_cast<size_t>(5) * N, 0);
    for (int i = 0; i < N; ++i) {
      IKEEP[static_cast<size_t>(i)] = m.numeric->Pinv[i] + 1;
      IKEEP[static_cast<size_t>(N + i)] = m.symbolic->Q[i] + 1;
    }
    IFLAG = 0;
  } catch (const std::bad_alloc&) {
    m.drop();
    IFLAG = -10;
  }
}

void MA28C(SparseLU& lu, int N, std::span<const float> /*A*/, int /*LICN*/,
           std::span<const int> /*ICN*/, std::span<const int> /*IKEEP*/, std::span<float> RHS,
           std::span<float> /*W*/, int MTYPE) {
  SparseLU::Impl& m = sparse_impl(lu);
  if (!m.numeric || N != m.n || RHS.size() < static_cast<size_t>(N)) return;
  double* x = m.xb.data();
  for (int i = 0; i < N; ++i) x[i] = RHS[static_cast<size_t>(i)];
  const bool solved = m.solve(x, MTYPE != 1);
  for (int i = 0; i < N; ++i)
    RHS[static_cast<size_t>(i)] =
        solved ? static_cast<float>(x[i]) : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace kv
