#include "models/parvose8/formula_kernels.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include "frame/trace.hpp"
#include "includes/formula_frame.hpp"
#include "models/parvose8/coefficient_store.hpp"
#include "models/parvose8/formula_table.hpp"
#include "models/parvose8/model_sets.hpp"
#include "modules/set_tables.hpp"

static_assert(LDBL_MANT_DIG == 64, "values are combined in extended precision");

namespace kv::parvose8 {

namespace {

// The tables a formula reads, and the checks that keep every index within
// its array: the loops, mappings and subset maps are trusted by the
// formulas, so a fault there is an internal error, never an access outside
// an array.
class Tables {
 public:
  explicit Tables(Run& run) : c1_(run.mod<PARVOSE8_C1>()), t_(run.mod<RVINC5>()) {
    const IArray& ssmp = run.mod<RVINC6>().SSMP;
    ssmp_ = ssmp.data();
    nssmp_ = ssmp.size();
  }

  bool ok() const { return ok_; }
  int size(int set) {
    if (set < 1 || set > t_.SSZ.size()) return fail();
    return t_.SSZ(set);
  }
  // P_k(x).
  int subset_position(int k, int x) {
    if (k < 1 || k > t_.SSMPST.size()) return fail();
    const int64_t p = int64_t{t_.SSMPST(k)} + x - 1;
    if (p < 1 || p > nssmp_) return fail();
    return ssmp_[p - 1];
  }
  int mapping(int c, int x) {
    const IArray& m = c1_.I[static_cast<size_t>(c)];
    if (x < 1 || x > m.size()) return fail();
    return m.flat(x - 1);
  }
  int resolve(const Ix& ix, const int* v) {
    int x = v[ix.var];
    if (ix.map != 0) x = mapping(ix.map, x);
    if (ix.sub[0] != 0) x = subset_position(ix.sub[0], x);
    if (ix.sub[1] != 0) x = subset_position(ix.sub[1], x);
    return x;
  }
  bool equal(const Cond& c, const int* v) { return resolve(c.a, v) == resolve(c.b, v); }

  // The place of an element in a real coefficient's array; nullptr (and
  // the fault noted) outside it.
  float* element(int c, const int* idx, int n) {
    const View& a = view(c);
    if (a.p == nullptr || a.rank != n) return fail_ptr();
    int64_t off = 0, mul = 1;
    for (int d = 0; d < n; ++d) {
      const int64_t i = idx[d];
      if (i < 1 || i > a.ext[d]) return fail_ptr();
      off += (i - 1) * mul;
      mul *= a.ext[d];
    }
    return a.p + off;
  }
  float* element(const Elem& e, const int* v) {
    int idx[4];
    for (int d = 0; d < e.n; ++d) idx[d] = resolve(e.ix[static_cast<size_t>(d)], v);
    if (!ok_) return nullptr;
    return element(e.coef, idx, e.n);
  }
  RArray& real(int c) { return c1_.R[static_cast<size_t>(c)]; }

  // The elements of e as variable var runs from 1 to n, the others as v
  // holds them, when var indexes its dimensions directly: the first
  // element's place and the stride between elements. False where it does
  // not, or where an element would fall outside the array (a fault of the
  // other indices noted as always); the caller then takes the elements one
  // by one.
  bool run_of(const Elem& e, int var, int n, const int* v, const float*& first, int64_t& stride) {
    const View& a = view(e.coef);
    if (a.p == nullptr || a.rank != e.n || n < 1) return false;
    int64_t off = 0, mul = 1;
    stride = 0;
    for (int d = 0; d < e.n; ++d) {
      const Ix& ix = e.ix[static_cast<size_t>(d)];
      if (ix.var == var) {
        if (ix.map != 0 || ix.sub[0] != 0 || ix.sub[1] != 0 || n > a.ext[d]) return false;
        stride += mul;
      } else {
        const int64_t i = resolve(ix, v);
        if (!ok_ || i < 1 || i > a.ext[d]) return false;
        off += (i - 1) * mul;
      }
      mul *= a.ext[d];
    }
    first = a.p + off;
    return true;
  }

  // The places of e's elements over two loop variables, u from 1 to nu and
  // w from 1 to nw, the others as v holds them: element (x, y) lies at
  // first + du[x - 1] + dw[y - 1]. False where an element would fall
  // outside the array (a fault of a mapping or subset noted as always);
  // the caller then takes the elements one by one.
  bool grid_of(const Elem& e, int u, int nu, int w, int nw, int* v, const float*& first,
               int64_t* du, int64_t* dw) {
    const View& a = view(e.coef);
    if (a.p == nullptr || a.rank != e.n) return false;
    std::fill(du, du + nu, 0);
    std::fill(dw, dw + nw, 0);
    const int keep_u = v[u], keep_w = v[w];
    bool inside = true;
    int64_t off = 0, mul = 1;
    for (int d = 0; d < e.n && inside; ++d) {
      const Ix& ix = e.ix[static_cast<size_t>(d)];
      if (ix.var == u || ix.var == w) {
        const int n = ix.var == u ? nu : nw;
        int64_t* o = ix.var == u ? du : dw;
        for (int x = 1; x <= n && inside; ++x) {
          v[ix.var] = x;
          const int64_t i = resolve(ix, v);
          inside = ok_ && i >= 1 && i <= a.ext[d];
          o[x - 1] += (i - 1) * mul;
        }
      } else {
        const int64_t i = resolve(ix, v);
        inside = ok_ && i >= 1 && i <= a.ext[d];
        off += (i - 1) * mul;
      }
      mul *= a.ext[d];
    }
    v[u] = keep_u;
    v[w] = keep_w;
    first = a.p + off;
    return inside;
  }
  // Room for the places of grid_of.
  int64_t* grid(size_t n) {
    if (grid_.size() < n) grid_.resize(n);
    return grid_.data();
  }

  int fail() {
    ok_ = false;
    return 1;
  }

 private:
  // A real array's place and extents, looked up once per formula.
  struct View {
    bool known = false;
    float* p = nullptr;
    int rank = 0;
    int64_t ext[4] = {};
  };
  const View& view(int c) {
    View& w = views_[static_cast<size_t>(c)];
    if (!w.known) {
      RArray& a = real(c);
      w.known = true;
      if (a.allocated() && a.rank() <= 4) {
        w.p = a.data();
        w.rank = a.rank();
        for (int d = 1; d <= w.rank; ++d) w.ext[d - 1] = a.extent(d);
      }
    }
    return w;
  }
  float* fail_ptr() {
    ok_ = false;
    return nullptr;
  }
  PARVOSE8_C1& c1_;
  RVINC5& t_;
  const int32_t* ssmp_ = nullptr;
  int64_t nssmp_ = 0;
  std::array<View, kNumCoefficients + 1> views_{};
  std::vector<int64_t> grid_;
  bool ok_ = true;
};

// ---- Flow ----

float element_value(Tables& tb, const Elem& e, int* v) {
  const float* p = tb.element(e, v);
  return p ? *p : 0.0f;
}

// A term in single precision: an element, or its sum in a 4-byte
// accumulator starting from +0.0, the terms added in increasing position.
// The sum of e over variable var from 1 to n, in a 4-byte accumulator
// from +0.0 in increasing position; var is left at n + 1.
float sum_over(Tables& tb, const Elem& e, int var, int n, int* v) {
  float acc = 0.0f;
  const float* p = nullptr;
  int64_t stride = 0;
  if (tb.ok() && tb.run_of(e, var, n, v, p, stride)) {
    // The same additions in the same order, without looking up each place.
    for (int x = 0; x < n; ++x) acc = p[x * stride] + acc;
    v[var] = n + 1;
    return acc;
  }
  for (v[var] = 1; v[var] <= n && tb.ok(); ++v[var]) acc = element_value(tb, e, v) + acc;
  return acc;
}

float term_value(Tables& tb, const Term& t, int* v) {
  if (t.s == 0) return element_value(tb, t.e, v);
  const int n = tb.size(t.s);
  if (t.s2 == 0 && !t.cond.on) return sum_over(tb, t.e, t.var, n, v);
  float acc = 0.0f;
  for (v[t.var] = 1; v[t.var] <= n && tb.ok(); ++v[t.var]) {
    if (t.cond.on && !tb.equal(t.cond, v)) continue;
    if (t.s2 == 0) {
      acc = element_value(tb, t.e, v) + acc;
      continue;
    }
    acc = sum_over(tb, t.e, t.var2, tb.size(t.s2), v) + acc;
  }
  return acc;
}

// Term values [from, to) combined left to right in extended precision.
long double combined(const std::vector<Term>& terms, const float* y, size_t from, size_t to) {
  long double x = 0.0L;
  for (size_t i = from; i < to; ++i) {
    const long double z = y[i];
    if (i == from) {
      x = terms[i].sign == '-' ? -z : z;
    } else {
      x = terms[i].sign == '-' ? x - z : x + z;
    }
  }
  return x;
}

// The flow's value from the values of its terms, in order.
float flow_value(const Flow& f, const float* y) {
  const std::vector<Term>& t = f.terms;
  if (t.empty()) return 0.0f;
  // One term alone: the element unchanged, or the sum as accumulated.
  if (t.size() == 1 && t[0].sign == '+' && f.group.from == 0) return y[0];
  if (f.group.from == 0) return static_cast<float>(combined(t, y, 0, t.size()));
  const size_t g = static_cast<size_t>(f.group.from);
  const long double head = combined(t, y, 0, g);
  long double tail = combined(t, y, g, t.size());
  if (f.group.to_double) tail = static_cast<double>(tail);
  return static_cast<float>(f.group.op == '-' ? head - tail : head + tail);
}

constexpr size_t kMaxTerms = 16;

// Every term of the flow at the loop variables v, then the flow's value.
float flow_value(Tables& tb, const Flow& f, int* v) {
  std::array<float, kMaxTerms> y{};
  if (f.terms.size() > y.size()) return static_cast<float>(tb.fail());
  for (size_t i = 0; i < f.terms.size(); ++i) y[i] = term_value(tb, f.terms[i], v);
  return flow_value(f, y.data());
}

// The innermost loop at once, where its variable indexes the target and
// every term (all of them elements) directly: the places found once, then
// the same values written in the same order. False where it cannot.
bool inner_loop(Tables& tb, const FormulaDef& d, int level, int* v) {
  const Flow& f = d.flow;
  if (f.cond.on || f.terms.size() > kMaxTerms) return false;
  for (const Term& t : f.terms)
    if (t.s != 0) return false;
  const int n = tb.size(f.loops[static_cast<size_t>(level)]);
  if (!tb.ok() || n < 1) return false;
  Elem target;
  target.coef = d.target;
  target.n = coefficient(d.target).nargs;
  std::copy(f.target.begin(), f.target.end(), target.ix.begin());
  const float* out = nullptr;
  int64_t out_stride = 0;
  if (!tb.run_of(target, level, n, v, out, out_stride)) return false;
  std::array<const float*, kMaxTerms> p{};
  std::array<int64_t, kMaxTerms> stride{};
  for (size_t i = 0; i < f.terms.size(); ++i)
    if (!tb.run_of(f.terms[i].e, level, n, v, p[i], stride[i])) return false;
  float* w = const_cast<float*>(out);
  std::array<float, kMaxTerms> y{};
  for (int x = 0; x < n; ++x) {
    for (size_t i = 0; i < f.terms.size(); ++i) y[i] = p[i][x * stride[i]];
    w[x * out_stride] = flow_value(f, y.data());
  }
  v[level] = n + 1;
  return true;
}

// The two innermost loops at once, where every term is an element: the
// places of the target and of each term found once for each of the two
// variables, then the same values written in the same order. False where
// it cannot.
bool inner_grid(Tables& tb, const FormulaDef& d, int level, int* v) {
  const Flow& f = d.flow;
  if (f.cond.on || f.terms.size() > kMaxTerms) return false;
  for (const Term& t : f.terms)
    if (t.s != 0) return false;
  const int u = level, w = level + 1;
  const int nu = tb.size(f.loops[static_cast<size_t>(u)]);
  const int nw = tb.size(f.loops[static_cast<size_t>(w)]);
  if (!tb.ok() || nu < 1 || nw < 1) return false;
  const size_t k = f.terms.size() + 1;  // the target, then the terms
  const size_t per = static_cast<size_t>(nu) + static_cast<size_t>(nw);
  int64_t* g = tb.grid(k * per);
  std::array<const float*, kMaxTerms + 1> p{};
  Elem target;
  target.coef = d.target;
  target.n = coefficient(d.target).nargs;
  std::copy(f.target.begin(), f.target.end(), target.ix.begin());
  for (size_t i = 0; i < k; ++i) {
    const Elem& e = i == 0 ? target : f.terms[i - 1].e;
    if (!tb.grid_of(e, u, nu, w, nw, v, p[i], g + i * per, g + i * per + nu)) return false;
  }
  float* out = const_cast<float*>(p[0]);
  std::array<float, kMaxTerms> y{};
  for (int x = 0; x < nu; ++x) {
    for (int z = 0; z < nw; ++z) {
      for (size_t i = 1; i < k; ++i) y[i - 1] = p[i][g[i * per + x] + g[i * per + nu + z]];
      out[g[x] + g[nu + z]] = flow_value(f, y.data());
    }
  }
  v[u] = nu + 1;
  v[w] = nw + 1;
  return true;
}

void flow_loops(Tables& tb, const FormulaDef& d, int level, int* v) {
  const Flow& f = d.flow;
  if (level == f.nloops) {
    if (f.cond.on && !tb.equal(f.cond, v)) return;
    const int n = coefficient(d.target).nargs;
    int idx[4];
    for (int k = 0; k < n; ++k) idx[k] = tb.resolve(f.target[static_cast<size_t>(k)], v);
    if (!tb.ok()) return;
    float* p = tb.element(d.target, idx, n);
    if (p == nullptr) return;
    const float x = flow_value(tb, f, v);
    if (tb.ok()) *p = x;
    return;
  }
  if (level == f.nloops - 2 && inner_grid(tb, d, level, v)) return;
  if (level == f.nloops - 1 && inner_loop(tb, d, level, v)) return;
  const int n = tb.size(f.loops[static_cast<size_t>(level)]);
  for (v[level] = 1; v[level] <= n && tb.ok(); ++v[level]) flow_loops(tb, d, level + 1, v);
}

void flow(Tables& tb, const FormulaDef& d) {
  int v[6] = {};
  flow_loops(tb, d, 0, v);
}

// ---- Block ----

// The positions in the matrix's accounts of the elements of member set m.
std::vector<int> positions(Tables& tb, int matrix, int member, int64_t extent) {
  const std::vector<int> chain = account_chain(matrix, member);
  if (chain.empty()) tb.fail();
  const int n = tb.size(member);
  std::vector<int> pos(static_cast<size_t>(n > 0 ? n : 0));
  for (int x = 1; x <= n && tb.ok(); ++x) {
    int y = x;
    for (int k : chain) y = tb.subset_position(k, y);
    if (y < 1 || y > extent) tb.fail();
    pos[static_cast<size_t>(x - 1)] = y;
  }
  return pos;
}

// The rows of MCOM, in every column and region, become +0.0.
void zero_rows(Tables& tb, const FormulaDef& d) {
  RArray& t = tb.real(d.target);
  if (!t.allocated() || t.rank() != 3) return void(tb.fail());
  const int64_t e1 = t.extent(1), e2 = t.extent(2);
  const std::vector<int> rows = positions(tb, d.target, set::MCOM, e1);
  const int nr = tb.size(set::REG);
  const int nj = tb.size(coefficient(d.target).sets[1]);
  if (!tb.ok() || nr > t.extent(3) || nj > e2) return void(tb.fail());
  for (int r = 1; r <= nr; ++r)
    for (int j = 1; j <= nj; ++j)
      for (int x : rows) t.flat((x - 1) + (j - 1) * e1 + (r - 1) * e1 * e2) = 0.0f;
}

// The source's elements, unchanged, at the positions of its first two sets.
void block(Tables& tb, const FormulaDef& d) {
  RArray& t = tb.real(d.target);
  RArray& s = tb.real(d.source);
  if (!t.allocated() || t.rank() != 3 || !s.allocated() || s.rank() != 3) return void(tb.fail());
  const CoefShape& c = coefficient(d.source);
  const int64_t e1 = t.extent(1), e2 = t.extent(2);
  const std::vector<int> rows = positions(tb, d.target, c.sets[0], e1);
  const std::vector<int> cols = positions(tb, d.target, c.sets[1], e2);
  const int nr = tb.size(set::REG);
  if (!tb.ok() || nr > t.extent(3) || nr > s.extent(3) ||
      static_cast<int64_t>(rows.size()) > s.extent(1) ||
      static_cast<int64_t>(cols.size()) > s.extent(2))
    return void(tb.fail());
  const int64_t s1 = s.extent(1), s2 = s.extent(2);
  for (int r = 1; r <= nr; ++r)
    for (size_t y = 0; y < cols.size(); ++y)
      for (size_t x = 0; x < rows.size(); ++x)
        t.flat((rows[x] - 1) + (cols[y] - 1) * e1 + (r - 1) * e1 * e2) =
            s.flat(static_cast<int64_t>(x) + static_cast<int64_t>(y) * s1 + (r - 1) * s1 * s2);
}

// ---- Slice pairs ----

// SAM_t(i, j, q) = ASAM(i, j, P_1(q)) + 0.0 for q = n, +0.0 elsewhere.
void slice_t(Tables& tb, const FormulaDef& d) {
  RArray& t = tb.real(coef::SAM_T);
  RArray& a = tb.real(coef::ASAM);
  if (!t.allocated() || t.rank() != 3 || !a.allocated() || a.rank() != 3) return void(tb.fail());
  const int nq = tb.size(set::SLICE);
  const int na = tb.size(set::ASAMACC);
  if (!tb.ok() || nq > t.extent(3) || na > t.extent(1) || na > t.extent(2) || na > a.extent(1) ||
      na > a.extent(2))
    return void(tb.fail());
  const int64_t t1 = t.extent(1), t2 = t.extent(2), a1 = a.extent(1), a2 = a.extent(2);
  for (int q = 1; q <= nq; ++q) {
    int region = 0;
    if (q == d.slice) {
      region = tb.subset_position(1, q);
      if (!tb.ok() || region < 1 || region > a.extent(3)) return void(tb.fail());
    }
    for (int j = 1; j <= na; ++j)
      for (int i = 1; i <= na; ++i) {
        float v = 0.0f;
        if (q == d.slice) v = a.flat((i - 1) + (j - 1) * a1 + (region - 1) * a1 * a2);
        t.flat((i - 1) + (j - 1) * t1 + (q - 1) * t1 * t2) = v + 0.0f;
      }
  }
}

// SAMnn(i, j) = the sum of SAM_t(i, j, q) over the slice set.
void slice_sum(Tables& tb, const FormulaDef& d) {
  RArray& t = tb.real(d.target);
  RArray& w = tb.real(coef::SAM_T);
  if (!t.allocated() || t.rank() != 2 || !w.allocated() || w.rank() != 3) return void(tb.fail());
  const int nq = tb.size(set::SLICE);
  const int na = tb.size(set::ASAMACC);
  if (!tb.ok() || nq > w.extent(3) || na > w.extent(1) || na > w.extent(2) || na > t.extent(1) ||
      na > t.extent(2))
    return void(tb.fail());
  const int64_t w1 = w.extent(1), w2 = w.extent(2), t1 = t.extent(1);
  for (int j = 1; j <= na; ++j)
    for (int i = 1; i <= na; ++i) {
      float s = 0.0f;
      for (int q = 1; q <= nq; ++q) s = w.flat((i - 1) + (j - 1) * w1 + (q - 1) * w1 * w2) + s;
      t.flat((i - 1) + (j - 1) * t1) = s;
    }
}

}  // namespace

void run_formula(Run& run, int routine, char doig, Status& st) {
  // The frame names the routine in the trace; so does an internal fault.
  const std::string name = routine_name(routine);
  if (routine < 1 || routine > kNumFormulas) {
    Trace tr(run, name, st);
    return tr.internal("E-Unexpected formula routine");
  }
  const FormulaDef& d = formula(routine);
  const FormulaCall call{name, coefficient(d.target).name, doig};
  if (!formula_starts(run, call, st)) return;
  Tables tb(run);
  switch (d.kernel) {
    case Kernel::Flow:
      flow(tb, d);
      break;
    case Kernel::Zero:
      zero_rows(tb, d);
      break;
    case Kernel::Block:
      block(tb, d);
      break;
    case Kernel::SliceT:
      slice_t(tb, d);
      break;
    case Kernel::SliceSum:
      slice_sum(tb, d);
      break;
  }
  if (!tb.ok()) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

}  // namespace kv::parvose8
