#include "models/tessarex/slice_engine.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "includes/formula_engine.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "modules/set_tables.hpp"

namespace kv::tessarex {

namespace {

using Index = std::array<int64_t, 5>;

// The place of an element in a real array; -1 outside it.
int64_t place(const RArray& a, const Index& idx, int n) {
  if (!a.allocated() || a.rank() != n) return -1;
  int64_t off = 0, mul = 1;
  for (int d = 0; d < n; ++d) {
    const int64_t i = idx[static_cast<size_t>(d)];
    if (i < 1 || i > a.extent(d + 1)) return -1;
    off += (i - 1) * mul;
    mul *= a.extent(d + 1);
  }
  return off;
}

// The loops over a shape's dimensions and the subset maps, shared by the
// copies and the selections.
class Walker {
 public:
  explicit Walker(Run& run) : t_(run.mod<RVINC5>()), ssmp_(run.mod<RVINC6>().SSMP) {}

  // The loop bound of a set: its size in the set table; a dimension
  // without a set has one element.
  int size(int set) {
    if (set == 0) return 1;
    if (set < 1 || set > t_.SSZ.size()) return -1;
    return t_.SSZ(set);
  }
  // x becomes the position in the big set of element x of subset k.
  bool subset_position(int k, int64_t& x) {
    if (k < 1 || k > t_.SSMPST.size()) return false;
    const int64_t p = int64_t{t_.SSMPST(k)} + x - 1;
    if (p < 1 || p > ssmp_.size()) return false;
    x = ssmp_(p);
    return true;
  }
  // Every index of a shape's dimensions, the first fastest.
  template <class F>
  bool each(const CoefShape& s, int d, Index& idx, F&& body) {
    if (d == s.nargs) return body(idx);
    const int d_out = s.nargs - 1 - d;  // the last dimension outermost
    const int n = size(s.sets[static_cast<size_t>(d_out)]);
    if (n < 0) return false;
    for (int i = 1; i <= n; ++i) {
      idx[static_cast<size_t>(d_out)] = i;
      if (!each(s, d + 1, idx, body)) return false;
    }
    return true;
  }

 private:
  RVINC5& t_;
  IArray& ssmp_;
};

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

// The slice loops come in two forms. The direct loops run over the
// temporary laid out as (inner, slice set, outer) blocks once every index
// has been shown to lie inside its array: the same element values, the same
// additions in the same order, so the same bits and the same exception
// flags as the element-by-element loops, which serve every other case
// (an index outside its array, an empty set, a held size differing from
// its set's) and so fail exactly where they always did.
class Slicer : Walker {
 public:
  Slicer(Run& run, const SliceMember& m) : Walker(run), run_(run), m_(m), f_(*m.family) {}

  bool temporary() { return direct_temporary() || checked_temporary(); }
  bool slice() { return direct_slice() || checked_slice(); }

 private:
  // The temporary's set sizes when each is its array's extent (and at
  // least 1); false otherwise.
  bool held_sizes(const RArray& a, const CoefShape& s, Index& sizes) {
    if (!a.allocated() || a.rank() != s.nargs) return false;
    for (int d = 0; d < s.nargs; ++d) {
      const int n = size(s.sets[static_cast<size_t>(d)]);
      if (n < 1 || n != a.extent(d + 1)) return false;
      sizes[static_cast<size_t>(d)] = n;
    }
    return true;
  }

  // Element (.., r, ..) of the temporary is X + 0.0 at r = n and
  // +0.0 + 0.0, that is +0.0 without any flag, elsewhere.
  bool direct_temporary() {
    RArray& temp = real_coefficient(run_, f_.temp);
    const RArray& src = real_coefficient(run_, f_.source);
    const CoefShape& ts = coefficient(f_.temp);
    const int ns = coefficient(f_.source).nargs;
    const int rd = f_.rdim;
    Index sizes{};
    if (rd < 0 || rd >= ts.nargs || !held_sizes(temp, ts, sizes)) return false;
    if (&temp == &src) return false;
    const int64_t A = product(sizes, 0, rd), R = sizes[static_cast<size_t>(rd)],
                  B = product(sizes, rd + 1, ts.nargs);
    float* t = temp.data();
    const int64_t n = m_.slice;
    if (n < 1 || n > R) {
      std::fill(t, t + A * R * B, 0.0f);
      return true;
    }
    // The source's place of the slice's element of each temporary index:
    // base + the strides of the temporary's dimensions.
    if (!src.allocated() || src.rank() != ns) return false;
    Index stride{};
    int64_t base = 0, mul = 1;
    for (int d = 0; d < ns; ++d) {
      const int from = f_.from[static_cast<size_t>(d)];
      if (from < 0 || from >= ts.nargs) return false;
      const int64_t ext = src.extent(d + 1);
      if (from == rd) {
        int64_t x = n;
        if (f_.subset != 0 && !subset_position(f_.subset, x)) return false;
        if (x < 1 || x > ext) return false;
        base += (x - 1) * mul;
      } else {
        if (sizes[static_cast<size_t>(from)] > ext) return false;
        stride[static_cast<size_t>(from)] += mul;
      }
      mul *= ext;
    }
    const std::vector<int64_t> in = offsets(sizes, stride, 0, rd);
    const std::vector<int64_t> out = offsets(sizes, stride, rd + 1, ts.nargs);
    const float* s = src.data() + base;
    if (A < 64) {
      // Short rows: the whole array cleared at once, then the slice's rows.
      std::fill(t, t + A * R * B, 0.0f);
      for (int64_t b = 0; b < B; ++b) {
        float* row = t + A * R * b + A * (n - 1);
        const float* sb = s + out[static_cast<size_t>(b)];
        for (int64_t a = 0; a < A; ++a) row[a] = sb[in[static_cast<size_t>(a)]] + 0.0f;
      }
      return true;
    }
    for (int64_t b = 0; b < B; ++b) {
      float* block = t + A * R * b;
      std::fill(block, block + A * (n - 1), 0.0f);
      float* row = block + A * (n - 1);
      const float* sb = s + out[static_cast<size_t>(b)];
      for (int64_t a = 0; a < A; ++a) row[a] = sb[in[static_cast<size_t>(a)]] + 0.0f;
      std::fill(row + A, block + A * R, 0.0f);
    }
    return true;
  }

  // Each slice element is the sum over r, in increasing r from +0.0, of
  // its temporary's elements; the sums of a block of the temporary are
  // carried in the slice's own elements.
  bool direct_slice() {
    const RArray& temp = real_coefficient(run_, f_.temp);
    RArray& out = real_coefficient(run_, m_.target());
    const CoefShape& ts = coefficient(f_.temp);
    const CoefShape& os = coefficient(m_.target());
    const int rd = f_.rdim;
    if (rd < 0 || rd >= ts.nargs || os.nargs != ts.nargs - 1 || &temp == &out) return false;
    if (!temp.allocated() || temp.rank() != ts.nargs) return false;
    const int n = size(ts.sets[static_cast<size_t>(rd)]);
    if (n < 1 || n > temp.extent(rd + 1)) return false;
    // The slice's sizes, the temporary's without its slice dimension.
    Index sizes{};
    if (os.nargs == 0) {
      if (out.size() < 1) return false;
    } else if (!held_sizes(out, os, sizes)) {
      return false;
    }
    for (int d = 0, k = 0; d < ts.nargs; ++d)
      if (d != rd && sizes[static_cast<size_t>(k++)] != temp.extent(d + 1)) return false;
    const int64_t A = product(sizes, 0, rd), R = temp.extent(rd + 1),
                  B = product(sizes, rd, os.nargs);
    const float* __restrict t = temp.data();
    float* __restrict o = out.data();
    if (A == 1) {
      // One element per block: eight blocks' sums side by side, each along
      // its own contiguous run of the slice set.
      int64_t b = 0;
      for (; b + 8 <= B; b += 8) {
        float acc[8] = {};
        for (int64_t r = 0; r < n; ++r)
          for (int k = 0; k < 8; ++k) acc[k] = t[r + R * (b + k)] + acc[k];
        std::copy(acc, acc + 8, o + b);
      }
      for (; b < B; ++b) {
        float acc = 0.0f;
        for (int64_t r = 0; r < n; ++r) acc = t[r + R * b] + acc;
        o[b] = acc;
      }
      return true;
    }
    // Outer indices by groups, so that short inner blocks still give many
    // independent sums at each r.
    const int64_t group = std::max<int64_t>(1, 256 / A);
    for (int64_t b0 = 0; b0 < B; b0 += group) {
      const int64_t b1 = std::min(B, b0 + group);
      std::fill(o + A * b0, o + A * b1, 0.0f);
      for (int64_t r = 0; r < n; ++r)
        for (int64_t b = b0; b < b1; ++b) {
          const float* __restrict term = t + A * (r + R * b);
          float* __restrict acc = o + A * b;
          for (int64_t a = 0; a < A; ++a) acc[a] = term[a] + acc[a];
        }
    }
    return true;
  }

  bool checked_temporary() {
    RArray& temp = real_coefficient(run_, f_.temp);
    const RArray& src = real_coefficient(run_, f_.source);
    const CoefShape& ts = coefficient(f_.temp);
    const int ns = coefficient(f_.source).nargs;
    Index idx{};
    return each(ts, 0, idx, [&](const Index& i) {
      float v = 0.0f;
      if (i[static_cast<size_t>(f_.rdim)] == m_.slice) {
        Index s{};
        for (int d = 0; d < ns; ++d) {
          const int t = f_.from[static_cast<size_t>(d)];
          int64_t x = i[static_cast<size_t>(t)];
          if (t == f_.rdim && f_.subset != 0 && !subset_position(f_.subset, x)) return false;
          s[static_cast<size_t>(d)] = x;
        }
        const int64_t p = place(src, s, ns);
        if (p < 0) return false;
        v = src.data()[p];
      }
      const int64_t q = place(temp, i, ts.nargs);
      if (q < 0) return false;
      temp.data()[q] = v + 0.0f;
      return true;
    });
  }

  bool checked_slice() {
    const RArray& temp = real_coefficient(run_, f_.temp);
    RArray& out = real_coefficient(run_, m_.target());
    const CoefShape& ts = coefficient(f_.temp);
    const CoefShape& os = coefficient(m_.target());
    const int n = size(ts.sets[static_cast<size_t>(f_.rdim)]);
    if (n < 0) return false;
    Index idx{};
    return each(os, 0, idx, [&](const Index& o) {
      Index i{};
      for (int d = 0, k = 0; d < ts.nargs; ++d)
        if (d != f_.rdim) i[static_cast<size_t>(d)] = o[static_cast<size_t>(k++)];
      float s = 0.0f;
      for (int r = 1; r <= n; ++r) {
        i[static_cast<size_t>(f_.rdim)] = r;
        const int64_t p = place(temp, i, ts.nargs);
        if (p < 0) return false;
        s = temp.data()[p] + s;
      }
      // A one-element slice without a set is held as one place.
      const int64_t q = os.nargs == 0 ? 0 : place(out, o, os.nargs);
      if (q < 0 || q >= out.size()) return false;
      out.data()[q] = s;
      return true;
    });
  }

  Run& run_;
  const SliceMember& m_;
  const SliceFamily& f_;
};

class BaseCopy : Walker {
 public:
  BaseCopy(Run& run, const SliceBase& b) : Walker(run), run_(run), b_(b) {}

  bool copy() {
    RArray& base = real_coefficient(run_, b_.base);
    const RArray& src = real_coefficient(run_, b_.source);
    const CoefShape& bs = coefficient(b_.base);
    const int ns = coefficient(b_.source).nargs;
    Index idx{};
    return each(bs, 0, idx, [&](const Index& i) {
      Index s{};
      for (int d = 0; d < ns; ++d) {
        const int f = b_.from[static_cast<size_t>(d)];
        int64_t x = f < 0 ? -f : i[static_cast<size_t>(f)];
        if (f == b_.rdim && !subset_position(b_.subset, x)) return false;
        s[static_cast<size_t>(d)] = x;
      }
      const int64_t p = place(src, s, ns);
      const int64_t q = place(base, i, bs.nargs);
      if (p < 0 || q < 0) return false;
      base.data()[q] = src.data()[p];
      return true;
    });
  }

 private:
  Run& run_;
  const SliceBase& b_;
};

}  // namespace

bool base_loops(Run& run, const SliceBase& b) {
  // The copy as a formula of the engine: the base's last index outermost,
  // the source's indices the base's or fixed, the slot's through the subset.
  const CoefShape& bs = coefficient(b.base);
  const CoefShape& ss = coefficient(b.source);
  formula::Formula f;
  f.nloops = bs.nargs;
  for (int l = 0; l < bs.nargs; ++l) {
    const int set = bs.sets[static_cast<size_t>(bs.nargs - 1 - l)];
    if (set == 0) return BaseCopy(run, b).copy();  // a dimension without a set
    f.loops[static_cast<size_t>(l)] = set;
  }
  f.target = {b.base, bs.nargs, {}};
  for (int d = 0; d < bs.nargs; ++d) f.target.ix[static_cast<size_t>(d)] = {bs.nargs - 1 - d};
  formula::Term t;
  t.e = {b.source, ss.nargs, {}};
  for (int k = 0; k < ss.nargs; ++k) {
    const int from = b.from[static_cast<size_t>(k)];
    formula::Ix& ix = t.e.ix[static_cast<size_t>(k)];
    if (from < 0)
      ix = {-1, -from, 0, {}};
    else
      ix = {bs.nargs - 1 - from, 0, 0, {from == b.rdim ? b.subset : 0, 0, 0}};
  }
  f.terms = {t};
  TESSAREX_C1& c1 = run.mod<TESSAREX_C1>();
  return formula::run_loops(run, {c1.R.data(), c1.I.data(), kNumCoefficients}, f);
}

bool slice_loops(Run& run, const SliceMember& m) {
  Slicer s(run, m);
  return m.temporary ? s.temporary() : s.slice();
}

}  // namespace kv::tessarex
