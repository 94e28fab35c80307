// Looking up element names of the sets in the element-name store.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Set s is a set of the tables with a known size whose names lie within
// the element store.
bool names_in_store(Run& run, int s);

// Position (1-based) within set s of the element named nm, compared
// without regard to case and trailing blanks; 0 when it is not there.
int element_position(Run& run, int s, Text nm);

// Element names by name, entered one by one: each name is found among
// those entered before it in about constant time, compared as the store
// compares them (without regard to case and trailing blanks).
class NameIndex {
 public:
  // Room for about n names before the table grows.
  explicit NameIndex(size_t n = 0);
  // Enters nm at the next position (from 1): 0 when no equal name is
  // there, else the position of the first equal one, which look-ups keep
  // finding (the new position is then found by none).
  int add(Text nm);
  // The position of the name equal to nm; 0 when none.
  int position(Text nm) const;
  int size() const { return count_; }  // the positions entered

 private:
  static constexpr int kWidth = 12;  // the width of a name in the store
  // nm in the form that equal names share, lower case and blank-padded to
  // kWidth, into k; false when nm is longer than kWidth without its
  // trailing blanks (no name of the store equals it).
  static bool key(Text nm, char* k);
  static uint32_t hash(const char* k);
  // The slot holding the key k of hash h, or the free slot where it belongs.
  size_t slot(const char* k, uint32_t h) const;
  void grow();
  std::vector<char> keys_;  // the names as key gives them, kWidth bytes each, by position
  // Open addressing, a power of two of slots: the hash of a name in the
  // high half, its position (from 1) in the low half; 0 free.
  std::vector<uint64_t> slots_;
  int count_ = 0;  // the positions entered
};

// The element names of set s by name, for many look-ups in a row: the
// answers of element_position while the set's names stay as they were
// when the index was made.
class SetNameIndex {
 public:
  SetNameIndex(Run& run, int s);
  int position(Text nm) const { return names_.position(nm); }

 private:
  NameIndex names_;
};

// The place (from first) of the name nm (cut or padded to 12) among the
// records first .. first+count-1 of the element file on unit, as the first
// record holding it; 0 when none. The records' names are kept by name
// while none of them is written, so that look-ups in a row take about
// constant time each.
int element_file_place(Run& run, int unit, Text nm, int first, int count, Status& st);
// Records first .. first+count-1 of the element file on unit are written
// (or are about to be): what was kept of them goes.
void element_file_written(Run& run, int unit, int first, int count);
// The element file on unit goes (or changes whole): what was kept of it goes.
void element_file_gone(Run& run, int unit);

}  // namespace kv
