// Shared fixture of the step-solve tests: matrices given as entries, their
// products computed here in long double, and a step's solve context made
// from the sparse LU adapter (MA48 or MA28 form) with every array it needs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "modules/simulation_tables.hpp"
#include "simulation/solve_context.hpp"
#include "simulation/sparse_lu.hpp"
#include "tests/hafile/ha_fixture.hpp"

namespace solvetest {

struct Entry {
  int row, col;
  float v;
};

struct Matrix {
  int n = 0;
  std::vector<Entry> e;

  // A x (or A' x) in long double.
  std::vector<long double> times(const std::vector<float>& x, bool trans = false) const {
    std::vector<long double> y(static_cast<size_t>(n), 0.0L);
    for (const Entry& t : e) {
      const int i = trans ? t.col : t.row, j = trans ? t.row : t.col;
      y[static_cast<size_t>(i - 1)] +=
          static_cast<long double>(t.v) * x[static_cast<size_t>(j - 1)];
    }
    return y;
  }
  std::vector<float> times_f(const std::vector<float>& x, bool trans = false) const {
    std::vector<float> y;
    for (long double v : times(x, trans)) y.push_back(static_cast<float>(v));
    return y;
  }
};

// A dense matrix given row by row (zeros left out).
inline Matrix dense(int n, std::initializer_list<float> rows) {
  Matrix m;
  m.n = n;
  int k = 0;
  for (float v : rows) {
    if (v != 0.0f) m.e.push_back({k / n + 1, k % n + 1, v});
    ++k;
  }
  return m;
}

// 6 x 6 whose pivot order is not an involution: the row positions contain
// a cycle of four, so a mapping read the wrong way round does not agree.
inline Matrix six() {
  return dense(6, {0.01f, 0, 3, 0,     0, 1, 2, 0.01f, 0, 0, 5,     0, 0, 4, 0.01f, 1, 0, 0,
                   0,     0, 2, 0.01f, 0, 7, 1, 0,     0, 3, 0.01f, 0, 0, 6, 0,     0, 2, 0.01f});
}

// n rows, a diagonal that dominates and `per_row` other entries in random
// columns near the diagonal (some repeated, which are summed).
inline Matrix random_sparse(int n, int per_row, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> off(-20, 20);
  std::uniform_real_distribution<float> val(-1.0f, 1.0f);
  Matrix m;
  m.n = n;
  for (int i = 1; i <= n; ++i) {
    m.e.push_back({i, i, static_cast<float>(per_row) + 1.0f + val(g)});
    for (int k = 0; k < per_row; ++k) m.e.push_back({i, std::clamp(i + off(g), 1, n), val(g)});
  }
  return m;
}

// A 2 x 2 of determinant 1 and entries near 2^23: too ill-conditioned for
// refinement in double precision to settle a single-precision solution.
inline Matrix ill_conditioned() {
  const float a = 8388608.0f;
  return dense(2, {a, a + 1, a - 1, a});
}

// The entries of an MA48 form read back as (equation, variable, value), by
// the layout's own rules.
inline std::vector<Entry> read_ma48_form(int n, const std::vector<float>& A,
                                         const std::vector<int>& IRN, int irn_start,
                                         const std::vector<int>& KEEP) {
  auto K = [&](int k) { return KEEP[static_cast<size_t>(k - 1)]; };
  std::vector<int> eq_at(static_cast<size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) eq_at[static_cast<size_t>(K(i))] = i;
  std::vector<Entry> out;
  for (int j = 1; j <= n; ++j) {
    const int ranges[2][2] = {{K(4 * n + j), K(4 * n + j + 1)},
                              {K(5 * n + 1 + j), K(5 * n + 2 + j)}};
    for (const auto& r : ranges)
      for (int q = r[0]; q < r[1]; ++q)
        out.push_back({eq_at[static_cast<size_t>(IRN[static_cast<size_t>(irn_start - 2 + q)])],
                       K(n + j), A[static_cast<size_t>(q - 1)]});
  }
  return out;
}

// A step: the factors and every array of the solve context, owned here.
struct Step {
  kv::QGMNZ needs;  // the sizes the routines needed
  kv::SparseLU lu{needs};
  std::vector<float> A, rhs_copy, W, resid, refined, asums, ERROR, CNTL, rowf, colf;
  std::vector<int> IRN, ICN, KEEP, ICNTL, INFO, IW;
  std::vector<double> dsums;
  std::array<int, 201> debg{};
  kv::SparseSolveContext c;
  int ma28_flag = 0;  // what MA28A returned

  // The rows, columns and values of the entries as separate vectors.
  static std::tuple<std::vector<int>, std::vector<int>, std::vector<float>> columns(
      const Matrix& m) {
    std::tuple<std::vector<int>, std::vector<int>, std::vector<float>> t;
    for (const Entry& e : m.e) {
      std::get<0>(t).push_back(e.row);
      std::get<1>(t).push_back(e.col);
      std::get<2>(t).push_back(e.v);
    }
    return t;
  }

  // Factorises m for MA48C; false when a flag was returned.
  bool ma48(const Matrix& m) {
    CNTL.assign(kv::kMa48CntlLen, 0.0f);
    ICNTL.assign(kv::kMa48IcntlLen, 0);
    INFO.assign(kv::kMa48InfoLen, 0);
    kv::MA48I(CNTL, ICNTL);
    const auto [r, cl, v] = columns(m);
    kv::MA48A(lu, m.n, static_cast<int>(r.size()), r.data(), cl.data(), ICNTL, INFO);
    if (INFO[0] != 0) return false;
    kv::MA48B(lu, v.data(), A, IRN, 1, KEEP, CNTL, ICNTL, INFO);
    if (INFO[0] != 0) return false;
    bind(m.n, true);
    return true;
  }
  // Factorises m for MA28C, the entries kept in coordinate form from
  // position 3 of A and ICN and 2 of IRN.
  bool ma28(const Matrix& m) {
    const auto [r, cl, v] = columns(m);
    int& iflag = ma28_flag;
    A.assign(2, 99.0f);
    ICN.assign(2, 99);
    IRN.assign(1, 99);
    kv::MA28A(lu, m.n, static_cast<int>(r.size()), v.data(), r.data(), cl.data(), A, ICN, 3, IRN, 2,
              KEEP, iflag);
    if (iflag != 0) return false;
    CNTL.assign(kv::kMa48CntlLen, 0.0f);
    ICNTL.assign(kv::kMa48IcntlLen, 0);
    INFO.assign(kv::kMa48InfoLen, 0);
    bind(m.n, false);
    c.first_entry = 3;
    c.irn_start = 2;
    c.nz = static_cast<int>(m.e.size());
    c.licn1 = c.licn2 = static_cast<int>(A.size());
    return true;
  }
  void bind(int n, bool ma48form) {
    const size_t un = static_cast<size_t>(n);
    for (auto* v : {&rhs_copy, &W, &resid, &refined, &asums, &ERROR}) v->assign(un, 0.0f);
    if (rowf.size() < un) rowf.assign(un, 1.0f);
    if (colf.size() < un) colf.assign(un, 1.0f);
    dsums.assign(un, 0.0);
    IW.assign(un, 0);
    c = kv::SparseSolveContext{};
    c.n = n;
    c.rhs_copy = rhs_copy;
    c.LA = static_cast<int>(A.size());
    c.A = A;
    c.ICN = ICN;
    c.IRN = IRN;
    c.KEEP = KEEP;
    c.W = W;
    c.resid = resid;
    c.refined = refined;
    c.dsums = dsums;
    c.asums = asums;
    c.ERROR = ERROR;
    c.debg = debg;
    c.ma48 = ma48form;
    c.CNTL = CNTL;
    c.ICNTL = ICNTL;
    c.INFO = INFO;
    c.IW = IW;
    c.row_factors = rowf;
    c.col_factors = colf;
    c.lu = &lu;
  }
};

// Largest |a(i) - b(i)| / max(1, |b(i)|).
inline double rel_err(const std::vector<float>& a, const std::vector<float>& b) {
  double e = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    e = std::max(e, std::fabs(static_cast<double>(a[i]) - b[i]) /
                        std::max(1.0, std::fabs(static_cast<double>(b[i]))));
  return e;
}

// A copy of a float vector's bits, to tell "unchanged" exactly.
inline std::vector<uint32_t> bits(const std::vector<float>& v) {
  std::vector<uint32_t> b(v.size());
  std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
  return b;
}

}  // namespace solvetest
