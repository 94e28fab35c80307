// The steps of a model's statement routines, derived from its description
// (the header the build writes from it: desc::kStatements, kRoutines,
// kSubsets). Each routine carries out the statements of its range in order:
// - a SET statement, then the allocation of every array whose highest set
//   it is (in coefficient order); the arrays without a set are allocated at
//   the start of the first routine;
// - a SUBSET statement, listing the elements of its small set;
// - a projection MAPPING; a READ, WRITE or DISPLAY statement; a range check;
// - a FORMULA, its routine preceded by the check of each mapping it reads
//   that no earlier formula read.
// Declarations, zero-divide settings and the other statements make no step.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "program/statement_steps.hpp"

namespace kv {

// allocating_set(c): the highest set of coefficient c (0: none);
// formula_reads(r): the coefficients formula routine r reads;
// is_mapping(c): whether coefficient c is a projection mapping.
template <class Statements, class Routines, class Subsets, class AllocatingSet, class FormulaReads,
          class IsMapping>
std::vector<std::vector<Step>> description_steps(const Statements& stmts, const Routines& routines,
                                                 const Subsets& subsets, int ncoefficients,
                                                 AllocatingSet allocating_set,
                                                 FormulaReads formula_reads, IsMapping is_mapping) {
  std::vector<std::vector<Step>> all(routines.size());
  std::vector<bool> checked(static_cast<size_t>(ncoefficients) + 1, false);
  // The coefficients by their highest set (a set number, 0 for none), each
  // set's in coefficient order, asking allocating_set once each.
  std::vector<int> top(static_cast<size_t>(ncoefficients) + 1, 0);
  int nsets = 0;
  for (int c = 1; c <= ncoefficients; ++c) {
    top[static_cast<size_t>(c)] = allocating_set(c);
    nsets = std::max(nsets, top[static_cast<size_t>(c)]);
  }
  std::vector<int> first(static_cast<size_t>(nsets) + 2, 0);
  for (int c = 1; c <= ncoefficients; ++c)
    ++first[static_cast<size_t>(top[static_cast<size_t>(c)]) + 1];
  for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
  std::vector<int> by_set(static_cast<size_t>(ncoefficients));
  {
    std::vector<int> next(first.begin(), first.end() - 1);
    for (int c = 1; c <= ncoefficients; ++c)
      by_set[static_cast<size_t>(next[static_cast<size_t>(top[static_cast<size_t>(c)])]++)] = c;
  }
  auto allocate = [&](std::vector<Step>& v, int set) {
    if (set < 0 || set > nsets) return;
    for (int k = first[static_cast<size_t>(set)]; k < first[static_cast<size_t>(set) + 1]; ++k)
      v.push_back({StepKind::Alloc, by_set[static_cast<size_t>(k)]});
  };
  for (size_t m = 0; m < routines.size(); ++m) {
    std::vector<Step>& v = all[m];
    if (m == 0) allocate(v, 0);
    for (int i = routines[m].first; i <= routines[m].last; ++i) {
      const auto& s = stmts[static_cast<size_t>(i - 1)];
      switch (s.kind) {
        case 'S':
          v.push_back({StepKind::Set});
          allocate(v, s.of);
          break;
        case 's':
          v.push_back({StepKind::Subset, s.of, subsets[static_cast<size_t>(s.of - 1)].small});
          break;
        case 'm':
          v.push_back({StepKind::Mapping});
          break;
        case 'r':
        case 'w':
        case 'd':
          v.push_back({StepKind::Io});
          break;
        case 'k':
          v.push_back({StepKind::Range, s.of});
          break;
        case 'F':
          for (int c : formula_reads(s.of)) {
            if (c < 1 || c > ncoefficients || !is_mapping(c) || checked[static_cast<size_t>(c)])
              continue;
            checked[static_cast<size_t>(c)] = true;
            v.push_back({StepKind::Check, c});
          }
          v.push_back({StepKind::Formula, s.of});
          break;
        default:
          break;
      }
    }
  }
  return all;
}

}  // namespace kv
