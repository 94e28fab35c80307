// The sparse LU adapter: the library (KLU) factorises and solves in double
// precision; the matrix is kept in the caller's single-precision arrays in
// the layout the residual checks read (see sparse_lu.hpp).
#include "simulation/sparse_lu.hpp"

#include <klu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "modules/simulation_tables.hpp"

namespace kv {

namespace {

// Corrections of the refinement below this part of the solution's largest
// element no longer change a single-precision result.
constexpr double kRefineTol = 0x1p-24;

int at(std::span<const int> v, int pos1) { return v[static_cast<size_t>(pos1 - 1)]; }

// The largest order whose rank is worked out densely after a numerically
// singular factorisation (8 MB of work space); above it the rank is not
// known.
constexpr int kDenseRankMax = 1000;

// What is left of a singular matrix after equilibration (every row's and
// column's largest entry near 1) is rounding: a pivot of the rank, or a
// residual of a null vector, no larger than n ulps of 1.
double rank_tolerance(int n) { return static_cast<double>(n) * 0x1p-52; }

// The rank of the equilibrated n x n matrix in compressed columns (Ap, Ai,
// Ax): Gaussian elimination with complete pivoting in double precision, a
// pivot counting when it exceeds the rank tolerance. The library's own
// count is where it met the first zero pivot, which is no rank; a
// factorisation that carries on past zero pivots spreads them as NaNs and
// counts too few.
int dense_rank(int n, const std::vector<int>& Ap, const std::vector<int>& Ai,
               const std::vector<double>& Ax) {
  const size_t N = static_cast<size_t>(n);
  std::vector<double> a(N * N, 0.0);  // by columns
  for (size_t c = 0; c < N; ++c)
    for (int q = Ap[c]; q < Ap[c + 1]; ++q)
      a[c * N + static_cast<size_t>(Ai[static_cast<size_t>(q)])] = Ax[static_cast<size_t>(q)];
  const double tol = rank_tolerance(n);
  std::vector<size_t> rows(N), cols(N);
  for (size_t i = 0; i < N; ++i) rows[i] = cols[i] = i;
  int rank = 0;
  for (size_t k = 0; k < N; ++k) {
    size_t pr = k, pc = k;
    double pv = 0.0;
    for (size_t j = k; j < N; ++j) {
      for (size_t i = k; i < N; ++i) {
        const double v = std::fabs(a[cols[j] * N + rows[i]]);
        if (v > pv) {
          pv = v;
          pr = i;
          pc = j;
        }
      }
    }
    if (pv <= tol) break;
    std::swap(rows[k], rows[pr]);
    std::swap(cols[k], cols[pc]);
    ++rank;
    const double* pcol = &a[cols[k] * N];
    const double piv = pcol[rows[k]];
    for (size_t j = k + 1; j < N; ++j) {
      double* col = &a[cols[j] * N];
      const double f = col[rows[k]] / piv;
      if (f == 0.0) continue;
      for (size_t i = k + 1; i < N; ++i) col[rows[i]] -= f * pcol[rows[i]];
    }
  }
  return rank;
}

// Below this spread of the pivots of the equilibrated matrix's factors (the
// library's reciprocal condition estimate) a matrix of order n may be
// singular: its smallest pivot is no more than the rounding of its largest.
// The rank, or a null vector, decides.
double singular_threshold(int n) { return 16.0 * n * 0x1p-52; }

double max_abs(const double* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double a = std::fabs(v[i]);
    if (std::isless(s, a)) s = a;
  }
  return s;
}

}  // namespace

struct SparseLU::Impl {
  QGMNZ* needs = nullptr;
  klu_common common{};
  klu_symbolic* symbolic = nullptr;
  klu_numeric* numeric = nullptr;
  int n = 0;
  int ne = 0;  // entries given to the analysis
  // The analysed pattern in compressed columns (repeated entries merged,
  // rows ascending in each column) and where each given entry went.
  std::vector<int> Ap, Ai, map;
  // The powers of two that equilibrate the matrix: the factors are those of
  // E = diag(rs) A diag(cs), whose every entry is below 2 and whose every
  // row and column has one of at least 1/4.
  std::vector<double> rs, cs;
  size_t peak = 0;
  long long solves = 0;
  // Scratch of the solves.
  std::vector<double> xb, rb, acc;
  std::vector<int> eqpos;

  Impl() { klu_defaults(&common); }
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
    Ap.clear();
    Ai.clear();
    map.clear();
  }
  void note_peak() { peak = std::max(peak, common.mempeak); }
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

  // The scales of the matrix Ax (pattern order), and Ax becomes E. Rows
  // and columns are scaled together by the square roots of their largest
  // entries (in powers of two) until every largest entry is within [1/2, 2):
  // scaling the rows first, or the columns first, would leave a matrix
  // whose one column of large units swamps the rows it meets. A row or
  // column with no value but zeros keeps the scale 1.
  void equilibrate(std::vector<double>& Ax) {
    const size_t N = static_cast<size_t>(n);
    rs.assign(N, 1.0);
    cs.assign(N, 1.0);
    std::vector<double> rm(N), cm(N);
    // The power of two that brings a largest entry m toward 1 by half its
    // exponent: 1 when m is in [1/2, 2) or no entry but zeros.
    auto half_way = [](double m) {
      int e = 0;
      std::frexp(m, &e);  // m in [2^(e-1), 2^e)
      return m > 0.0 ? std::ldexp(1.0, e >= 0 ? -(e / 2) : (1 - e) / 2) : 1.0;
    };
    for (int sweep = 0; sweep < 64; ++sweep) {
      std::fill(rm.begin(), rm.end(), 0.0);
      std::fill(cm.begin(), cm.end(), 0.0);
      for (size_t c = 0; c < N; ++c) {
        double col = 0.0;
        for (int q = Ap[c]; q < Ap[c + 1]; ++q) {
          const size_t i = static_cast<size_t>(Ai[static_cast<size_t>(q)]);
          const double v = std::fabs(Ax[static_cast<size_t>(q)]) * rs[i] * cs[c];
          rm[i] = std::max(rm[i], v);
          col = std::max(col, v);
        }
        cm[c] = col;
      }
      bool settled = true;
      for (size_t k = 0; k < N; ++k) {
        const double r = half_way(rm[k]), c = half_way(cm[k]);
        settled = settled && r == 1.0 && c == 1.0;
        rs[k] *= r;
        cs[k] *= c;
      }
      if (settled) break;
    }
    for (size_t c = 0; c < N; ++c)
      for (int q = Ap[c]; q < Ap[c + 1]; ++q)
        Ax[static_cast<size_t>(q)] *= rs[static_cast<size_t>(Ai[static_cast<size_t>(q)])] * cs[c];
  }

  // Whether the factorised E (values Ex) is within rounding of a singular
  // matrix, shown by a vector y with |E y| no more than the rank tolerance
  // times |y| (infinity norms), the product formed from E itself: E - (E y)
  // y' / (y' y) is singular, and no further from E than the rank's pivots.
  // Two steps of inverse iteration with the factors, from a start of mixed
  // signs, find y when the small pivots come from a near dependency; a
  // matrix whose factors merely have spread pivots leaves |E y| large.
  bool near_null_vector(const std::vector<double>& Ex) {
    const size_t N = static_cast<size_t>(n);
    std::vector<double> y(N), r(N, 0.0);
    for (size_t i = 0; i < N; ++i) y[i] = (i * 7 + 3) % 5 < 2 ? -1.0 : 1.0;
    for (int it = 0; it < 2; ++it) {
      if (klu_solve(symbolic, numeric, n, 1, y.data(), &common) == 0) return false;
      const double s = max_abs(y.data(), n);
      if (!std::isfinite(s) || s == 0.0) return false;
      for (double& v : y) v /= s;
    }
    for (int c = 0; c < n; ++c)
      for (int q = Ap[static_cast<size_t>(c)]; q < Ap[static_cast<size_t>(c) + 1]; ++q)
        r[static_cast<size_t>(Ai[static_cast<size_t>(q)])] +=
            Ex[static_cast<size_t>(q)] * y[static_cast<size_t>(c)];
    return max_abs(r.data(), n) <= rank_tolerance(n);
  }

  // Builds the compressed-column pattern of ne coordinate entries.
  void build_pattern(int N, int NE, const int* row, const int* col) {
    std::vector<int> rp(static_cast<size_t>(N) + 1, 0), cp(static_cast<size_t>(N) + 1, 0);
    for (int k = 0; k < NE; ++k) {
      ++rp[static_cast<size_t>(row[k])];
      ++cp[static_cast<size_t>(col[k])];
    }
    for (int i = 0; i < N; ++i) {
      rp[static_cast<size_t>(i) + 1] += rp[static_cast<size_t>(i)];
      cp[static_cast<size_t>(i) + 1] += cp[static_cast<size_t>(i)];
    }
    // By rows (stable), then by columns: each column's entries come in
    // ascending row order, repeated entries side by side.
    std::vector<int> byrow(static_cast<size_t>(NE)), bycol(static_cast<size_t>(NE));
    {
      std::vector<int> fill(rp.begin(), rp.end() - 1);
      for (int k = 0; k < NE; ++k)
        byrow[static_cast<size_t>(fill[static_cast<size_t>(row[k] - 1)]++)] = k;
    }
    {
      std::vector<int> fill(cp.begin(), cp.end() - 1);
      for (int k : byrow) bycol[static_cast<size_t>(fill[static_cast<size_t>(col[k] - 1)]++)] = k;
    }
    Ap.assign(static_cast<size_t>(N) + 1, 0);
    Ai.clear();
    Ai.reserve(static_cast<size_t>(NE));
    map.assign(static_cast<size_t>(NE), 0);
    for (int c = 0; c < N; ++c) {
      Ap[static_cast<size_t>(c)] = static_cast<int>(Ai.size());
      int last = -1;
      for (int q = cp[static_cast<size_t>(c)]; q < cp[static_cast<size_t>(c) + 1]; ++q) {
        const int k = bycol[static_cast<size_t>(q)];
        const int r = row[k] - 1;
        if (r != last) {
          Ai.push_back(r);
          last = r;
        }
        map[static_cast<size_t>(k)] = static_cast<int>(Ai.size()) - 1;
      }
    }
    Ap[static_cast<size_t>(N)] = static_cast<int>(Ai.size());
  }

  // Analysis of the pattern: 0, or the MA48A code of the failure.
  int analyse(int N, int NE, const int* row, const int* col) {
    drop();
    if (N < 1) return -1;
    if (NE < 0) return -2;
    for (int k = 0; k < NE; ++k)
      if (row[k] < 1 || row[k] > N || col[k] < 1 || col[k] > N) return -2;
    build_pattern(N, NE, row, col);
    need(NE, 0);
    symbolic = klu_analyze(N, Ap.data(), Ai.data(), &common);
    note_peak();
    if (!symbolic) return -10;
    n = N;
    ne = NE;
    return 0;
  }

  // Factorises the summed values into the factors; keeps the rounded
  // single-precision values in kept (pattern order). 0, 2 or a code < 0;
  // with 2, rank is the matrix's rank, or -1 when the order is too large
  // to work it out.
  int factorise(const float* val, std::vector<float>& kept, int* rank = nullptr) {
    drop_numeric();
    if (!symbolic || (ne > 0 && !val)) return -1;
    std::vector<double> Ax(Ai.size(), 0.0);
    for (int k = 0; k < ne; ++k) Ax[static_cast<size_t>(map[static_cast<size_t>(k)])] += val[k];
    kept.resize(Ax.size());
    for (size_t q = 0; q < Ax.size(); ++q) {
      kept[q] = static_cast<float>(Ax[q]);
      Ax[q] = kept[q];
    }
    // The verdict is the equilibrated matrix's, so that it does not change
    // with the units of the equations or the variables.
    equilibrate(Ax);
    common.halt_if_singular = 1;
    numeric = klu_factor(Ap.data(), Ai.data(), Ax.data(), symbolic, &common);
    note_peak();
    if (!numeric) {
      if (common.status != KLU_SINGULAR) return -10;
      if (rank) *rank = n <= kDenseRankMax ? dense_rank(n, Ap, Ai, Ax) : -1;
      return 2;
    }
    // A matrix that is singular but for rounding meets no zero pivot: its
    // pivots' spread puts it below the threshold, and the rank (or, above
    // the order the rank is worked out for, a null vector) decides.
    if (klu_rcond(symbolic, numeric, &common) != 0 && common.rcond < singular_threshold(n)) {
      int r = -1;
      bool singular = false;
      if (n <= kDenseRankMax) {
        r = dense_rank(n, Ap, Ai, Ax);
        singular = r < n;
      } else {
        singular = near_null_vector(Ax);
      }
      if (singular) {
        drop_numeric();
        if (rank) *rank = r;
        return 2;
      }
    }
    need(ne, static_cast<int64_t>(numeric->lnz) + numeric->unz - n + symbolic->nzoff);
    xb.assign(static_cast<size_t>(n), 0.0);
    rb.assign(static_cast<size_t>(n), 0.0);
    acc.assign(static_cast<size_t>(n), 0.0);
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
size_t SparseLU::library_peak_bytes() const { return p_->peak; }
size_t SparseLU::scratch_bytes() const {
  const Impl& m = *p_;
  return (m.Ap.capacity() + m.Ai.capacity() + m.map.capacity() + m.eqpos.capacity()) * sizeof(int) +
         (m.xb.capacity() + m.rb.capacity() + m.acc.capacity() + m.rs.capacity() +
          m.cs.capacity()) *
             sizeof(double);
}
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

void MA48B(SparseLU& lu, const float* VAL, std::vector<float>& A, std::vector<int>& IRN,
           int irn_start, std::vector<int>& KEEP, std::span<const float> /*CNTL*/,
           std::span<const int> /*ICNTL*/, std::span<int> INFO) {
  SparseLU::Impl& m = sparse_impl(lu);
  std::fill(INFO.begin(), INFO.end(), 0);
  auto result = [&](int code) {
    if (!INFO.empty()) INFO[0] = code;
  };
  if (irn_start < 1) return result(-1);
  try {
    std::vector<float> kept;
    int rank = -1;
    const int code = m.factorise(VAL, kept, &rank);
    if (code == 2 && INFO.size() >= 5) INFO[4] = rank;
    if (code != 0) return result(code);
    const int n = m.n;
    const int* pinv = m.numeric->Pinv;  // row position (0-based) of each row
    const int* Q = m.symbolic->Q;       // column at each column position
    KEEP.assign(static_cast<size_t>(6) * n + 2, 0);
    for (int i = 0; i < n; ++i) KEEP[static_cast<size_t>(i)] = pinv[i] + 1;
    for (int j = 0; j < n; ++j) KEEP[static_cast<size_t>(n + j)] = Q[j] + 1;
    // Sizes of the two ranges of every column position.
    std::vector<int> n1(static_cast<size_t>(n), 0), n2(static_cast<size_t>(n), 0);
    for (int j = 0; j < n; ++j) {
      const int c = Q[j];
      for (int q = m.Ap[static_cast<size_t>(c)]; q < m.Ap[static_cast<size_t>(c) + 1]; ++q)
        ++(pinv[m.Ai[static_cast<size_t>(q)]] >= j ? n1 : n2)[static_cast<size_t>(j)];
    }
    int* k4 = KEEP.data() + 4 * n;      // k4[j] = KEEP(4N+j+1)
    int* k5 = KEEP.data() + 5 * n + 1;  // k5[j] = KEEP(5N+2+j)
    k4[0] = 1;
    for (int j = 0; j < n; ++j) k4[j + 1] = k4[j] + n1[static_cast<size_t>(j)];
    k5[0] = k4[n];
    for (int j = 0; j < n; ++j) k5[j + 1] = k5[j] + n2[static_cast<size_t>(j)];
    const size_t nz = kept.size();
    A.assign(nz, 0.0f);
    IRN.assign(static_cast<size_t>(irn_start) - 1 + nz, 0);
    for (int j = 0; j < n; ++j) {
      int f = k4[j], s = k5[j];
      const int c = Q[j];
      for (int q = m.Ap[static_cast<size_t>(c)]; q < m.Ap[static_cast<size_t>(c) + 1]; ++q) {
        const int p = pinv[m.Ai[static_cast<size_t>(q)]];
        const int pos = p >= j ? f++ : s++;
        A[static_cast<size_t>(pos) - 1] = kept[static_cast<size_t>(q)];
        IRN[static_cast<size_t>(irn_start) - 2 + static_cast<size_t>(pos)] = p + 1;
      }
    }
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
  result(converged ? 0 : -8);
}

void MA28A(SparseLU& lu, int N, int NZ, const float* VAL, const int* ROW, const int* COL,
           std::vector<float>& A, std::vector<int>& ICN, int first, std::vector<int>& IRN,
           int irn_start, std::vector<int>& IKEEP, int& IFLAG) {
  SparseLU::Impl& m = sparse_impl(lu);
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
    std::vector<float> kept;
    const int f = m.factorise(VAL, kept);
    if (f != 0) {
      IFLAG = f == 2 ? -2 : -10;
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
  if (!m.solve(x, MTYPE != 1)) return;
  for (int i = 0; i < N; ++i) RHS[static_cast<size_t>(i)] = static_cast<float>(x[i]);
}

}  // namespace kv
