// Component pointer lists: a selection of components of a list of
// variables (a closure's exogenous or endogenous part, the shocked, retained
// or summed-over components). Written to and read from header-array files
// ("ha": the counts at header H, the entries at H with "L" as its fourth
// character) or plain counted-record files ("4b": a record of H, the counts,
// the entries); copied; built from one state character per component; and
// the Environment file of a closure.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"
#include "simulation/choice_views.hpp"

namespace kv {

// Writes the list over n variables (counts has dimcounts places) at header.
// wtype: "ha" or "4b".
void WRPTR(Run& run, int unit, Text header, Text wtype, Text longname, int n, int dimcounts,
           const PointerList& list, Status& st);

// Reads the list at header into list (its cap and capname bound the
// entries) and checks it against the components per variable ncomp[1..n].
// wtgiven 0: the write type is read from the file. Entries of a variable
// out of increasing order give the warning status
// "W-Components not in increasing order".
void RPTRD(Run& run, int unit, Text header, int wtgiven, Text wtype, int n, const int32_t* ncomp,
           const PointerList& list, Status& st);

// to := from (counts of n variables, the total and the entries in use).
void EQPTR(int n, const PointerList& from, const PointerList& to);

// Builds entries from one state character per component (states[start] is
// the first component of variable 1; states is 1-based): a variable whose
// characters are all alike gets a count of 0 or all and no entries, a mixed
// one the numbers of its components whose character is chosen, stored from
// entries[entoff + 1] on. Each count must equal expected[expoff + i]
// ("E-Count mismatch"). added: the number of entries stored.
void SSCTL(Run& run, char chosen, const char* states, int start, int n, const int32_t* ncomp,
           const int32_t* expected, int expoff, int32_t* entries, int cap, Text capname, int entoff,
           int& added, Status& st);

// The Environment file of a closure: the model, the variables, and the
// exogenous and endogenous lists (same capacity), in the run's
// Environment-file write type.
void WREN4(Run& run, int unit, Text model, int version, Text ident, int n, CStrs names,
           const int32_t* ncomp, const PointerList& exo, const PointerList& endo, Status& st);

}  // namespace kv
