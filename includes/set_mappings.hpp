// Set mappings: projection MAPPING statements (QGPMP), the range and onto
// checks of a mapping's values (QGCHMR) and their store (SSRSMV).
//
// A mapping is an integer coefficient over its domain set; its value at
// element i is the element number of the image in the range set.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// One projection statement from the unit: caller "qg" reads the tag record
// "pm" first. Carried out on the preliminary and the first pass (ordinary
// mappings) or post-simulation passes 2 and 3; the records are read on
// every pass.
void QGPMP(Run& run, Text caller, int unit, bool fstpas, Status& st);

// Checks values[first .. first + size(domain) - 1] (1-based, dimval places)
// when check is set: every value within the range set, and with ontoch "o"
// every element of the range set hit. eloffset: ELAD(range) - 1, negative
// when the range set has no element names.
void QGCHMR(Run& run, bool check, Text mapname, int domain, int range, int dimval,
            const int32_t* values, int first, char ontoch, Text domname, Text rangename,
            int eloffset, Status& st);

// Stores the values of mapping coefficient csno (over set domain) at the end
// of the set-mapping value store and records their start in SMVLST.
void SSRSMV(Run& run, int csno, int domain, Status& st);

}  // namespace kv
