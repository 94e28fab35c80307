// What every generated model holds the same way over its own generated
// tables, written once: the module of its coefficient arrays with the
// procedures over them, the set a mapping maps onto, and the view of the
// model that the runner of its statement routines takes. A model names its
// own pieces and writes only its description and its formulas.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/farray.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/model_coefficients.hpp"
#include "program/statement_steps.hpp"

namespace kv {

// A model's module <MODEL>_C1 derives from this: its arrays by coefficient
// number (index 0 unused); a real coefficient lives in R, an integer one
// (a mapping) in I.
template <int N>
struct ModelArrays {
  std::array<RArray, N + 1> R;  // real coefficients
  std::array<IArray, N + 1> I;  // integer coefficients
};

// The arrays of module C1 (of N coefficients, each of the shape Shape
// gives) and the procedures that allocate, free and copy them (see
// modules/model_coefficients.hpp).
template <class C1, int N, CoefficientShape (*Shape)(int)>
struct ModelStore : CoefficientProcedures<C1, N, Shape> {
  static constexpr CoefficientShape (*shape)(int) = Shape;
  static RArray& real(Run& run, int n) { return run.mod<C1>().R[static_cast<size_t>(n)]; }
  static IArray& integer(Run& run, int n) { return run.mod<C1>().I[static_cast<size_t>(n)]; }
};

// The set the values of mapping coefficient c lie in, by the description's
// mapping lines (0: c is no mapping).
template <const auto& Mappings>
int mapping_codomain(int c) {
  for (const auto& m : Mappings)
    if (m.coefficient == c) return m.to;
  return 0;
}

// Which slice of the description's family lines each coefficient is, by
// coefficient number: the set its family slices and the slice's number (the
// first line naming it, as a search through the lines in their order finds
// it), made once as the program is built.
struct SliceEntry {
  int set = 0;  // the set the family slices (0: the coefficient is no slice)
  int k = 0;    // the slice's number in its family, from 1
};

template <const auto& Families>
constexpr int largest_slice() {
  int most = 0;
  for (const auto& f : Families)
    for (int j = 1; j <= f.count; ++j)
      most = std::max(most, f.slices[static_cast<size_t>(j - 1)].coefficient);
  return most;
}

template <const auto& Families>
constexpr auto slice_table() {
  std::array<SliceEntry, static_cast<size_t>(largest_slice<Families>()) + 1> t{};
  for (const auto& f : Families)
    for (int j = 1; j <= f.count; ++j) {
      const int c = f.slices[static_cast<size_t>(j - 1)].coefficient;
      if (c >= 1 && t[static_cast<size_t>(c)].set == 0) t[static_cast<size_t>(c)] = {f.over, j};
    }
  return t;
}

template <const auto& Families>
inline constexpr auto kSliceTable = slice_table<Families>();

// Which slice of the description's family lines coefficient c is: the set
// its family slices and the slice's number (false: c is no slice).
template <const auto& Families>
bool slice_of(int c, int& set, int& k) {
  constexpr const auto& t = kSliceTable<Families>;
  if (c < 1 || static_cast<size_t>(c) >= t.size() || t[static_cast<size_t>(c)].set == 0)
    return false;
  set = t[static_cast<size_t>(c)].set;
  k = t[static_cast<size_t>(c)].k;
  return true;
}

// The pieces of a model its statement routines' runner needs beside its
// store: the steps of each routine, its formula routines, the sets whose
// names the program holds.
struct ModelPieces {
  const std::vector<Step>& (*steps)(int m);
  bool (*formula)(int r, StepFormula& f);
  void (*run_formula)(Run& run, int r, char doig, Status& st);
  std::string_view (*held_set_name)(int s);
};

// The runner's view of a model: its store S, its table of coefficients
// (Coefficient(c) with the name and the sets of c), the mappings and the
// family lines of its description, and its pieces.
template <class S, auto Coefficient, const auto& Mappings, const auto& Families>
StepModel step_model_of(const ModelPieces& p) {
  return {p.steps,
          S::shape,
          [](Run& run, int c, Status& st) { S::allocate_one(run, c, st); },
          p.formula,
          p.run_formula,
          [](int c) -> std::string_view { return Coefficient(c).name; },
          [](int c) { return Coefficient(c).sets[0]; },
          &mapping_codomain<Mappings>,
          [](Run& run, int c) -> const IArray& { return S::integer(run, c); },
          [](Run& run, int c) -> const RArray& { return S::real(run, c); },
          p.held_set_name,
          &slice_of<Families>};
}

}  // namespace kv
