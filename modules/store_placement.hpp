// Placing items in the growing stores: a subset's map in SSMP and a
// coefficient's values in the generic coefficient memory, each at the
// places in use plus one, the store grown to hold them.
#pragma once

#include <cstdint>

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The first time subset ss's map is built (SSMPST(ss) not above 0): its
// start becomes the places in use plus one, the count grows by the size of
// the small set, and SSMP holds at least the old count plus max(1, size).
// A map already placed keeps its place.
void place_subset_map(Run& run, int ss, int size, Status& st);

// Places coefficient cs of the given size in RCMEM or ICMEM by its type
// (the post-simulation memories when postsim is set): CSPOS(cs) becomes the
// places in use plus one and the count grows by size; the memory holds at
// least the old count plus max(1, size) places.
void place_coefficient(Run& run, int cs, int size, bool postsim, Status& st);

}  // namespace kv
