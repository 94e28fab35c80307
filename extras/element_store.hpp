// The element store as the checkers see it: one list of 12-character
// element names, the names of set s at places ELAD(s) .. ELAD(s)+SZUB(s)-1.
// With a nonzero unit the list is the element file (record n = name n);
// with unit 0 it is the in-memory list STEL of RVINC3 (capacity MMEL).
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The number of places the store has: MMEL for the in-memory list; the
// element file grows as names are written, up to a bound that keeps a run
// from filling the disk with the names of a runaway set.
inline constexpr int kMaxElementFilePlaces = 10000000;
int element_capacity(Run& run, int unit);

// Element name at place.
void get_element(Run& run, int unit, int place, FixedStr<12>& name, Status& st);
// Writes name (cut or padded to 12) at place.
void put_element(Run& run, int unit, int place, Text name, Status& st);
// The first place of first .. first+count-1 holding name, ignoring case and
// trailing blanks; 0 when none. On the element file, by an index of the
// places kept while none of them is written (element_file_place).
void find_element(Run& run, int unit, Text name, int first, int count, int& place, Status& st);

}  // namespace kv
