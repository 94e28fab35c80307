// The model's regional and commodity slices as data. A table X held over
// the regions (or the commodities) gets a coefficient of its own for each
// of the first twenty regions (ten commodities): slice n holds the part of
// X that belongs to element n of the slice set. Each slice is made by two
// formulas: the temporary X_t keeps that element's values and +0.0
// elsewhere, then the slice sums X_t over the slice set. A family is one
// such table; its routines and statements are numbered from those of its
// first slice, two per slice: the temporary routine of slice n is
// routine1 + 2(n - first), its slice routine the next, and so their
// statements.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "generated/tessarex_description.hpp"

namespace kv::tessarex {

struct SliceFamily {
  std::string_view name;    // the table's name ("GDPCOMP")
  int source = 0;           // the table
  int temp = 0;             // its temporary X_t
  int slice1 = 0;           // the array of slice 1; slice n is slice1 + n - 1
  int first = 0, last = 0;  // the slices of the family (of at most 20 regions, 10 commodities)
  int rdim = 0;             // the temporary's dimension over the slice set (0 first)
  // For each dimension of the source, the temporary's dimension whose index
  // it takes; the source's dimension indexed by the slice set's position
  // goes through subset `subset` when the source is held over the set that
  // contains the slice set (0: the source is held over the slice set).
  std::array<int, 5> from{};
  int subset = 0;
  int routine1 = 0;  // the temporary routine of slice `first` (S000nn)
  // A family whose slice pair is split between two groups of statement
  // routines: this row ends with the temporary of slice `last` (its sum is
  // the next row's), or begins with the sum of slice `first` (its
  // temporary is the previous row's). Both rows number from slice `first`
  // of their own as above.
  bool ends_with_temporary = false;
  bool begins_with_sum = false;
  // Whether the member (slice n, temporary or sum) is this row's.
  bool holds(int n, bool temporary) const {
    if (n < first || n > last) return false;
    if (n == last && !temporary && ends_with_temporary) return false;
    return !(n == first && temporary && begins_with_sum);
  }
};

// Every family, gathered from the groups of statement routines that hold
// them (each group's file lists its own).
const std::vector<SliceFamily>& slice_families();
std::vector<SliceFamily> slice_families_m01_m05();
std::vector<SliceFamily> slice_families_m06_m15();
std::vector<SliceFamily> slice_families_m16_m23();
std::vector<SliceFamily> slice_families_m24_m35();

// A member of a family: the temporary routine or the slice routine of
// slice n.
struct SliceMember {
  const SliceFamily* family = nullptr;
  int slice = 0;
  bool temporary = true;
  int routine() const {
    return family->routine1 + 2 * (slice - family->first) + (temporary ? 0 : 1);
  }
  // Its statement: that of its FORMULA line in the description.
  int statement() const {
    const int r = routine();
    return r >= 1 && r <= desc::kNumFormulas ? desc::kFormulas[static_cast<size_t>(r - 1)].statement
                                             : 0;
  }
  int target() const { return temporary ? family->temp : family->slice1 + slice - 1; }
  int reads() const { return temporary ? family->source : family->temp; }
};

// The member that formula routine r carries out, if any.
std::optional<SliceMember> slice_member(int routine);

}  // namespace kv::tessarex
