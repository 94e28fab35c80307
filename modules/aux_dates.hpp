// The creation-date check of the auxiliary files: the Statement and Table
// files must carry the same creation text, a generated program's own text
// (when it keeps one) must match them, and the program must have been
// generated for the library generation it is linked with.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// caller: "qg" a generated program, "rv" the interpreter. axsdat: the
// Statement file's text; axtdat gets the Table file's ("DTXT"); pgdat: the
// program's own text (the main program may pass axtdat itself); unit: the
// Table file.
void QGCAXD(Run& run, Text caller, Text axsdat, FixedStr<40>& axtdat, int unit, Text pgdat,
            Status& st);

}  // namespace kv
