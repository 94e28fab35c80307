// The starting sizes of the nonzero arrays given by the Command file's
// "start with mmnz =", "start with mmnz1 =" and "start with mmnz2 ="
// statements.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Reads the statements from the Command-file store (caller "qg", "rv" or
// "vo"; "vo" takes no MMNZ2) and settles the sizes (settle_start_sizes);
// -1 for a size not given. ORIGMA48: the option "ma48 use_original" is set.
// Any other "start with" statement is an error.
void QGSNZ(Run& run, Text caller, int MA48, bool ORIGMA48, int64_t& MMNZ, int64_t& MMNZ1,
           int64_t& MMNZ2, Status& st);

}  // namespace kv
