// What a model's code tells the writer of its auxiliary files. The model
// description and the code must agree: the writer takes each FORMULA's
// action (its statement number, the coefficient it writes and those it
// reads) from the formula table here and checks the description against
// the rest: the coefficients in declaration order, the order in which the
// statement routines call the executors (and so read the statement
// records), where each coefficient array is allocated, the mapping checks,
// the set names the code holds and the chains of subsets its formulas
// apply.
#pragma once

#include <string>
#include <vector>

namespace kv {

struct ExportedCoefficient {
  std::string name;  // "" when the code knows the coefficient by number only
  char type = 'r';   // 'r' or 'i'
  std::vector<int> sets;
};

struct ExportedFormula {
  int statement = 0;    // its entry of the action list (0: none, the description lacks it)
  std::string routine;  // "S00001"
  int writes = 0;
  std::vector<int> reads;
  std::string row;  // where the code's row stands: "FILE, LIST() entry N" ("" where none)
  // It divides, taking the zero-divide defaults in force at its FORMULA
  // line.
  bool divides = false;
};

// One step of a statement routine, in the order the routine takes them.
enum class ExportedStep {
  Set,      // a SET statement (its records)
  Subset,   // SUBSET statement `number`, whose map lists set `set`
  Alloc,    // allocation of coefficient `number`
  Mapping,  // a projection MAPPING statement (its records)
  Io,       // a READ, WRITE or DISPLAY statement (its records)
  Check,    // check of mapping coefficient `number` onto set `set`
  Formula,  // FORMULA statement `number`
  Range,    // range check of the values of coefficient `number`
};
struct ExportedCall {
  ExportedStep step = ExportedStep::Set;
  int number = 0;
  int set = 0;
};
struct ExportedRoutine {
  std::string name;  // "M00001"
  std::vector<ExportedCall> calls;
};

// The subsets a formula applies, first first, to reach set `top` from
// set `member`.
struct ExportedChain {
  int member = 0;
  int top = 0;
  std::vector<int> subsets;
};

// A family of slices as the code holds it: the table sliced, the work
// array, the first slice's coefficient and the slices the code makes, each
// by the FORMULA of the work array and then that of the slice, but the
// temporary of the first slice or the sum of the last where the code says.
struct ExportedFamily {
  std::string name;
  int table = 0, work = 0, slice1 = 0;
  int first = 0, last = 0;
  bool ends_with_temporary = false;
  bool begins_with_sum = false;
};

struct ModelExports {
  std::string model;  // the model's name in its description
  std::vector<ExportedCoefficient> coefficients;
  std::vector<ExportedFormula> formulas;
  std::vector<ExportedRoutine> routines;
  std::vector<std::pair<int, std::string>> held_set_names;
  std::vector<ExportedChain> chains;
  std::vector<ExportedFamily> families;
};

}  // namespace kv
