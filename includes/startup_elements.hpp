// Element names at start-up: the names that the Auxiliary Table file holds
// for the sets whose names the model fixes go, one per record, to a
// scratch direct-access file (QGRFE) while the extra statements are
// checked; the element store is then made at exactly that size and filled
// back from it, and the file deleted (QGTEM). QGMELS marks every set whose
// names are not unknown as known.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// axtun: the Auxiliary Table file; el2un: the scratch file's unit (out).
void QGRFE(Run& run, int axtun, int& el2un, Status& st);
void QGTEM(Run& run, int el2un, Status& st);
void QGMELS(Run& run);

}  // namespace kv
