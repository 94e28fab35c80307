// Copy of one array, found by its header, from an input header-array file to
// the current position of an output file, through the work arrays of the
// allocators.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The array at header (letter case ignored) of inunit is written, with its
// long name and any set and element information, to outunit.
void KVTRHD(Run& run, Text header, int inunit, int outunit, Status& st);

}  // namespace kv
