// The variables a model file holds results for, written on an open
// Solution (or Equations, or Environment) file:
//
//   WRVARS  names and component counts (VARS, and VNCP on "ha" files)
//   QGWCVA  takes the condensed ("c") or condensed and backsolved ("b")
//           variables from the variable table and writes them through
//   WRVCAL  argument counts, argument set numbers and labels (VCNA, VCAR,
//           VCLB), and
//   WRVCST  whether each is condensed or backsolved (VCST)
//
// wtype is "ha" or "4b". kind ('c', 'b' or '?') chooses the long names'
// suffix on "ha" files: "(condensed only)", "(condensed+backsolved)" or
// none.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"
#include "simulation/set_headers.hpp"

namespace kv {

// names: n strings (15 characters in the tables); ncomp: their component
// counts; dsize: the declared size of both.
void WRVARS(Run& run, int unit, Text wtype, char kind, int dsize, int n, CStrs names,
            const int32_t* ncomp, Status& st);

// The variable table as QGWCVA reads it.
struct VariableTablesView {
  int numvc = 0;
  const char* vcstat = nullptr;
  const int32_t* vcnind = nullptr;
  int dvcstn = 0;
  const int32_t* vcstn = nullptr;  // packed, variable after variable
  CStrs vclb;                      // 80 characters
};

// With leaveout set, every set number written is the set's ordinal among
// the sets that are not post-simulation ones (0 for those).
void QGWCVA(Run& run, char kind, int unit, Text wtype, const VariableTablesView& vt, bool leaveout,
            int mmnst, int numst, const char* stpost, Status& st);

void WRVCAL(Run& run, int unit, Text wtype, char kind, int n, const int32_t* nargs, int dsetn,
            const int32_t* setnums, CStrs labels, Status& st);

void WRVCST(Run& run, int unit, Text wtype, int n, const char* statuses, Status& st);

}  // namespace kv
