// Sorting and ranking: the order array, descending as the exact reverse,
// the unstable tie order of the partition step, and lists with NaN values.
#include "frame/sorting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

struct Sorted {
  std::vector<float> v;
  std::vector<int> ord;
};

Sorted sort(std::vector<float> v, int desc) {
  std::vector<int> ord(v.size(), -1);
  kv::KVQSORT(static_cast<int>(v.size()), desc, v.data(), ord.data());
  return {v, ord};
}

TEST(Sorting, SmallListsAndOrder) {
  Sorted a = sort({3, 1, 2}, 0);
  EXPECT_EQ(a.v, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(a.ord, (std::vector<int>{2, 3, 1}));
  Sorted d = sort({3, 1, 2}, 1);
  EXPECT_EQ(d.v, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(d.ord, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(sort({5}, 1).ord, (std::vector<int>{1}));
  float none = 7;
  int ord = -1;
  kv::KVQSORT(0, 0, &none, &ord);
  EXPECT_EQ(ord, -1);
  // Six values: the interchange sort alone; its exchanges move equal
  // values past each other too.
  EXPECT_EQ(sort({2, 1, 2, 1, 2, 1}, 0).ord, (std::vector<int>{2, 4, 6, 1, 5, 3}));
}

TEST(Sorting, PartitionStepFixesTheTieOrder) {
  // Seven values go through the partition first: equal values cross the
  // reference, so the order differs from a stable sort's 2 4 6 1 3 5 7.
  Sorted a = sort({2, 1, 2, 1, 2, 1, 2}, 0);
  EXPECT_EQ(a.v, (std::vector<float>{1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(a.ord, (std::vector<int>{6, 4, 2, 3, 5, 1, 7}));
  Sorted d = sort({2, 1, 2, 1, 2, 1, 2}, 1);
  EXPECT_EQ(d.ord, (std::vector<int>{7, 1, 5, 3, 2, 4, 6}));
}

TEST(Sorting, LargeListsSortAndRankLeavesInputAlone) {
  std::vector<float> v(1000);
  for (int i = 0; i < 1000; ++i)
    v[static_cast<size_t>(i)] = static_cast<float>((i * 7919) % 211) - 100.0f;
  const std::vector<float> in = v;
  std::vector<float> sorted(v.size());
  std::vector<int> ord(v.size());
  kv::KVRANK(1000, 0, v.data(), sorted.data(), ord.data());
  EXPECT_EQ(v, in);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  for (size_t k = 0; k < sorted.size(); ++k)
    EXPECT_EQ(sorted[k], in[static_cast<size_t>(ord[k] - 1)]);
  Sorted direct = sort(in, 0);
  EXPECT_EQ(direct.v, sorted);
  EXPECT_EQ(direct.ord, ord);
  // Already sorted and all-equal lists of many values.
  std::vector<float> up(500), same(500, 3.0f);
  std::iota(up.begin(), up.end(), 0.0f);
  EXPECT_EQ(sort(up, 0).v, up);
  EXPECT_EQ(sort(same, 0).v, same);
}

TEST(Sorting, NaNValuesStayWithinTheList) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int at : {0, 3, 4, 8}) {  // 4 is the first reference position of nine values
    std::vector<float> v = {5, 3, 8, 1, 9, 2, 7, 4, 6};
    v[static_cast<size_t>(at)] = nan;
    for (int desc : {0, 1}) {
      std::feclearexcept(FE_ALL_EXCEPT);
      Sorted s = sort(v, desc);
      EXPECT_EQ(std::fetestexcept(FE_INVALID), 0) << at;  // the comparisons are quiet
      std::vector<int> perm = s.ord;
      std::sort(perm.begin(), perm.end());
      std::vector<int> want(9);
      std::iota(want.begin(), want.end(), 1);
      EXPECT_EQ(perm, want) << at;
      EXPECT_EQ(std::count_if(s.v.begin(), s.v.end(), [](float x) { return std::isnan(x); }), 1);
    }
  }
  std::vector<float> all(40, nan);
  EXPECT_EQ(sort(all, 0).v.size(), 40u);
}

}  // namespace
