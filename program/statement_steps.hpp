// The statement routines of a generated model as tables of steps, walked by
// one runner. A step is a SET statement, a SUBSET statement (with the
// placement of its map on the preliminary pass), the allocation of a
// coefficient array, a projection MAPPING, a READ, WRITE or DISPLAY
// statement, the check and store of a mapping's values, or a FORMULA. The
// executors take each statement's details from its records on the
// Auxiliary Statement file, so the steps that read records come in the
// order of the records; the auxiliary-file writer checks that order
// against the model's tables. What the runner needs of the model itself
// (its coefficient arrays, formulas and names) it takes from a StepModel.
#pragma once

#include <string_view>
#include <vector>

#include "core/farray.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/model_coefficients.hpp"
#include "program/model_exports.hpp"

namespace kv {

// The steps are those the auxiliary-file writer is told about.
using StepKind = ExportedStep;

struct Step {
  StepKind kind;
  int a = 0;  // Subset: its number; Alloc, Check, Range: the coefficient; Formula: the routine
  int b = 0;  // Subset: the set its map lists (its own set)
};

// A formula routine as the runner announces and calls it.
struct StepFormula {
  int statement = 0;        // its entry of the action list
  std::string_view target;  // the name of the coefficient it writes
};

struct StepModel {
  // The steps of statement routine m (1-based).
  const std::vector<Step>& (*steps)(int m);
  // The shape of coefficient c, and its allocation with the current set
  // sizes (SSAL1C). Before the allocation the runner checks that every set
  // whose size the shape fixes has that size.
  CoefficientShape (*shape)(int c);
  void (*allocate)(Run& run, int c, Status& st);
  // Formula routine r, false when the model has none of that number.
  bool (*formula)(int r, StepFormula& f);
  // Carries out formula routine r with its statement's entry of DOIG.
  void (*run_formula)(Run& run, int r, char doig, Status& st);
  // The name of coefficient c, the sets of a mapping coefficient (its
  // domain, and the set it maps onto; 0 for a coefficient that is no
  // mapping) and the values of an integer or a real coefficient.
  std::string_view (*coefficient_name)(int c);
  int (*mapping_domain)(int c);
  int (*mapping_codomain)(int c);
  const IArray& (*integer_values)(Run& run, int c);
  const RArray& (*real_values)(Run& run, int c);
  // The name the program holds for set s ("" when it holds none).
  std::string_view (*held_set_name)(int s);
  // Which slice of the model's slice families coefficient c is: the sliced
  // set and the slice (false: c is no slice). The WRITE of a slice names
  // the element it holds in its long name.
  bool (*slice_of)(int c, int& set, int& k);
};

// The range check of a coefficient's values (its statement's records read
// and the test made when due), with the run's settings for it.
void range_check(Run& run, const RArray& values, Status& st);

// Carries out the steps of routine m, naming itself `name` in the trace.
void run_statement_routine(Run& run, const StepModel& model, int m, Text name, Status& st);

}  // namespace kv
