// Work-file swaps of the accuracy summary and the multi-step solutions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/work_file_swaps.hpp"
#include "tables_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

class WorkFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = support::temp_folder("tables_wk");
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Replace;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(q.run, 61, dir + "/mv.wk", s), 0);
    ASSERT_EQ(kv::fl_open(q.run, 62, dir + "/ms.wk", s), 0);
    auto& w = q.run.mod<kv::QGMEMWF>();
    w.MVWKUN = 61;
    w.MSTSOLWKUN = 62;
  }
  void TearDown() override {
    kv::fl_close(q.run, 61);
    kv::fl_close(q.run, 62);
    std::filesystem::remove_all(dir);
  }
  tablestest::Quiet q;
  std::string dir;
  kv::Status st;
};

TEST_F(WorkFiles, AccuracySummaryRoundTrip) {
  q.run.mod<kv::QGMEMWF>().USEMVWK = true;
  auto& m = q.run.mod<kv::RVINC5>();
  kv::ALLMV(q.run, 3, st);
  m.TNUMMV = 2;
  for (int k = 1; k <= 2; ++k) {
    m.MVMAXP(k) = 1.5f * k;
    m.MVMEAC(k) = -0.25f * k;
    m.MVSINT(k) = 10 + k;
    m.MVXTPC(k) = k == 1 ? 'a' : 'b';
  }
  kv::QGWDMV(q.run, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_FALSE(m.MVMAXP.allocated());
  EXPECT_EQ(m.DIMMV, 3);  // the capacity keeps its value while parked
  m.TNUMMV = 5;           // overwritten by the counts read back
  kv::QGARMV(q.run, 1, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_EQ(m.DIMMV, 5);
  EXPECT_EQ(m.TNUMMV, 2);
  EXPECT_EQ(m.MVMAXP(2), 3.0f);
  EXPECT_EQ(m.MVMEAC(1), -0.25f);
  EXPECT_EQ(m.MVSINT(2), 12);
  EXPECT_EQ(m.MVXTPC(2), 'b');
}

TEST_F(WorkFiles, EmptySummaryAndSwitchedOff) {
  auto& m = q.run.mod<kv::RVINC5>();
  kv::ALLMV(q.run, 1, st);
  m.TNUMMV = 0;
  q.run.mod<kv::QGMEMWF>().USEMVWK = true;
  kv::QGWDMV(q.run, st);
  kv::QGARMV(q.run, 1, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_EQ(m.TNUMMV, 0);
  EXPECT_EQ(m.DIMMV, 1);
  // Off: nothing is written or read, the group is still re-created.
  q.run.mod<kv::QGMEMWF>().USEMVWK = false;
  m.TNUMMV = 4;
  kv::QGARMV(q.run, 1, st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(m.DIMMV, 4);
  EXPECT_EQ(m.TNUMMV, 4);
}

TEST_F(WorkFiles, MultiStepSolutions) {
  q.run.mod<kv::QGMEMWF>().USEMSTSOLWK = true;
  auto& m = q.run.mod<kv::RVINC5>();
  m.MMSBT = 0;
  m.DMSTSL = 2;
  m.MBNCOL = 3;
  kv::ALL_MSTSOL(q.run, 3, st);
  for (int i = 1; i <= 3; ++i) {
    m.MSTSOL(i, 1, 1) = static_cast<float>(i);
    m.MSTSOL(i, 1, 2) = static_cast<float>(10 * i);
  }
  kv::QGWDMSTSOL(q.run, 3, 0, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_EQ(m.DIM1_MSTSOL, 1);
  EXPECT_EQ(m.MSTSOL.size(), 2);
  int C = 0;
  kv::QGARMSTSOL(q.run, 1, C, 0, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_EQ(C, 3);
  EXPECT_EQ(m.DIM1_MSTSOL, 3);
  EXPECT_EQ(m.MSTSOL(3, 1, 1), 3.0f);
  EXPECT_EQ(m.MSTSOL(2, 1, 2), 20.0f);
}

// With the display flag set, both routines list the first DMSTSL x QBCOL x
// (MMSBT + 1) values in storage order through the listing the run gives.
std::vector<float> listed;
TEST_F(WorkFiles, MultiStepSolutionsListedWhenAsked) {
  q.run.mod<kv::QGMEMWF>().SHOWVALUES = [](kv::Run&, const float* v, int n, kv::Status&) {
    listed.assign(v, v + n);
  };
  auto& m = q.run.mod<kv::RVINC5>();
  m.MMSBT = 0;
  m.DMSTSL = 2;
  m.MBNCOL = 3;
  kv::ALL_MSTSOL(q.run, 3, st);
  for (int64_t i = 0; i < m.MSTSOL.size(); ++i) m.MSTSOL.data()[i] = static_cast<float>(i + 1);
  kv::QGWDMSTSOL(q.run, 2, 1, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_EQ(listed, (std::vector<float>{1, 2, 3, 4}));
  listed.clear();
  int C = 2;
  kv::QGARMSTSOL(q.run, 0, C, 1, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_EQ(listed, (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(WorkFiles, ReadWithoutWriteFails) {
  q.run.mod<kv::QGMEMWF>().USEMVWK = true;
  kv::QGARMV(q.run, 1, st);
  EXPECT_TRUE(st.error());
  EXPECT_NE(q.out.str().find("QGARMV"), std::string::npos);
}

}  // namespace
