// A model description: the readable text from which the auxiliary-file
// writer derives a model's Auxiliary Statement and Table files. The format
// is documented in tools/axwrite/README.md; parse() checks it as it reads
// and refuses an inconsistent description with a message naming its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::axw {

struct DescError {
  int line = 0;  // 1-based line of the description (0: the whole file)
  std::string message;
  std::string text() const;  // "line N: message"
};

struct FileDef {
  std::string name;      // logical name
  std::string actual;    // actual name fixed in the model ("" none)
  std::string type;      // "old" or "new"
  char form = 'h';       // 'h' header-array file, 't' text file
  bool updated = false;  // an old file whose data the simulation updates
  int line = 0;
};

struct SetDef {
  std::string name;
  std::string label;
  char szst = 'f';  // 'f' fixed size, 'c' size from an integer coefficient, 'e' names read
  char elst = 'f';  // 'f' names fixed here, 'r' read from a file, ' ' no names
  int maxsize = 0;  // upper bound of the size
  std::vector<std::string> elements;  // fixed names
  int file = 0;                       // logical file of the names ('r')
  std::string header;                 // header of the names ('r')
  int sizecoef = 0;                   // integer coefficient giving the size ('c')
  char setcnd = ' ';      // operation: 'p' product, 'u' union, 'i' intersection, 'c' complement
  int op1 = 0, op2 = 0;   // operand set numbers
  bool disjoint = false;  // a union whose operands must share no element
  int line = 0;
};

struct SubsetDef {
  int small = 0;  // set numbers
  int big = 0;
  char kind = 'e';  // 'e' by element names, 'n' element numbers read from a header
  int file = 0;
  std::string header;
  int line = 0;
};

struct CoefDef {
  std::string name;
  std::string label;
  char type = 'r';         // 'r' real, 'i' integer
  std::vector<int> sets;   // argument set numbers
  bool fixed = false;      // handled as fixed by the pass plan
  bool memory = false;     // held in the generic coefficient memory
  bool equations = false;  // needed by the equations
  int line = 0;
};

// A variable or an equation of a model that simulates (no statement of
// the action list: they go to the tables only).
struct VarDef {
  std::string name;
  std::string label;
  std::vector<int> sets;  // argument set numbers
  char status = 'c';      // variable: 'c' condensed, 'b' backsolved, 'o' omitted, 's' substituted
  char type = 'p';        // variable: 'p' percentage change, 'c' change
  bool levels = false;    // variable: it has levels values
  int line = 0;
};

// One argument of a statement's part of a coefficient.
struct PartArg {
  int set = 0;            // set the argument ranges over (the coefficient's set or a subset of it)
  int element = 0;        // position of a single element (0: ranges over `set`)
  std::vector<int> maps;  // subset numbers composed from `set` up to the coefficient's set
};

// Every statement has its number, its place in this order (the index of
// its entry in the action list): declarations of files and coefficients and
// zero-divide settings included, which have actions but no records.
enum class StmtKind {
  File,
  Declaration,
  ZeroDivide,
  Set,
  Subset,
  Mapping,
  Read,
  Formula,
  Assertion,
  Write,
  Display,
  Check,
  Transfer
};

struct Statement {
  StmtKind kind = StmtKind::Set;
  int line = 0;
  int obj = 0;                // file, set, subset or coefficient number (0: none)
  std::vector<PartArg> args;  // READ, WRITE, DISPLAY: the part taken
  int file = 0;               // logical file (-1 terminal)
  std::string header;
  bool optional = false;   // READ of a header that may be missing
  std::string longname;    // WRITE
  std::vector<int> reads;  // FORMULA, ASSERTION: coefficients read
  std::string relation;    // CHECK: "GE", "GT", "LE", "LT"
  std::string bound;       // CHECK: the bound as written
  int file2 = 0;           // TRANSFER destination (negative: updated source)
  int from = 0, to = 0;    // MAPPING: product set and the factor it maps onto
  char what = 'c';         // WRITE of: 'c' a coefficient, 's' one set's elements (obj: the set),
                           // 'S' the elements of all sets, 'm' a mapping (obj: its coefficient)
  char wmkind = ' ';       // mapping WRITE: 'c' element names of the images, 'i' integers
  bool postsim = false;    // in the post-simulation part (so is what it declares)
};

// A family of slices: coefficients NAME01 to NAMEnn, slice k holding the
// part of `table` at element k of set `over`, made through the work array
// `work` (a FORMULA of the work array, then one of the slice, for each).
struct FamilyDef {
  std::string name;
  int table = 0, work = 0;  // coefficient numbers
  int over = 0;             // the set whose first `count` elements are sliced
  int count = 0;
  int first = 0;  // the coefficient number of slice 1 (the others follow)
  int line = 0;
};

// A statement routine: the statements from `first` (1-based) up to the next
// routine's first carry out in order. Not a statement itself.
struct RoutineMark {
  std::string name;
  int first = 0;
  int line = 0;
};

struct ModelDesc {
  std::string model;
  std::string stamp;        // creation text of the auxiliary files (40)
  std::string information;  // Information file name (512)
  std::vector<FileDef> files;
  std::vector<SetDef> sets;
  std::vector<SubsetDef> subsets;
  std::vector<CoefDef> coefs;
  std::vector<Statement> stmts;       // model order: SET, SUBSET and the rest
  std::vector<VarDef> vars;           // variables: with them or equations the model simulates
  std::vector<VarDef> eqs;            // equations
  std::vector<std::string> comps;     // complementarities, by name
  std::vector<RoutineMark> routines;  // in order; none when the description marks none
  std::vector<FamilyDef> families;
};

// Parses and checks a description. Returns false with err set on the first
// inconsistency.
bool parse(const std::string& text, ModelDesc& out, DescError& err);

}  // namespace kv::axw
