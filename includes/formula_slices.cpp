// A slice pair's two formulas: the temporary of a slice and the slice.
#include <algorithm>
#include <vector>

#include "includes/formula_engine.hpp"
#include "includes/formula_places.hpp"
#include "includes/formula_rows.hpp"
#include "includes/formula_threads.hpp"

namespace kv::formula {

namespace {

using namespace rows;

using Index = std::array<int64_t, kMaxRank>;

// The 0-based offsets, in an array with the given strides, of every index
// of dimensions lo to hi - 1 (sizes given), the first fastest.
std::vector<int64_t> offsets(const Index& sizes, const Index& stride, int lo, int hi) {
  std::vector<int64_t> v{0};
  for (int d = lo; d < hi; ++d) {
    std::vector<int64_t> w;
    w.reserve(v.size() * static_cast<size_t>(sizes[static_cast<size_t>(d)]));
    for (int64_t i = 0; i < sizes[static_cast<size_t>(d)]; ++i)
      for (int64_t e : v) w.push_back(e + i * stride[static_cast<size_t>(d)]);
    v.swap(w);
  }
  return v;
}

// The product of sizes lo to hi - 1.
int64_t product(const Index& sizes, int lo, int hi) {
  int64_t n = 1;
  for (int d = lo; d < hi; ++d) n *= sizes[static_cast<size_t>(d)];
  return n;
}

// What a slice pair's work array is known to hold: the temporary of slice
// n, written whole by the formula routine whose start the frame counted as
// `step` (or known unchanged since by then). Only a slice pair's formulas
// write a work array, so while no other formula routine has started since,
// it holds that still.
struct FMSLICE {
  bool on = false;
  int work = 0;
  const float* data = nullptr;
  int64_t size = 0;
  int64_t n = 0;
  uint64_t step = 0;
};

class Slices {
 public:
  Slices(Run& run, const Store& s, const SlicePair& p)
      : sets_(run), s_(s), p_(p), frame_(run.mod<FMFRAME>()), mark_(run.mod<FMSLICE>()) {}

  bool temporary(int n, Path* path) {
    if (!shape_ok()) return false;
    Path how = Path::Direct;
    const bool direct = direct_temporary(n, how);
    if (path != nullptr) *path = direct ? how : Path::Checked;
    if (direct) {
      note(n);
      return true;
    }
    mark_.on = false;
    return checked_temporary(n);
  }
  bool slice(int target, Path* path) {
    if (!shape_ok() || target < 1 || target > s_.n) return false;
    Path how = Path::Direct;
    const bool direct = direct_slice(target, how);
    if (path != nullptr) *path = direct ? how : Path::Checked;
    if (direct) {
      if (how == Path::Known) mark_.step = frame_.started;
      return true;
    }
    mark_.on = false;
    return checked_slice(target);
  }

 private:
  // Whether W holds the temporary of slice mark_.n.
  bool known(const RArray& w) const {
    return frame_.running && mark_.on && mark_.work == p_.work && mark_.data == w.data() &&
           mark_.size == w.size() && mark_.step + 1 == frame_.started;
  }
  void note(int64_t n) {
    const RArray& w = s_.real[p_.work];
    mark_ = {frame_.running, p_.work, w.data(), w.size(), n, frame_.started};
  }
  bool shape_ok() const {
    return p_.work >= 1 && p_.work <= s_.n && p_.rank >= 1 && p_.rank <= kMaxRank && p_.rdim >= 0 &&
           p_.rdim < p_.rank && p_.source.coef >= 1 && p_.source.coef <= s_.n && p_.source.n >= 0 &&
           p_.source.n <= kMaxRank;
  }
  // The loop bound of a set; a dimension without a set has one element,
  // and -1 stands for a set that does not exist.
  int64_t size(int set) const {
    if (set == 0) return 1;
    int n = 0;
    return sets_.size(set, n) ? n : -1;
  }
  // Every index of the given sets (rank n), the last outermost.
  template <class F>
  bool each(const Index& sets, int n, Index& idx, int d, F&& body) {
    if (d == n) return body(idx);
    const int k = n - 1 - d;
    const int64_t m = size(static_cast<int>(sets[static_cast<size_t>(k)]));
    if (m < 0) return false;
    for (int64_t i = 1; i <= m; ++i) {
      idx[static_cast<size_t>(k)] = i;
      if (!each(sets, n, idx, d + 1, body)) return false;
    }
    return true;
  }
  Index work_sets() const {
    Index x{};
    for (int d = 0; d < p_.rank; ++d) x[static_cast<size_t>(d)] = p_.sets[static_cast<size_t>(d)];
    return x;
  }
  // The target's sets: W's but the slice set's.
  Index slice_sets() const {
    Index x{};
    for (int d = 0, k = 0; d < p_.rank; ++d)
      if (d != p_.rdim) x[static_cast<size_t>(k++)] = p_.sets[static_cast<size_t>(d)];
    return x;
  }
  // The sizes of sets (rank n) when each is its array's extent and at
  // least 1.
  bool held_sizes(const RArray& a, const Index& sets, int n, Index& sizes) const {
    if (!a.allocated() || a.rank() != n) return false;
    for (int d = 0; d < n; ++d) {
      const int64_t m = size(static_cast<int>(sets[static_cast<size_t>(d)]));
      if (m < 1 || m != a.extent(d + 1)) return false;
      sizes[static_cast<size_t>(d)] = m;
    }
    return true;
  }

  // Element (.., q, ..) of W is X + 0.0 at q = n and +0.0 + 0.0, that is
  // +0.0 without any flag, elsewhere: each block of W (its indices after
  // the slice set's) is its rows before n cleared, row n, its rows after n
  // cleared.
  //
  // Where W is known to hold the temporary of slice m, only the planes that
  // differ are written: m cleared, n written.
  bool direct_temporary(int64_t n, Path& how) {
    RArray& w = s_.real[p_.work];
    const RArray& x = s_.real[p_.source.coef];
    const int rd = p_.rdim;
    Index sizes{};
    if (!held_sizes(w, work_sets(), p_.rank, sizes) || &w == &x) return false;
    const int64_t A = product(sizes, 0, rd), R = sizes[static_cast<size_t>(rd)],
                  B = product(sizes, rd + 1, p_.rank);
    float* t = w.data();
    const bool was = known(w);
    const int64_t m = mark_.n;
    // The blocks of W in runs, shared among threads where W is big: each
    // block is written by one thread only, and nothing read is written.
    const double whole = static_cast<double>(A) * R * B, plane = static_cast<double>(A) * B;
    const auto clear_plane = [&](int64_t q) {
      in_runs(B, plane, [&](int64_t b0, int64_t b1) {
        if (A == 1) {
          for (int64_t b = b0; b < b1; ++b) t[q - 1 + R * b] = 0.0f;
          return;
        }
        for (int64_t b = b0; b < b1; ++b) std::fill_n(t + A * (q - 1 + R * b), A, 0.0f);
      });
    };
    // Where W is written whole on the threads, its fresh pages are taken
    // first, a large page to a thread.
    const auto take_whole = [&] {
      if (whole >= kSharedWork) take_fresh_pages(t, t + A * R * B);
    };
    const auto clear_all = [&] {
      take_whole();
      in_runs(B, whole,
              [&](int64_t b0, int64_t b1) { std::fill(t + A * R * b0, t + A * R * b1, 0.0f); });
    };
    if (n < 1 || n > R) {
      if (!was)
        clear_all();
      else if (m >= 1 && m <= R)
        clear_plane(m);
      how = was ? Path::Known : Path::Direct;
      return true;
    }
    // X's place of the slice's element of each index of W: base + the
    // strides of W's dimensions.
    const Elem& e = p_.source;
    if (!x.allocated() || x.rank() != e.n) return false;
    Index stride{};
    int64_t base = 0, mul = 1;
    for (int d = 0; d < e.n; ++d) {
      const Ix& ix = e.ix[static_cast<size_t>(d)];
      const int64_t ext = x.extent(d + 1);
      if (ix.map != 0) return false;
      if (ix.var < 0) {
        if (ix.fixed < 1 || ix.fixed > ext) return false;
        base += (ix.fixed - 1) * mul;
      } else if (ix.var == rd) {
        int64_t i = n;
        if (!through(sets_, s_, ix, i) || i < 1 || i > ext) return false;
        base += (i - 1) * mul;
      } else {
        if (ix.var >= p_.rank || ix.sub[0] != 0) return false;
        if (sizes[static_cast<size_t>(ix.var)] > ext) return false;
        stride[static_cast<size_t>(ix.var)] += mul;
      }
      mul *= ext;
    }
    const std::vector<int64_t> in = offsets(sizes, stride, 0, rd);
    const std::vector<int64_t> out = offsets(sizes, stride, rd + 1, p_.rank);
    const float* src = x.data() + base;
    // X's row of the slice, + 0.0 (a row along X's memory taken as one run).
    bool along = true;
    for (int64_t a = 0; a < A && along; ++a) along = in[static_cast<size_t>(a)] == a;
    const auto put_row = [&](float* row, const float* sb) {
      if (along) {
        int64_t a = 0;
#if defined(__x86_64__) && defined(__SSE__)
        for (; a + 4 <= A; a += 4)
          _mm_storeu_ps(row + a, _mm_add_ps(_mm_loadu_ps(sb + a), _mm_setzero_ps()));
#endif
        for (; a < A; ++a) row[a] = sb[a] + 0.0f;
      } else {
        for (int64_t a = 0; a < A; ++a) row[a] = sb[in[static_cast<size_t>(a)]] + 0.0f;
      }
    };
    // Plane n: the slice's row of each block (one element where W's first
    // dimension is the slice set's).
    const auto put_plane = [&] {
      float* row_n = t + A * (n - 1);
      in_runs(B, plane, [&](int64_t b0, int64_t b1) {
        if (A == 1) {
          for (int64_t b = b0; b < b1; ++b) row_n[R * b] = src[out[static_cast<size_t>(b)]] + 0.0f;
          return;
        }
        for (int64_t b = b0; b < b1; ++b)
          put_row(row_n + A * R * b, src + out[static_cast<size_t>(b)]);
      });
    };
    if (was) {
      if (m >= 1 && m <= R && m != n) clear_plane(m);
      put_plane();
      how = Path::Known;
      return true;
    }
    // Short rows: the whole array cleared at once, then the slice's rows.
    if (A < 64) {
      clear_all();
      put_plane();
      return true;
    }
    take_whole();
    in_runs(B, whole, [&](int64_t b0, int64_t b1) {
      for (int64_t b = b0; b < b1; ++b) {
        float* block = t + A * R * b;
        float* row = block + A * (n - 1);
        std::fill(block, row, 0.0f);
        put_row(row, src + out[static_cast<size_t>(b)]);
        std::fill(row + A, block + A * R, 0.0f);
      }
    });
    return true;
  }

  // Each element of the slice is the sum over q, in increasing q from +0.0,
  // of W's elements: the sums of many elements side by side (groups of
  // W's blocks, each block's contiguous run), carried in the slice's own
  // elements.
  //
  // Where W is known to hold the temporary of slice m, every other plane is
  // +0.0, and each sum is +0.0 up to q = m, then plane m + 0.0, which each
  // later +0.0 leaves as it is (no -0 and no signalling NaN there): the
  // slice is plane m + 0.0, with the same bits and the same flags.
  bool direct_slice(int target, Path& how) {
    const RArray& w = s_.real[p_.work];
    RArray& o = s_.real[target];
    const int rd = p_.rdim;
    if (&w == &o || !w.allocated() || w.rank() != p_.rank) return false;
    const int64_t n = size(p_.sets[static_cast<size_t>(rd)]);
    if (n < 1 || n > w.extent(rd + 1)) return false;
    Index sizes{};
    if (p_.rank == 1) {
      if (o.size() < 1) return false;
    } else if (!held_sizes(o, slice_sets(), p_.rank - 1, sizes)) {
      return false;
    }
    for (int d = 0, k = 0; d < p_.rank; ++d)
      if (d != rd && sizes[static_cast<size_t>(k++)] != w.extent(d + 1)) return false;
    const int64_t A = product(sizes, 0, rd), R = w.extent(rd + 1),
                  B = product(sizes, rd, p_.rank - 1);
    const float* t = w.data();
    float* acc = o.data();
    // The slice's elements in runs, shared among threads where W is big:
    // each written by one thread only.
    if (known(w)) {
      const int64_t m = mark_.n;
      in_runs(B, static_cast<double>(A) * B, [&](int64_t b0, int64_t b1) {
        for (int64_t b = b0; b < b1; ++b) {
          float* ob = acc + A * b;
          if (m < 1 || m > n) {
            std::fill_n(ob, A, 0.0f);
            continue;
          }
          const float* plane = t + A * (m - 1 + R * b);
          int64_t a = 0;
#if defined(__x86_64__) && defined(__SSE__)
          for (; a + 4 <= A; a += 4)
            _mm_storeu_ps(ob + a, _mm_add_ps(_mm_loadu_ps(plane + a), _mm_setzero_ps()));
#endif
          for (; a < A; ++a) ob[a] = add(plane[a], 0.0f);
        }
      });
      how = Path::Known;
      return true;
    }
    const double work = static_cast<double>(A) * B * n;
    if (work >= kSharedWork) take_fresh_pages(acc, acc + A * B);
    if (A < 16) {
      // Short rows: eight sums side by side, each along its own run of
      // places A apart (element a of block b starts at a + A R b).
      const int64_t total = A * B;
      in_runs((total + 7) / 8, work, [&](int64_t g0, int64_t g1) {
        int64_t e = 8 * g0;
        const int64_t end = std::min(total, 8 * g1);
        for (; e + 8 <= end; e += 8) {
          const float* p[8];
          float x[8] = {};
          for (int k = 0; k < 8; ++k) p[k] = t + (e + k) % A + A * R * ((e + k) / A);
          for (int64_t r = 0; r < n; ++r)
            for (int k = 0; k < 8; ++k) x[k] = add(p[k][A * r], x[k]);
          std::copy(x, x + 8, acc + e);
        }
        for (; e < end; ++e) {
          const float* p = t + e % A + A * R * (e / A);
          float x = 0.0f;
          for (int64_t r = 0; r < n; ++r) x = add(p[A * r], x);
          acc[e] = x;
        }
      });
      return true;
    }
    const int64_t group = std::max<int64_t>(1, 256 / A);
    in_runs((B + group - 1) / group, work, [&](int64_t g0, int64_t g1) {
      for (int64_t g = g0; g < g1; ++g) {
        const int64_t b0 = g * group, b1 = std::min(B, b0 + group);
        std::fill(acc + A * b0, acc + A * b1, 0.0f);
        for (int64_t r = 0; r < n; ++r)
          for (int64_t b = b0; b < b1; ++b) add_rows(t + A * (r + R * b), acc + A * b, A);
      }
    });
    return true;
  }

  bool checked_temporary(int64_t n) {
    RArray& w = s_.real[p_.work];
    const RArray& x = s_.real[p_.source.coef];
    const Elem& e = p_.source;
    Index idx{};
    return each(work_sets(), p_.rank, idx, 0, [&](const Index& i) {
      float v = 0.0f;
      if (i[static_cast<size_t>(p_.rdim)] == n) {
        Index si{};
        for (int d = 0; d < e.n; ++d) {
          const Ix& ix = e.ix[static_cast<size_t>(d)];
          int64_t k = ix.fixed;
          if (ix.var >= 0) {
            if (ix.var >= p_.rank) return false;
            k = i[static_cast<size_t>(ix.var)];
            if (!through(sets_, s_, ix, k)) return false;
          }
          si[static_cast<size_t>(d)] = k;
        }
        const int64_t q = place(x, si, e.n);
        if (q < 0) return false;
        v = x.data()[q];
      }
      const int64_t q = place(w, i, p_.rank);
      if (q < 0) return false;
      w.data()[q] = v + 0.0f;
      return true;
    });
  }

  bool checked_slice(int target) {
    const RArray& w = s_.real[p_.work];
    RArray& o = s_.real[target];
    const int64_t n = size(p_.sets[static_cast<size_t>(p_.rdim)]);
    if (n < 0) return false;
    const int ro = p_.rank - 1;
    Index idx{};
    return each(slice_sets(), ro, idx, 0, [&](const Index& oi) {
      Index i{};
      for (int d = 0, k = 0; d < p_.rank; ++d)
        if (d != p_.rdim) i[static_cast<size_t>(d)] = oi[static_cast<size_t>(k++)];
      float sum = 0.0f;
      for (int64_t r = 1; r <= n; ++r) {
        i[static_cast<size_t>(p_.rdim)] = r;
        const int64_t q = place(w, i, p_.rank);
        if (q < 0) return false;
        sum = add(w.data()[q], sum);
      }
      // A one-element slice without a set is held as one place.
      const int64_t q = ro == 0 ? 0 : place(o, oi, ro);
      if (q < 0 || q >= o.size()) return false;
      o.data()[q] = sum;
      return true;
    });
  }

  Sets sets_;
  const Store& s_;
  const SlicePair& p_;
  const FMFRAME& frame_;
  FMSLICE& mark_;
};

}  // namespace

bool slice_temporary(Run& run, const Store& s, const SlicePair& p, int n, Path* path) {
  return Slices(run, s, p).temporary(n, path);
}

bool slice_sum(Run& run, const Store& s, const SlicePair& p, int target, Path* path) {
  return Slices(run, s, p).slice(target, path);
}

}  // namespace kv::formula
