#include "models/tessarex/slice_engine.hpp"

#include <array>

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

class Slicer : Walker {
 public:
  Slicer(Run& run, const SliceMember& m) : Walker(run), run_(run), m_(m), f_(*m.family) {}

  bool temporary() {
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

  bool slice() {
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

 private:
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

bool base_loops(Run& run, const SliceBase& b) { return BaseCopy(run, b).copy(); }

bool slice_loops(Run& run, const SliceMember& m) {
  Slicer s(run, m);
  return m.temporary ? s.temporary() : s.slice();
}

}  // namespace kv::tessarex
