// The step solve's sparse LU adapter against the library's own calls on the
// same system of 100,000 rows: time of the analysis and factorisation, of
// one solve, and of the step's solve of one right-hand side (M4828I without
// refinement), and the memory each holds. Run: ./build/bin/sparse_solve
// [rows] [repeats]. Prints the figures and the adapter's overheads, then
// the same for small sound matrices (orders 200 to 5000) in three sets of
// units.
#include <klu.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/simulation_tables.hpp"
#include "simulation/refinement.hpp"
#include "simulation/solve_context.hpp"
#include "simulation/sparse_lu.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The best of `repeats` timings of f.
template <class F>
double best_of(int repeats, F f) {
  double best = 1e300;
  for (int k = 0; k < repeats; ++k) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

// A step's matrix: each variable linked to its neighbours in two short
// chains (a model's equations ordered by blocks of a dozen), with unequal
// weights (an unsymmetric system), the diagonal dominant, and one more
// entry per row to a variable nearby.
struct Coo {
  int n = 0;
  std::vector<int> row, col;
  std::vector<float> val;
  // Adds the entry v at row i, column j (from 0).
  void add(int i, int j, float v) {
    row.push_back(i + 1);
    col.push_back(j + 1);
    val.push_back(v);
  }
};

Coo step_matrix(int n) {
  constexpr int kBlock = 12;
  std::mt19937 g(2024);
  std::uniform_real_distribution<float> w(0.2f, 1.0f);
  std::uniform_int_distribution<int> near(-2 * kBlock, 2 * kBlock);
  Coo m;
  m.n = n;
  for (int i = 0; i < n; ++i) {
    m.add(i, i, 6.0f);
    if (i % kBlock > 0) m.add(i, i - 1, -w(g));
    if (i % kBlock + 1 < kBlock && i + 1 < n) m.add(i, i + 1, -w(g));
    if (i >= kBlock) m.add(i, i - kBlock, -w(g));
    if (i + kBlock < n) m.add(i, i + kBlock, -w(g));
    m.add(i, std::clamp(i + near(g), 0, n - 1), 0.1f * w(g));
  }
  return m;
}

// The matrix's entries vals (m's pattern) in compressed columns, repeated
// entries summed, as the library's own calls take them.
void compress(const Coo& m, const std::vector<float>& vals, std::vector<int>& Ap,
              std::vector<int>& Ai, std::vector<double>& Ax) {
  const size_t nz = vals.size();
  std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(m.n));
  for (size_t k = 0; k < nz; ++k)
    cols[static_cast<size_t>(m.col[k] - 1)].push_back({m.row[k] - 1, vals[k]});
  Ap.assign(static_cast<size_t>(m.n) + 1, 0);
  Ai.assign(nz, 0);
  Ax.assign(nz, 0.0);
  size_t q = 0;
  for (int j = 0; j < m.n; ++j) {
    auto& c = cols[static_cast<size_t>(j)];
    std::sort(c.begin(), c.end());
    Ap[static_cast<size_t>(j)] = static_cast<int>(q);
    for (size_t e = 0; e < c.size(); ++e) {
      if (e > 0 && c[e].first == c[e - 1].first) {
        Ax[q - 1] += c[e].second;
        continue;
      }
      Ai[q] = c[e].first;
      Ax[q] = c[e].second;
      ++q;
    }
  }
  Ap[static_cast<size_t>(m.n)] = static_cast<int>(q);
  Ai.resize(q);
  Ax.resize(q);
}

// The processor time of this thread (s): what a loaded machine's other
// work does not add to, where a short run's wall time would count it.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best processor times of two rivals, by turns (f's and g's), and the
// median of the turns' ratios g / f: at least `repeats` turns, and as many
// more as make up `budget` seconds of both, so that a call of a few
// microseconds has its best time from many tries. The machine's speed
// moves by a third and more from one second to the next (a virtual
// machine's processor shared), so that one rival's best can come from a
// fast spell the other missed; the two of one turn run within a fraction
// of a millisecond of each other, and the median of their ratios is the
// ratio at one speed.
struct Turns {
  double f, g, ratio;
};
template <class F, class G>
Turns cpu_by_turns(int repeats, double budget, F f, G g) {
  Turns best{1e300, 1e300, 0.0};
  std::vector<double> ratios;
  double spent = 0.0;
  for (int k = 0; k < repeats || spent < budget; ++k) {
    double t0 = thread_seconds();
    f();
    const double tf = thread_seconds() - t0;
    t0 = thread_seconds();
    g();
    const double tg = thread_seconds() - t0;
    best.f = std::min(best.f, tf);
    best.g = std::min(best.g, tg);
    if (tf > 0.0) ratios.push_back(tg / tf);
    spent += tf + tg;
  }
  if (!ratios.empty()) {
    std::nth_element(ratios.begin(),
                     ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    best.ratio = ratios[ratios.size() / 2];
  }
  return best;
}

// Best times of two rivals, run by turns so that the machine's load falls
// on both alike.
template <class F, class G>
std::pair<double, double> best_by_turns(int repeats, F f, G g) {
  std::pair<double, double> best{1e300, 1e300};
  for (int k = 0; k < repeats; ++k) {
    best.first = std::min(best.first, best_of(1, f));
    best.second = std::min(best.second, best_of(1, g));
  }
  return best;
}

// The kinds of small matrix: each row's first `neighbours` neighbours in
// the order i-1, i+1, i-2, i+2, ..., or, with none, two entries per row at
// columns drawn uniformly.
struct SmallKind {
  const char* name;
  int neighbours;
  unsigned seed;  // added to the order
};
constexpr SmallKind kSmallKinds[] = {
    {"banded", 5, 1}, {"tridiag", 2, 3}, {"bidiag", 1, 4}, {"random", 0, 2}};

// A sound small matrix of kind k, with unequal weights and the diagonal
// dominant.
Coo small_matrix(int n, const SmallKind& k) {
  std::mt19937 g(static_cast<unsigned>(n) + k.seed);
  std::uniform_real_distribution<float> w(0.2f, 1.0f);
  std::uniform_int_distribution<int> any(0, n - 1);
  Coo m;
  m.n = n;
  for (int i = 0; i < n; ++i) {
    m.add(i, i, 6.0f);
    for (int t = 1; t <= (k.neighbours > 0 ? k.neighbours : 2); ++t) {
      const int j = k.neighbours > 0 ? i + (t % 2 == 0 ? t / 2 : -(t + 1) / 2) : any(g);
      if (j >= 0 && j < n && j != i) m.add(i, j, (t % 2 == 0 ? -1.0f : 0.5f) * w(g));
    }
  }
  return m;
}

// The values of m in units: a power of two (2^k, k uniform in [-span,
// span]) or of ten (10^u) for each equation and each variable; span 0 is
// no units.
std::vector<float> in_units(const Coo& m, bool decimal, double span, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-span, span);
  auto unit = [&] {
    if (span == 0.0) return 1.0;
    return decimal ? std::pow(10.0, u(g)) : std::ldexp(1.0, static_cast<int>(std::lround(u(g))));
  };
  std::vector<double> ru(static_cast<size_t>(m.n)), cu(static_cast<size_t>(m.n));
  for (double& v : ru) v = unit();
  for (double& v : cu) v = unit();
  std::vector<float> out(m.val.size());
  for (size_t k = 0; k < m.val.size(); ++k)
    out[k] = static_cast<float>(m.val[k] * ru[static_cast<size_t>(m.row[k] - 1)] *
                                cu[static_cast<size_t>(m.col[k] - 1)]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const Coo m = step_matrix(n);
  const size_t nz = m.val.size();
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<float>(i % 13) * 0.25f - 1.0f;
  std::vector<double> bd(static_cast<size_t>(n), 0.0);
  for (size_t k = 0; k < nz; ++k)
    bd[static_cast<size_t>(m.row[k] - 1)] +=
        static_cast<double>(m.val[k]) * x[static_cast<size_t>(m.col[k] - 1)];
  std::vector<float> b(bd.begin(), bd.end());
  std::printf(
      "system: %d rows, %zu entries, %d repeats (best time of each; analyse and factorise in "
      "processor time, with the median of the turns' ratios)\n",
      n, nz, repeats);

  // The library's own: compressed columns in double, analyse, factorise, solve.
  std::vector<int> Ap, Ai;
  std::vector<double> Ax;
  compress(m, m.val, Ap, Ai, Ax);
  klu_common common;
  klu_defaults(&common);
  klu_symbolic* sym = nullptr;
  klu_numeric* num = nullptr;
  auto lib_factorise = [&] {
    if (num) klu_free_numeric(&num, &common);
    if (sym) klu_free_symbolic(&sym, &common);
    sym = klu_analyze(n, Ap.data(), Ai.data(), &common);
    num = klu_factor(Ap.data(), Ai.data(), Ax.data(), sym, &common);
  };
  std::vector<double> xs(static_cast<size_t>(n));
  auto lib_solve_once = [&] {
    xs = bd;
    klu_solve(sym, num, n, 1, xs.data(), &common);
  };

  // The adapter: from the step's coordinate entries in single precision to
  // the factors and the kept MA48 form, then MA48C.
  kv::QGMNZ needs;
  kv::SparseLU lu(needs);
  std::vector<float> CNTL(kv::kMa48CntlLen), A, rhs_copy(static_cast<size_t>(n)),
      W(static_cast<size_t>(n)), resid(static_cast<size_t>(n)), refined(static_cast<size_t>(n)),
      asums(static_cast<size_t>(n)), ERROR(3), xa(static_cast<size_t>(n));
  std::vector<int> ICNTL(kv::kMa48IcntlLen), INFO(kv::kMa48InfoLen), IRN, KEEP,
      IW(static_cast<size_t>(n));
  std::vector<double> dsums(static_cast<size_t>(n));
  kv::MA48I(CNTL, ICNTL);
  auto ad_factorise = [&] {
    kv::MA48A(lu, n, static_cast<int>(nz), m.row.data(), m.col.data(), ICNTL, INFO);
    kv::MA48B(lu, m.val.data(), A, IRN, 1, KEEP, CNTL, ICNTL, INFO);
  };
  auto ad_solve_once = [&] {
    kv::MA48C(lu, n, n, false, 2, static_cast<int>(A.size()), A, IRN, KEEP, CNTL, ICNTL, b, xa,
              ERROR, W, IW, INFO);
  };
  // Processor times by turns, with the median of the turns' ratios, which
  // the verdict takes: the ratio of the best times of two calls of a few
  // tenths of a second moved from 0.94 to 1.27 from run to run of the same
  // code, one rival's best from a fast spell of the machine the other
  // missed.
  const Turns factor_turns = cpu_by_turns(repeats, 0.0, lib_factorise, ad_factorise);
  const double lib_factor = factor_turns.f, ad_factor = factor_turns.g;
  if (INFO[0] != 0 || !num) {
    std::printf("factorisation failed: INFO(1) = %d, library status %d\n", INFO[0], common.status);
    return 1;
  }
  const size_t lib_bytes =
      common.mempeak + (Ap.size() + Ai.size()) * sizeof(int) + Ax.size() * sizeof(double);
  const size_t ad_bytes = lu.library_peak_bytes() + lu.scratch_bytes() +
                          A.capacity() * sizeof(float) +
                          (IRN.capacity() + KEEP.capacity()) * sizeof(int);
  const auto [lib_solve, ad_solve] = best_by_turns(repeats * 4, lib_solve_once, ad_solve_once);
  double lib_err = 0.0, ad_err = 0.0;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    lib_err = std::max(lib_err, std::fabs(xs[i] - x[i]));
    ad_err = std::max(ad_err, std::fabs(static_cast<double>(xa[i]) - x[i]));
  }

  // The step's solve of one right-hand side (no refinement, no check).
  kv::Run run;
  const std::array<int, 201> debg{};
  kv::SparseSolveContext c;
  c.n = n;
  c.rhs_copy = rhs_copy;
  c.LA = static_cast<int>(A.size());
  c.A = A;
  c.IRN = IRN;
  c.KEEP = KEEP;
  c.W = W;
  c.resid = resid;
  c.refined = refined;
  c.dsums = dsums;
  c.asums = asums;
  c.ERROR = ERROR;
  c.debg = debg;
  c.CNTL = CNTL;
  c.ICNTL = ICNTL;
  c.INFO = INFO;
  c.IW = IW;
  c.lu = &lu;
  kv::Status st;
  auto step_once = [&] {
    std::copy(b.begin(), b.end(), rhs_copy.begin());
    kv::M4828I(run, c, rhs_copy, xa, "LIW ", "Cumulative solution", st);
  };
  const double step_solve = best_by_turns(repeats * 4, lib_solve_once, step_once).second;
  c.refine = true;
  const double step_refined = best_of(repeats, step_once);

  const double lib_total = lib_factor + lib_solve, ad_total = ad_factor + ad_solve;
  std::printf("%-44s %10s %10s %8s %8s\n", "", "library", "adapter", "ratio", "median");
  std::printf("%-44s %10.4f %10.4f %8.3f %8.3f\n", "analyse + factorise (s)", lib_factor, ad_factor,
              ad_factor / lib_factor, factor_turns.ratio);
  std::printf("%-44s %10.5f %10.5f %8.3f\n", "one solve (s)", lib_solve, ad_solve,
              ad_solve / lib_solve);
  std::printf("%-44s %10.5f %10.5f %8.3f\n", "one right-hand side of the step, M4828I (s)",
              lib_solve, step_solve, step_solve / lib_solve);
  std::printf("%-44s %10.4f %10.4f %8.3f\n", "factorise and solve (s)", lib_total, ad_total,
              ad_total / lib_total);
  std::printf("%-44s %10.1f %10.1f %8.3f\n", "memory held (MiB)", lib_bytes / 1048576.0,
              ad_bytes / 1048576.0, static_cast<double>(ad_bytes) / static_cast<double>(lib_bytes));
  std::printf("largest error of the solution: library %.3g, adapter %.3g\n", lib_err, ad_err);
  std::printf("M4828I with refinement (informative): %.5f s\n", step_refined);

  // The library's own analyse and factorise of the values vals of pattern
  // s against the adapter's, by turns: the best processor times of this
  // thread, the median of the turns' ratios and the adapter's dense ranks.
  struct Race {
    double lib, ad, ratio;
    long long dense;
  };
  auto race = [&](const Coo& s, const std::vector<float>& vals, int reps) {
    std::vector<int> Sp, Si;
    std::vector<double> Sx;
    compress(s, vals, Sp, Si, Sx);
    auto lib = [&] {
      if (num) klu_free_numeric(&num, &common);
      if (sym) klu_free_symbolic(&sym, &common);
      sym = klu_analyze(s.n, Sp.data(), Si.data(), &common);
      num = klu_factor(Sp.data(), Si.data(), Sx.data(), sym, &common);
    };
    auto ad = [&] {
      kv::MA48A(lu, s.n, static_cast<int>(s.val.size()), s.row.data(), s.col.data(), ICNTL, INFO);
      kv::MA48B(lu, vals.data(), A, IRN, 1, KEEP, CNTL, ICNTL, INFO);
    };
    const long long dense_before = lu.dense_ranks();
    const Turns t = cpu_by_turns(reps, 0.2, lib, ad);
    return Race{t.f, t.g, t.ratio, lu.dense_ranks() - dense_before};
  };

  // The same system in units: a power of two or of ten for each equation
  // and each variable, the library's own calls against the adapter's on the
  // same values, by turns. The adapter's units are those of the matrix's
  // best matching where its largest entries' equilibration leaves no
  // matching of large entries.
  struct Units {
    const char* name;
    bool decimal;
    double span;  // exponents uniform in [-span, span]
  };
  bool units_ok = true;
  for (const Units& un : {Units{"2^+-20", false, 20}, Units{"2^+-60", false, 60},
                          Units{"10^+-6", true, 6}, Units{"10^+-12", true, 12}}) {
    const Race r = race(m, in_units(m, un.decimal, un.span, 7), repeats);
    std::printf(
        "in units %-8s analyse + factorise %10.4f %10.4f %8.3f %8.3f  INFO(1) = %d, dense ranks "
        "%lld\n",
        un.name, r.lib, r.ad, r.ad / r.lib, r.ratio, INFO[0], r.dense);
    units_ok = units_ok && r.ratio <= 1.2 && INFO[0] == 0;
  }

  // Small sound matrices, whose factorisation takes a few milliseconds, so
  // that the adapter's fixed work (its pattern, scaling and verdict) counts
  // most: banded, tridiagonal, lower bidiagonal and random, in no units,
  // 2^+-20 and 10^+-6, by turns against the library's own analyse and
  // factorise of the same values, the best processor time of this thread
  // of each and the median of the turns' ratios, which the verdict takes.
  bool small_ok = true;
  std::printf("%-50s %10s %10s %8s %8s\n", "small matrices: best times (s), their ratio, and",
              "library", "adapter", "best", "median");
  std::printf("%-50s\n", "the median of the turns' ratios");
  for (int order : {200, 1000, 5000}) {
    for (const SmallKind& kind : kSmallKinds) {
      const Coo s = small_matrix(order, kind);
      for (const Units& un :
           {Units{"none", false, 0}, Units{"2^+-20", false, 20}, Units{"10^+-6", true, 6}}) {
        const Race r =
            race(s, in_units(s, un.decimal, un.span, 11), std::max(repeats, 20000 / order));
        std::printf(
            "%-7s n=%-5d units %-7s analyse + factorise %10.7f %10.7f %8.3f %8.3f  INFO(1) = %d, "
            "dense ranks %lld\n",
            kind.name, order, un.name, r.lib, r.ad, r.ad / r.lib, r.ratio, INFO[0], r.dense);
        small_ok = small_ok && r.ratio <= 1.2 && INFO[0] == 0;
      }
    }
  }
  if (num) klu_free_numeric(&num, &common);
  if (sym) klu_free_symbolic(&sym, &common);
  std::printf("small matrices within 1.2x: %s\n", small_ok ? "yes" : "no");
  const bool ok = factor_turns.ratio <= 1.2 && ad_solve / lib_solve <= 1.2 && units_ok;
  std::printf("adapter overhead within 1.2x: %s\n", ok ? "yes" : "no");
  return 0;
}
