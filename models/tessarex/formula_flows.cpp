/*
 * Translates a Flow into the formula engine's own form and runs it over the model's arrays. The
 * flow itself is also walked, without running it, to list the coefficients it reads and the subset
 * chains it applies. A flow's translation is kept after its first run and used again by later
 * ones.
 */
#include "models/tessarex/formula_flows.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

#include "frame/trace.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_frame.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex::flows {

namespace {

formula::Ix engine_ix(const Ix& ix) {
  formula::Ix x{ix.var, ix.fixed, 0, {}};
  std::copy(ix.sub.begin(), ix.sub.end(), x.sub.begin());
  return x;
}

formula::Elem engine_elem(const Elem& e) {
  formula::Elem x{e.coef, e.n, {}};
  for (int d = 0; d < e.n && d < kMaxRank; ++d)
    x.ix[static_cast<size_t>(d)] = engine_ix(e.ix[static_cast<size_t>(d)]);
  return x;
}

// The flow as the engine's formula.
formula::Formula engine_formula(const Flow& f) {
  formula::Formula x;
  x.nloops = f.nloops;
  std::copy(f.loops.begin(), f.loops.end(), x.loops.begin());
  // A Flow holds no rank for its target, so the rank comes from the coefficient table; it is 1 for
  // a single value, whose position is then at[0].
  x.target = engine_elem(Elem{f.target, coefficient(f.target).nargs, f.at});
  for (const Term& t : f.terms) {
    formula::Term y;
    y.sign = t.sign;
    y.e = engine_elem(t.e);
    y.set = t.set;
    y.var = t.var;
    y.set2 = t.set2;
    y.var2 = t.var2;
    y.minus = engine_elem(t.minus);
    y.plus = engine_elem(t.plus);
    x.terms.push_back(y);
  }
  return x;
}

// Records how an index gets from its own set to the dimension's set: an index over set 3 carried
// through subsets 7 and 9 into a dimension of set 1 gives member 3, top 1, subsets 7, 9. A fixed
// position passes through no subset and adds nothing.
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
  // Coefficient 0 marks an absent minus or plus; going on would look up a row before the start of
  // the table.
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
    // Each term starts from a fresh copy of the loops' sets, because two terms may use the same
    // sum index over different sets: index 1 over set 4 in one and over set 6 in the next.
    int w[kMaxVars];
    std::copy(vs, vs + kMaxVars, w);
    if (t.set != 0) w[t.var] = t.set;
    if (t.set2 != 0) w[t.var2] = t.set2;
    for (const Elem* e : {&t.e, &t.minus, &t.plus}) elem_chains(out, *e, w);
  }
}

bool flow_loops(Run& run, const Flow& f) {
  TESSAREX_C1& c1 = run.mod<TESSAREX_C1>();
  const formula::Store store{c1.R.data(), c1.I.data(), kNumCoefficients};
  // The flows are the model's own tables, each made once: its engine
  // formula is made on its first call.
  static std::map<const Flow*, formula::Formula> made;
  // The key is the flow's address, so a flow must stay in place and unchanged once it has run; a
  // later edit would not reach the formula already made.
  auto it = made.find(&f);
  if (it == made.end()) it = made.emplace(&f, engine_formula(f)).first;
  return formula::run_loops(run, store, it->second);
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
