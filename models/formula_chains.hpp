// The chains of subsets a model's formula applies, for the auxiliary-file
// writer to check against the description's subsets: for each index of a
// loop or SUM variable, the variable's set taken to the set of the
// argument indexed (through the mapping's values first, where the index
// has one, whose domain must then be the variable's set).
#pragma once

#include <array>
#include <vector>

#include "includes/formula_types.hpp"
#include "program/model_exports.hpp"

namespace kv {

// The chain added to out unless already there.
inline void add_chain(std::vector<ExportedChain>& out, int member, int top,
                      const std::vector<int>& subsets) {
  for (const ExportedChain& c : out)
    if (c.member == member && c.top == top && c.subsets == subsets) return;
  out.push_back({member, top, subsets});
}

// Every chain of f added to out: set_of(c, d) is the set of coefficient
// c's argument d (0 first), codomain(m) the set the values of mapping m
// lie in.
template <class SetOf, class Codomain>
void formula_chains(const formula::Formula& f, SetOf&& set_of, Codomain&& codomain,
                    std::vector<ExportedChain>& out) {
  namespace fm = formula;
  std::array<int, fm::kMaxVars> loops{};
  for (int l = 0; l < f.nloops && l < fm::kMaxVars; ++l)
    loops[static_cast<size_t>(l)] = f.loops[static_cast<size_t>(l)];
  const auto elem = [&](const fm::Elem& e, const std::array<int, fm::kMaxVars>& vs) {
    if (e.coef == 0) return;
    for (int d = 0; d < e.n && d < fm::kMaxRank; ++d) {
      const fm::Ix& ix = e.ix[static_cast<size_t>(d)];
      if (ix.var < 0 || ix.var >= fm::kMaxVars) continue;
      int s = vs[static_cast<size_t>(ix.var)];
      if (ix.map != 0) {
        add_chain(out, s, set_of(ix.map, 0), {});
        s = codomain(ix.map);
      }
      std::vector<int> subs;
      for (int k : ix.sub)
        if (k != 0) subs.push_back(k);
      add_chain(out, s, set_of(e.coef, d), subs);
    }
  };
  elem(f.target, loops);
  for (const fm::Term& t : f.terms) {
    std::array<int, fm::kMaxVars> w = loops;
    if (t.set != 0 && t.var >= 0 && t.var < fm::kMaxVars) w[static_cast<size_t>(t.var)] = t.set;
    if (t.set2 != 0 && t.var2 >= 0 && t.var2 < fm::kMaxVars)
      w[static_cast<size_t>(t.var2)] = t.set2;
    for (const fm::Elem* e : {&t.e, &t.minus, &t.plus}) elem(*e, w);
  }
}

// Every chain of a slice pair: the set of each dimension of the work array
// taken to the set of the source's argument whose index it gives.
template <class SetOf>
void slice_pair_chains(const formula::SlicePair& p, SetOf&& set_of,
                       std::vector<ExportedChain>& out) {
  const formula::Elem& e = p.source;
  for (int d = 0; d < e.n && d < formula::kMaxRank; ++d) {
    const formula::Ix& ix = e.ix[static_cast<size_t>(d)];
    if (ix.var < 0 || ix.var >= p.rank) continue;
    std::vector<int> subs;
    for (int k : ix.sub)
      if (k != 0) subs.push_back(k);
    add_chain(out, p.sets[static_cast<size_t>(ix.var)], set_of(e.coef, d), subs);
  }
}

}  // namespace kv
