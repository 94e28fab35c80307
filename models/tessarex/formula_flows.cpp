#include "models/tessarex/formula_flows.hpp"

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "frame/trace.hpp"
#include "includes/formula_frame.hpp"
#include "includes/formula_positions.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formula_table.hpp"

static_assert(LDBL_MANT_DIG == 64, "expressions are evaluated with a 64-bit significand");

namespace kv::tessarex::flows {

namespace {

// The arrays and maps of one call, every position checked.
class Eval : public FormulaPositions {
 public:
  explicit Eval(Run& run) : FormulaPositions(run), run_(run) {}

  int position(const Ix& ix, const int* v) {
    if (ix.var < 0) return ix.fixed;
    int x = v[ix.var];
    for (int k : ix.sub) {
      if (k == 0) break;
      x = subset_position(k, x);
    }
    return x;
  }

  float* element(const Elem& e, const int* v) {
    if (e.n < 0 || e.n > kMaxRank) return fail_ptr();
    int64_t idx[kMaxRank];
    for (int d = 0; d < e.n; ++d) idx[d] = position(e.ix[static_cast<size_t>(d)], v);
    float* p = ok() ? view(e.coef).element(idx, e.n) : nullptr;
    return p != nullptr ? p : fail_ptr();
  }

  float value(const Elem& e, const int* v) {
    const float* p = element(e, v);
    return p != nullptr ? *p : 0.0f;
  }

 private:
  float* fail_ptr() {
    fail();
    return nullptr;
  }
  // A formula touches a handful of arrays: each is looked up once per call.
  const RealView& view(int c) {
    for (int i = 0; i < nviews_; ++i)
      if (coefs_[static_cast<size_t>(i)] == c) return views_[static_cast<size_t>(i)];
    RealView w;
    if (c >= 1 && c <= kNumCoefficients) w = RealView(real_coefficient(run_, c));
    if (nviews_ == static_cast<int>(views_.size())) {
      scratch_ = w;
      return scratch_;
    }
    coefs_[static_cast<size_t>(nviews_)] = c;
    views_[static_cast<size_t>(nviews_)] = w;
    return views_[static_cast<size_t>(nviews_++)];
  }

  Run& run_;
  std::array<int, 24> coefs_{};
  std::array<RealView, 24> views_{};
  RealView scratch_;
  int nviews_ = 0;
};

// One step of a SUM: the term added to the running value, less `minus`
// where the term has one.
float sum_step(Eval& ev, const Term& t, const int* v, float acc) {
  const float a = ev.value(t.e, v);
  if (t.minus.coef == 0) return a + acc;
  const long double x = (static_cast<long double>(a) + acc) - ev.value(t.minus, v);
  return static_cast<float>(x);
}

float term_value(Eval& ev, const Term& t, int* v) {
  if (t.set == 0) return ev.value(t.e, v);
  float acc = 0.0f;
  const int n = ev.size(t.set);
  for (v[t.var] = 1; v[t.var] <= n && ev.ok(); ++v[t.var]) {
    if (t.set2 == 0) {
      acc = sum_step(ev, t, v, acc);
      continue;
    }
    float inner = 0.0f;
    const int n2 = ev.size(t.set2);
    for (v[t.var2] = 1; v[t.var2] <= n2 && ev.ok(); ++v[t.var2]) inner = sum_step(ev, t, v, inner);
    if (t.plus.coef == 0) {
      acc = acc + inner;
    } else {
      const long double x = (static_cast<long double>(acc) + inner) + ev.value(t.plus, v);
      acc = static_cast<float>(x);
    }
  }
  return acc;
}

float right_side(Eval& ev, const Flow& f, int* v) {
  const std::vector<Term>& t = f.terms;
  if (t.size() == 1) {
    const float y = term_value(ev, t[0], v);
    return t[0].sign == '-' ? -y : y;
  }
  long double x = 0.0L;
  for (size_t i = 0; i < t.size(); ++i) {
    const long double y = term_value(ev, t[i], v);
    if (i == 0)
      x = t[i].sign == '-' ? -y : y;
    else
      x = t[i].sign == '-' ? x - y : x + y;
  }
  return static_cast<float>(x);
}

void loops(Eval& ev, const Flow& f, int level, int* v) {
  if (level == f.nloops) {
    Elem target{f.target, 0, f.at};
    target.n = coefficient(f.target).nargs;
    float* p = ev.element(target, v);
    if (p == nullptr) return;
    const float y = right_side(ev, f, v);
    if (ev.ok()) *p = y;
    return;
  }
  const int n = ev.size(f.loops[static_cast<size_t>(level)]);
  for (v[level] = 1; v[level] <= n && ev.ok(); ++v[level]) loops(ev, f, level + 1, v);
}

void add_chain(std::vector<ExportedChain>& out, const Ix& ix, const int* var_sets, int top) {
  if (ix.var < 0) return;
  ExportedChain c{var_sets[ix.var], top, {}};
  for (int k : ix.sub)
    if (k != 0) c.subsets.push_back(k);
  for (const ExportedChain& o : out)
    if (o.member == c.member && o.top == c.top && o.subsets == c.subsets) return;
  out.push_back(std::move(c));
}

void elem_chains(std::vector<ExportedChain>& out, const Elem& e, const int* var_sets) {
  if (e.coef == 0) return;
  const CoefShape& s = coefficient(e.coef);
  for (int d = 0; d < e.n && d < s.nargs; ++d)
    add_chain(out, e.ix[static_cast<size_t>(d)], var_sets, s.sets[static_cast<size_t>(d)]);
}

void add_read(std::vector<int>& r, const Elem& e) {
  if (e.coef != 0 && std::find(r.begin(), r.end(), e.coef) == r.end()) r.push_back(e.coef);
}

}  // namespace

std::vector<int> flow_reads(const Flow& f) {
  std::vector<int> r;
  for (const Term& t : f.terms) {
    add_read(r, t.e);
    add_read(r, t.minus);
    add_read(r, t.plus);
  }
  return r;
}

void flow_chains(const Flow& f, std::vector<ExportedChain>& out) {
  int vs[kMaxVars] = {};
  for (int l = 0; l < f.nloops; ++l) vs[l] = f.loops[static_cast<size_t>(l)];
  elem_chains(out, Elem{f.target, coefficient(f.target).nargs, f.at}, vs);
  for (const Term& t : f.terms) {
    int w[kMaxVars];
    std::copy(vs, vs + kMaxVars, w);
    if (t.set != 0) w[t.var] = t.set;
    if (t.set2 != 0) w[t.var2] = t.set2;
    for (const Elem* e : {&t.e, &t.minus, &t.plus}) elem_chains(out, *e, w);
  }
}

bool flow_loops(Run& run, const Flow& f) {
  Eval ev(run);
  int v[kMaxVars] = {};
  loops(ev, f, 0, v);
  return ev.ok();
}

void flow_formula(Run& run, const FormulaRow& row, const Flow& f, char doig, Status& st) {
  const std::string name = routine_name(row.routine);
  const FormulaCall call{name, coefficient(f.target).name, doig};
  if (!formula_starts(run, call, st)) return;
  if (!flow_loops(run, f)) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

}  // namespace kv::tessarex::flows
