// Looking up element names of the sets in the element-name store.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"

namespace kv {

// Set s is a set of the tables with a known size whose names lie within
// the element store.
bool names_in_store(Run& run, int s);

// Position (1-based) within set s of the element named nm, compared
// without regard to case and trailing blanks; 0 when it is not there.
int element_position(Run& run, int s, Text nm);

}  // namespace kv
