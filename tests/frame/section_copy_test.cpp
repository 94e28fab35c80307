// Block copies across 7 dimensions: the block's place in column-major
// storage, the order of the bound checks and their codes.
#include "frame/section_copy.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/farray.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kv::Dims7;
using kvtest::FrameRun;

// Copies blocks between arrays of up to seven dimensions and checks which elements arrive. KVEQAR
// takes the extents, the two arrays, and a start and a count per dimension; KVEQR7 and KVEQI7 copy
// whole arrays of reals and integers. A refused block leaves the target as it was and puts a code
// in the status that tells which check failed in which dimension.
TEST(SectionCopy, BlockOfASevenDimensionArray) {
  FrameRun f;
  kv::Status st;
  const Dims7 d{3, 2, 2, 2, 3, 2, 2};
  kv::RArray src, tgt;
  src.allocate({3, 2, 2, 2, 3, 2, 2});
  tgt.allocate({3, 2, 2, 2, 3, 2, 2}, -1.0f);
  // The source holds 1 to 288, each value once, and the target starts at -1. An element that lands
  // in the wrong place or is written outside the block therefore shows up.
  std::iota(src.vec().begin(), src.vec().end(), 1.0f);
  const Dims7 s{2, 1, 2, 1, 2, 2, 1}, c{2, 2, 1, 2, 2, 1, 2};
  kv::KVEQAR(f.run, d, src.data(), tgt.data(), s, c, st);
  ASSERT_TRUE(st.blank());
  int copied = 0;
  for (int i7 = 1; i7 <= 2; ++i7)
    for (int i6 = 1; i6 <= 2; ++i6)
      for (int i5 = 1; i5 <= 3; ++i5)
        for (int i4 = 1; i4 <= 2; ++i4)
          for (int i3 = 1; i3 <= 2; ++i3)
            for (int i2 = 1; i2 <= 2; ++i2)
              for (int i1 = 1; i1 <= 3; ++i1) {
                const int ix[7] = {i1, i2, i3, i4, i5, i6, i7};
                bool in = true;
                // A block covers start to start + count - 1 in each dimension, for example 2 to 3
                // in the fifth, where start and count are both 2.
                for (int k = 0; k < 7; ++k) in = in && ix[k] >= s[k] && ix[k] <= s[k] + c[k] - 1;
                const float want = in ? src(i1, i2, i3, i4, i5, i6, i7) : -1.0f;
                EXPECT_EQ(tgt(i1, i2, i3, i4, i5, i6, i7), want);
                copied += in;
              }
  // The product of the counts is 32. It guards the test's own block condition, which could
  // otherwise select too little and still match.
  EXPECT_EQ(copied, 2 * 2 * 1 * 2 * 2 * 1 * 2);
}

TEST(SectionCopy, WholeArraysOfBothTypes) {
  FrameRun f;
  kv::Status st;
  const Dims7 d{3, 2, 1, 1, 1, 1, 1};
  // Column-major order: the first index runs fastest, so the tens digit of each value is its row
  // and the units digit its column.
  const float src[6] = {11, 21, 31, 12, 22, 32};  // (1,1) (2,1) (3,1) (1,2) (2,2) (3,2)
  float tgt[6] = {};
  kv::KVEQR7(f.run, d, src, tgt, st);
  EXPECT_EQ(std::vector<float>(tgt, tgt + 6), std::vector<float>(src, src + 6));
  const int32_t isrc[6] = {1, -2, 3, -4, 5, -6};
  int32_t itgt[6] = {};
  kv::KVEQI7(f.run, d, isrc, itgt, st);
  EXPECT_EQ(std::vector<int32_t>(itgt, itgt + 6), std::vector<int32_t>(isrc, isrc + 6));
  kv::KVEQI7(f.run, d, itgt, itgt, st);  // onto itself
  EXPECT_EQ(std::vector<int32_t>(itgt, itgt + 6), std::vector<int32_t>(isrc, isrc + 6));
  EXPECT_TRUE(st.blank());
  // An extent of 0 copies nothing; a negative one fails the count check.
  int32_t untouched = 9;
  // The target is a single integer, so even one element copied by mistake would change it.
  kv::KVEQI7(f.run, Dims7{1, 1, 0, 1, 1, 1, 1}, isrc, &untouched, st);
  EXPECT_EQ(untouched, 9);
  EXPECT_TRUE(st.blank());
  kv::KVEQR7(f.run, Dims7{1, 1, 1, 1, 1, -1, 1}, src, tgt, st);
  EXPECT_EQ(st.trim(), "E--TYPE: 1  POSITION: 260");
  const std::string out = f.take();
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: KVEQAR)"), std::string::npos);
  // The whole-array routine passes the work to KVEQAR, so both names appear in the trace.
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: KVEQR7)"), std::string::npos);
}

TEST(SectionCopy, RefusedBlocks) {
  struct C {
    Dims7 d, s, c;
    const char* err;
  };
  const Dims7 one{1, 1, 1, 1, 1, 1, 1};
  // The code follows check and dimension: a bad start in dimension 3 gives 130 and in 7 gives 170,
  // a bad count in 5 gives 250, a bad end in 1 gives 310 and in 7 gives 370. A count of 0 does not
  // excuse a start of 0. In the last case start + count exceeds the int range and must still be
  // reported as an end beyond the extent.
  const C cases[] = {
      {{4, 1, 1, 1, 1, 1, 1},
       {2, 1, 1, 1, 1, 1, 1},
       {4, 1, 1, 1, 1, 1, 1},
       "E--TYPE: 1  POSITION: 310"},
      {{4, 1, 1, 1, 1, 1, 1},
       {2, 1, 1, 1, 1, 1, 1},
       {3, 1, 1, 1, 1, 1, 1},
       ""},  // ends at the extent
      {{5, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1, 1}, {3, 1, 1, 1, 1, 1, 1}, ""},
      {one, {1, 1, 0, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 130"},
      // starts are checked before counts, counts before ends
      {one, {1, 1, 1, 1, 1, 1, 0}, {-1, 1, 1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 170"},
      {one, one, {1, 1, 1, 1, -1, 1, 9}, "E--TYPE: 1  POSITION: 250"},
      {one, one, {1, 1, 1, 1, 1, 1, 2}, "E--TYPE: 1  POSITION: 370"},
      {one,
       {1, 1, 1, 1, 1, 1, 2147483647},
       {1, 1, 1, 1, 1, 1, 2147483647},
       "E--TYPE: 1  POSITION: 370"},
  };
  for (const auto& c : cases) {
    FrameRun f;
    kv::Status st;
    float src[5] = {1, 2, 3, 4, 5}, tgt[5] = {};
    kv::KVEQAR(f.run, c.d, src, tgt, c.s, c.c, st);
    EXPECT_EQ(st.trim(), c.err);
    if (*c.err) {
      EXPECT_EQ(std::vector<float>(tgt, tgt + 5), std::vector<float>(5, 0.0f));
      EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: KVEQAR)"), std::string::npos);
    } else {
      // Start 2 and count 3 fill positions 2 to 4, whether the extent is 4 or 5; the zeros around
      // them show that the neighbours stay untouched.
      EXPECT_EQ(std::vector<float>(tgt, tgt + 5), (std::vector<float>{0, 2, 3, 4, 0}));
    }
  }
  // A count of 0 in one dimension copies nothing.
  FrameRun f;
  kv::Status st;
  float src[4] = {1, 2, 3, 4}, tgt[4] = {};
  // Dimension 1 asks for four elements, but the 0 in dimension 5 makes the block empty, and that
  // is no error.
  kv::KVEQAR(f.run, Dims7{4, 1, 1, 1, 1, 1, 1}, src, tgt, Dims7{1, 1, 1, 1, 1, 1, 1},
             Dims7{4, 1, 1, 1, 0, 1, 1}, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(std::vector<float>(tgt, tgt + 4), std::vector<float>(4, 0.0f));
}

}  // namespace
