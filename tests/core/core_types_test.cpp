#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/farray.hpp"
#include "core/fixed_text.hpp"
#include "core/le_bytes.hpp"
#include "core/run.hpp"
#include "core/sanitizers.hpp"
#include "core/status.hpp"

using namespace kv;

TEST(FixedText, TrimmedLengthAndPadding) {
  EXPECT_EQ(QBSLL(Text("abc  ")), 3);
  EXPECT_EQ(QBSLL(Text("     ")), 1);
  EXPECT_EQ(QBSLL(Text("", 0)), 0);
  FixedStr<6> f("abcdefgh");
  EXPECT_EQ(f.str(), "abcdef");
  f = "ab";
  EXPECT_EQ(f.str(), "ab    ");
  EXPECT_TRUE(f == "ab");
  EXPECT_TRUE(eq_fixed(Text("ab"), Text("ab   ")));
  EXPECT_FALSE(eq_fixed(Text("ab"), Text("abc")));
  EXPECT_TRUE(eq_fixed_nocase(Text("AbC"), Text("abc ")));
}

TEST(StatusString, FirstCharacterDecides) {
  Status st;
  EXPECT_FALSE(st.error());
  st.set("W-Warning in TSTEQC");
  EXPECT_FALSE(st.error());
  EXPECT_TRUE(st.warning());
  st.set(std::string(100, 'E'));
  EXPECT_TRUE(st.error());
  EXPECT_EQ(st.str().size(), 70u);
}

TEST(FArrayTest, ColumnMajorAndGrowKeepsValues) {
  RArray a({2, 3});
  a(2, 1) = 5.0f;
  a(1, 3) = 7.0f;
  EXPECT_EQ(a.flat(1), 5.0f);
  EXPECT_EQ(a.flat(4), 7.0f);
  a.resize({4, 4});
  EXPECT_EQ(a(2, 1), 5.0f);
  EXPECT_EQ(a(1, 3), 7.0f);
  EXPECT_EQ(a(4, 4), 0.0f);
  IArray z({0});
  EXPECT_EQ(z.size(), 0);
  FArray<int32_t> seven({1, 2, 1, 2, 1, 2, 2}, 9);
  EXPECT_EQ(seven(1, 2, 1, 2, 1, 2, 2), 9);
  EXPECT_EQ(seven.size(), 16);
}

// Elements made without a value are zero wherever they are made, also
// over storage that held other values (a vector shrunk and grown again in
// its own capacity); a large array with the fill 0 reads as zero, and one
// allocated again over a used area gets its fill.
TEST(FArrayTest, ElementsMadeWithoutAValueAreZero) {
  RArray a({1000});
  a.fill(7.0f);
  ArrayVec<float>& v = a.vec();
  v.resize(10);
  v.resize(1000);
  EXPECT_EQ(std::count(v.begin(), v.end(), 0.0f), 990);
  v.clear();
  v.emplace_back();
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(ArrayVec<int32_t>(5), std::vector<int32_t>(5, 0));
  const int64_t big = int64_t{3} << 20;  // 12 MB of reals: fresh pages
  RArray b({big});
  EXPECT_EQ(std::count(b.vec().begin(), b.vec().end(), 0.0f), big);
  b.fill(3.0f);
  b.allocate({big});
  EXPECT_EQ(std::count(b.vec().begin(), b.vec().end(), 0.0f), big);
  b.allocate({big}, 2.0f);
  EXPECT_EQ(std::count(b.vec().begin(), b.vec().end(), 2.0f), big);
  b.vec().resize(10);
  b.vec().resize(big);
  EXPECT_EQ(std::count(b.vec().begin() + 10, b.vec().end(), 0.0f), big - 10);
  // A small array allocated again in its own storage: the fill 0 clears
  // what was there, and a fill of -0.0 keeps its sign.
  RArray s({100});
  s.fill(5.0f);
  s.allocate({100});
  EXPECT_EQ(std::count(s.vec().begin(), s.vec().end(), 0.0f), 100);
  EXPECT_FALSE(std::signbit(s.flat(1)));
  s.allocate({100}, -0.0f);
  EXPECT_EQ(std::count_if(s.vec().begin(), s.vec().end(),
                          [](float x) { return std::signbit(x) && x == 0.0f; }),
            100);
}

TEST(LittleEndian, Int4Real4) {
  unsigned char b[4];
  put_int4(b, -2);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[3], 0xFF);
  EXPECT_EQ(get_int4(b), -2);
  put_real4(b, 1.0f);
  EXPECT_EQ(b[3], 0x3F);
  EXPECT_EQ(b[2], 0x80);
  EXPECT_EQ(get_real4(b), 1.0f);
}

namespace {
struct DemoModule {
  int value = 42;
};

// Modules that note when they go.
std::vector<int>* gone = nullptr;
struct GoesSecond {
  ~GoesSecond() { gone->push_back(2); }
};
struct GoesFirst {
  ~GoesFirst() { gone->push_back(1); }
};
}  // namespace

// A run's modules go in the order they were first asked for, whatever
// order the program numbered their types in.
TEST(RunObject, ModulesGoInTheOrderFirstAskedFor) {
  std::vector<int> order;
  gone = &order;
  {
    kv::Run r;
    r.mod<GoesFirst>();
    r.mod<GoesSecond>();
    r.mod<GoesFirst>();
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  gone = nullptr;
}

TEST(RunObject, FreshModulesPerRun) {
  kv::Run a;
  a.mod<DemoModule>().value = 7;
  kv::Run b;
  EXPECT_EQ(b.mod<DemoModule>().value, 42);
  EXPECT_EQ(a.mod<DemoModule>().value, 7);
}

// Arrays made while a SharedAreaScope lives lie one after the other in the
// shared area, read as zero or hold their fill, never overlap, and the
// area goes back to the system with the last of them; arrays made outside
// it do not go there.
TEST(FArrayTest, ArraysMadeTogetherShareOneArea) {
  const int64_t big = int64_t{3} << 20;  // 12 MB
  std::vector<RArray> r(4);
  IArray i;
  {
    SharedAreaScope together;
    if (!SharedAreaScope::active()) GTEST_SKIP() << "no shared area in this build";
    r[0].allocate({10});
    r[1].allocate({big});
    r[2].allocate({1000}, 2.5f);
    i.allocate({7, 3}, 9);
    r[3].allocate({big}, -1.0f);
  }
  RArray outside({1000});
  EXPECT_FALSE(area_holds(outside.data()));
  const std::vector<std::pair<const void*, int64_t>> places = {{r[0].data(), 40},
                                                               {r[1].data(), 4 * big},
                                                               {r[2].data(), 4000},
                                                               {i.data(), 84},
                                                               {r[3].data(), 4 * big}};
  for (size_t k = 0; k < places.size(); ++k) {
    EXPECT_TRUE(area_holds(places[k].first)) << k;
    if (k > 0) {
      const auto* before = static_cast<const char*>(places[k - 1].first);
      EXPECT_GE(static_cast<const char*>(places[k].first), before + places[k - 1].second) << k;
    }
  }
  EXPECT_EQ(std::count(r[0].vec().begin(), r[0].vec().end(), 0.0f), 10);
  EXPECT_EQ(std::count(r[1].vec().begin(), r[1].vec().end(), 0.0f), big);
  EXPECT_EQ(std::count(r[2].vec().begin(), r[2].vec().end(), 2.5f), 1000);
  EXPECT_EQ(std::count(i.vec().begin(), i.vec().end(), 9), 21);
  EXPECT_EQ(std::count(r[3].vec().begin(), r[3].vec().end(), -1.0f), big);
  // Written whole, each keeps its own values.
  for (size_t k = 0; k < r.size(); ++k) r[k].fill(static_cast<float>(k + 1));
  i.fill(-3);
  for (size_t k = 0; k < r.size(); ++k)
    EXPECT_EQ(std::count(r[k].vec().begin(), r[k].vec().end(), static_cast<float>(k + 1)),
              r[k].size())
        << k;
  EXPECT_EQ(std::count(i.vec().begin(), i.vec().end(), -3), 21);
  // Made again in its own place, an array gets its fill.
  {
    SharedAreaScope together;
    r[2].allocate({1000});
  }
  EXPECT_EQ(std::count(r[2].vec().begin(), r[2].vec().end(), 0.0f), 1000);
  const void* first = r[0].data();
  for (RArray& a : r) a.deallocate();
  EXPECT_TRUE(area_holds(first));  // the integer array still lives there
  i.deallocate();
  EXPECT_FALSE(area_holds(first));
}

// Arrays freed and made again in the shared area, over and over with
// changing sizes, take the space the freed ones left: the area's extent
// stays within a bound of what lives at once, and each array made again
// reads as zero or holds its fill, whatever the freed one held.
TEST(FArrayTest, SharedAreaReusesTheSpaceOfFreedArrays) {
  SharedAreaScope together;
  if (!SharedAreaScope::active()) GTEST_SKIP() << "no shared area in this build";
  RArray keep({16});  // the area lives on between the cycles
  const size_t before = area_extent();
  std::vector<RArray> r(4);
  IArray i;
  const int64_t most = 3000;  // elements of an array at most
  for (int cycle = 0; cycle < 300; ++cycle) {
    for (size_t k = 0; k < r.size(); ++k) {
      const int64_t n = 500 + (cycle * 37 + static_cast<int64_t>(k) * 811) % (most - 500);
      if (k == 2)
        r[k].allocate({n}, 1.5f);
      else
        r[k].allocate({n});
      ASSERT_TRUE(area_holds(r[k].data()));
      const float want = k == 2 ? 1.5f : 0.0f;
      ASSERT_EQ(std::count(r[k].vec().begin(), r[k].vec().end(), want), n) << cycle << " " << k;
      r[k].fill(-7.0f);
    }
    i.allocate({1 + cycle % 50, 3});
    ASSERT_EQ(std::count(i.vec().begin(), i.vec().end(), 0), i.size()) << cycle;
    i.fill(5);
    if (cycle % 3 == 0) r[1].deallocate();
  }
  // Four arrays and a small one live at once, 4 * 3000 * 4 bytes at most;
  // what the cycles took beyond that is the free runs' fragments.
  const size_t live_most = 4 * most * sizeof(float) + 50 * 3 * sizeof(int32_t);
  EXPECT_LE(area_extent() - before, 3 * live_most);
  // Places that live together never overlap.
  for (size_t k = 0; k < r.size(); ++k)
    for (size_t m = k + 1; m < r.size(); ++m) {
      if (r[k].size() == 0 || r[m].size() == 0) continue;
      const float* a = r[k].data();
      const float* b = r[m].data();
      EXPECT_TRUE(a + r[k].size() <= b || b + r[m].size() <= a) << k << " " << m;
    }
}

// Under the address checker the model's arrays, made together as the
// coefficient store makes them, are each checked on their own: a write one
// element past an array's end is reported, whichever compiler built it.
TEST(FArrayTest, AWritePastAnArrayIsFoundUnderTheAddressChecker) {
#ifndef KV_ADDRESS_SANITIZER
  GTEST_SKIP() << "no address checker in this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SharedAreaScope together;
        RArray a({10});
        RArray b({10});
        float* volatile past = a.data() + a.size();
        *past = 1.0f;
      },
      "AddressSanitizer: heap-buffer-overflow");
#endif
}
