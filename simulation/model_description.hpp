// What an existing Equations file holds, counted before the equation arrays
// are allocated: RDNEQ counts the equation headers and the equation matrix
// and has RDNEQSL count the model description (variables, sets, elements,
// subsets). Both only count and test for presence; arrays they must read
// to count are read into work arrays and dropped.
#pragma once

#include <cstdint>
#include <span>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The counts (-1 where a header is absent, as the file's layout allows for
// it) and presence flags.
struct EquationsFileCounts {
  int nvar = 0;    // VARS: number of variables
  int nvcar = 0;   // VCAR entries (-1: absent from a "4b" file)
  int maxcmp = 0;  // largest component count of a variable
  int neqnm = 0;   // EQNM entries (-1: absent from a "4b" file)
  int neqar = 0;   // EQAR entries (0: EQNM absent; -1: EQAR absent)
  int nrow = 0;    // the value at NROW
  int nnonz = 0;   // NONZ entries
  int ncptr = 0;   // CPTR entries
  bool stnm = false;
  int nset = 0;
  int nel = 0;  // set elements
  bool elst = false;
  bool vclb = false;
  bool eqlb = false;
  bool subsets = false;
  int nsub = 0;   // SSLS or SSI1 entries (-1: absent)
  int nssmp = 0;  // SSMP entries (-1: absent; untouched when there are no subsets)
};

// typegiven set: wtype is the file's write type; otherwise it is read from
// the file (XXWT among its first headers, else "4b").
void RDNEQ(Run& run, int unit, bool typegiven, Text wtype, EquationsFileCounts& c, Status& st);
void RDNEQSL(Run& run, int unit, bool typegiven, Text wtype, EquationsFileCounts& c, Status& st);

// The matrix of the condensed system as an Equations file holds it: its
// rows (the components of the condensed equations) and its nonzeros column
// after column, with the place of each column's first nonzero (one more
// place than columns, the last one past the end).
struct EquationsMatrix {
  int nrow = 0;
  std::span<const float> nonz;
  std::span<const int32_t> cptr;
};

// Writes, on an open Equations file after its top headers, what RDNEQ
// reads back, in the file's write type: the model (MODL), the condensed
// variables (VARS and their arguments and labels), the sets, their elements
// and the subsets, the number of rows (NROW), the matrix (NONZ, CPTR) and
// the condensed equations' names, argument set numbers and labels (EQNM,
// EQAR, EQLB). The variables are those of the condensed-variable list, the
// sets and equations those of the model tables.
void write_equations_file(Run& run, int unit, const EquationsMatrix& a, Status& st);

}  // namespace kv
