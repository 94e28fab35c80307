// GAMS files: a comment preamble for a new file, SET declarations of sets
// and PARAMETER (SCALAR) blocks of coefficients.
//
// Names written to one file must stay distinct (compared without regard to
// case, as the reading tool compares them): a second set or parameter
// written the same way is refused, naming both. Element names must be
// identifiers (letters, digits and "_").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "output/set_labels.hpp"

namespace kv {

// The names written to each GAMS file of the run, by file name.
struct QGGAMSM {
  struct Symbol {
    std::string written;  // the name on the file
    std::string full;     // the set's or coefficient's own name
  };
  std::vector<std::pair<std::string, std::vector<Symbol>>> files;
};

void TXTBGF(Run& run, Text action, int unit, Status& st);

void QGWSEG(Run& run, int unit, int setno, const SetTables& sets, Status& st);

// The values of one coefficient: a real or an integer array of 7
// dimensions with its extents (element 1 first).
struct GamsValues {
  char DATTP = 'r';                     // "r": RVAL, "i": IVAL
  int RDIM[7] = {1, 1, 1, 1, 1, 1, 1};  // extents of RVAL (negative counts as 0)
  const float* RVAL = nullptr;
  int IDIM[7] = {1, 1, 1, 1, 1, 1, 1};  // extents of IVAL
  const int* IVAL = nullptr;
};

void QGWRIG(Run& run, int unit, const GamsValues& v, int narg, Text cname, const int setno[7],
            const SetTables& sets, int rptsw, Text ctext, Status& st);

}  // namespace kv
