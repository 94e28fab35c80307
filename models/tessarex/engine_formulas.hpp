// The model's formulas held as the formula engine's data
// (includes/formula_builders.hpp builds them) run as formula routines: the
// frame around the engine's loops, and the chains of subsets a formula
// applies, over the model's coefficients.
#pragma once

#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "includes/formula_builders.hpp"
#include "program/model_exports.hpp"

namespace kv::tessarex {

struct FormulaRow;

namespace engine {

// Every chain of subsets the formula applies (and every index it takes
// over its own set), for the auxiliary-file writer to check against the
// description's subsets; added to `out` unless already there.
void chains_of(const formula::Formula& f, std::vector<ExportedChain>& out);

// The loops of a formula over the model's arrays. False (and nothing
// written outside an array) when a position falls outside its array or map.
bool loops_of(Run& run, const formula::Formula& f);

// The whole formula routine of row: the frame around loops_of; a position
// outside its array is an internal error.
void run_row(Run& run, const FormulaRow& row, const formula::Formula& f, char doig, Status& st);

}  // namespace engine
}  // namespace kv::tessarex
