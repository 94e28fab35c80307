// The sparse LU adapter's pinning of the diagonal, and the rows it leaves
// large brought down.
#include "simulation/sparse_lu_impl.hpp"

#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

using namespace sparse_lu_detail;

namespace {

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

// What pin_pass returns where the pinning is left.
constexpr size_t kPinLeft = ~size_t{0};

// One pass of the pinning (SparseLU::Impl::pin_pass, whose comment says
// what it does): its state, and its steps for each column.
template <bool kZeros, bool kSets, bool kRepeats, bool kKeep>
struct PinPass {
  static_assert(!(kKeep && kSets));
  using Keeping = SparseLU::Impl::Keeping;
  SparseLU::Impl& m;
  const size_t N;
  const int* __restrict ap;
  const int* __restrict ai;
  // (Written through keep where the pass keeps the values.)
  const int16_t* e;
  Keeping keep;
  int* __restrict cm;
  double* __restrict u;
  double* __restrict later;
  double* __restrict least;
  int* __restrict count;
  int* __restrict pc;
  int* __restrict set_of = nullptr;
  size_t last;
  // The largest row of the columns before c (zeros too), and whether
  // pinning.lowest_row_from holds the least row of the columns from each on.
  int reach = 0;
  bool lowest_known = false;
  // Sets started (with kSets) where the matrix does not split.
  size_t starts = 0;
  int64_t budget;
  // Where the pass keeps the values, the largest exponent of the column's
  // entries kept so far.
  int col = kNoEntry;

  // What the steps of column c carry from one to the next: its entries
  // (q0 to q1, the diagonal at qd); the sum of the rows' scales above the
  // diagonal, and of their entries' exponents apart (exact), so that the
  // scale of this row waits on those of the rows before it for as few steps
  // as it can (the pass goes no faster than that chain), and their number;
  // the largest of the rows' scales above the diagonal with their entries'
  // exponents, the scale that brings the largest of them to the diagonal's
  // size (but for d); the estimates' set, joining any two they come from;
  // the diagonal's exponent d, the number of estimates and the row's scale.
  struct Column {
    size_t c;
    int q0, q1, qd;
    double own = 0.0;
    int own_e = 0;
    int above = 0;
    double most = -INFINITY;
    int set = -1;
    int d = 0;
    int estimates = 0;
    double uc = 0.0;
  };

  PinPass(SparseLU::Impl& impl, size_t c0, const float* val)
      : m(impl),
        N(static_cast<size_t>(impl.n)),
        ap(impl.Ap.data()),
        ai(impl.Ai.data()),
        e(impl.exponents.data()),
        keep(impl.keeping(val)),
        cm(impl.scaling.column_largest.data()),
        u(impl.pinning.row_log_scales.data()),
        later(impl.pinning.estimate_sums.data()),
        least(impl.pinning.least_estimates.data()),
        count(impl.pinning.estimate_counts.data()),
        pc(impl.pinning.column_exponents.data()),
        last(c0),
        budget(4 * static_cast<int64_t>(N)) {
    if constexpr (kSets) {
      m.pinning.set_of_row.assign(N, 0);
    } else {
      m.pinning.set_start.assign(1, 0);
    }
    set_of = m.pinning.set_of_row.data();
    if constexpr (kSets)
      for (size_t c = 0; c < c0; ++c) reach = std::max(reach, ai[ap[c + 1] - 1]);
  }

  [[gnu::always_inline]] size_t run(size_t c0) {
    for (size_t c = c0; c < N; ++c) {
      if constexpr (kSets) last = std::max(last, c);
      Column k{c, ap[c], ap[c + 1], ap[c]};
      col = kNoEntry;
      k.set = kSets && count[c] > 0 ? set_of[c] : -1;
      if (const auto end = above_and_diagonal(k)) return *end;
      k.estimates = k.above + count[c];
      if constexpr (!kSets) {
        // A row with no estimate where the matrix splits starts a set that
        // no other ever joins: it needs no sets' bookkeeping.
        if (k.estimates == 0 && c > 0 && !splits(c)) return c;
      } else if (const auto end = join_sets(k)) {
        return *end;
      }
      if (const auto end = scale(k)) return *end;
      if (const auto end = below(k)) return *end;
      if (kKeep) {
        cm[c] = col;
        m.keep_from = c + 1;
      }
    }
    return N;
  }

  // Whether entry q is a zero, which no estimate takes.
  bool zero(int q) const { return kZeros && e[q] == kZeroExponent; }

  // Whether no entry links the rows and columns before c with those from
  // c on: the matrix splits there into blocks whose units never meet.
  [[gnu::always_inline]] bool splits(size_t c) {
    if (static_cast<size_t>(reach) >= c) return false;
    if (!lowest_known) {
      m.pinning.lowest_row_from.resize(N);
      int low = m.n;
      for (size_t j = N; j-- > 0;) {
        low = std::min(low, ai[ap[j]]);
        m.pinning.lowest_row_from[j] = low;
      }
      lowest_known = true;
    }
    return static_cast<size_t>(m.pinning.lowest_row_from[c]) >= c;
  }

  // Joins sets a and b, b's scales shifted by `shift` being a's: the
  // older remains; -1 past the budget.
  [[gnu::always_inline]] int join(int a, int b, double shift) {
    if (a > b) {
      std::swap(a, b);
      shift = -shift;
    }
    const size_t from = static_cast<size_t>(m.pinning.set_start[static_cast<size_t>(b)]);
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
  }

  // Where the pass keeps the values, each entry's exponent as it is
  // kept (the largest of the column's in col; kNotKept at a value not
  // finite), in the loops that read it; else as kept before. Where the
  // pass stops within a column, keep_from is still that column.
  [[gnu::always_inline]] int exponent(int q) {
    if (!kKeep) return static_cast<int>(e[q]);
    const int eq = keep.template entry<kRepeats>(q);
    col = std::max(col, eq);
    return eq;
  }
  size_t not_finite() {
    m.keep_from = static_cast<size_t>(kNotKept);
    return kPinLeft;
  }

  // The entries above the diagonal, then the diagonal: the pass's end
  // where it ends here.
  [[gnu::always_inline]] std::optional<size_t> above_and_diagonal(Column& k) {
    for (; k.qd < k.q1 && static_cast<size_t>(ai[k.qd]) < k.c; ++k.qd) {
      const int eq = exponent(k.qd);
      if (kKeep && eq == kNotKept) return not_finite();
      if (kZeros && eq == kZeroExponent) continue;
      const double ui = u[ai[k.qd]];
      k.own += ui;
      k.own_e += eq;
      k.most = std::max(k.most, ui + static_cast<double>(eq));
      ++k.above;
      if (kSets && k.set < 0) k.set = set_of[ai[k.qd]];
    }
    if (k.qd == k.q1 || static_cast<size_t>(ai[k.qd]) != k.c) return kPinLeft;
    k.d = exponent(k.qd);
    if (kKeep && k.d == kNotKept) return not_finite();
    if (kZeros && k.d == kZeroExponent) return kPinLeft;
    pc[k.c] = k.d;
    return std::nullopt;
  }

  // With sets: rows above from sets other than the first's join it, each
  // by the difference of its own mean from the first set's; a row whose
  // estimates come from no set starts one. The pass's end where it ends
  // here.
  [[gnu::always_inline]] std::optional<size_t> join_sets(Column& k) {
    const size_t c = k.c;
    const int q0 = k.q0, qd = k.qd, d = k.d;
    for (int q = q0; q < qd && k.above > 0; ++q) {
      if (zero(q) || set_of[ai[q]] == k.set) continue;
      const int other = set_of[ai[q]];
      double sum = later[c], mine = 0.0;
      int ns = count[c], nm = 0;
      for (int r = q0; r < qd; ++r) {
        if (zero(r)) continue;
        const double v = u[ai[r]] + static_cast<double>(e[r] - d);
        if (set_of[ai[r]] == k.set) {
          sum += v;
          ++ns;
        } else if (set_of[ai[r]] == other) {
          mine += v;
          ++nm;
        }
      }
      k.set = join(k.set, other, sum / ns - mine / nm);
      if (k.set < 0) return kPinLeft;
      k.own = 0.0;
      k.most = -INFINITY;
      for (int r = q0; r < qd; ++r) {
        if (zero(r)) continue;
        k.own += u[ai[r]];
        k.most = std::max(k.most, u[ai[r]] + static_cast<double>(e[r]));
      }
    }
    if (k.set < 0) {
      // Sets started more often than one in eight rows show a matrix
      // whose rows are not linked to their neighbours, as a banded
      // matrix's are: its diagonal is not its matching. Where the
      // matrix splits, its blocks' units are their own however small
      // the blocks are (a banded matrix with gaps in its bands).
      if (!splits(c)) {
        if (starts + 1 > 8 + c / 8) return kPinLeft;
        ++starts;
      }
      k.set = static_cast<int>(m.pinning.set_start.size());
      m.pinning.set_start.push_back(static_cast<int>(c));
    }
    set_of[c] = k.set;
    return std::nullopt;
  }

  // The row's scale, the mean of its estimates, kept within kPinSlack of
  // the scales that bring the largest entry on either side of the diagonal
  // to its size: one estimate far from the others (an entry many powers of
  // two smaller than its neighbours) would leave the others large. The
  // pass's end where an entry above the diagonal comes out too large.
  [[gnu::always_inline]] std::optional<size_t> scale(Column& k) {
    const size_t c = k.c;
    const int d = k.d;
    reach = std::max(reach, ai[k.q1 - 1]);
    double uc = k.estimates > 0
                    ? (later[c] + (k.own + static_cast<double>(k.own_e - k.above * d))) *
                          reciprocal(k.estimates)
                    : 0.0;
    const double low = k.most - static_cast<double>(d) - kPinSlack, high = least[c] + kPinSlack;
    uc = std::min(std::max(uc, low), high);
    u[c] = uc;
    k.uc = uc;
    // An entry above the diagonal whose exponent in E would be above
    // kPinnedExponent + 1 (the scales not yet rounded) is too large. The
    // largest is within kPinSlack of the diagonal where the scale is not
    // below low, so that only a scale held below it by the estimates of
    // the columns before needs the entries looked at.
    if (uc < low) {
      for (int q = k.q0; q < k.qd; ++q)
        if (!zero(q) && static_cast<double>(e[q] - d) + (u[ai[q]] - uc) > kPinnedExponent + 1)
          return kPinLeft;
    }
    return std::nullopt;
  }

  // The entries below the diagonal: the estimates their rows get from this
  // row's scale (with sets, the rows' sets joined to this one's). The
  // pass's end where it ends here.
  [[gnu::always_inline]] std::optional<size_t> below(Column& k) {
    const size_t c = k.c;
    const int d = k.d;
    double uc = k.uc;
    for (int q = k.qd + 1; q < k.q1; ++q) {
      const int eq = exponent(q);
      if (kKeep && eq == kNotKept) return not_finite();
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
    return std::nullopt;
  }
};

}  // namespace

// E's values where its diagonal is pinned (a matching already), and
// whether every entry is below 2^kPinnedExponent. Where columns hold
// fewer than three entries on average, in one pass over the entries
// rather than a loop over each column's few, whose ends no processor
// foresees: each entry's column followed by the places where columns
// start (pinning.column_start_flags), no column being empty where its diagonal is
// pinned.
bool SparseLU::Impl::pinned_entries() {
  const size_t N = static_cast<size_t>(n), nz = kept.size();
  const int* __restrict ap = Ap.data();
  const int* __restrict ai = Ai.data();
  const float* __restrict a1 = kept.data();
  const double* __restrict sr = row_scales.data();
  const double* __restrict scs = column_scales.data();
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
  pinning.column_start_flags.assign(nz, 0);
  uint8_t* __restrict starts = pinning.column_start_flags.data();
  for (size_t c = 1; c < N; ++c) starts[ap[c]] = 1;
  size_t c = 0;
  for (size_t q = 0; q < nz; ++q) {
    c += starts[q];
    entry(q, scs[c]);
  }
  return large == 0;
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
bool SparseLU::Impl::pin_diagonal(size_t first) {
  if (zeros) return pin<true>(first);
  return pin<false>(first);
}

// The pinning's scratch, before its first pass.
void SparseLU::Impl::pin_begin() {
  const size_t N = static_cast<size_t>(n);
  pinning.row_log_scales.resize(N);
  pinning.estimate_sums.assign(N, 0.0);
  pinning.estimate_counts.assign(N, 0);
  pinning.least_estimates.assign(N, INFINITY);
  pinning.row_exponents.resize(N);
  pinning.column_exponents.resize(N);
}

// The pinning's first pass, which keeps the values (Keeping::entry) and the
// columns' largest exponents (scaling.column_largest) as it goes: what the pass returns,
// and the columns from keep_from on still to keep; kNotKept in keep_from
// at a value that is not finite. Kept in the same pass, the values cost
// little beside the pass's chain of each row's scale on the rows
// before.
size_t SparseLU::Impl::pin_first(const float* val, bool repeats) {
  pin_begin();
  keep_from = 0;
  return repeats ? pin_pass<true, false, true, true>(0, val)
                 : pin_pass<true, false, false, true>(0, val);
}

template <bool kZeros>
bool SparseLU::Impl::pin(size_t first) {
  const size_t N = static_cast<size_t>(n);
  size_t at = first;
  if (first == kNotPassed) {
    pin_begin();
    at = pin_pass<kZeros, false>(0);
  }
  if (at < N) at = pin_pass<kZeros, true>(at);
  if (at != N) return false;
  double* __restrict u = pinning.row_log_scales.data();
  int* __restrict pr = pinning.row_exponents.data();
  int* __restrict pc = pinning.column_exponents.data();
  // Each row's scale is rounded to a power of two, and its column's
  // brings the diagonal to [1/2, 1): as the pass left them, where all
  // are within the range of any units of single-precision entries.
  pinning.rounded_column_exponents.resize(N);
  if (round_pinned(N, u, pc, pr, pinning.rounded_column_exponents.data(), row_scales.data(),
                   column_scales.data()) == 0) {
    pinning.column_exponents.swap(pinning.rounded_column_exponents);
    return pinned_values(true);
  }
  if (!drift_taken_away()) return false;
  return pinned_values();
}

// The pinning's scales where those its pass left are out of range: the
// drift of the row scales along the columns taken away (below), and each
// row's and column's exponent rounded anew into pinning.row_exponents and
// pinning.column_exponents; whether all are then within range.
bool SparseLU::Impl::drift_taken_away() {
  const size_t N = static_cast<size_t>(n);
  double* __restrict u = pinning.row_log_scales.data();
  int* __restrict pr = pinning.row_exponents.data();
  int* __restrict pc = pinning.column_exponents.data();
  // Entries that lean one way from the diagonal (those below it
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
  pinning.drift_sums.resize(N + 1);
  pinning.drift_moments.resize(N + 1);
  double* __restrict sum = pinning.drift_sums.data();
  double* __restrict moment = pinning.drift_moments.data();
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
  return wide == 0;
}

// Takes the pinning's scales (pinning.row_exponents, pinning.column_exponents; row_scales and
// column_scales made of them already with scales_made), with E made, where every entry comes out
// below 2^kPinnedExponent (or does once the rows that hold those above
// are brought down); else leaves scaling.row_exponents and scaling.column_exponents as they were
// (row_scales and column_scales, and E, are then made again before they are read).
bool SparseLU::Impl::pinned_values(bool scales_made) {
  scaling.row_exponents.swap(pinning.row_exponents);
  scaling.column_exponents.swap(pinning.column_exponents);
  if (scales_made) {
    Ax.resize(kept.size());
    diagonal_matches = true;
  } else {
    begin_values(true);
  }
  if (!pinned_entries() && !bring_down_large_rows()) {
    scaling.row_exponents.swap(pinning.row_exponents);
    scaling.column_exponents.swap(pinning.column_exponents);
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
bool SparseLU::Impl::bring_down_large_rows() {
  const size_t N = static_cast<size_t>(n);
  const int* __restrict ap = Ap.data();
  const int* __restrict ai = Ai.data();
  double* __restrict out = Ax.data();
  // The largest exponent of each row's entries in E, then the step of
  // the row.
  std::vector<int>& rows = pinning.row_steps;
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
    scaling.row_exponents[i] -= rows[i];
    row_scales[i] = pow2(scaling.row_exponents[i]);
    rows[i] = -rows[i];
    any = true;
  }
  if (!any) return false;
  // Each column's step from its entries as they were, then its entries
  // of E made anew in its scales as columns<false, true> makes them (and
  // whether its diagonal is still a matching of large entries), and
  // whether every entry is below 2^kPinnedExponent.
  const float* __restrict a1 = kept.data();
  const double* __restrict sr = row_scales.data();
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
      scaling.column_exponents[c] += step;
      column_scales[c] = pow2(scaling.column_exponents[c]);
    }
    const double sc = column_scales[c];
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
  diagonal_matches = all;
  return large == 0;
}

// The pinning's pass over the columns from c0 on: each row's scale u
// (pinning.row_log_scales) and each column's diagonal exponent (pinning.column_exponents); n when
// done, kPinLeft where the pinning is left (an entry above the diagonal coming out too large among
// the reasons). A row's scale is the mean of its estimates, kept within kPinSlack of the least of
// those from the columns before it (pinning.least_estimates) and of the largest from the rows above
// it, the two that bring the largest entry on either side of the diagonal to its size. Without
// kSets it ends at the first row past the first that finds no estimate where the matrix does not
// split, returned, from which the pass goes on with kSets: such a row starts a set of rows of units
// of their own, and a row whose estimates come from two sets joins them, the newer set's scales
// (and the estimates it left rows to come) moved by the difference of the two means.
// pinning.set_of_row holds each row's set once it has a scale, and of a row still to come, the set
// of the estimates other columns left it (0 for every row before c0); a set's rows are at or after
// its first, pinning.set_start, and none is after `last`, the last row reached (with a scale or an
// estimate). Where the joins would look through more than 4n rows, or sets start too often, the
// pinning is left.
//
// With kKeep, the pass keeps the values val too (pin_first), those of a
// column as it reads them; kRepeats tells where they are.
template <bool kZeros, bool kSets, bool kRepeats, bool kKeep>
size_t SparseLU::Impl::pin_pass(size_t c0, const float* val) {
  PinPass<kZeros, kSets, kRepeats, kKeep> pass(*this, c0, val);
  return pass.run(c0);
}

}  // namespace kv
