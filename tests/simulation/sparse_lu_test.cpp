// The sparse LU adapter: solutions against known answers (transposed too),
// the MA48 form of the kept matrix, which no solve changes, the refinement
// of JOB 4, and the flags of singular matrices and bad calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "simulation/sparse_lu.hpp"
#include "tests/simulation/solve_fixture.hpp"

namespace {

using solvetest::Entry;
using solvetest::Matrix;
using solvetest::Step;

std::vector<float> solve48(Step& s, const std::vector<float>& b, bool trans, int job = 2) {
  std::vector<float> x(b.size(), 0.0f);
  kv::MA48C(s.lu, s.c.n, s.c.n, trans, job, s.c.LA, s.A, s.IRN, s.KEEP, s.CNTL, s.ICNTL, b, x,
            s.ERROR, s.W, s.IW, s.INFO);
  return x;
}

// The largest |got_j / x_j - 1|.
double largest_relative_error(const std::vector<float>& got, const std::vector<float>& x) {
  double worst = 0.0;
  for (size_t j = 0; j < x.size(); ++j)
    worst = std::max(worst, std::fabs(static_cast<double>(got[j]) / x[j] - 1.0));
  return worst;
}

std::vector<float> solve28(Step& s, std::vector<float> b) {
  kv::MA28C(s.lu, s.c.n, s.A, s.c.licn1, s.ICN, s.KEEP, b, s.W, 1);
  return b;
}

struct Known {
  const char* name;
  Matrix m;
  std::vector<float> x;
};

std::vector<Known> known() {
  return {
      {"3x3", solvetest::dense(3, {0.001f, 1, 2, 3, 0.001f, 1, 1, 5, 0.001f}), {1, -2, 3}},
      {"6x6", solvetest::six(), {1, 2, 3, 4, 5, 6}},
      {"3x3 with repeated entries",
       Matrix{3, {{1, 1, 2}, {1, 1, 2}, {2, 3, 1}, {3, 2, 5}, {3, 2, -1}, {2, 1, 1}}},
       {0.5f, 0.25f, -2}},
  };
}

TEST(SparseLU, SolvesKnownSystemsAndTheirTransposes) {
  for (const Known& k : known()) {
    SCOPED_TRACE(k.name);
    for (bool trans : {false, true}) {
      Step s;
      ASSERT_TRUE(s.ma48(k.m));
      const std::vector<float> b = k.m.times_f(k.x, trans);
      EXPECT_LT(solvetest::rel_err(solve48(s, b, trans), k.x), 1e-6) << trans;
      EXPECT_EQ(s.INFO[0], 0);
      if (!trans) {
        Step t;
        ASSERT_TRUE(t.ma28(k.m));
        EXPECT_LT(solvetest::rel_err(solve28(t, b), k.x), 1e-6);
      }
    }
  }
}

TEST(SparseLU, SolvesAFewThousandRowsAndTheTranspose) {
  const Matrix m = solvetest::random_sparse(3000, 4, 7);
  std::vector<float> x(3000);
  for (int i = 0; i < 3000; ++i)
    x[static_cast<size_t>(i)] = static_cast<float>((i % 17) - 8) / 4.0f;
  Step s;
  ASSERT_TRUE(s.ma48(m));
  const auto a = s.A;
  const auto irn = s.IRN;
  const auto keep = s.KEEP;
  for (bool trans : {false, true}) {
    EXPECT_LT(solvetest::rel_err(solve48(s, m.times_f(x, trans), trans), x), 1e-5) << trans;
    EXPECT_LT(solvetest::rel_err(solve48(s, m.times_f(x, trans), trans, 4), x), 1e-6) << trans;
    EXPECT_EQ(s.INFO[0], 0);
  }
  Step t;
  ASSERT_TRUE(t.ma28(m));
  EXPECT_LT(solvetest::rel_err(solve28(t, m.times_f(x)), x), 1e-5);
  // No solve has touched the kept matrix.
  EXPECT_EQ(solvetest::bits(s.A), solvetest::bits(a));
  EXPECT_EQ(s.IRN, irn);
  EXPECT_EQ(s.KEEP, keep);
}

// One adapter given a large matrix and then a small one holds arrays of the
// small one's size after it, and solves it.
TEST(SparseLU, TheArraysHeldFollowTheMatrix) {
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::random_sparse(40000, 4, 3)));
  const size_t large = s.lu.scratch_bytes();
  const Known small = known()[1];
  ASSERT_TRUE(s.ma48(small.m));
  EXPECT_LT(s.lu.scratch_bytes(), 16384u) << "after " << large << " bytes";
  EXPECT_LT(solvetest::rel_err(solve48(s, small.m.times_f(small.x, false), false), small.x), 1e-6);
}

// The MA48 form holds exactly the matrix given (repeated entries summed),
// under pivot orders that are not the identity and not their own inverse.
TEST(SparseLU, Ma48FormHoldsTheMatrixInPivotOrder) {
  for (const Known& k : known()) {
    SCOPED_TRACE(k.name);
    Step s;
    ASSERT_TRUE(s.ma48(k.m));
    const int n = k.m.n;
    ASSERT_EQ(s.KEEP.size(), static_cast<size_t>(6 * n + 2));
    std::map<std::pair<int, int>, float> want, got;
    for (const Entry& e : k.m.e) want[{e.row, e.col}] += e.v;
    for (const Entry& e : solvetest::read_ma48_form(n, s.A, s.IRN, 1, s.KEEP)) {
      EXPECT_EQ(got.count({e.row, e.col}), 0u);
      got[{e.row, e.col}] = e.v;
    }
    EXPECT_EQ(got, want);
    // First range on and below the pivot, second above it.
    for (int j = 1; j <= n; ++j) {
      for (int q = s.KEEP[4 * n + j - 1]; q < s.KEEP[4 * n + j]; ++q) EXPECT_GE(s.IRN[q - 1], j);
      for (int q = s.KEEP[5 * n + j]; q < s.KEEP[5 * n + j + 1]; ++q) EXPECT_LT(s.IRN[q - 1], j);
    }
  }
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::six()));
  std::vector<int> rows(s.KEEP.begin(), s.KEEP.begin() + 6), inv(6);
  for (int i = 0; i < 6; ++i) inv[static_cast<size_t>(rows[static_cast<size_t>(i)] - 1)] = i + 1;
  EXPECT_NE(rows, inv);
}

TEST(SparseLU, RefinementOfAnIllConditionedMatrixDoesNotConverge) {
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::ill_conditioned()));
  const std::vector<float> b = {0.3f, 0.7f};
  const long long before = s.lu.solves();
  solve48(s, b, false, 4);
  EXPECT_EQ(s.INFO[0], -8);
  EXPECT_GT(s.lu.solves() - before, 1);
  EXPECT_LE(s.lu.solves() - before, 1 + kv::kMa48DefaultRefine);
  EXPECT_GT(s.ERROR[0], 0x1p-24f);
  // JOB 2 solves once and reports nothing.
  solve48(s, b, false, 2);
  EXPECT_EQ(s.INFO[0], 0);
  // With no refinement steps allowed, JOB 4 is one solve.
  s.ICNTL[8] = 0;
  const long long k = s.lu.solves();
  solve48(s, b, false, 4);
  EXPECT_EQ(s.INFO[0], 0);
  EXPECT_EQ(s.lu.solves() - k, 1);
}

// The n x n product of an n x r and an r x n matrix of small integers: its
// rank is r, and its entries are exact in single precision.
Matrix rank_r_product(int n, int r) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>(static_cast<int>((seed >> 16) % 7) - 3);
  };
  const size_t N = static_cast<size_t>(n), R = static_cast<size_t>(r);
  std::vector<float> b(N * R), c(R * N);
  for (float& x : b) x = next();
  for (float& x : c) x = next();
  Matrix m{n, {}};
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < N; ++j) {
      float s = 0.0f;
      for (size_t k = 0; k < R; ++k) s += b[i * R + k] * c[k * N + j];
      if (s != 0.0f) m.e.push_back({static_cast<int>(i) + 1, static_cast<int>(j) + 1, s});
    }
  return m;
}

// m with row i multiplied by row(i) and column j by col(j).
template <class R, class C>
Matrix scaled(Matrix m, R row, C col) {
  for (Entry& e : m.e) e.v = static_cast<float>(static_cast<double>(e.v) * row(e.row) * col(e.col));
  return m;
}
double unit(int) { return 1.0; }

// Powers of ten from 10^hi at the first of n to 10^lo at the last.
auto tens(int n, double hi, double lo) {
  return [=](int k) { return std::pow(10.0, hi + (lo - hi) * (k - 1) / (n - 1)); };
}

// A dense, diagonally dominant n x n.
Matrix dominant(int n) {
  Matrix m{n, {}};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      m.e.push_back(
          {i, j,
           i == j ? 2.0f * static_cast<float>(n) : static_cast<float>((i + 2 * j) % 3) + 0.5f});
  return m;
}

Matrix hilbert(int n) {
  Matrix m{n, {}};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.e.push_back({i, j, 1.0f / static_cast<float>(i + j - 1)});
  return m;
}

// The 5 x 5s whose row 5 is the sum of rows 1 and 2, and whose column 1 is
// twice column 5: no zero pivot is met in these.
Matrix sum_of_rows() {
  return solvetest::dense(
      5, {3, -7, 2, 9, 4, 5, 11, -6, 1, 8, -2, 4, 13, 7, -5, 6, 1, -3, 10, 2, 8, 4, -4, 10, 12});
}
Matrix twice_a_column() {
  return solvetest::dense(
      5, {-6, 1, 7, 2, -3, 10, 3, -4, 8, 5, 4, 9, 1, -5, 2, -14, 6, 2, 11, -7, 18, -2, 5, 3, 9});
}

// Powers of two up to 2^52 and down to 2^-54, and exponents of alternate signs.
double pow2_down(int k) { return std::ldexp(1.0, -9 * (k % 7)); }
double pow2_up(int k) { return std::ldexp(1.0, 13 * (k % 5) * (k % 2 ? 1 : -1)); }

// A numerically singular matrix is reported with its rank, whatever the
// place of the first zero pivot the factorisation meets, and also when
// rounding leaves it no zero pivot at all; a well-conditioned one is not.
TEST(SparseLU, SingularMatrixGivesItsRank) {
  struct Case {
    const char* name;
    Matrix m;
    int rank;  // the order: not singular
  };
  // A diagonal of order 1101 with one zero: too large for the rank.
  Matrix big{1101, {}};
  for (int i = 1; i <= 1101; ++i) big.e.push_back({i, i, i == 500 ? 0.0f : 1.0f});
  // The same order, singular but for rounding: the 5 x 5 whose row 5 is
  // the sum of rows 1 and 2, after a unit diagonal.
  Matrix big_rounded{1101, {}};
  for (int i = 1; i <= 1096; ++i) big_rounded.e.push_back({i, i, 1.0f});
  for (const Entry& e : sum_of_rows().e) big_rounded.e.push_back({e.row + 1096, e.col + 1096, e.v});
  const std::vector<Case> cases = {
      {"3x3, rows 1 and 3 equal", solvetest::dense(3, {1, 1, 0, 1, 1, 1, 1, 1, 0}), 2},
      {"5x5, columns 1 and 2 equal", solvetest::dense(5, {1, 1, 0, 0, 0, 2, 2, 1, 0, 0, 0, 0, 1,
                                                          1, 0, 3, 3, 0, 1, 1, 0, 0, 0, 0, 1}),
       4},
      {"5x5, row 5 the sum of rows 1 and 4",
       solvetest::dense(
           5, {1, 2, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 3, 1, 0, 0, 0, 1, 4, 0, 1, 2, 1, 4, 1}),
       4},
      {"4x4 of rank 1", solvetest::dense(4, {1, 2, 3, 4, 2, 4, 6, 8, 3, 6, 9, 12, 4, 8, 12, 16}),
       1},
      {"5x5 of rank 3", solvetest::dense(5, {1, 0, 0, 1, 1, 0, 1, 0, 1, 2, 0, 0, 1,
                                             1, 3, 1, 1, 1, 3, 6, 2, 1, 0, 3, 4}),
       3},
      {"order 1101", big, -1},
      {"5x5, row 5 the sum of rows 1 and 2", sum_of_rows(), 4},
      {"5x5, column 1 twice column 5", twice_a_column(), 4},
      {"60x60 of rank 45", rank_r_product(60, 45), 45},
      {"200x200 of rank 150", rank_r_product(200, 150), 150},
      {"order 1101 but for rounding", big_rounded, -1},
      // Scaled by powers of two, exactly: the same dependencies and ranks.
      {"row sum, rows scaled", scaled(sum_of_rows(), pow2_up, unit), 4},
      {"row sum, columns scaled", scaled(sum_of_rows(), unit, pow2_down), 4},
      {"row sum, both scaled", scaled(sum_of_rows(), pow2_down, pow2_up), 4},
      {"twice a column, rows scaled", scaled(twice_a_column(), pow2_down, unit), 4},
      {"twice a column, columns scaled", scaled(twice_a_column(), unit, pow2_up), 4},
      {"twice a column, both scaled", scaled(twice_a_column(), pow2_up, pow2_up), 4},
      {"60x60 of rank 45, both scaled", scaled(rank_r_product(60, 45), pow2_up, pow2_down), 45},
      {"order 1101 but for rounding, columns scaled", scaled(big_rounded, unit, pow2_down), -1},
      {"5x5, well-conditioned", solvetest::dense(5, {4, 1, 0, 0, 1, 1, 5, 2, 0, 0, 0, 2, 6,
                                                     1, 0, 0, 0, 1, 7, 3, 1, 0, 0, 3, 8}),
       5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Step s;
    const bool ok = s.ma48(k.m);
    EXPECT_EQ(ok, k.rank == k.m.n);
    EXPECT_EQ(s.lu.factorised(), ok);
    if (ok) continue;
    EXPECT_EQ(s.INFO[0], 2);
    EXPECT_EQ(s.INFO[4], k.rank);
    // MA28A says the same.
    Step t;
    EXPECT_FALSE(t.ma28(k.m));
    EXPECT_EQ(t.ma28_flag, -2);
  }
}

// A change of the units of the equations or the variables (rows or columns
// scaled) changes no verdict: these factorise, and MA48C solves them to
// single precision in every component.
TEST(SparseLU, ScaledFullRankMatricesFactorise) {
  using Scale = std::function<double(int)>;
  struct Case {
    const char* name;
    Scale row, col;
    Matrix base;
    bool solve;  // whether single precision is within reach
  };
  const Scale one = unit;
  // Order 1001: a diagonal from 1e-6 to 1e6 and a full first column of 1e6.
  Matrix diag_and_column{1001, {}};
  for (int i = 1; i <= 1001; ++i) {
    diag_and_column.e.push_back(
        {i, i, static_cast<float>(std::pow(10.0, -6.0 + 12.0 * (i - 1) / 1000.0))});
    if (i > 1) diag_and_column.e.push_back({i, 1, 1e6f});
  }
  // Order 1001: a unit diagonal and a 2 x 2 of determinant -1 and entries
  // near 2^20, whose small pivot makes the rank's check necessary but which
  // is still twice the rank tolerance from singular.
  Matrix near_dependency{1001, {}};
  for (int i = 1; i <= 999; ++i) near_dependency.e.push_back({i, i, 1.0f});
  const float a = 1048576.0f;
  for (const Entry& e : {Entry{1000, 1000, a}, Entry{1000, 1001, a + 1}, Entry{1001, 1000, a + 1},
                         Entry{1001, 1001, a + 2}})
    near_dependency.e.push_back(e);
  std::vector<Case> cases = {
      {"8x8, columns 1e12 to 1e-12", one, tens(8, 12, -12), dominant(8), true},
      {"8x8, rows and columns 1e12 to 1e-12", tens(8, 12, -12), tens(8, -12, 12), dominant(8),
       true},
      {"20x20, columns 1e-8 to 1e8", one, tens(20, -8, 8), dominant(20), true},
      {"20x20, one column times 1e16", one, [](int j) { return j == 7 ? 1e16 : 1.0; }, dominant(20),
       true},
      // Its right-hand sides in single precision fix the small diagonal's
      // components poorly, whatever solves it.
      {"order 1001, diagonal 1e-6 to 1e6 and a full column", one, one, diag_and_column, false},
      {"order 1001, the same with rows scaled", tens(1001, 8, -8), one, diag_and_column, false},
      {"order 1001, short of singular", one, pow2_down, near_dependency, false},
  };
  for (int n = 6; n <= 12; ++n)
    cases.push_back({n == 6 ? "Hilbert 6" : "Hilbert", one, one, hilbert(n), false});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SCOPED_TRACE(k.base.n);
    const Matrix m = scaled(k.base, k.row, k.col);
    Step s;
    const bool ok = s.ma48(m);
    EXPECT_TRUE(ok) << s.INFO[0];
    Step t;
    EXPECT_TRUE(t.ma28(m)) << t.ma28_flag;
    if (!ok || !k.solve) continue;
    // The solution of the scaled system for a right-hand side of the
    // unscaled one's units.
    std::vector<float> x(static_cast<size_t>(m.n));
    for (size_t i = 0; i < x.size(); ++i)
      x[i] =
          static_cast<float>((static_cast<double>(i % 5) - 1.5) / k.col(static_cast<int>(i) + 1));
    const std::vector<float> b = m.times_f(x);
    const std::vector<float> got = solve48(s, b, false, 4);
    EXPECT_EQ(s.INFO[0], 0);
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
      worst = std::max(worst, std::fabs(static_cast<double>(got[i]) - x[i]) / std::fabs(x[i]));
    EXPECT_LT(worst, 1e-6);
  }
}

Matrix sparse_of_order(int n) { return solvetest::random_sparse(n, 4, 3); }

// A matrix as the fixtures hold it: the order, then one "row column value"
// line for each entry (repeated entries summed).
Matrix fixture(const std::string& name) {
  std::ifstream in(std::string(MK_SOURCE_DIR) + "/tests/simulation/fixtures/" + name);
  Matrix m;
  in >> m.n;
  Entry e{};
  while (in >> e.row >> e.col >> e.v) m.e.push_back(e);
  EXPECT_GT(m.e.size(), 0u) << name;
  return m;
}

// n x n, banded and strictly diagonally dominant by columns: a diagonal of
// 17 and at most four further entries of at most 3 in each column, near the
// diagonal, all small integers (exact in single precision).
Matrix banded_dominant(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> off(-6, 6), val(-3, 3);
  Matrix m{n, {}};
  for (int j = 1; j <= n; ++j) {
    m.e.push_back({j, j, 17.0f});
    for (int k = 0; k < 4; ++k) {
      const int i = j + off(g), v = val(g);
      if (i >= 1 && i <= n && i != j && v != 0) m.e.push_back({i, j, static_cast<float>(v)});
    }
  }
  return m;
}

// m with row `row` replaced by the sum of rows a, b and (when c > 0) c.
Matrix row_as_sum(Matrix m, int row, int a, int b, int c = 0) {
  std::vector<Entry> out;
  for (const Entry& e : m.e) {
    if (e.row != row) out.push_back(e);
    if (e.row == a || e.row == b || e.row == c) out.push_back({row, e.col, e.v});
  }
  m.e = out;
  return m;
}

// Units 10^u, u uniform in [-span, span], for positions 1..n.
std::function<double(int)> decimal_units(int n, double span, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-span, span);
  std::vector<double> v(static_cast<size_t>(n));
  for (double& x : v) x = std::pow(10.0, u(g));
  return [v](int k) { return v[static_cast<size_t>(k - 1)]; };
}

// Powers of two 2^(e*s) for positions 1..n, s running through 1, -1, 1/2,
// -1/2, 0.
std::function<double(int)> twos(int e) {
  return [e](int k) {
    static const int part[] = {2, -2, 1, -1, 0};
    return std::ldexp(1.0, e * part[(k - 1) % 5] / 2);
  };
}

// The verdict and the rank hold in any units of the equations and the
// variables, and no matrix that some units make well conditioned pays a
// dense rank. The verdicts come from the matrices' construction: a row the
// sum of others leaves the rank one short; a matrix strictly diagonally
// dominant (by columns) before its rows and columns were scaled is of full
// rank.
TEST(SparseLU, VerdictAndRankHoldInAnyUnits) {
  struct Case {
    const char* name;
    Matrix m;
    int rank;  // the order: not singular; -1: singular, above the order of the rank
  };
  // The first three rows reach the last column, so that the last row,
  // their sum, leaves no column empty.
  Matrix reach = banded_dominant(1101, 5);
  for (int i = 1; i <= 3; ++i) reach.e.push_back({i, 1101, 1.0f});
  const Matrix last_sum = row_as_sum(reach, 1101, 1, 2, 3);
  const Matrix sound = banded_dominant(2000, 1);
  // Row 20 the sum of rows 21 and 24, with 1e-19 where its diagonal was:
  // no matching of rows to columns does without that entry, so the matrix
  // is sound, however small the entry in any units.
  Matrix lost = row_as_sum(banded_dominant(200, 3), 20, 21, 24);
  lost.e.push_back({20, 20, 1e-19f});
  const std::vector<Case> cases = {
      {"rank 19 of 20 (a row the sum of two others)", fixture("rank19_of_20.txt"), 19},
      {"rank 1000 of 1001, random (the last row the sum of three)",
       fixture("rank1000_of_1001_random.txt"), 1000},
      {"the same, rows 2^+-40 and columns 2^+-60",
       scaled(fixture("rank1000_of_1001_random.txt"), twos(40), twos(-60)), 1000},
      {"the same, rows 2^+-90 and columns 2^+-30",
       scaled(fixture("rank1000_of_1001_random.txt"), twos(-90), twos(30)), 1000},
      {"rank 48 of 50", fixture("rank48_of_50.txt"), 48},
      {"rank 48 of 50, rows 2^+-40 and columns 2^+-60",
       scaled(fixture("rank48_of_50.txt"), twos(40), twos(-60)), 48},
      {"rank 48 of 50, rows 2^+-90 and columns 2^+-30",
       scaled(fixture("rank48_of_50.txt"), twos(-90), twos(30)), 48},
      {"order 12 in units up to 1e12", fixture("full_rank_12_units_1e12.txt"), 12},
      {"row sum, rows 2^+-90, columns 2^+-30", scaled(sum_of_rows(), twos(90), twos(30)), 4},
      {"row sum, rows 2^+-30, columns 2^+-90", scaled(sum_of_rows(), twos(-30), twos(-90)), 4},
      {"twice a column, rows 2^+-90, columns 2^+-30", scaled(twice_a_column(), twos(-90), twos(30)),
       4},
      {"twice a column, rows 2^+-30, columns 2^+-90", scaled(twice_a_column(), twos(30), twos(90)),
       4},
      {"5x5 well-conditioned, rows 2^+-90, columns 2^+-30",
       scaled(solvetest::dense(
                  5, {4, 1, 0, 0, 1, 1, 5, 2, 0, 0, 0, 2, 6, 1, 0, 0, 0, 1, 7, 3, 1, 0, 0, 3, 8}),
              twos(90), twos(-30)),
       5},
      {"order 1101, last row the sum of the first three", last_sum, -1},
      {"the same, rows 2^+-40 and columns 2^+-60", scaled(last_sum, twos(40), twos(-60)), -1},
      {"order 200, a lost diagonal of 1e-19", lost, 200},
      {"the same, rows 2^+-60 and columns 2^+-40", scaled(lost, twos(60), twos(-40)), 200},
      {"the same, rows 2^+-40 and columns 2^+-60", scaled(lost, twos(-40), twos(60)), 200},
      {"order 2000, banded and dominant", sound, 2000},
      {"order 2000, banded and dominant, units 10^+-12",
       scaled(sound, decimal_units(2000, 12, 2), decimal_units(2000, 12, 3)), 2000},
      {"order 1200, banded and dominant, units 10^+-12",
       scaled(banded_dominant(1200, 3), decimal_units(1200, 12, 6), decimal_units(1200, 12, 7)),
       1200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Step s;
    const bool ok = s.ma48(k.m);
    EXPECT_EQ(ok, k.rank == k.m.n) << s.INFO[0];
    EXPECT_EQ(s.lu.factorised(), ok);
    EXPECT_EQ(s.lu.dense_ranks(), !ok && k.m.n <= 1100 ? 1 : 0);
    Step t;
    EXPECT_EQ(t.ma28(k.m), ok) << t.ma28_flag;
    EXPECT_EQ(t.lu.dense_ranks(), 0);
    if (ok) continue;
    EXPECT_EQ(s.INFO[0], 2);
    EXPECT_EQ(s.INFO[4], k.rank);
    EXPECT_EQ(t.ma28_flag, -2);
  }
}

// n x n, strictly diagonally dominant by columns: a diagonal of 17 and at
// most four further entries of at most 3 in each column, in rows anywhere.
Matrix random_dominant(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> row(1, n), val(-3, 3);
  Matrix m{n, {}};
  for (int j = 1; j <= n; ++j) {
    m.e.push_back({j, j, 17.0f});
    for (int k = 0; k < 4; ++k) {
      const int i = row(g), v = val(g);
      if (i != j && v != 0) m.e.push_back({i, j, static_cast<float>(v)});
    }
  }
  return m;
}

// Random units of the rows (where & 1) and the columns (where & 2) of m,
// applied in double precision and rounded to single: kind 1 powers of two
// 2^k, k in [-50, 50], kind 2 powers of ten 10^u, u in [-15, 15].
Matrix random_units(Matrix m, int kind, int where, unsigned seed) {
  if (kind == 0) return m;
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> two(-50, 50);
  std::uniform_real_distribution<double> ten(-15, 15);
  std::vector<double> r(static_cast<size_t>(m.n) + 1, 1.0), c(r);
  for (size_t i = 1; i <= static_cast<size_t>(m.n); ++i) {
    if (where & 1) r[i] = kind == 1 ? std::ldexp(1.0, two(g)) : std::pow(10.0, ten(g));
    if (where & 2) c[i] = kind == 1 ? std::ldexp(1.0, two(g)) : std::pow(10.0, ten(g));
  }
  for (Entry& e : m.e)
    e.v = static_cast<float>(e.v * r[static_cast<size_t>(e.row)] * c[static_cast<size_t>(e.col)]);
  return m;
}

Matrix transposed(Matrix m) {
  for (Entry& e : m.e) std::swap(e.row, e.col);
  return m;
}

// m with d rows, each replaced by the sum of two or three other rows whose
// patterns are disjoint, so that the sum copies entries and is exact in any
// units: the rank is n - d. Every column keeps an entry; false when no such
// rows were found.
bool plant_rows(Matrix& m, int d, unsigned seed) {
  std::mt19937 g(seed);
  const int n = m.n;
  std::vector<std::vector<Entry>> rows(static_cast<size_t>(n) + 1);
  for (const Entry& e : m.e) rows[static_cast<size_t>(e.row)].push_back(e);
  std::uniform_int_distribution<int> pick(1, n);
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::vector<int> targets;
    while (static_cast<int>(targets.size()) < d) {
      const int t = pick(g);
      if (std::find(targets.begin(), targets.end(), t) == targets.end()) targets.push_back(t);
    }
    auto out = rows;
    bool found = true;
    for (int t : targets) {
      std::vector<int> from, cols;
      const size_t want = 2 + g() % 2;
      for (int tries = 0; tries < 500 && from.size() < want; ++tries) {
        const int r = pick(g);
        auto in = [](const std::vector<int>& v, int x) {
          return std::find(v.begin(), v.end(), x) != v.end();
        };
        if (in(targets, r) || in(from, r)) continue;
        bool disjoint = true;
        for (const Entry& e : rows[static_cast<size_t>(r)]) disjoint = disjoint && !in(cols, e.col);
        if (!disjoint) continue;
        from.push_back(r);
        for (const Entry& e : rows[static_cast<size_t>(r)]) cols.push_back(e.col);
      }
      if (from.size() < 2) found = false;
      auto& row = out[static_cast<size_t>(t)];
      row.clear();
      for (int r : from)
        for (Entry e : rows[static_cast<size_t>(r)]) row.push_back({t, e.col, e.v});
    }
    std::vector<int> reach(static_cast<size_t>(n) + 1, 0);
    for (const auto& row : out)
      for (const Entry& e : row) ++reach[static_cast<size_t>(e.col)];
    if (!found || std::count(reach.begin() + 1, reach.end(), 0) > 0) continue;
    m.e.clear();
    for (const auto& row : out) m.e.insert(m.e.end(), row.begin(), row.end());
    return true;
  }
  return false;
}

// Exact dependencies planted in sound matrices (1 to 5 rows or columns,
// each an exact sum of rows with disjoint patterns) at orders 50 to 5000,
// with no units, powers of two 2^+-50 or of ten 10^+-15 by rows, columns
// or both: every one is numerically singular (or, where the rows left
// admit no matching, structurally), and where its rank is worked out, it
// is the rank it was built with.
TEST(SparseLU, PlantedDependenciesAreSingularInAnyUnits) {
  int singular = 0;
  for (unsigned seed = 100; seed < 136; ++seed) {
    const bool random = seed % 2 == 0;
    const int n = seed % 9 == 0 ? 2000 + static_cast<int>(seed * 97 % 3001)
                                : 50 + static_cast<int>(seed * 131 % 950);
    const int d = 1 + static_cast<int>(seed % 5);
    const int kind = static_cast<int>(seed / 2 % 3), where = 1 + static_cast<int>(seed / 6 % 3);
    const bool cols = seed % 4 == 1;
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << ", order " << n << ", " << d << (cols ? " columns" : " rows")
                 << ", units " << kind << "/" << where << (random ? ", random" : ", banded"));
    Matrix m =
        random_units(random && n <= 1000 ? random_dominant(n, seed) : banded_dominant(n, seed),
                     kind, where, seed * 3);
    if (cols) m = transposed(m);
    ASSERT_TRUE(plant_rows(m, d, seed));
    if (cols) m = transposed(m);
    Step s;
    EXPECT_FALSE(s.ma48(m));
    if (s.INFO[0] == -4) continue;
    EXPECT_EQ(s.INFO[0], 2);
    EXPECT_FALSE(s.lu.factorised());
    EXPECT_EQ(s.INFO[4], n <= 1100 ? n - d : -1);
    ++singular;
  }
  EXPECT_GT(singular, 20);
}

// Sweeps of the kinds of matrix above at orders 20 to 1200: every sound one
// factorises without a dense rank, whatever its units; every one with a row
// the sum of two others is singular with its rank, also with 1e-19 where
// that row's diagonal entry is lost, and in powers of two.
TEST(SparseLU, SweepsOfSoundAndDependentMatrices) {
  int sound = 0, dependent = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const int n = seed % 8 == 0 ? 1200 : 20 + static_cast<int>(seed * 37 % 180);
    SCOPED_TRACE(testing::Message() << "order " << n << ", seed " << seed);
    const Matrix base = banded_dominant(n, seed);
    {
      Step s;
      EXPECT_TRUE(s.ma48(scaled(base, decimal_units(n, 12, seed), decimal_units(n, 12, ~seed))))
          << s.INFO[0];
      EXPECT_EQ(s.lu.dense_ranks(), 0);
      ++sound;
    }
    const int r = 1 + static_cast<int>(seed * 7919 % static_cast<unsigned>(n));
    const int a = r % n + 1, b = (r + 3) % n + 1;
    Matrix dep = row_as_sum(base, r, a, b);
    if (seed % 2) dep.e.push_back({r, r, 1e-19f});
    if (seed % 3 == 0) dep = scaled(dep, twos(60), twos(-40));
    Step s;
    EXPECT_FALSE(s.ma48(dep));
    EXPECT_EQ(s.INFO[0], 2);
    EXPECT_EQ(s.INFO[4], n <= 1100 ? n - 1 : -1);
    EXPECT_LE(s.lu.dense_ranks(), 1);
    ++dependent;
  }
  EXPECT_EQ(sound + dependent, 48);
}

// Each row's neighbours within 3 places before it (lean / k at k places)
// and 2 after (-1 / k); with chain, only the one before (a lower bidiagonal
// matrix); with gaps, every 97th row without the entries that link it to
// the rows before; with split, no entry links the rows and columns before
// a multiple of 97 with those from it on.
Matrix leaning_band(int n, float lean, bool gaps, bool chain, bool split = false) {
  Matrix m{n, {}};
  auto gap = [&](int i) { return gaps && i % 97 == 0; };
  auto cut = [&](int i, int j) { return split && std::max(i, j) / 97 * 97 > std::min(i, j); };
  for (int i = 1; i <= n; ++i) {
    m.e.push_back({i, i, 8.0f});
    for (int k = 1; k <= (chain ? 1 : 3); ++k) {
      if (i - k >= 1 && !gap(i) && !cut(i, i - k))
        m.e.push_back({i, i - k, lean / static_cast<float>(k)});
      if (i + k <= n && k < 3 && !chain && !gap(i + k) && !cut(i, i + k))
        m.e.push_back({i, i + k, -1.0f / static_cast<float>(k)});
    }
  }
  return m;
}

// Units of positions 1..n drawn from seed: 10^u, u uniform in [-12, 12]
// (decimal), else 2^k, k uniform in [-50, 50].
std::function<double(int)> wide_units(int n, unsigned seed, bool decimal) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> two(-50, 50);
  std::uniform_real_distribution<double> ten(-12, 12);
  std::vector<double> v(static_cast<size_t>(n));
  for (double& x : v) x = decimal ? std::pow(10.0, ten(g)) : std::ldexp(1.0, two(g));
  return [v](int k) { return v[static_cast<size_t>(k - 1)]; };
}

// Banded matrices whose units vary widely from one row or column to the
// next, their entries below the diagonal larger than those above (by
// `lean`), or the other way, and with gaps (every 97th row without an
// entry that links it to the rows before, its units unknown until the rows
// after it link it to them; or split there into blocks that no entry
// links, each of units of its own): a sound one solves to single precision at
// orders where the scales a diagonal pinned in one pass would drift out of
// range, and one with a row the exact sum of two others is singular with
// its rank.
TEST(SparseLU, BandedMatricesInWidelyVaryingUnits) {
  struct Case {
    int n;
    float lean;
    bool decimal, gaps, chain = false, split = false;
  };
  // The chains' entries below the diagonal are 16 times smaller than it,
  // which the scales follow from row to row; neither they nor any other
  // case is brought into the units of its best matching.
  for (const Case& c :
       {Case{20000, 3.0f, false, false}, Case{20000, 0.25f, false, false},
        Case{5000, 3.0f, true, false}, Case{3000, 1.0f, true, false}, Case{5000, 2.0f, false, true},
        Case{3000, 1.0f, true, true}, Case{5000, 0.5f, false, false, true},
        Case{5000, 0.5f, true, false, true}, Case{5000, 3.0f, false, false, false, true},
        Case{3000, 1.0f, true, false, false, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "order " << c.n << ", lean " << c.lean
                 << (c.decimal ? ", powers of ten" : ", powers of two") << (c.gaps ? ", gaps" : "")
                 << (c.chain ? ", chain" : "") << (c.split ? ", split" : ""));
    const auto row = wide_units(c.n, 7, c.decimal), col = wide_units(c.n, 8, c.decimal);
    const Matrix base = leaning_band(c.n, c.lean, c.gaps, c.chain, c.split);
    const Matrix m = scaled(base, row, col);
    // x in the variables' units, from a solution of mixed values in none.
    std::vector<float> x(static_cast<size_t>(c.n));
    for (int j = 1; j <= c.n; ++j)
      x[static_cast<size_t>(j - 1)] = static_cast<float>((1.0 + 0.25 * (j % 7)) / col(j));
    Step s;
    ASSERT_TRUE(s.ma48(m)) << s.INFO[0];
    EXPECT_EQ(s.lu.dense_ranks(), 0);
    EXPECT_EQ(s.lu.matching_scalings(), 0);
    const std::vector<float> got = solve48(s, m.times_f(x), false);
    EXPECT_LT(largest_relative_error(got, x), 1e-5);
    if (c.decimal) continue;
    // Rows 499 and 505 have no column in common; row 500 is their sum.
    const Matrix dep = scaled(
        row_as_sum(leaning_band(1000, c.lean, c.gaps, c.chain, c.split), 500, 499, 505), row, col);
    Step d;
    EXPECT_FALSE(d.ma48(dep));
    EXPECT_EQ(d.INFO[0], 2);
    EXPECT_EQ(d.INFO[4], 999);
  }
}

// Two columns of such a banded matrix in units 10^+-12, each the exact sum
// of others, leave two pivots of rounding or less (their spread 1e-19 to
// 1e-295), while the library's condition estimate of the factors says 12
// to 21: an estimate below the inverse of the pivots' spread is not
// believed, and the null vector's search finds the matrix singular.
TEST(SparseLU, AConditionEstimateThePivotsContradictIsNotBelieved) {
  constexpr int n = 5000;
  for (const unsigned seed : {306u, 4328u, 4504u}) {
    SCOPED_TRACE(seed);
    const float leans[] = {3.0f, 0.25f, 2.0f, 1.0f, 0.5f};
    Matrix m = transposed(scaled(leaning_band(n, leans[seed % 5], false, false),
                                 wide_units(n, seed, true), wide_units(n, seed + 1000, true)));
    ASSERT_TRUE(plant_rows(m, 2, seed));
    m = transposed(m);
    Step s;
    EXPECT_FALSE(s.ma48(m));
    EXPECT_EQ(s.INFO[0], 2);
    EXPECT_EQ(s.INFO[4], -1);
    EXPECT_FALSE(s.lu.factorised());
    Step t;
    EXPECT_FALSE(t.ma28(m));
    EXPECT_EQ(t.ma28_flag, -2);
  }
}

// Factorises m, whose variables are in the units cu, with no dense rank
// and not in the units of its best matching, and solves it to single
// precision, with refinement, for a solution of mixed values in none.
void expect_pinned_solve(const Matrix& m, const std::vector<double>& cu) {
  std::vector<float> x(cu.size());
  for (size_t j = 0; j < x.size(); ++j)
    x[j] = static_cast<float>((1.0 + 0.25 * static_cast<double>(j % 7)) / cu[j]);
  Step s;
  ASSERT_TRUE(s.ma48(m)) << s.INFO[0];
  EXPECT_EQ(s.lu.dense_ranks(), 0);
  EXPECT_EQ(s.lu.matching_scalings(), 0);
  const std::vector<float> got = solve48(s, m.times_f(x), false, 3);
  EXPECT_LT(largest_relative_error(got, x), 1e-5);
}

// A banded matrix (each row's neighbours within 2 places, a quarter of
// them left out, random signs) whose entries beside the diagonal are drawn
// uniformly from [0, 1/2), so that some are many powers of two smaller
// than their neighbours, in units 2^+-50: its diagonal is pinned, not left
// to the matching's units, and it solves to single precision.
TEST(SparseLU, PinningHoldsPastEntriesFarSmallerThanTheirNeighbours) {
  constexpr int n = 5000;
  std::mt19937 g(1005);
  std::uniform_real_distribution<double> u(-1, 1), diagonal(2, 6), beside(0, 0.5);
  std::vector<double> ru(n), cu(n);
  for (int k = 0; k < n; ++k) {
    ru[static_cast<size_t>(k)] = std::ldexp(1.0, static_cast<int>(std::lround(50 * u(g))));
    cu[static_cast<size_t>(k)] = std::ldexp(1.0, static_cast<int>(std::lround(50 * u(g))));
  }
  Matrix m{n, {}};
  // The entry at row i, column j of a random sign and a size drawn from d.
  auto add = [&](int i, int j, std::uniform_real_distribution<double>& d) {
    const double sign = (g() & 1) != 0 ? 1.0 : -1.0;
    const double v = sign * d(g);
    m.e.push_back(
        {i + 1, j + 1,
         static_cast<float>(v * ru[static_cast<size_t>(i)] * cu[static_cast<size_t>(j)])});
  };
  for (int i = 0; i < n; ++i) {
    add(i, i, diagonal);
    for (int k = 1; k <= 2; ++k)
      for (int j : {i - k, i + k})
        if (j >= 0 && j < n && g() % 4 != 0) add(i, j, beside);
  }
  expect_pinned_solve(m, cu);
}

// A tridiagonal matrix with two in five of its entries beside the diagonal
// left out at random, so that it splits into hundreds of blocks (a sixth
// of its rows start one), in units 2^+-50 and 10^+-12: each block's units
// are its own, its diagonal is pinned, not left to the matching's units,
// and it solves to single precision.
TEST(SparseLU, PinningHoldsWhereTheMatrixSplitsIntoManyBlocks) {
  constexpr int n = 3000;
  for (const bool decimal : {false, true}) {
    SCOPED_TRACE(decimal ? "powers of ten" : "powers of two");
    std::mt19937 g(decimal ? 1202 : 1201);
    std::uniform_real_distribution<double> u(-1, 1), beside(0.2, 1);
    auto unit = [&] {
      return decimal ? std::pow(10.0, 12 * u(g)) : std::ldexp(1.0, static_cast<int>(50 * u(g)));
    };
    std::vector<double> ru(n), cu(n);
    for (int k = 0; k < n; ++k) {
      ru[static_cast<size_t>(k)] = unit();
      cu[static_cast<size_t>(k)] = unit();
    }
    Matrix m{n, {}};
    auto add = [&](int i, int j, double v) {
      m.e.push_back(
          {i + 1, j + 1,
           static_cast<float>(v * ru[static_cast<size_t>(i)] * cu[static_cast<size_t>(j)])});
    };
    for (int i = 0; i < n; ++i) {
      add(i, i, 6.0);
      for (const int j : {i - 1, i + 1})
        if (j >= 0 && j < n && g() % 5 >= 2) add(i, j, (j < i ? 0.5 : -1.0) * beside(g));
    }
    expect_pinned_solve(m, cu);
  }
}

// A matrix of order 1000 with each row's neighbours within 2 places, one in
// two of them left out at random, the diagonal 2 to 6 and the others
// uniform in [0, 1), in units 2^+-20 drawn from seed, pinned and solved
// (expect_pinned_solve).
void expect_gapped_band_pinned(unsigned seed) {
  SCOPED_TRACE(seed);
  constexpr int n = 1000;
  std::mt19937 g(seed);
  auto uniform = [&](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(g);
  };
  Matrix base{n, {}};
  for (int i = 0; i < n; ++i) {
    base.e.push_back({i + 1, i + 1, static_cast<float>(uniform(2, 6))});
    for (int k = 1; k <= 2; ++k)
      for (const int j : {i - k, i + k}) {
        if (j < 0 || j >= n || uniform(0, 1) >= 0.5) continue;
        const double sign = (g() & 1) != 0 ? 1.0 : -1.0;
        base.e.push_back({i + 1, j + 1, static_cast<float>(sign * uniform(0, 1))});
      }
  }
  std::vector<double> ru(n), cu(n);
  for (double& v : ru) v = std::ldexp(1.0, static_cast<int>(std::lround(uniform(-20, 20))));
  for (double& v : cu) v = std::ldexp(1.0, static_cast<int>(std::lround(uniform(-20, 20))));
  const Matrix m = scaled(
      base, [&](int i) { return ru[static_cast<size_t>(i - 1)]; },
      [&](int j) { return cu[static_cast<size_t>(j - 1)]; });
  expect_pinned_solve(m, cu);
}

// A row whose one estimate in the pinning's pass comes from an entry far
// smaller than the row's others, which the pass meets only later, is
// brought down with the columns it leaves small, and the matrix is not
// left to the matching's units.
TEST(SparseLU, PinningBringsDownARowItsEstimateLeftLarge) {
  for (const unsigned seed : {1322u, 1323u, 1324u}) expect_gapped_band_pinned(seed);
}

// A row brought down whose diagonal is then left below 1/4 beside an entry
// of 1/2 in its column has that column raised toward bringing the diagonal
// to [1/2, 1), as far as its entries stay below 32: the diagonal is still
// a matching of large entries, and the matrix is not left to the
// matching's units.
TEST(SparseLU, PinningRaisesAColumnABroughtDownRowLeftSmall) {
  for (const unsigned seed : {165u, 274u}) expect_gapped_band_pinned(seed);
}

// A matrix whose rows and columns its entries link as a forest (a chain of
// equations each from the one before, a tree of them in any order of rows
// and columns) is singular only at a zero pivot, however its entries' sizes
// grow along it: in the units that bring them to 1 its inverse holds
// entries of 1 and 0. A chain whose solution grows 500 times a row, beyond
// any scales of double precision, solves what it can; the others solve to
// single precision from a solution in their units.
TEST(SparseLU, ForestsAreSingularOnlyAtAZeroPivot) {
  auto chain = [](int n, float diagonal, float below) {
    Matrix m{n, {}};
    for (int i = 1; i <= n; ++i) {
      m.e.push_back({i, i, diagonal});
      if (i > 1) m.e.push_back({i, i - 1, below});
    }
    return m;
  };
  // Each column j's one entry off its pivot in a row of a later pivot,
  // rows and columns then shuffled, in units 2^+-50; with the columns'
  // units.
  struct Tree {
    Matrix m;
    std::vector<double> col_units;
  };
  auto tree = [](int n, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<int> pr(static_cast<size_t>(n)), pc(pr.size());
    for (int k = 0; k < n; ++k) pr[static_cast<size_t>(k)] = pc[static_cast<size_t>(k)] = k;
    std::shuffle(pr.begin(), pr.end(), g);
    std::shuffle(pc.begin(), pc.end(), g);
    std::uniform_int_distribution<int> two(-50, 50);
    Tree t{{n, {}}, std::vector<double>(pr.size())};
    std::vector<double> ru(pr.size());
    for (size_t k = 0; k < pr.size(); ++k) {
      ru[k] = std::ldexp(1.0, two(g));
      t.col_units[k] = std::ldexp(1.0, two(g));
    }
    auto add = [&](int i, int j, double v) {
      const size_t r = static_cast<size_t>(pr[static_cast<size_t>(i)]);
      const size_t c = static_cast<size_t>(pc[static_cast<size_t>(j)]);
      t.m.e.push_back({static_cast<int>(r) + 1, static_cast<int>(c) + 1,
                       static_cast<float>(v * ru[r] * t.col_units[c])});
    };
    for (int j = 0; j < n; ++j) {
      add(j, j, 0.5 + 0.01 * (j % 7));
      if (j + 1 < n)
        add(j + 1 + static_cast<int>(g() % static_cast<unsigned>(n - j - 1)), j, -0.25);
    }
    return t;
  };
  {
    SCOPED_TRACE("a chain growing 500 times a row");
    const Matrix m = chain(200, 1e-3f, 0.5f);
    Step s;
    ASSERT_TRUE(s.ma48(m)) << s.INFO[0];
    EXPECT_EQ(s.lu.dense_ranks(), 0);
    std::vector<float> b(200, 0.0f);
    b.back() = 1e-3f;
    const std::vector<float> got = solve48(s, b, false, 1);
    EXPECT_EQ(s.INFO[0], 0);
    for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], 0.0f);
    EXPECT_EQ(got.back(), 1.0f);
  }
  for (int n : {7, 1000, 5000}) {
    SCOPED_TRACE(testing::Message() << "a tree of order " << n);
    const Tree t = tree(n, static_cast<unsigned>(n));
    const Matrix& m = t.m;
    // x in the variables' units, from a solution of mixed values in none.
    std::vector<float> x(static_cast<size_t>(n));
    for (size_t j = 0; j < x.size(); ++j)
      x[j] = static_cast<float>((1.0 + 0.25 * static_cast<double>(j % 5)) / t.col_units[j]);
    Step s;
    ASSERT_TRUE(s.ma48(m)) << s.INFO[0];
    EXPECT_EQ(s.lu.dense_ranks(), 0);
    const std::vector<float> got = solve48(s, m.times_f(x), false, 3);
    EXPECT_LT(largest_relative_error(got, x), 1e-5);
  }
  {
    SCOPED_TRACE("a chain with a zero pivot");
    Matrix m = chain(50, 1.0f, 0.5f);
    m.e[2 * 20 - 3].v = 0.0f;  // the pivot of row 20
    Step s;
    EXPECT_FALSE(s.ma48(m));
    EXPECT_EQ(s.INFO[0], 2);
    EXPECT_EQ(s.INFO[4], 49);
  }
}

// Values that are not finite: no factorisation takes them (MA48B and MA28A
// give their own flag), and no solve hands on a solution that is not
// finite as a success.
TEST(SparseLU, ValuesNotFiniteAreRefused) {
  const float nan = std::nanf(""), inf = INFINITY;
  auto with = [](Matrix m, size_t k, float v) {
    m.e[k].v = v;
    return m;
  };
  Matrix all_nan = sparse_of_order(1001);
  for (Entry& e : all_nan.e) e.v = nan;
  Matrix overflow = solvetest::six();
  overflow.e.push_back({1, 1, 3e38f});
  overflow.e.push_back({1, 1, 3e38f});
  const struct {
    const char* name;
    Matrix m;
  } cases[] = {
      {"order 5, one NaN", with(sum_of_rows(), 3, nan)},
      {"order 5, one infinity", with(sum_of_rows(), 7, inf)},
      {"order 1001, one NaN", with(sparse_of_order(1001), 500, nan)},
      {"order 1001, one minus infinity", with(sparse_of_order(1001), 10, -inf)},
      {"order 1001, all NaN", all_nan},
      {"a sum beyond single precision", overflow},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Step s;
    EXPECT_FALSE(s.ma48(k.m));
    EXPECT_EQ(s.INFO[0], kv::kNotFinite);
    EXPECT_FALSE(s.lu.factorised());
    Step t;
    EXPECT_FALSE(t.ma28(k.m));
    EXPECT_EQ(t.ma28_flag, kv::kNotFinite);
  }
  // A right-hand side with a NaN or an infinity: the solution is not
  // finite, with or without refinement.
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::six()));
  for (float bad : {nan, inf})
    for (int job : {2, 4}) {
      std::vector<float> b(6, 1.0f);
      b[2] = bad;
      solve48(s, b, false, job);
      EXPECT_EQ(s.INFO[0], kv::kNotFinite) << bad << " " << job;
    }
  // The solves' arithmetic on these values raised the flags that the runs
  // of later tests check.
  std::feclearexcept(FE_ALL_EXCEPT);
}

// The routines raise the run's figures of the sparse arrays' sizes to the
// entries they were given and, for the values and the row indices, to the
// entries of the factors, which fill in beyond them here; the figures are
// never lowered, and MA28A, making the same factors, needs the same.
TEST(SparseLU, TheRoutinesRaiseTheSizesTheArraysNeeded) {
  const Matrix m = solvetest::random_sparse(3000, 4, 7);
  const int ne = static_cast<int>(m.e.size());
  Step s;
  ASSERT_TRUE(s.ma48(m));
  EXPECT_EQ(s.needs.NEEDNZ2, ne);
  EXPECT_GT(s.needs.NEEDNZ1, ne);
  EXPECT_EQ(s.needs.NEEDNZ, s.needs.NEEDNZ1);
  const kv::QGMNZ first = s.needs;
  ASSERT_TRUE(s.ma48(solvetest::six()));
  EXPECT_EQ(std::tie(s.needs.NEEDNZ, s.needs.NEEDNZ1, s.needs.NEEDNZ2),
            std::tie(first.NEEDNZ, first.NEEDNZ1, first.NEEDNZ2));
  Step t;
  ASSERT_TRUE(t.ma28(m));
  EXPECT_EQ(std::tie(t.needs.NEEDNZ, t.needs.NEEDNZ1, t.needs.NEEDNZ2),
            std::tie(first.NEEDNZ, first.NEEDNZ1, first.NEEDNZ2));
  // A matrix that does not factorise needed its entries.
  Step u;
  EXPECT_FALSE(u.ma48(solvetest::dense(3, {1, 1, 0, 1, 1, 1, 1, 1, 0})));
  EXPECT_EQ(std::tie(u.needs.NEEDNZ, u.needs.NEEDNZ1, u.needs.NEEDNZ2), std::make_tuple(7, 7, 7));
}

TEST(SparseLU, FactorisationFlags) {
  std::vector<int> icntl(kv::kMa48IcntlLen), info(kv::kMa48InfoLen);
  std::vector<float> cntl(kv::kMa48CntlLen);
  kv::MA48I(cntl, icntl);
  EXPECT_EQ(icntl[8], kv::kMa48DefaultRefine);
  // Structurally singular: column 3 is empty.
  {
    kv::QGMNZ needs;
    kv::SparseLU lu(needs);
    const int r[] = {1, 2, 3, 1}, c[] = {1, 2, 1, 2};
    kv::MA48A(lu, 3, 4, r, c, icntl, info);
    EXPECT_EQ(info[0], -4);
    EXPECT_EQ(info[9], 2);
    int iflag = 0;
    const float v[] = {1, 1, 1, 1};
    std::vector<float> A;
    std::vector<int> icn, irn, ikeep;
    kv::MA28A(lu, 3, 4, v, r, c, A, icn, 1, irn, 1, ikeep, iflag);
    EXPECT_EQ(iflag, -1);
  }
  // Numerically singular: row 2 is twice row 1.
  {
    kv::QGMNZ needs;
    kv::SparseLU lu(needs);
    const int r[] = {1, 1, 2, 2, 3}, c[] = {1, 2, 1, 2, 3};
    const float v[] = {1, 2, 2, 4, 1};
    kv::MA48A(lu, 3, 5, r, c, icntl, info);
    ASSERT_EQ(info[0], 0);
    std::vector<float> A;
    std::vector<int> irn, keep;
    kv::MA48B(lu, v, A, irn, 1, keep, cntl, icntl, info);
    EXPECT_EQ(info[0], 2);
    EXPECT_EQ(info[4], 2);
    EXPECT_FALSE(lu.factorised());
    int iflag = 0;
    std::vector<int> icn, ikeep;
    kv::MA28A(lu, 3, 5, v, r, c, A, icn, 1, irn, 1, ikeep, iflag);
    EXPECT_EQ(iflag, -2);
  }
  // Bad orders and indices.
  {
    kv::QGMNZ needs;
    kv::SparseLU lu(needs);
    const int r[] = {1, 4}, c[] = {1, 1};
    kv::MA48A(lu, 0, 0, r, c, icntl, info);
    EXPECT_EQ(info[0], -1);
    kv::MA48A(lu, 3, 2, r, c, icntl, info);
    EXPECT_EQ(info[0], -2);
    const float v[] = {1, 1};
    std::vector<float> A;
    std::vector<int> irn, keep;
    kv::MA48B(lu, v, A, irn, 1, keep, cntl, icntl, info);
    EXPECT_EQ(info[0], -1);
  }
}

TEST(SparseLU, SolveFlagsOfBadCalls) {
  Step s;
  ASSERT_TRUE(s.ma48(solvetest::six()));
  const std::vector<float> b(6, 1.0f);
  std::vector<float> x(6, 0.0f);
  auto call = [&](int m, int n, int job, std::span<const int> keep) {
    kv::MA48C(s.lu, m, n, false, job, s.c.LA, s.A, s.IRN, keep, s.CNTL, s.ICNTL, b, x, s.ERROR, s.W,
              s.IW, s.INFO);
    return s.INFO[0];
  };
  EXPECT_EQ(call(5, 5, 2, s.KEEP), -1);
  EXPECT_EQ(call(6, 5, 2, s.KEEP), -1);
  EXPECT_EQ(call(6, 6, 0, s.KEEP), -2);
  EXPECT_EQ(call(6, 6, 5, s.KEEP), -2);
  std::vector<int> damaged = s.KEEP;
  damaged[2] = 7;                        // a row position beyond the order
  EXPECT_EQ(call(6, 6, 2, damaged), 0);  // JOB 2 reads no kept entry
  EXPECT_EQ(call(6, 6, 4, damaged), -5);
  EXPECT_EQ(call(6, 6, 4, std::span<const int>(s.KEEP).first(20)), -3);
  // MA28C without factors of the order leaves the right-hand side alone.
  Step t;
  ASSERT_TRUE(t.ma28(solvetest::six()));
  std::vector<float> r(5, 2.0f);
  kv::MA28C(t.lu, 5, t.A, t.c.licn1, t.ICN, t.KEEP, r, t.W, 1);
  EXPECT_EQ(r, std::vector<float>(5, 2.0f));
}

}  // namespace
