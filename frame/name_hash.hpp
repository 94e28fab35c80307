// Duplicate names in a list, found in time proportional to its length: the
// names are entered one by one into an open-addressing hash table of list
// positions (module KVDUP1), stopping at the first name already there.
#pragma once

#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The hash table: slots numbered from 1, -1 empty, else a list position.
struct KVDUP1 {
  int LENHASHTABLE = 0;
  std::vector<int> HASHTABLE;
  bool allocated = false;
};

// What KVCDA keeps between calls for the enumeration of all duplicates.
struct KVCDAS {
  FixedStr<20> prev_action;
  int saved_position = 0;
  int saved_probes = 0;
};

// action "first": the first duplicate only; "allfirst" then "allcontinue"
// (while a duplicate is reported before the last name): every later
// occurrence of a name, reported against its first occurrence. list holds
// n names of one length (list[0] is element 1). dup := 1 with first/second
// the earlier and later positions; 0 when none.
void KVCDA(Run& run, Text action, int n, const Text* list, int ignorecase, int& dup, int& first,
           int& second, Status& st);
// "p": allocate the table with n slots (at least 1); "d": free and allocate
// it again. Every slot becomes -1.
void ALLHST(Run& run, Text action, int n, Status& st);
// Frees the table if it is allocated.
void DALLHST(Run& run, Status& st);
// Probes table[1..tablesize] for key: found 1 with position the list
// position of the equal name, or found 0 with position the empty slot
// where key belongs. probes counts the steps to a next slot.
void KVHASHPR(Run& run, Text key, const Text* list, int n, int namelen, int ignorecase,
              const int* table, int tablesize, int& position, int& found, int& probes, Status& st);
// ELF hash of key up to its trimmed length, characters taken last to first,
// as a slot number 1..tablesize (0 for a table of no slots).
void KVELFHSH(Text key, int tablesize, int& slot, Status& st);

}  // namespace kv
