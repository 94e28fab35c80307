// Residual checks of a step's solution: VORSID forms r = b - A x (or
// b - A' x) from the matrix entries kept beside the factors, in the storage
// form of the solve context (coordinate form in memory or on the matrix
// file, or the MA48 form), and on request reports the equations not
// satisfied accurately and the residual statistics; VORSOS repeats the check
// for the unscaled problem.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "simulation/solve_context.hpp"

namespace kv {

// Per-model hook that names an equation (KVEQN1). These programs name no
// equation: the hook is unset and the checks call equation i "number i".
struct KVEQN1M {
  std::function<void(int equation, std::string& name)> name;  // at most 128 characters
};
void KVEQN1(Run& run, int equation, FixedStr<128>& name, int& length, Status& st);

// The residual r (n) of the solution x for the right-hand side b. With
// `report`, every equation not satisfied accurately is reported under the
// solution name (ten at most, then a count of the rest), counted as a
// warning and added to QGSOLVE::ACCWARN, and the status becomes "W-One
// equation is not satisfied very accurately"; with `summary` too, the
// residual statistics follow. With the matrix file, `header_switch` on
// positions the file after the header record `header` (else the file is
// rewound and the context's entry count of records is read); the file's
// count record replaces the context's entry count. The work vectors of the
// context (dsums, asums, W as row maxima) are overwritten.
void VORSID(Run& run, SparseSolveContext& c, bool report, Text solname, std::span<const float> b,
            std::span<const float> x, std::span<float> r, bool header_switch, Text header,
            bool summary, Status& st);

// The check of the unscaled problem, for a matrix scaled by the context's
// row and column factors before it was factorised: b becomes the unscaled
// right-hand side (and stays so), x is the unscaled solution. The kept
// entries themselves are left exactly as they are: the check uses their
// unscaled values, (1 / (row factor * column factor)) * value, as it reads
// them (entries read from the matrix file are used as the file holds them).
void VORSOS(Run& run, SparseSolveContext& c, Text solname, std::span<float> b,
            std::span<const float> x, std::span<float> r, bool header_switch, Text header,
            bool summary, Status& st);

}  // namespace kv
