// The model's formula routines S00001 ... (one for each FORMULA of the
// description) as rows of one table: each
// row names its routine, its statement (its entry of the action list), the
// coefficient it writes and those it reads, and the kernel that carries it
// out. Each group of statement routines contributes the rows of its own
// formulas from a file of its own (formulas_accounts.cpp ...); the members of
// the slice families come from the family table. formula_table() gathers
// them in routine order; the auxiliary-file writer takes the FORMULA actions
// from it.
#pragma once

#include <string>
#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "generated/tessarex_description.hpp"

namespace kv::tessarex {

inline constexpr int kNumFormulas = desc::kNumFormulas;

struct FormulaRow;

// Carries out the row's routine, the formula frame included (the checks
// before and after the loops, the statement's entry doig of the action
// list, the zero-divide defaults where the formula has them).
using FormulaKernel = void (*)(Run& run, const FormulaRow& row, char doig, Status& st);

struct FormulaRow {
  int routine = 0;         // n of the routine S0000n
  int statement = 0;       // its statement number: its FORMULA line's in the description
  int writes = 0;          // the coefficient it writes
  std::vector<int> reads;  // the coefficients it reads, in order of first use, each once
  FormulaKernel kernel = nullptr;
  int param = 0;  // the kernel's own: e.g. the row of its group's table
  // Where the row stands in the code, for the writer's messages
  // (row_place): its group's list ("FILE, LIST()") and its entry there,
  // from 1 (none for a slice family's rows, which come from the family
  // line).
  const char* list = nullptr;
  int entry = 0;
  // The kernel divides, taking the zero-divide defaults in force at the
  // row's FORMULA line (zero_divide_of).
  bool divides = false;
};

// Numbers the rows of one group by the FORMULA lines of what they write:
// the k-th row of `rows` that writes coefficient X is formula routine
// desc::formula_routine(X, k), the k-th FORMULA of X in the description
// (0 when the description has fewer; the table refuses it).
void number_by_coefficient(std::vector<FormulaRow>& rows);

// Every row contributed so far, in routine order (checked: each routine once).
const std::vector<FormulaRow>& formula_table();
// The rows of a coefficient beyond the FORMULA lines the description has of
// it (routine 0): in no table; the writer refuses them at the
// coefficient's line.
const std::vector<FormulaRow>& formula_rows_beyond_description();
// The row of routine r, or nullptr when no group contributes it yet.
const FormulaRow* formula_row(int routine);

// The rows each group of statement routines contributes.
std::vector<FormulaRow> formula_rows_accounts();
std::vector<FormulaRow> formula_rows_trade_disposition();
std::vector<FormulaRow> formula_rows_structure();
std::vector<FormulaRow> formula_rows_rates();
// The temporary and slice routines of every slice family.
std::vector<FormulaRow> slice_formula_rows();

}  // namespace kv::tessarex
