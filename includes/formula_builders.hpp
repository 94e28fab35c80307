// Short builders of the formula engine's data (formula_types.hpp), for the
// models' tables of formulas and for tests: indices, elements, terms and
// formulas, and the coefficients a formula reads.
//
// A formula's loop l has variable l (0 the outermost); a SUM's variable
// follows them.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "includes/formula_types.hpp"

namespace kv::formula {

// Variable var, then through the subset maps sub..., the first first.
template <class... S>
Ix V(int var, S... sub) {
  static_assert(sizeof...(S) <= kMaxSubs);
  return {var, 0, 0, {static_cast<int>(sub)...}};
}
// Variable var through the values of the integer mapping map, then through
// the subset maps sub...
template <class... S>
Ix MV(int var, int map, S... sub) {
  static_assert(sizeof...(S) <= kMaxSubs);
  return {var, 0, map, {static_cast<int>(sub)...}};
}
// The fixed position k.
inline Ix K(int k) { return {-1, k, 0, {}}; }

// The element of coefficient coef at the indices given.
template <class... X>
Elem E(int coef, X... ix) {
  static_assert(sizeof...(X) <= kMaxRank);
  return {coef, static_cast<int>(sizeof...(X)), {Ix(ix)...}};
}

// An equality of two integer indices.
inline Cond Eq(Ix a, Ix b) { return {true, a, b}; }

// The element itself as a term.
inline Term T(Elem e) {
  Term t;
  t.e = e;
  return t;
}
// The term taken away.
inline Term neg(Term t) {
  t.sign = '-';
  return t;
}
// The SUM over set of e, its variable var.
inline Term Sum(int set, int var, Elem e) {
  Term t = T(e);
  t.set = set;
  t.var = var;
  return t;
}
// The SUM over set (variable var) of the SUM over set2 (variable var2) of e.
inline Term Sum2(int set, int var, int set2, int var2, Elem e) {
  Term t = Sum(set, var, e);
  t.set2 = set2;
  t.var2 = var2;
  return t;
}
// A SUM whose steps add its element and take away m.
inline Term less(Term t, Elem m) {
  t.minus = m;
  return t;
}
// A nested SUM whose outer steps add p with each inner total.
inline Term with_plus(Term t, Elem p) {
  t.plus = p;
  return t;
}
// A SUM that takes only the steps where c holds.
inline Term where(Term t, Cond c) {
  t.cond = c;
  return t;
}

// The loops over the sets, outermost first, writing target with the terms.
inline Formula F(std::initializer_list<int> loops, Elem target, std::vector<Term> terms) {
  Formula f;
  f.nloops = static_cast<int>(std::min(loops.size(), static_cast<size_t>(kMaxVars)));
  std::copy_n(loops.begin(), f.nloops, f.loops.begin());
  f.target = target;
  f.terms = std::move(terms);
  return f;
}
// The element is written only where c holds.
inline Formula where(Formula f, Cond c) {
  f.cond = c;
  return f;
}
// Loop l takes only the first element of its set: a set without elements
// writes nothing.
inline Formula first_only(Formula f, int l) {
  f.first_only = l;
  return f;
}
// The terms and SUM steps formed in double: a single addition or
// subtraction of two 4-byte reals so rounds as the 4-byte operation does.
inline Formula in_double(Formula f) {
  f.rules.in_double = true;
  return f;
}
// The terms from `from` on combined on their own and joined by op (see
// Group).
inline Formula grouped(Formula f, int from, char op, bool to_double) {
  f.group = {from, op, to_double};
  return f;
}

// The coefficients f reads, in order of first use, each once: the
// mappings of the target's indices and of its condition, then for each
// term those of its condition, its element and the mappings of its
// indices, the element it takes away and the one it adds.
inline std::vector<int> formula_reads(const Formula& f) {
  std::vector<int> v;
  const auto note = [&v](int c) {
    if (c > 0 && std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
  };
  const auto maps = [&](const Elem& e) {
    for (int d = 0; d < e.n && d < kMaxRank; ++d) note(e.ix[static_cast<size_t>(d)].map);
  };
  const auto cond = [&](const Cond& c) {
    if (!c.on) return;
    note(c.a.map);
    note(c.b.map);
  };
  maps(f.target);
  cond(f.cond);
  for (const Term& t : f.terms) {
    cond(t.cond);
    for (const Elem* e : {&t.e, &t.minus, &t.plus}) {
      note(e->coef);
      maps(*e);
    }
  }
  return v;
}

}  // namespace kv::formula
