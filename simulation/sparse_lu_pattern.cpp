// The sparse LU adapter's pattern: its build from the given entries, its
// analysis and whether it is a forest; and the MA48 layout of the kept
// matrix by the factors' pivot order.
#include "simulation/sparse_lu_impl.hpp"

#include <type_traits>

namespace kv {

using namespace sparse_lu_detail;

// Builds the compressed-column pattern of NE coordinate entries, whose
// columns' counts are in pattern_build.column_start(1..N): the entries are placed by
// columns in their given order (a column comes out in ascending rows
// when the rows were given in order), a column that does not is sorted,
// and repeated entries are merged.
void SparseLU::Impl::build_pattern(int N, int NE, const int* row, const int* col) {
  const size_t n1 = static_cast<size_t>(N);
  for (size_t c = 0; c < n1; ++c)
    pattern_build.column_start[c + 1] += pattern_build.column_start[c];
  pattern_build.column_fill.assign(pattern_build.column_start.begin(),
                                   pattern_build.column_start.end() - 1);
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
    int* __restrict fill = pattern_build.column_fill.data();
    const int* __restrict start = pattern_build.column_start.data();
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
    std::copy(pattern_build.column_start.begin(), pattern_build.column_start.end(), Ap.begin());
    return;
  }
  // Else each column's entries as (row, given entry) pairs, sorted where
  // their rows are out of order, and merged where they repeat.
  pattern_build.by_column.resize(static_cast<size_t>(NE));
  for (size_t p = 0; p < static_cast<size_t>(NE); ++p)
    pattern_build.by_column[p] =
        static_cast<uint64_t>(ai[p]) << 32 | static_cast<uint32_t>(first[p]);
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
    uint64_t* b = pattern_build.by_column.data() + pattern_build.column_start[c];
    uint64_t* e = pattern_build.by_column.data() + pattern_build.column_start[c + 1];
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
      for (int p = pattern_build.column_start[c]; p < pattern_build.column_start[c + 1]; ++p) {
        const uint64_t v = pattern_build.by_column[static_cast<size_t>(p)];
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
int SparseLU::Impl::analyse(int N, int NE, const int* row, const int* col) {
  drop();
  if (N < 1) return -1;
  if (NE < 0) return -2;
  fit_arrays(static_cast<size_t>(NE));
  pattern_build.column_start.assign(static_cast<size_t>(N) + 1, 0);
  const auto outside = [N](int v) {
    return static_cast<unsigned>(v) - 1u >= static_cast<unsigned>(N);
  };
  int* counts = pattern_build.column_start.data();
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
constexpr int kForestOrders = 1 << 15;
bool SparseLU::Impl::forest_pattern() const {
  if (n >= kForestOrders || symbolic->nblocks != n) return false;
  const int* __restrict ap = Ap.data();
  unsigned wide = 0;
  for (size_t c = 0; c < static_cast<size_t>(n); ++c)
    wide |= static_cast<unsigned>(ap[c + 1] - ap[c] > 2);
  return wide == 0;
}

// Lays the factorised matrix of m out in MA48 form (sparse_lu.hpp): its
// kept values into A and their row positions into IRN from position
// irn_start, by the column positions of the factors, and the row
// positions, the variables at the column positions and the two ranges of
// each column into KEEP (6N+2 integers).
void lay_out_ma48(SparseLU::Impl& m, std::vector<float>& A, std::vector<int>& IRN, int irn_start,
                  std::vector<int>& KEEP) {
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
  m.layout.above_values.resize(nz);
  m.layout.above_rows.resize(nz);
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
    float* __restrict ua = m.layout.above_values.data();
    int* __restrict ui = m.layout.above_rows.data();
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
  std::copy(m.layout.above_values.begin(), m.layout.above_values.begin() + s, a1 + f);
  std::copy(m.layout.above_rows.begin(), m.layout.above_rows.begin() + s, i1 + f);
}

}  // namespace kv
