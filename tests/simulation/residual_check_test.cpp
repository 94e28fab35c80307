// VORSID and VORSOS: the same residuals from the three storage forms of the
// kept matrix (and from the transposed MA48 form), the accuracy rules at
// their boundaries, the warnings and their limit, the statistics, the
// unscaled check that leaves the entries as they were, and damaged matrix
// files.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "frame/warning_counter.hpp"
#include "simulation/residual_check.hpp"
#include "tests/simulation/solve_fixture.hpp"

namespace {

using solvetest::Entry;
using solvetest::Matrix;
using solvetest::Step;

// Unit on which the matrix file is written and then read back. A test that builds a file has to
// close this unit before the next one is opened on it.
constexpr int kUnit = 60;

// Each builder leaves a Step holding the matrix in another storage form, and residual() then runs
// VORSID on it, so a test can change the form and keep the same expected numbers. The filler
// values and the differing start positions are there so that a wrong offset gives a wrong residual
// instead of passing by luck.
class Residuals : public hatest::HaFile {
 protected:
  // The entries in coordinate form in memory: A and ICN from position 2
  // (position 1 holds something else), IRN from position 3.
  void coordinate(Step& s, const Matrix& m) {
    // The fillers put entry k at index k of A and ICN but at index k + 1 of IRN. With first_entry
    // 2 and irn_start 3, code that used one start for both would pair values with the wrong rows.
    s.A = {-7.0f};
    s.ICN = {99};
    s.IRN = {99, 99};
    for (const Entry& e : m.e) {
      s.A.push_back(e.v);
      s.ICN.push_back(e.col);
      s.IRN.push_back(e.row);
    }
    s.bind(m.n, false);
    s.c.first_entry = 2;
    s.c.irn_start = 3;
    s.c.nz = static_cast<int>(m.e.size());
  }
  // The MA48 form made here: equation i at row position rowpos[i-1], column
  // position j holding variable colvar[j-1]; IRN from position 2.
  void ma48_by_hand(Step& s, const Matrix& m, const std::vector<int>& rowpos,
                    const std::vector<int>& colvar) {
    const int n = m.n;
    // The layout is n row positions, n column variables, 2n places left at zero, then two tables
    // of n + 1 starts at offsets 4n and 5n + 1. For n = 4 the tables begin at 16 and 21 and the
    // total is 26.
    s.KEEP.assign(static_cast<size_t>(6 * n + 2), 0);
    for (int i = 0; i < n; ++i) {
      s.KEEP[static_cast<size_t>(i)] = rowpos[static_cast<size_t>(i)];
      s.KEEP[static_cast<size_t>(n + i)] = colvar[static_cast<size_t>(i)];
    }
    std::vector<std::vector<std::pair<float, int>>> first(n), second(n);
    for (int j = 1; j <= n; ++j)
      for (const Entry& e : m.e)
        if (e.col == colvar[static_cast<size_t>(j - 1)]) {
          // An entry goes by its row position p, not its equation number: p >= j, on or below the
          // diagonal, belongs to the first range of column position j, and p < j to the second.
          // With rowpos {2, 4, 1, 3} and colvar {3, 1, 4, 2}, column position 2 holds variable 1;
          // its entries in equations 1 and 4 (p 2 and 3) go first, the one in equation 3 (p 1)
          // second.
          const int p = rowpos[static_cast<size_t>(e.row - 1)];
          (p >= j ? first : second)[static_cast<size_t>(j - 1)].push_back({e.v, p});
        }
    s.A.clear();
    s.IRN = {0};
    // All first ranges are laid down before any second range, so the second table goes on where
    // the first ends. For four() in the order used below, the tables come out as 1, 3, 5, 7, 9 and
    // 9, 9, 10, 10, 11.
    for (auto* ranges : {&first, &second}) {
      const int base = ranges == &first ? 4 * n : 5 * n + 1;
      for (int j = 1; j <= n; ++j) {
        // Starts count from 1 and are taken before the column's entries are added, so an empty
        // column gets the same start as the column after it.
        s.KEEP[static_cast<size_t>(base + j - 1)] = static_cast<int>(s.A.size()) + 1;
        for (auto [v, p] : (*ranges)[static_cast<size_t>(j - 1)]) {
          s.A.push_back(v);
          s.IRN.push_back(p);
        }
      }
      // The closing start, one past the last entry, gives the last column an end like the others.
      s.KEEP[static_cast<size_t>(base + n)] = static_cast<int>(s.A.size()) + 1;
    }
    s.bind(n, true);
    s.c.irn_start = 2;
  }
  // The entries on the matrix file, with its header and count records or
  // as bare records, and the context reading them.
  static constexpr int kTrueCount = -1000;
  // A count other than kTrueCount goes into the count record as given, even when it disagrees with
  // the entries written. The marker is a value no case uses, so that a negative count such as -5
  // can itself be tested.
  void on_file(Step& s, const Matrix& m, bool header, int count = kTrueCount) {
    open_new(kUnit, "matrix.bin");
    auto rec = [&](std::vector<unsigned char> b) {
      ASSERT_EQ(kv::rl_write(run, kUnit, b.data(), b.size(), true), 0);
    };
    auto entry = [&](const Entry& e) {
      // With a header, an entry record opens with four blanks and its value, row and column start
      // at byte 4; a bare record is just those 12 bytes.
      std::vector<unsigned char> b(header ? 16 : 12, ' ');
      unsigned char* p = b.data() + (header ? 4 : 0);
      kv::put_real4(p, e.v);
      kv::put_int4(p + 4, e.row);
      kv::put_int4(p + 8, e.col);
      rec(b);
    };
    if (header) {
      rec({'X', 'X', 'H', 'D', 1, 2, 3});
      rec({'L', 'I', 'W', ' '});
      std::vector<unsigned char> c(8, ' ');
      kv::put_int4(c.data() + 4, count != kTrueCount ? count : static_cast<int>(m.e.size()));
      rec(c);
    }
    for (const Entry& e : m.e) entry(e);
    close(kUnit);
    open_old(kUnit, "matrix.bin");
    // The arrays in memory hold a single zero each, so the right residuals can only come from the
    // file.
    s.A = {0.0f};
    s.ICN = {0};
    s.IRN = {0};
    s.bind(m.n, false);
    s.c.on_file = true;
    s.c.matrix_unit = kUnit;
    // With a header the count starts at 0 and has to be taken from the count record; bare records
    // carry no count, so it is given here.
    s.c.nz = header ? 0 : static_cast<int>(m.e.size());
  }
  std::vector<float> residual(Step& s, const std::vector<float>& b, const std::vector<float>& x,
                              bool report, bool header_switch = true, bool summary = false) {
    // Filled with -1, which is no expected residual in these tests, so that an element left
    // unwritten shows.
    std::vector<float> r(b.size(), -1.0f);
    kv::VORSID(run, s.c, report, "Cumulative solution", b, x, r, header_switch, "LIW ", summary,
               st);
    return r;
  }
  int warnings() {
    int w = 0;
    kv::KVWRN(run, "hm", w);
    return w;
  }
};

// Entries, solution and right-hand side of dyadic values, so that every
// sum is exact whatever its order: equation 1 satisfied, 2 and 4 not.
Matrix four() {
  // Entries are deliberately out of row order, and equation 2 has two for variable 2. They must
  // add up: 4.5 * -2 + 4 is -5, so with b = -1 the residual is 4; keeping only one of them would
  // give another number.
  return Matrix{4,
                {{1, 1, 2},
                 {1, 3, -0.5f},
                 {2, 2, 4},
                 {2, 4, 1},
                 {3, 1, 1},
                 {3, 2, 0.25f},
                 {3, 3, 8},
                 {4, 4, -2},
                 {4, 1, 0.75f},
                 {2, 2, 0.5f}}};
}
const std::vector<float> kX4 = {1, -2, 0.5f, 4};
const std::vector<float> kB4 = {1.75f, -1, 4.5f, -6};

TEST_F(Residuals, SameOnAllThreeStorageForms) {
  const Matrix m = four();
  // b - A x, worked out by hand: row 1 2 - 0.25; row 2 -9 + 4; row 3
  // 1 - 0.5 + 4; row 4 -8 + 0.75.
  const std::vector<float> want = {0.0f, 4.0f, 0.0f, 1.25f};
  // Filled by form 0, which therefore has to run first; the other forms must reproduce its text to
  // the character.
  std::string report;
  for (int form = 0; form < 4; ++form) {
    SCOPED_TRACE(form);
    out.str("");
    Step s;
    if (form == 0) coordinate(s, m);
    if (form == 1) on_file(s, m, true);
    if (form == 2) on_file(s, m, false);
    if (form == 3) ma48_by_hand(s, m, {2, 4, 1, 3}, {3, 1, 4, 2});
    // Bare records have no header to search for, so the switch is off for form 2; with it on, the
    // call ends in an error, as DamagedMatrixFiles shows.
    EXPECT_EQ(residual(s, kB4, kX4, true, form != 2), want);
    EXPECT_EQ(st.trim(), "W-One equation is not satisfied very accurately");
    if (form == 1) {
      EXPECT_EQ(s.c.nz, 10);
    }  // the file's count
    if (form == 0) report = out.str();
    EXPECT_EQ(out.str(), report);
    if (s.c.on_file) close(kUnit);
  }
  EXPECT_NE(report.find("Equation number 2 "), std::string::npos);
  EXPECT_NE(report.find("Equation number 4 "), std::string::npos);
  // Two equations are reported for each of four forms. The counter belongs to the run and adds up
  // over calls.
  EXPECT_EQ(run.mod<kv::QGSOLVE>().ACCWARN, 8);
}

TEST_F(Residuals, Ma48FormOfTheFactorsAndItsTranspose) {
  const Matrix m = solvetest::six();
  Step s;
  ASSERT_TRUE(s.ma48(m));
  const std::vector<float> x = {0.3f, -1.7f, 2.2f, 0.01f, 5.5f, -3.25f};
  const std::vector<float> b = {1, 2, 3, 4, 5, 6};
  // The factors are made once and only the flag changes, so both passes read the same kept
  // entries, the second as the transpose. These values are not dyadic, hence a tolerance instead
  // of equality.
  for (bool trans : {false, true}) {
    s.c.trans = trans;
    const std::vector<float> r = residual(s, b, x, false);
    const std::vector<long double> ax = m.times(x, trans);
    for (size_t i = 0; i < 6; ++i)
      EXPECT_NEAR(r[i], static_cast<double>(b[i] - ax[i]), 1e-6) << trans << " " << i;
  }
  EXPECT_EQ(out.str(), "");
}

// One equation per case, each on variables of its own; the cases lie on
// the boundaries of the accuracy rules.
TEST_F(Residuals, AccuracyRulesAtTheirBoundaries) {
  struct Case {
    const char* what;
    std::vector<Entry> row;  // columns counted from the case's first variable
    std::vector<float> x;
    float b;
    bool reported;
  };
  // The two terms are 0.004150390625 and -0.001708984375, whose absolute values add up to
  // 0.005859375. The residual is about 0.0017, above 0.1 of T (0.001) but below 0.2 of T (0.002),
  // so the case tells the two rules apart.
  const float t01 = 0.01f - 0.005859375f;  // with the absolute terms, T is 0.01 exactly
  // T is |b| plus the absolute terms, and a residual equal to its limit is reported. In the first
  // case T is 25.5 + 24.5 = 50 and the residual 1 is exactly 0.02 * 50. The third and fourth cases
  // share the residual 0.0625: at T = 1 the limit is 0.02 and it is reported, at T = 0.9990234375
  // the limit is about 0.1 and it is not.
  const std::vector<Case> cases = {
      {"T 50, residual at the limit", {{0, 1, 1}}, {24.5f}, 25.5f, true},
      {"residual just below the limit (T rounds to 50)",
       {{0, 1, 1}},
       {24.5f + 0x1p-19f},
       25.5f,
       false},
      {"T exactly 1 takes the 0.02 rule", {{0, 1, 1}}, {0.46875f}, 0.53125f, true},
      {"T below 1 takes the 0.1 rule", {{0, 1, 1}}, {0.46826171875f}, 0.53076171875f, false},
      {"0.1 rule at its limit", {{0, 1, 1}}, {0.28125f}, 0.34375f, true},
      {"T exactly 0.01 takes the 0.1 rule",
       {{0, 1, 1}, {0, 2, -1}},
       {0.004150390625f, 0.001708984375f},
       t01,
       true},
      {"T exactly 0.00001 takes the 0.2 rule", {{0, 1, 1}}, {0.0f}, 0.00001f, true},
      {"T below 0.00001: never", {{0, 1, 1}}, {0.0f}, std::nextafter(0.00001f, 0.0f), false},
      {"b 0 and negative values: skipped", {{0, 1, 1}}, {-5.0f}, 0.0f, false},
      {"b 0 and a value above 0.00001: tested", {{0, 1, 1}}, {0.00002f}, 0.0f, true},
      {"b 0 and the value's entry zero: skipped", {{0, 1, 0}}, {3.0f}, 0.0f, false},
  };
  Matrix m;
  std::vector<float> x, b;
  for (const Case& c : cases) {
    // Number of variables already taken by earlier cases. The sixth case uses two, so from there
    // on equation and variable numbers differ: equation 7 works on variable 8.
    const int first = static_cast<int>(x.size());
    ++m.n;
    for (const Entry& e : c.row) m.e.push_back({m.n, first + e.col, e.v});
    x.insert(x.end(), c.x.begin(), c.x.end());
    b.push_back(c.b);
  }
  // Square: the variables beyond the equations get empty rows of their own.
  while (m.n < static_cast<int>(x.size())) {
    ++m.n;
    b.push_back(0.0f);
  }
  Step s;
  coordinate(s, m);
  residual(s, b, x, true);
  for (size_t k = 0; k < cases.size(); ++k) {
    // The closing " is" keeps equation 1 from matching 10 or 11. Six cases expect a report; beyond
    // ten, further warnings would be suppressed and a reported case would look unreported.
    const std::string tag = "Equation number " + std::to_string(k + 1) + " is";
    EXPECT_EQ(out.str().find(tag) != std::string::npos, cases[k].reported) << cases[k].what;
  }
}

TEST_F(Residuals, TenWarningsThenTheCountOfTheRest) {
  Matrix m;
  m.n = 11;
  for (int i = 1; i <= 11; ++i) m.e.push_back({i, i, 1.0f});
  Step s;
  coordinate(s, m);
  // Starting from 5 shows that the call adds to the counter instead of setting it. All 11
  // equations count, giving 16, while the warning counter below sees only the 10 printed.
  run.mod<kv::QGSOLVE>().ACCWARN = 5;
  residual(s, std::vector<float>(11, 1.0f), std::vector<float>(11, 0.0f), true);
  const std::string o = out.str();
  const std::string block =
      "  %%WARNING. Equation number 10 is not satisfied very accurately.\n"
      "  (Sum of its terms is 1.0000000 while\n"
      "  sum of their absolute values is 1.0000000.)\n"
      "  This is serious (see section 12.6.1 of KVD-3) since it\n"
      "   means that the LHS matrix may not be really invertible.\n"
      "  (Look at Map produced by program MORVIT to see which\n"
      "   equation this is.)\n";
  EXPECT_EQ(o.substr(0, 25), "  \n  Cumulative solution\n");
  EXPECT_NE(o.find(block), std::string::npos) << o;
  EXPECT_EQ(o.find("Equation number 11"), std::string::npos);
  EXPECT_NE(o.find("  (%% Another 1 such warnings for this RHS have been suppressed.)\n"),
            std::string::npos);
  EXPECT_EQ(warnings(), 10);
  EXPECT_EQ(run.mod<kv::QGSOLVE>().ACCWARN, 16);
}

TEST_F(Residuals, EquationNamesFromTheModelHook) {
  const std::vector<std::string> names = {"number 7", "NUMBER x", "number ", "price_eq"};
  // The hook gets equation numbers from 1. It refers to names, which must therefore outlive every
  // call that prints an equation.
  run.mod<kv::KVEQN1M>().name = [&](int i, std::string& s) {
    s = names[static_cast<size_t>(i - 1)];
  };
  Matrix m;
  m.n = 4;
  for (int i = 1; i <= 4; ++i) m.e.push_back({i, i, 1.0f});
  Step s;
  coordinate(s, m);
  residual(s, std::vector<float>(4, 1.0f), std::vector<float>(4, 0.0f), true);
  const std::string o = out.str();
  size_t hints = 0;
  for (size_t p = o.find("(Look at Map"); p != std::string::npos; p = o.find("(Look at Map", p + 1))
    ++hints;
  EXPECT_EQ(hints, 2u);
  EXPECT_NE(o.find("Equation number 7 is"), std::string::npos);
  EXPECT_NE(o.find("Equation NUMBER x is"), std::string::npos);
  EXPECT_NE(o.find("Equation number is"), std::string::npos);  // the trailing blank goes
  EXPECT_NE(o.find("Equation price_eq is"), std::string::npos);
  // price_eq is the last equation reported, so a Map hint found after this point could only be its
  // own.
  const size_t last = o.rfind("Equation price_eq is");
  EXPECT_EQ(o.find("(Look at Map", last), std::string::npos);
}

TEST_F(Residuals, Statistics) {
  // Equation 1 exact; 2 off by 0.5 of T 4; 3 skipped (b 0, value negative).
  const Matrix m{3, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}}};
  Step s;
  coordinate(s, m);
  residual(s, {2, 2.25f, 0}, {2, 1.75f, -1}, true, true, true);
  const std::string o = out.str();
  // Equation 3 has residual 1, which enters the maximum, the sum and the average over three
  // equations, but it gives no ratio. The ratios are 0 for equation 1 and 0.5 / 4 = 0.125 for
  // equation 2, with average 0.0625.
  const std::string stats =
      "  \n"
      "  Max (absolute) residual is 1.0000000.\n"
      "  Sum of (absolute) residuals is 1.5000000.\n"
      "  Average (absolute) residual is 0.50000000.\n"
      "  \n"
      "  Number of residual ratios is 2.\n"
      "  Max residual ratio is 0.12500000.\n"
      "  Sum of residual ratios is 0.12500000.\n"
      "  Average residual ratio is 6.25000000E-02.\n";
  ASSERT_GE(o.size(), stats.size());
  EXPECT_EQ(o.substr(o.size() - stats.size()), stats) << o;
  // No ratio: the average line is left out.
  out.str("");
  // With b 0 and negative values, all three equations fall under the skip rule, so an average
  // would divide by a count of zero.
  residual(s, {0, 0, 0}, {-1, -1, -1}, true, true, true);
  EXPECT_NE(out.str().find(" Number of residual ratios is 0.\n"), std::string::npos);
  EXPECT_EQ(out.str().find("Average residual ratio"), std::string::npos);
}

// A value that is not a number and a negative zero go through the accuracy
// report and its statistics without raising a flag.
TEST_F(Residuals, ValuesThatAreNotNumbersRaiseNoFlag) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Matrix m{3, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}}};
  Step s;
  coordinate(s, m);
  // Cleared right before the call, so that only flags raised by the check count. The inexact flag
  // is not tested below, since ordinary rounding raises it.
  std::feclearexcept(FE_ALL_EXCEPT);
  const std::vector<float> r =
      residual(s, {nan, -0.0f, 2.0f}, {1.0f, nan, -0.0f}, true, true, true);
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW), 0)
      << out.str();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(std::isnan(r[0]) && std::isnan(r[1]));
}

TEST_F(Residuals, ResidualsOnlyWithTheReportOff) {
  Step s;
  coordinate(s, four());
  // The residuals do not depend on the report: equations 2 and 4 still miss, but no text, status
  // or count comes of it.
  EXPECT_EQ(residual(s, kB4, kX4, false), (std::vector<float>{0, 4, 0, 1.25f}));
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(run.mod<kv::QGSOLVE>().ACCWARN, 0);
}

TEST_F(Residuals, UnscaledCheckLeavesTheEntriesExactly) {
  const Matrix m = solvetest::six();
  const std::vector<float> R = {0.5f, 3.0f, 0.7f, 1.3f, 2.0f, 0.1f},
                           C = {1.9f, 0.25f, 3.3f, 0.6f, 1.1f, 7.0f};
  const std::vector<float> x = {0.3f, -1.7f, 2.2f, 0.01f, 5.5f, -3.25f};
  std::vector<float> b0 = {1, 2, 3, 4, 5, 6};
  for (bool ma48 : {false, true}) {
    SCOPED_TRACE(ma48);
    out.str("");
    Step s;
    if (ma48) {
      ASSERT_TRUE(s.ma48(m));
    } else {
      coordinate(s, m);
    }
    s.rowf = R;
    s.colf = C;
    if (ma48) {
      // The factors looked up by row position: give them by position.
      for (int i = 0; i < 6; ++i)
        s.rowf[static_cast<size_t>(s.KEEP[static_cast<size_t>(i)] - 1)] = R[static_cast<size_t>(i)];
    }
    s.c.row_factors = s.rowf;
    s.c.col_factors = s.colf;
    // Compared as bit patterns, which also tells a zero from a negative zero. An entry divided and
    // multiplied back in single precision could return slightly changed.
    const auto entries = solvetest::bits(s.A);
    std::vector<float> b = b0, r(6);
    // VORSOS overwrites b with the unscaled right-hand side, so b0 stays apart for the comparison.
    // A value of 1 with row factor 0.5 becomes 2.
    kv::VORSOS(run, s.c, "Subtotal number 2", b, x, r, true, "LIW ", false, st);
    EXPECT_EQ(solvetest::bits(s.A), entries);
    // The unscaled problem worked out here, each value as the check unscales it.
    for (size_t i = 0; i < 6; ++i) {
      // Exact equality holds only for this order of operations: the reciprocal is rounded first
      // and then multiplied. A direct b0[i] / R[i] can differ in the last bit.
      EXPECT_EQ(b[i], (1.0f / R[i]) * b0[i]);
      long double ax = 0.0L;
      for (const Entry& e : m.e)
        if (static_cast<size_t>(e.row - 1) == i)
          ax +=
              static_cast<long double>((1.0f / (R[i] * C[static_cast<size_t>(e.col - 1)])) * e.v) *
              x[static_cast<size_t>(e.col - 1)];
      EXPECT_NEAR(r[i], static_cast<double>(b[i] - ax), 1e-5) << i;
    }
    EXPECT_EQ(out.str().substr(0, 59),
              "  \n  [Above relates to scaled problem, below to original.]\n");
  }
}

TEST_F(Residuals, DamagedMatrixFiles) {
  const Matrix m = four();
  struct Damage {
    const char* what;
    int count;  // the count record
    bool bad_row;
    const char* status;
    const char* line;
  } damage[] = {
      {"ends before the last entry", 11, false, "E--END OF FILE DURING READ",
       "**STOP since end of file reached during"},
      {"a row beyond the order", kTrueCount, true, "E-Bad matrix file",
       "Entry 3 of the matrix file lies outside the matrix of order 4."},
      {"a negative count", -5, false, "E-Bad matrix file",
       "The matrix file gives -5 as its number of entries."},
  };
  for (const Damage& d : damage) {
    SCOPED_TRACE(d.what);
    out.str("");
    st.clear();
    Matrix bad = m;
    // The third entry moves to row 5 of a matrix of order 4, which is the entry number and order
    // the message must name. In the first case the file is sound but its count, 11, is one more
    // than the ten records.
    if (d.bad_row) bad.e[2].row = 5;
    Step s;
    on_file(s, bad, true, d.count);
    residual(s, kB4, kX4, true);
    EXPECT_EQ(st.trim(), d.status);
    EXPECT_NE(out.str().find(d.line), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("(ERROR RETURN FROM ROUTINE: VORSID)"), std::string::npos);
    // Closed after the error too, since the next case opens a new file on the same unit.
    close(kUnit);
  }
  // No header record for the matrix: the search's own error.
  out.str("");
  st.clear();
  Step s;
  // Bare records read with the header switch on, so the search runs through the file without
  // finding its header.
  on_file(s, m, false);
  residual(s, kB4, kX4, true, true);
  EXPECT_EQ(st.trim(), "E--TYPE: 5");
  EXPECT_NE(out.str().find("(ERROR RETURN FROM ROUTINE: VORSID)"), std::string::npos);
  close(kUnit);
}

TEST_F(Residuals, KeptEntriesOutsideTheOrderAreAnInternalError) {
  Step s;
  coordinate(s, four());
  // Index 4 is position 5, and with IRN starting at position 3 that is the third entry; its row
  // changes from 2 to 9, beyond order 4. The report is off, so the bounds are checked even when
  // only residuals are wanted.
  s.IRN[4] = 9;
  residual(s, kB4, kX4, false);
  EXPECT_EQ(st.trim(), "E-Kept matrix entries do not fit the order");
  EXPECT_NE(out.str().find("A fatal error has occurred"), std::string::npos);
}

}  // namespace
