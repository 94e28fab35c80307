// The sparse LU adapter's verdict on its factors (singular within
// rounding or not) and the rank of a singular matrix.
#include "simulation/sparse_lu_impl.hpp"

namespace kv {

using namespace sparse_lu_detail;

namespace {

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

// A residual of inverse iteration above this part of what it carried shows
// a matrix far from singular: near one, one step brings it to rounding.
constexpr double kFarFromSingular = 0x1p-20;

// A condition estimate of the equilibrated matrix above which its rounding
// may reach a singular matrix within n ulps of its entries: the null
// vector decides.
double condition_threshold(int n) { return 1.0 / (16.0 * n * rank_tolerance(n)); }

}  // namespace

bool SparseLU::Impl::extract(Factors& f) {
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
bool SparseLU::Impl::near_null_vector(const std::vector<double>& Ex) {
  const size_t N = static_cast<size_t>(n);
  // y, its residual E y, what the residual carried, and (|U| |Q' y|) and
  // (|L| |U| |Q' y|) by row positions.
  std::vector<double> y(N), residual(N), carried(N), upper_products(N), factor_products(N);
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
      std::fill(residual.begin(), residual.end(), 0.0);
      std::fill(carried.begin(), carried.end(), 0.0);
      for (size_t col = 0; col < N; ++col)
        for (int q = Ap[col]; q < Ap[col + 1]; ++q) {
          const size_t i = static_cast<size_t>(Ai[static_cast<size_t>(q)]);
          const double e = Ex[static_cast<size_t>(q)] * y[col];
          residual[i] += e;
          carried[i] += std::fabs(e);
        }
      // (|L| |U| |Q' y|), by row positions, into carried of the rows.
      std::fill(upper_products.begin(), upper_products.end(), 0.0);
      std::fill(factor_products.begin(), factor_products.end(), 0.0);
      for (size_t j = 0; j < N; ++j) {
        const double a = std::fabs(y[static_cast<size_t>(f.Q[j])]);
        for (int q = f.Up[j]; q < f.Up[j + 1]; ++q)
          upper_products[static_cast<size_t>(f.Ui[static_cast<size_t>(q)])] +=
              std::fabs(f.Ux[static_cast<size_t>(q)]) * a;
      }
      for (size_t j = 0; j < N; ++j)
        for (int q = f.Lp[j]; q < f.Lp[j + 1]; ++q)
          factor_products[static_cast<size_t>(f.Li[static_cast<size_t>(q)])] +=
              std::fabs(f.Lx[static_cast<size_t>(q)]) * upper_products[j];
      for (size_t p = 0; p < N; ++p) {
        double& ci = carried[static_cast<size_t>(f.P[p])];
        ci = std::max(ci, factor_products[p]);
      }
      const double w = max_abs(residual.data(), n) / max_abs(carried.data(), n);
      if (w <= tol) return true;
      if (w > kFarFromSingular || w > prev / 16.0) break;
      prev = w;
    }
  }
  return false;
}

// The infinity norm of the matrix of values Ex (pattern order).
double SparseLU::Impl::norm_inf(const std::vector<double>& Ex) const {
  std::vector<double> rowsum(static_cast<size_t>(n), 0.0);
  for (size_t c = 0; c < static_cast<size_t>(n); ++c)
    for (int q = Ap[c]; q < Ap[c + 1]; ++q)
      rowsum[static_cast<size_t>(Ai[static_cast<size_t>(q)])] +=
          std::fabs(Ex[static_cast<size_t>(q)]);
  return max_abs(rowsum.data(), n);
}

// y := values of mixed signs and sizes in (-1, 1), which no dependency
// leaves out but by chance.
void SparseLU::Impl::mixed_start(std::vector<double>& y) {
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
double SparseLU::Impl::growth_estimate(const std::vector<double>& Ex) {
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
double SparseLU::Impl::pivot_spread() const {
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
int SparseLU::Impl::verdict(std::vector<double>& Ex) {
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

// The rank of the singular E (values Ax) in the units of its matching
// (judging_units, unless rescaled says E is in them already), then
// balanced on the rows' and columns' sums of magnitudes, which are the same
// in any units of the matrix wherever they exist: qr_rank's, at most n-1.
int SparseLU::Impl::dense_rank(bool rescaled) {
  ++dense_ranks;
  if (!rescaled) judging_units(Ax);
  balance(Ax);
  return std::min(qr_rank(n, Ap, Ai, Ax), n - 1);
}

}  // namespace kv
