// The AVC file (QGWAVC): for every coefficient that is not held outside
// the generic memory and not a post-simulation one, the average of its
// values on the SLC file (written during the simulation) and on the UDC
// file (its post-simulation values), at the header "dddd" (the
// coefficient's number with four digits). Integer coefficients are copied
// from the SLC file. The coefficient and set tables are those of the run.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// ncoef: the coefficients walked (1 .. ncoef); avcunit: the new AVC file,
// closed (kept) at the end.
void QGWAVC(Run& run, Text udcname, int avcunit, Text slcname, int ncoef, Status& st);

}  // namespace kv
