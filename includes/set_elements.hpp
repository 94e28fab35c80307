// Looking up element names of the sets in the element-name store.
#pragma once

#include <string>
#include <unordered_map>

#include "core/fixed_text.hpp"
#include "core/run.hpp"

namespace kv {

// Set s is a set of the tables with a known size whose names lie within
// the element store.
bool names_in_store(Run& run, int s);

// Position (1-based) within set s of the element named nm, compared
// without regard to case and trailing blanks; 0 when it is not there.
int element_position(Run& run, int s, Text nm);

// The element names of set s by name, for many look-ups in a row: the
// answers of element_position while the set's names stay as they were
// when the index was made.
class SetNameIndex {
 public:
  SetNameIndex(Run& run, int s);
  int position(Text nm) const;

 private:
  // A name in the form that equal names share: lower case, no trailing
  // blanks.
  static std::string key(Text nm);
  std::unordered_map<std::string, int> first_;  // key -> first position
};

}  // namespace kv
