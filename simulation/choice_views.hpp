// Views shared by the routines that choose components of variables: a
// component pointer list, an array of one mark per component, the
// variables a choice is made over, their argument tables, and the optional
// order list of the variables chosen. Components of all variables of a list
// are numbered one after another (variable v's component j is overall
// position offset(v) + j). Arrays are 1-based: element k of a view is
// p[k - 1].
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/fixed_text.hpp"
#include "hafile/hafile.hpp"

namespace kv {

// A component pointer list over n variables: per variable 0 (none), its
// number of components (all) or the number of its components listed; the
// entries of the partly listed variables in variable order; the number of
// entries in use.
struct PointerList {
  int32_t* counts = nullptr;   // counts[1..n]
  int32_t* entries = nullptr;  // room for cap entries
  int32_t* total = nullptr;    // entries in use
  int cap = 0;                 // room of entries
  Text capname = " ";          // the capacity's name in reports
  int32_t& count(int v) const { return counts[v - 1]; }
  int32_t& entry(int64_t k) const { return entries[k - 1]; }
};

// A pointer list that owns its arrays.
struct PointerStore {
  std::vector<int32_t> counts, entries;
  int32_t total = 0;
  int cap = 0;
  std::string capname;
  PointerStore(int n, int room, std::string name = "MMLIST")
      : counts(static_cast<size_t>(n > 0 ? n : 1), 0),
        entries(static_cast<size_t>(room > 0 ? room : 1), 0),
        cap(room),
        capname(std::move(name)) {}
  PointerList view() { return {counts.data(), entries.data(), &total, cap, Text(capname)}; }
};

// One character per component: the mark of overall position c is element
// base + c of the array of size elements.
struct Marks {
  char* p = nullptr;
  int size = 0;
  int base = 0;
  char& at(int64_t c) const { return p[base + c - 1]; }
  bool holds(int64_t first, int64_t last) const { return base + first >= 1 && base + last <= size; }
};

// The variables a choice is made over: names (15 characters), components
// per variable, each variable's offset, the eligibility and choice marks,
// the eligible count and the chosen count of each variable.
struct ChoiceSpace {
  int N = 0;
  CStrs names;
  const int32_t* ncomp = nullptr;  // ncomp[1..N]
  const int32_t* offsets = nullptr;
  Marks elig;
  Marks choice;
  const int32_t* eligible = nullptr;
  int32_t* chosen = nullptr;
  int nc(int v) const { return ncomp[v - 1]; }
  int off(int v) const { return offsets[v - 1]; }
  int elig_count(int v) const { return eligible[v - 1]; }
  int32_t& chosen_count(int v) const { return chosen[v - 1]; }
  Text name(int v) const { return Text(names.at(v), names.elen); }
};

// The argument tables of a list of variables: argument counts and the
// argument set numbers, variable v's after those of variables 1 to v - 1.
struct VarArgs {
  int n = 0;                      // entries
  const int32_t* nind = nullptr;  // nind[1..n]
  int stnsize = 0;
  const int32_t* stn = nullptr;  // stn[1..stnsize]
  int args(int v) const { return nind[v - 1]; }
  int set(int64_t k) const { return stn[k - 1]; }
};

// The variables that received components, in the order they were chosen.
struct OrderList {
  int on = 0;
  int cap = 0;
  int32_t* nums = nullptr;  // nums[1..cap]
  int* count = nullptr;
};

// Where a list of nominated component numbers stands: entries base + 1 to
// base + count of arr.
struct Nominated {
  const int32_t* arr = nullptr;
  int base = 0;
  int count = 0;
  int at(int j) const { return arr[base + j - 1]; }
};

}  // namespace kv
