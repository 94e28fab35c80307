// The model's regional and commodity slices as data. A table X held over
// the regions (or the commodities) gets a coefficient of its own for each
// of the first twenty regions (ten commodities): slice n holds the part of
// X that belongs to element n of the slice set. Each slice is made by two
// formulas: the temporary X_t keeps that element's values and +0.0
// elsewhere, then the slice sums X_t over the slice set. A family is one
// such table, a family line of the description: its slices' coefficients
// and the formula routines of each slice's pair come from that line's
// entry of the description's header.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "generated/tessarex_description.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex {

struct SliceFamily {
  int family = 0;           // its family line (family::NAME)
  int source = 0;           // the table
  int temp = 0;             // its temporary X_t
  int first = 0, last = 0;  // the slices of the family (of at most 20 regions, 10 commodities)
  int rdim = 0;             // the temporary's dimension over the slice set (0 first)
  // For each dimension of the source, the temporary's dimension whose index
  // it takes; the source's dimension indexed by the slice set's position
  // goes through subset `subset` when the source is held over the set that
  // contains the slice set (0: the source is held over the slice set).
  std::array<int, 5> from{};
  int subset = 0;
  // A family whose slice pair is split between two groups of statement
  // routines: this row ends with the temporary of slice `last` (its sum is
  // the next row's), or begins with the sum of slice `first` (its
  // temporary is the previous row's).
  bool ends_with_temporary = false;
  bool begins_with_sum = false;
  const desc::Family& line() const { return desc::kFamilies[static_cast<size_t>(family - 1)]; }
  std::string_view name() const { return line().name; }
  // The coefficient of slice n.
  int slice(int n) const { return line().slices[static_cast<size_t>(n - 1)].coefficient; }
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
std::vector<SliceFamily> slice_families_accounts();
std::vector<SliceFamily> slice_families_trade_disposition();
std::vector<SliceFamily> slice_families_structure();
std::vector<SliceFamily> slice_families_rates();

// The rows of every family's temporary and slice routines, each run by
// `kernel` (which finds its member by its routine: slice_member).
std::vector<FormulaRow> family_rows(FormulaKernel kernel);

// A member of a family: the temporary routine or the slice routine of
// slice n.
struct SliceMember {
  const SliceFamily* family = nullptr;
  int slice = 0;
  bool temporary = true;
  // Its formula routine: the FORMULA of the slice in the description, or
  // that of the work array just before it (0: none).
  int routine() const {
    const desc::FamilySlice& s = family->line().slices[static_cast<size_t>(slice - 1)];
    return temporary ? s.work_routine : s.slice_routine;
  }
  // Its statement: that of its FORMULA line in the description.
  int statement() const {
    const int r = routine();
    return r >= 1 && r <= desc::kNumFormulas ? desc::kFormulas[static_cast<size_t>(r - 1)].statement
                                             : 0;
  }
  int target() const { return temporary ? family->temp : family->slice(slice); }
  int reads() const { return temporary ? family->source : family->temp; }
};

// The member that formula routine r carries out, if any.
std::optional<SliceMember> slice_member(int routine);

}  // namespace kv::tessarex
