// PARVOSE8's coefficient arrays: allocation with the set sizes of the
// moment, the initial fill, refusals, freeing, and the copies to and from
// an area of the generic memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "models/parvose8/coefficient_store.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/support/model_tables.hpp"

namespace {

namespace pv = kv::parvose8;
namespace coef = kv::parvose8::coef;
namespace set = kv::parvose8::set;

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::Status st;
    support::model_room(f.run, kv::parvose8::desc::kSets, kv::parvose8::desc::kSubsets,
                        kv::parvose8::desc::kNumCoefficients, 0, st);
    ASSERT_FALSE(st.error());
    for (int s = 1; s <= kv::parvose8::desc::kNumSets; ++s) sets().SSZ(s) = 2;
  }
  kv::RVINC5& sets() { return f.run.mod<kv::RVINC5>(); }
  kvtest::FrameRun f;
  kv::Status st;
};

TEST_F(Store, ArraysTakeTheSetSizesOfTheMomentAndTheFillValue) {
  sets().SSZ(set::TRAD_COMM) = 4;
  sets().SSZ(set::OUTP_COMM) = 5;
  sets().SSZ(set::REG) = 3;
  pv::SSAL1C(f.run, coef::FIRMIMP_MKT, st);  // TRAD_COMM x set 7 x REG
  const kv::RArray& a = pv::real_coefficient(f.run, coef::FIRMIMP_MKT);
  ASSERT_TRUE(a.allocated());
  EXPECT_EQ(a.rank(), 3);
  EXPECT_EQ(a.extent(1), 4);
  EXPECT_EQ(a.extent(2), 5);
  EXPECT_EQ(a.extent(3), 3);
  for (float v : a.vec()) EXPECT_EQ(v, 0.0f);

  // Another fill value: reals take it as it is, integers truncated.
  struct Case {
    float fill;
    int32_t integer;
  };
  for (const Case& k : {Case{2.9f, 2}, Case{-2.9f, -2}, Case{3e10f, INT32_MIN}}) {
    f.run.mod<kv::RVINC4>().CSINVL = k.fill;
    pv::SSDAAC(f.run, st);
    pv::SSAL1C(f.run, coef::REGTMM, st);
    pv::SSAL1C(f.run, coef::SAM, st);
    EXPECT_EQ(pv::integer_coefficient(f.run, coef::REGTMM).flat(0), k.integer) << k.fill;
    EXPECT_EQ(pv::real_coefficient(f.run, coef::SAM).flat(0), k.fill);
  }
  EXPECT_FALSE(st.error()) << st.trim();
  EXPECT_EQ(f.take(), "");
}

TEST_F(Store, NumbersOutsideTheModelAllocateNothing) {
  st.set("W-left by an earlier call");
  for (int n : {0, 118, -1}) pv::SSAL1C(f.run, n, st);
  EXPECT_EQ(st.trim(), "W-left by an earlier call");
  EXPECT_EQ(f.take(), "");
}

TEST_F(Store, AnArrayAllocatedTwiceIsRefusedAndKeepsItsExtents) {
  pv::SSAL1C(f.run, coef::SAM, st);
  sets().SSZ(set::SAM_ACC) = 7;
  pv::SSAL1C(f.run, coef::SAM, st);
  EXPECT_EQ(st.trim(), "E-Insufficient memory");
  const std::string out = f.take();
  EXPECT_NE(out.find("Unable to allocate sufficient memory."), std::string::npos) << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: SSAL1C    )"), std::string::npos) << out;
  EXPECT_EQ(pv::real_coefficient(f.run, coef::SAM).extent(1), 2);

  // Freed, it is made again with the sizes of now.
  st.clear();
  pv::SSDAAC(f.run, st);
  EXPECT_FALSE(pv::real_coefficient(f.run, coef::SAM).allocated());
  pv::SSAL1C(f.run, coef::SAM, st);
  EXPECT_EQ(pv::real_coefficient(f.run, coef::SAM).extent(1), 7);
  EXPECT_EQ(pv::real_coefficient(f.run, coef::SAM).extent(2), 7);
}

TEST_F(Store, AnEmptySetGivesAnArrayWithoutElements) {
  sets().SSZ(set::TMM) = 0;
  pv::SSAL1C(f.run, coef::IMD, st);  // IMD over TMM
  EXPECT_FALSE(st.error());
  EXPECT_TRUE(pv::real_coefficient(f.run, coef::IMD).allocated());
  EXPECT_EQ(pv::real_coefficient(f.run, coef::IMD).size(), 0);
}

TEST_F(Store, AllocatingAllTakesOnlyTheCoefficientsOutsideThePostSimulationPart) {
  auto& c = f.run.mod<kv::RVINC1>();
  c.NUMCS = kv::parvose8::desc::kNumCoefficients;
  for (int k = 1; k <= c.NUMCS; ++k) c.CSPOSTSIM(k) = k == coef::GOVIMP_AGT ? 'y' : 'n';
  pv::SSALAC(f.run, st);
  EXPECT_FALSE(st.error());
  EXPECT_TRUE(pv::real_coefficient(f.run, coef::HOUIMP_AGT).allocated());
  EXPECT_FALSE(pv::real_coefficient(f.run, coef::GOVIMP_AGT).allocated());
  EXPECT_TRUE(pv::integer_coefficient(f.run, coef::MARGAMARG).allocated());
}

// Element (i, j, k) of coefficient 15 at place (i-1) + 2(j-1) + 6(k-1) of
// the area, the other area untouched, and back again.
TEST_F(Store, CopiesMoveTheWholeArrayInStorageOrder) {
  pv::install_copy_procedures(f.run);
  sets().SSZ(set::TRAD_COMM) = 2;
  sets().SSZ(set::OUTP_COMM) = 3;
  sets().SSZ(set::REG) = 2;
  sets().SSZ(set::AMARG) = 3;
  pv::SSAL1C(f.run, coef::FIRMIMP_MKT, st);
  pv::SSAL1C(f.run, coef::MARGAMARG, st);
  kv::RArray& a = pv::real_coefficient(f.run, coef::FIRMIMP_MKT);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 2; ++k) a(i, j, k) = static_cast<float>(100 * i + 10 * j + k);
  std::vector<float> r(20, -1.0f);
  std::vector<int32_t> n(20, -1);
  kv::SSCTRI(f.run, 15, 20, r.data(), 20, n.data(), st);
  ASSERT_FALSE(st.error()) << st.trim();
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 2; ++k)
        EXPECT_EQ(r[(i - 1) + 2 * (j - 1) + 6 * (k - 1)], 100 * i + 10 * j + k);
  EXPECT_EQ(r[12], -1.0f);
  for (int32_t v : n) EXPECT_EQ(v, -1);

  // An integer coefficient fills exactly SSZ(set::AMARG) places.
  pv::integer_coefficient(f.run, coef::MARGAMARG).vec() = {7, 8, 9};
  kv::SSCTRI(f.run, 14, 20, r.data(), 20, n.data(), st);
  EXPECT_EQ(std::vector<int32_t>(n.begin(), n.begin() + 4), (std::vector<int32_t>{7, 8, 9, -1}));

  // Back into the array: what the area holds, bit for bit.
  const float neg0 = -0.0f;
  r[0] = neg0;
  kv::SSRITC(f.run, 15, 20, r.data(), 20, n.data(), st);
  ASSERT_FALSE(st.error()) << st.trim();
  EXPECT_TRUE(std::signbit(a(1, 1, 1)));
  EXPECT_EQ(a(2, 3, 2), 232.0f);
}

TEST_F(Store, CopiesRefuseNumbersOutsideTheModel) {
  pv::install_copy_procedures(f.run);
  float r = 5.0f;
  int32_t n = 5;
  for (int c : {0, -1, kv::parvose8::desc::kNumCoefficients + 1}) {
    kv::Status s;
    kv::SSRITC(f.run, c, 1, &r, 1, &n, s);
    EXPECT_EQ(s.trim(), "E-Unexpected CSNO") << c;
    EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: SSRITC    )"), std::string::npos);
  }
  EXPECT_EQ(r, 5.0f);
  EXPECT_EQ(n, 5);
  // The last coefficient, SAM20, is not the error.
  sets().SSZ(set::ASAM_ACC) = 1;
  pv::SSAL1C(f.run, coef::SAM20, st);
  ASSERT_EQ(coef::SAM20, kv::parvose8::desc::kNumCoefficients);
  kv::SSCTRI(f.run, coef::SAM20, 1, &r, 1, &n, st);
  EXPECT_FALSE(st.error()) << st.trim();
  EXPECT_EQ(r, 0.0f);
}

// The callers guarantee room and an allocated array; a breach is an
// internal error rather than a write outside the area.
TEST_F(Store, CopiesRefuseAnAreaSmallerThanTheArray) {
  pv::install_copy_procedures(f.run);
  pv::SSAL1C(f.run, coef::HOUIMP_MKT, st);  // 2 x 2
  std::vector<float> r(3, 9.0f);
  int32_t n = 0;
  kv::SSCTRI(f.run, 16, 3, r.data(), 1, &n, st);
  EXPECT_TRUE(st.error());
  EXPECT_EQ(r, std::vector<float>(3, 9.0f));
  st.clear();
  kv::SSCTRI(f.run, 17, 10, r.data(), 1, &n, st);  // never allocated
  EXPECT_TRUE(st.error());
}

}  // namespace
