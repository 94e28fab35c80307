// The sparse LU adapter's matchings of rows to columns (through large
// entries, and the best) and the balancing of sums of magnitudes.
#include "simulation/sparse_lu_impl.hpp"

#include <limits>
#include <utility>

namespace kv {

using namespace sparse_lu_detail;

namespace {

// The search for the best matching of match_scale: the costs c_ij =
// log2 m_j - log2 |e_ij| of the entries (+inf at a zero), the duals u of
// the rows (row_dual) and v of the columns (column_dual), the log2 m_j of
// the columns' largest magnitudes (log_largest), and the matching: row_of[c] the row matched to
// column c, col_of[i] the column matched to row i (-1 free).
struct BestMatching {
  const size_t N;
  const std::vector<int>& Ap;
  const std::vector<int>& Ai;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> cost, row_dual, column_dual, log_largest;
  std::vector<int> row_of, col_of;
  // The search's scratch: the distances of the rows and columns reached,
  // the column each row was reached from, the rows done, the rows and
  // columns reached, and the heap of the rows by distance.
  std::vector<double> row_distance, column_distance;
  std::vector<int> from;
  std::vector<char> done;
  std::vector<int> rows_seen, cols_seen;
  using Item = std::pair<double, int>;
  std::vector<Item> heap;

  BestMatching(int n, const std::vector<int>& ap, const std::vector<int>& ai, size_t entries)
      : N(static_cast<size_t>(n)),
        Ap(ap),
        Ai(ai),
        cost(entries, inf),
        row_dual(N, inf),
        column_dual(N, 0.0),
        log_largest(N, 0.0) {}

  double reduced(size_t q, size_t c) const {
    return cost[q] - row_dual[static_cast<size_t>(Ai[q])] - column_dual[c];
  }

  // The costs, and each row's dual the least cost of its entries; false
  // where a row or column has no entry but zeros.
  bool costs(const std::vector<double>& Ex) {
    for (size_t c = 0; c < N; ++c) {
      double m = 0.0;
      for (int q = Ap[c]; q < Ap[c + 1]; ++q)
        m = std::max(m, std::fabs(Ex[static_cast<size_t>(q)]));
      if (m == 0.0) return false;
      log_largest[c] = std::log2(m);
      for (int q = Ap[c]; q < Ap[c + 1]; ++q) {
        const double a = std::fabs(Ex[static_cast<size_t>(q)]);
        if (a == 0.0) continue;
        const double k = log_largest[c] - std::log2(a);
        cost[static_cast<size_t>(q)] = k;
        double& ui = row_dual[static_cast<size_t>(Ai[static_cast<size_t>(q)])];
        ui = std::min(ui, k);
      }
    }
    for (double& ui : row_dual)
      if (ui == inf) return false;  // a row of zeros
    return true;
  }

  // The first matching: the entries of reduced cost 0, greedily.
  void greedy() {
    row_of.assign(N, -1);
    col_of.assign(N, -1);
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
    row_distance.assign(N, inf);
    column_distance.assign(N, inf);
    from.assign(N, -1);
    done.assign(N, 0);
  }

  // The nearest row reached and not yet done (Dijkstra's next), -1 for
  // none.
  int nearest_row() {
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end());
      const Item top = heap.back();
      heap.pop_back();
      if (!done[static_cast<size_t>(top.second)] &&
          -top.first == row_distance[static_cast<size_t>(top.second)])
        return top.second;
    }
    return -1;
  }

  // A shortest augmenting path from the free column c0 (Dijkstra on the
  // reduced costs, which stay at least 0 and are 0 on the matching), the
  // duals moved and the path flipped; false where no free row can be
  // reached.
  bool augment(size_t c0) {
    heap.clear();
    column_distance[c0] = 0.0;
    cols_seen.assign(1, static_cast<int>(c0));
    size_t c = c0;
    int end = -1;
    double D = inf;
    for (;;) {
      for (int q = Ap[c]; q < Ap[c + 1]; ++q) {
        const size_t i = static_cast<size_t>(Ai[static_cast<size_t>(q)]);
        if (cost[static_cast<size_t>(q)] == inf || done[i]) continue;
        const double d = column_distance[c] + std::max(0.0, reduced(static_cast<size_t>(q), c));
        if (d < row_distance[i]) {
          if (row_distance[i] == inf) rows_seen.push_back(static_cast<int>(i));
          row_distance[i] = d;
          from[i] = static_cast<int>(c);
          heap.push_back({-d, static_cast<int>(i)});
          std::push_heap(heap.begin(), heap.end());
        }
      }
      const int i = nearest_row();
      if (i < 0) break;  // no free row can be reached
      done[static_cast<size_t>(i)] = 1;
      if (col_of[static_cast<size_t>(i)] < 0) {
        end = i;
        D = row_distance[static_cast<size_t>(i)];
        break;
      }
      c = static_cast<size_t>(col_of[static_cast<size_t>(i)]);
      column_distance[c] = row_distance[static_cast<size_t>(i)];
      cols_seen.push_back(static_cast<int>(c));
    }
    if (end < 0) return false;
    for (int j : cols_seen)
      column_dual[static_cast<size_t>(j)] += D - column_distance[static_cast<size_t>(j)];
    for (int i : rows_seen)
      if (done[static_cast<size_t>(i)] && i != end)
        row_dual[static_cast<size_t>(i)] -= D - row_distance[static_cast<size_t>(i)];
    for (int i = end; i >= 0;) {  // the path flipped, back to c0 (free)
      const int j = from[static_cast<size_t>(i)];
      const int next = row_of[static_cast<size_t>(j)];
      row_of[static_cast<size_t>(j)] = i;
      col_of[static_cast<size_t>(i)] = j;
      i = next;
    }
    for (int i : rows_seen) {
      row_distance[static_cast<size_t>(i)] = inf;
      done[static_cast<size_t>(i)] = 0;
      from[static_cast<size_t>(i)] = -1;
    }
    rows_seen.clear();
    for (int j : cols_seen) column_distance[static_cast<size_t>(j)] = inf;
    return true;
  }
};

}  // namespace

// Ex (pattern order) scaled by powers of two, rows by sr and columns by
// sc, which row_scales and column_scales take in.
void SparseLU::Impl::apply_scales(std::vector<double>& Ex, const std::vector<double>& sr,
                                  const std::vector<double>& sc) {
  for (size_t c = 0; c < static_cast<size_t>(n); ++c) {
    row_scales[c] *= sr[c];
    column_scales[c] *= sc[c];
    for (int q = Ap[c]; q < Ap[c + 1]; ++q)
      Ex[static_cast<size_t>(q)] *= sr[static_cast<size_t>(Ai[static_cast<size_t>(q)])] * sc[c];
  }
}

// Brings Ex (the values of E, pattern order) into the matrix's own
// units, in which its verdict is judged, and takes their scales into row_scales
// and column_scales: rows and columns balanced by turns until every row's and every
// column's sum of magnitudes is near 1, the scales then rounded to powers
// of two (so exactly applied). Such scales are unique but for one factor
// wherever they exist, so that the balanced matrix is much the same in
// any units of the equations and the variables, where the largest
// entries' equilibration is not; a matrix with no such scales (zero
// blocks that no units fill) is balanced as far as the sweeps go. Only a
// matrix whose nonzero entries admit no matching of its rows to its
// columns, so that no units are those of a matching, is judged so.
void SparseLU::Impl::balance(std::vector<double>& Ex) {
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
// scales into row_scales and column_scales: the matching of rows to columns whose entries'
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
bool SparseLU::Impl::match_scale(std::vector<double>& Ex) {
  const size_t N = static_cast<size_t>(n);
  BestMatching best(n, Ap, Ai, Ex.size());
  if (!best.costs(Ex)) return false;
  best.greedy();
  for (size_t c0 = 0; c0 < N; ++c0)
    if (best.row_of[c0] < 0 && !best.augment(c0)) return false;
  std::vector<double> sr(N), sc(N);
  for (size_t k = 0; k < N; ++k) {
    sr[k] = pow2(static_cast<int>(std::lround(best.row_dual[k])));
    sc[k] = pow2(static_cast<int>(std::lround(best.column_dual[k] - best.log_largest[k])));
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
bool SparseLU::Impl::large_matching() {
  const size_t N = static_cast<size_t>(n);
  if (diagonal_matches) return true;
  auto large = [&](int q) { return std::fabs(Ax[static_cast<size_t>(q)]) >= 0.25; };
  std::vector<int>& col_of = large_matches.column_of_row;
  std::vector<int>& row_of = large_matches.row_of_column;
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

// Ex (and row_scales, column_scales) brought into the units in which a verdict is judged:
// those of the matching, else balanced.
void SparseLU::Impl::judging_units(std::vector<double>& Ex) {
  if (!match_scale(Ex)) balance(Ex);
}

}  // namespace kv
