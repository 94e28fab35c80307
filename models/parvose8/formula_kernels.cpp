#include "models/parvose8/formula_kernels.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include "frame/trace.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_frame.hpp"
#include "models/parvose8/coefficient_store.hpp"
#include "models/parvose8/formula_table.hpp"
#include "models/parvose8/model_sets.hpp"
#include "modules/set_tables.hpp"

static_assert(LDBL_MANT_DIG == 64, "values are combined in extended precision");

namespace kv::parvose8 {

namespace {

// The tables the block and slice kernels read, and the checks that keep
// every index within its array: the loops and subset maps are trusted by
// the formulas, so a fault there is an internal error, never an access
// outside an array.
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
  RArray& real(int c) { return c1_.R[static_cast<size_t>(c)]; }

  int fail() {
    ok_ = false;
    return 1;
  }

 private:
  PARVOSE8_C1& c1_;
  RVINC5& t_;
  const int32_t* ssmp_ = nullptr;
  int64_t nssmp_ = 0;
  bool ok_ = true;
};

// ---- Flow: run by the formula engine ----

formula::Ix engine_ix(const Ix& ix) { return {ix.var, 0, ix.map, {ix.sub[0], ix.sub[1], 0}}; }

formula::Elem engine_elem(int coef, int n, const std::array<Ix, 4>& ix) {
  formula::Elem x{coef, n, {}};
  for (int d = 0; d < n && d < 4; ++d)
    x.ix[static_cast<size_t>(d)] = engine_ix(ix[static_cast<size_t>(d)]);
  return x;
}

formula::Cond engine_cond(const Cond& c) { return {c.on, engine_ix(c.a), engine_ix(c.b)}; }

// The flow as the engine's formula: a lone negated term is combined in
// extended precision, and a nested SUM's step adds the inner total first.
formula::Formula engine_formula(const FormulaDef& d) {
  const Flow& f = d.flow;
  formula::Formula x;
  x.nloops = f.nloops;
  std::copy(f.loops.begin(), f.loops.end(), x.loops.begin());
  x.target = engine_elem(d.target, coefficient(d.target).nargs, f.target);
  x.cond = engine_cond(f.cond);
  for (const Term& t : f.terms) {
    formula::Term y;
    y.sign = t.sign;
    y.e = engine_elem(t.e.coef, t.e.n, t.e.ix);
    y.set = t.s;
    y.var = t.var;
    y.set2 = t.s2;
    y.var2 = t.var2;
    y.cond = engine_cond(t.cond);
    x.terms.push_back(y);
  }
  x.group = {f.group.from, f.group.op, f.group.to_double};
  x.rules.flip_lone_negated = false;
  x.rules.inner_first = true;
  return x;
}

const formula::Formula& engine_formula(int routine) {
  static const std::vector<formula::Formula> all = [] {
    std::vector<formula::Formula> v;
    for (const FormulaDef& d : formula_table()) v.push_back(engine_formula(d));
    return v;
  }();
  return all.at(static_cast<size_t>(routine - 1));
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
      for (int q = 1; q <= nq; ++q)
        s = formula::add(w.flat((i - 1) + (j - 1) * w1 + (q - 1) * w1 * w2), s);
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
    case Kernel::Flow: {
      PARVOSE8_C1& c1 = run.mod<PARVOSE8_C1>();
      const formula::Store store{c1.R.data(), c1.I.data(), kNumCoefficients};
      if (!formula::run_loops(run, store, engine_formula(routine))) tb.fail();
      break;
    }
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
