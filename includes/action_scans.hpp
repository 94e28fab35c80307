// Scans of the model's action list for the simulation machinery, between
// passes: the last SET or SUBSET action (QGLSS), the same with the writes to
// the terminal or to new text files and the last formula or read after
// them (QGLSSW); and the set-size bounds after the sets of an existing BCV
// file have been read (QGSZUB).
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// last: "st", "ss" or "1" (none); count: how many actions of that type;
// noneafter: 1 when positions start .. NUMIG hold no SET or SUBSET.
void QGLSS(Run& run, int start, FixedStr<2>& last, int& count, int& noneafter, Status& st);

// As QGLSS, also stopping at a write to the terminal or to a new text file
// (last "wr", count its position); with formrd set, then the last formula
// or read after it (its type and position; "dn" and NUMIG + 1 for none).
void QGLSSW(Run& run, int start, bool formrd, FixedStr<2>& last, int& count, int& noneafter,
            Status& st);

// action "e": every bound up to numstf becomes the set's size; "o": only
// those of the sets beyond NUMST. NUMST becomes numstf. szubf: the bounds
// of the file's sets (szubf[0] is set 1).
void QGSZUB(Run& run, char action, int numstf, const int32_t* szubf, Status& st);

}  // namespace kv
