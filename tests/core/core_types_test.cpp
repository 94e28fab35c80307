#include <gtest/gtest.h>

#include "core/farray.hpp"
#include "core/fixed_text.hpp"
#include "core/le_bytes.hpp"
#include "core/run.hpp"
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
}  // namespace

TEST(RunObject, FreshModulesPerRun) {
  kv::Run a;
  a.mod<DemoModule>().value = 7;
  kv::Run b;
  EXPECT_EQ(b.mod<DemoModule>().value, 42);
  EXPECT_EQ(a.mod<DemoModule>().value, 7);
}
