// The sparse LU adapter: the library (KLU) factorises and solves in double
// precision; the matrix is kept in the caller's single-precision arrays in
// the layout the residual checks read (see sparse_lu.hpp).
#include "simulation/sparse_lu_impl.hpp"

#include <limits>
#include <new>
#include <type_traits>

#include "modules/simulation_tables.hpp"

namespace kv {

using namespace sparse_lu_detail;

namespace {

// Corrections of the refinement below this part of the solution's largest
// element no longer change a single-precision result.
constexpr double kRefineTol = 0x1p-24;

int at(std::span<const int> v, int pos1) { return v[static_cast<size_t>(pos1 - 1)]; }

// The largest order whose rank is worked out densely after a numerically
// singular verdict (10 MB of work space); above it the rank is not known.
constexpr int kDenseRankMax = 1100;

}  // namespace

void SparseLU::Impl::drop_numeric() {
  if (numeric) klu_free_numeric(&numeric, &common);
  numeric = nullptr;
}

void SparseLU::Impl::drop() {
  drop_numeric();
  if (symbolic) klu_free_symbolic(&symbolic, &common);
  symbolic = nullptr;
  n = 0;
  ne = 0;
}

// After an analysis: the build's scratch, and of map and first_entry the
// one the factorisation does not read.
void SparseLU::Impl::trim_after_analysis() {
  if (Ai.size() <= kKeptScratch) return;
  release(pattern_build.column_start, pattern_build.column_fill, pattern_build.by_column);
  if (Ai.size() == static_cast<size_t>(ne)) {
    release(map);
  } else {
    release(first_entry);
  }
}

// After a factorisation: its scratch.
void SparseLU::Impl::trim_after_factors() {
  if (Ai.size() <= kKeptScratch) return;
  each_factorisation_array(*this, [](auto&... v) { release(v...); });
}

// Before the analysis of a pattern of entries entries: where the arrays
// were sized for a pattern many times as large, they are released, so that
// the memory held follows the matrix, and a small matrix's arrays come
// from the heap together rather than each from pages of its own.
void SparseLU::Impl::fit_arrays(size_t entries) {
  if (Ai.capacity() <= kKeptScratch || entries >= Ai.capacity() / 4) return;
  each_array(*this, [](auto&... v) { release(v...); });
}

// The bytes of the arrays.
size_t SparseLU::Impl::bytes() const {
  size_t b = 0;
  each_array(*this, [&b](const auto&... v) {
    b += ((v.capacity() * sizeof(typename std::decay_t<decltype(v)>::value_type)) + ...);
  });
  return b;
}

// The run's figures raised to arrays of entries entries and of factors
// factor entries.
void SparseLU::Impl::need(int64_t entries, int64_t factors) {
  auto raise = [](int32_t& figure, int64_t v) {
    figure = static_cast<int32_t>(std::max<int64_t>(figure, std::min<int64_t>(v, INT32_MAX)));
  };
  raise(needs->NEEDNZ2, entries);
  raise(needs->NEEDNZ, std::max(entries, factors));
  raise(needs->NEEDNZ1, std::max(entries, factors));
}

// b (double, length n) := solution of A b = b or A' b = b, through the
// factors of E (A x = b is E (x / column_scales) = row_scales b, A' x = b is E' (x / row_scales) =
// column_scales b; the scales are powers of two, so exact); false when the library
// fails.
bool SparseLU::Impl::solve(double* b, bool trans) {
  ++solves;
  const std::vector<double>& in = trans ? column_scales : row_scales;
  const std::vector<double>& out = trans ? row_scales : column_scales;
  for (int i = 0; i < n; ++i) b[i] *= in[static_cast<size_t>(i)];
  const int ok = trans ? klu_tsolve(symbolic, numeric, n, 1, b, &common)
                       : klu_solve(symbolic, numeric, n, 1, b, &common);
  for (int i = 0; i < n; ++i) b[i] *= out[static_cast<size_t>(i)];
  return ok != 0;
}

// The kept values (as keep_values gives them) into kept, and the same
// in double precision into Ax, the matrix the library gets where it is
// factorised in its own units; false at a value that is not finite.
template <bool kRepeats>
bool SparseLU::Impl::keep_plain(const float* val) {
  const int* __restrict first = first_entry.data();
  double* __restrict out = Ax.data();
  float* __restrict k = kept.data();
  const size_t nz = kept.size();
  unsigned not_finite = 0;
  for (size_t q = 0; q < nz; ++q) {
    // A zero as +0; every other value as it is.
    const float f = (kRepeats ? static_cast<float>(out[q]) : val[first[q]]) + 0.0f;
    not_finite |= static_cast<unsigned>((std::bit_cast<uint32_t>(f) & 0x7f800000u) == 0x7f800000u);
    k[q] = f;
    out[q] = static_cast<double>(f);
  }
  return not_finite == 0;
}

// Factorises the summed values into the factors; keeps the rounded
// single-precision values in kept (pattern order). 0, 2, kNotFinite or a
// code < 0; with 2 and rank given, *rank is the matrix's rank, or -1 when
// the order is too large to work it out.
int SparseLU::Impl::factorise(const float* val, int* rank) {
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
    row_scales.assign(N, 1.0);
    column_scales.assign(N, 1.0);
    if (!(repeats ? keep_plain<true>(val) : keep_plain<false>(val))) return kNotFinite;
  } else if (const int code = equilibrated(val, repeats, rescaled); code != 0) {
    return code;
  }
  common.halt_if_singular = 1;
  numeric = klu_factor(Ap.data(), Ai.data(), Ax.data(), symbolic, &common);
  note_peak();
  // A singular verdict's rank is worked out densely where the order
  // allows (dense_rank).
  auto singular = [&] {
    drop_numeric();
    if (rank && n > kDenseRankMax) *rank = -1;
    if (rank && n <= kDenseRankMax) {
      *rank = dense_rank(rescaled);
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
  // The solves' scratch: every element of solve_scratch.solution, solve_scratch.residual and
  // solve_scratch.row_products is written before it is read; solve_scratch.position_of_equation is
  // read where KEEP says, which only a valid KEEP makes a permutation, so it is kept within the
  // order.
  solve_scratch.solution.resize(static_cast<size_t>(n));
  solve_scratch.residual.resize(static_cast<size_t>(n));
  solve_scratch.row_products.resize(static_cast<size_t>(n));
  solve_scratch.position_of_equation.assign(static_cast<size_t>(n), 0);
  return 0;
}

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
    lay_out_ma48(m, A, IRN, irn_start, KEEP);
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
  for (int i = 1; i <= n; ++i)
    m.solve_scratch.position_of_equation[static_cast<size_t>(at(KEEP, i) - 1)] = i - 1;
  auto ranges = [&](int j, auto&& f) {
    for (int q = at(KEEP, 4 * n + j); q < at(KEEP, 4 * n + j + 1); ++q) f(q);
    for (int q = at(KEEP, 5 * n + 1 + j); q < at(KEEP, 5 * n + 2 + j); ++q) f(q);
  };
  if (!trans) {
    std::fill(m.solve_scratch.row_products.begin(), m.solve_scratch.row_products.end(), 0.0);
    for (int j = 1; j <= n; ++j) {
      const double xj = x[at(KEEP, n + j) - 1];
      ranges(j, [&](int q) {
        m.solve_scratch.row_products[static_cast<size_t>(at(IRN, q) - 1)] +=
            static_cast<double>(A[static_cast<size_t>(q) - 1]) * xj;
      });
    }
    for (int i = 0; i < n; ++i)
      r[i] = static_cast<double>(b[i]) -
             m.solve_scratch.row_products[static_cast<size_t>(at(KEEP, i + 1) - 1)];
  } else {
    // (Each element once where KEEP's variables are a permutation.)
    std::fill_n(r, n, 0.0);
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      ranges(j, [&](int q) {
        s += static_cast<double>(A[static_cast<size_t>(q) - 1]) *
             x[m.solve_scratch.position_of_equation[static_cast<size_t>(at(IRN, q) - 1)]];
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
  double* x = m.solve_scratch.solution.data();
  for (int i = 0; i < N; ++i) x[i] = RHS[static_cast<size_t>(i)];
  if (!m.solve(x, TRANS)) return result(-10);
  bool converged = true;
  double last_rel = 0.0;
  const int steps = JOB >= 3 && ICNTL.size() >= 9 ? ICNTL[8] : 0;
  if (steps > 0) {
    converged = false;
    double prev = 0.0;
    double* r = m.solve_scratch.residual.data();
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
  double* x = m.solve_scratch.solution.data();
  for (int i = 0; i < N; ++i) x[i] = RHS[static_cast<size_t>(i)];
  const bool solved = m.solve(x, MTYPE != 1);
  for (int i = 0; i < N; ++i)
    RHS[static_cast<size_t>(i)] =
        solved ? static_cast<float>(x[i]) : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace kv
