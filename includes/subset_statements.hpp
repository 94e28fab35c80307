// SUBSET statements: the map of each element of a small set to its
// position in the big set, built by element names (QGSSEL) or from element
// numbers at a header of a data file (QGSSEN), from the statement's record
// (QGNISS); and the subsets of intertemporal sets (QGISS) and of sets
// defined as complements (QGSSC), which come as extra statements.
//
// The map of subset ss lies in SSMP from SSMPST(ss); the caller has placed
// it before the statement runs (modules/store_placement.hpp).
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// One SUBSET statement from unit: caller "qg" reads the tag record "ss"
// first, "rv" does not. ssno: the subset number the caller expects.
// rdun, lfnord, rdfsno: the read unit, the file open on it (in and out),
// the version read. The records are read on every pass; the map is built
// on the preliminary pass (post-simulation subsets: post-simulation pass 2).
void QGNISS(Run& run, Text caller, int unit, int ssno, int rdun, int& lfnord, int rdfsno,
            bool fstpas, Status& st);

// Map of the small set into the big set by element names; map holds
// dimmap places.
void QGSSEL(Run& run, int small, int big, int dimmap, int32_t* map, Status& st);

// Map from the element numbers at header of logical file fln.
void QGSSEN(Run& run, int fln, int& lfnord, int rdfsno, int rdun, Text header, int ns, int nb,
            int dimmap, int32_t* map, Status& st);

// An intertemporal subset: its offset SSIOS(ssno) within the big set.
void QGISS(Run& run, Text caller, int unit, int ssno, bool fstpas, Status& st);

// A subset whose small set is its big set less another set: the map lists
// the positions in the big set that the other set does not cover.
void QGSSC(Run& run, Text caller, int unit, bool fstpas, int ssno, int smallno, Status& st);

}  // namespace kv
