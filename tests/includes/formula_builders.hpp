// Short builders of the formula engine's descriptions, for the tests that
// state formulas by hand: loop variables and fixed positions, elements of
// arrays, plain terms and SUMs.
#pragma once

#include "includes/formula_engine.hpp"

namespace formula_builders {

namespace fm = kv::formula;

// Loop variable var, through the subset maps s1 and s2 where given.
inline fm::Ix v(int var, int s1 = 0, int s2 = 0) { return {var, 0, 0, {s1, s2, 0}}; }
// The fixed position k.
inline fm::Ix at(int k) { return {-1, k, 0, {}}; }
inline fm::Elem E(int c, fm::Ix a) { return {c, 1, {a}}; }
inline fm::Elem E(int c, fm::Ix a, fm::Ix b) { return {c, 2, {a, b}}; }
inline fm::Elem E(int c, fm::Ix a, fm::Ix b, fm::Ix d) { return {c, 3, {a, b, d}}; }
inline fm::Term T1(fm::Elem e, char sign = '+') {
  fm::Term t;
  t.sign = sign;
  t.e = e;
  return t;
}
// The SUM over set of the element e, its variable var.
inline fm::Term Sum(int set, int var, fm::Elem e, char sign = '+') {
  fm::Term t = T1(e, sign);
  t.set = set;
  t.var = var;
  return t;
}

}  // namespace formula_builders
