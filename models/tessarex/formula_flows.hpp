// Formulas held as data and run by the formula engine
// (includes/formula_engine.hpp): loops over sets, the
// position written, and an expression of terms. A term is an element, or a
// SUM of one over a set (possibly with a SUM inside it), with the element
// positions taken from loop and sum indexes carried through subset maps.
//
// The arithmetic is that of every formula routine:
// - a right side that is one element or one finished SUM is stored as a
//   copy of its 4 bytes; one negated term has its sign flipped only;
// - any other right side is combined left to right in extended precision
//   and narrowed once to a 4-byte real when stored;
// - a SUM keeps its running value in a 4-byte real that starts at +0.0 and
//   takes its terms in increasing position; an inner SUM starts again for
//   each step of the outer one and is then added to it.
// Two variations of a SUM step serve the accounts that add one thing and
// take away another, and those that add an item with each inner total:
//   acc = (term + acc) - minus       outer = (outer + inner) + plus
// each formed in extended precision and narrowed once.
#pragma once

#include <array>
#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "program/model_exports.hpp"

namespace kv::tessarex {

struct FormulaRow;

namespace flows {

inline constexpr int kMaxRank = 3;  // of the arrays these formulas touch
inline constexpr int kMaxVars = 6;  // loop and sum indexes of one formula

// A position: index `var` carried through up to three subset maps, the
// innermost first (sub[0], then sub[1] ...); or, with var < 0, the fixed
// position `fixed`.
struct Ix {
  int var = -1;
  int fixed = 0;
  std::array<int, 3> sub{};
};

// An element of a real coefficient (coef 0: none).
struct Elem {
  int coef = 0;
  int n = 0;
  std::array<Ix, kMaxRank> ix{};
};

struct Term {
  char sign = '+';
  Elem e;                  // the element, or the summand
  int set = 0, var = 0;    // a SUM over `set` with index `var` (set 0: e alone)
  int set2 = 0, var2 = 0;  // a SUM inside it over `set2`, index `var2`
  Elem minus;              // taken away at each step of the innermost SUM
  Elem plus;               // added with each inner total to the outer SUM
};

struct Flow {
  int target = 0;
  int nloops = 0;
  std::array<int, 4> loops{};  // the sets of the loops, outermost first; loop l has index l
  std::array<Ix, kMaxRank> at{};
  std::vector<Term> terms;
};

// The coefficients a flow reads, in order of first use, each once.
std::vector<int> flow_reads(const Flow& f);

// Every chain of subsets the flow applies (and every index it takes over
// its own set), for the auxiliary-file writer to check against the
// description's subsets; added to `out` unless already there.
void flow_chains(const Flow& f, std::vector<ExportedChain>& out);

// The loops of a flow. False (and nothing written outside an array) when a
// position falls outside its array or map.
bool flow_loops(Run& run, const Flow& f);

// The whole formula routine of row: the frame around flow_loops; a position
// outside its array is an internal error.
void flow_formula(Run& run, const FormulaRow& row, const Flow& f, char doig, Status& st);

// Shorthands for tables of flows.
inline constexpr Ix at(int fixed) { return {-1, fixed, {}}; }
inline constexpr Ix v(int var, int s1 = 0, int s2 = 0, int s3 = 0) {
  return {var, 0, {s1, s2, s3}};
}
inline constexpr Elem E(int coef, Ix a) { return {coef, 1, {a, Ix{}, Ix{}}}; }
inline constexpr Elem E(int coef, Ix a, Ix b) { return {coef, 2, {a, b, Ix{}}}; }
inline constexpr Elem E(int coef, Ix a, Ix b, Ix c) { return {coef, 3, {a, b, c}}; }

}  // namespace flows
}  // namespace kv::tessarex
