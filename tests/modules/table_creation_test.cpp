// Creation of the model tables from the counts of the Auxiliary Statement file.
#include <gtest/gtest.h>

#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/table_creation.hpp"
#include "tables_fixture.hpp"

namespace {

kv::AxsCounts counts() {
  kv::AxsCounts c;
  c.NUMIG = 7;
  c.NCSRIG = 12;
  c.NCSMVC = 0;
  c.NUMST = 4;
  c.NUMSS = 2;
  c.NUMCS = 0;
  c.NUMWR = 2;
  c.NUMTR = 0;
  c.NUMRD = 3;
  c.NUMFL = 2;
  c.NUMVC = 9;
  c.NUMEQ = 5;
  c.NVCSTN = 11;
  return c;
}

TEST(TableCreation, CapacitiesFromTheCounts) {
  tablestest::Quiet q;
  kv::ExtraCounts x;
  x.NEXST = 1;
  x.NEXWR = 2;
  x.NEXDS = 1;
  x.NEXFL = 1;
  x.NEXIG = 5;
  kv::Status st;
  kv::create_model_tables(q.run, counts(), x, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  const auto& m = q.run.mod<kv::RVINC1>();
  const auto& t = q.run.mod<kv::RVINC5>();
  EXPECT_EQ(t.MMNIG, 7 + 5 + 100);
  EXPECT_EQ(t.DCSRIG, 12 + 2 + 2 + 1);
  EXPECT_EQ(t.MMNST, 4 + 1 + 50);
  EXPECT_EQ(t.MMNSS, 2 + 50);
  EXPECT_EQ(t.MMNWR, 4);
  EXPECT_EQ(t.MMNTR, 1);  // raised to 1
  EXPECT_EQ(t.MMNFL, 2 + 1 + 3);
  EXPECT_EQ(m.MMNCS, 1);  // no coefficients: capacity 1, count 0
  EXPECT_EQ(m.NUMCS, 0);
  EXPECT_EQ(m.CSPOS.size(), 1);
  EXPECT_EQ(m.DCSMVC, 1);
  EXPECT_EQ(m.MMNRD, 3);
  // Program flag 2 zero: variables and equations get capacity 1.
  EXPECT_EQ(m.MMNVC, 1);
  EXPECT_EQ(m.DVCSTN, 1);
  EXPECT_EQ(m.MMNEQ, 1);
  EXPECT_EQ(m.NUMVC, 0);
  EXPECT_EQ(t.NUMST, 4);
}

TEST(TableCreation, ModelWithEquations) {
  tablestest::Quiet q;
  auto c = counts();
  c.PGFLAG[1] = 1;
  kv::Status st;
  kv::create_model_tables(q.run, c, {}, st);
  ASSERT_TRUE(st.ok());
  const auto& m = q.run.mod<kv::RVINC1>();
  EXPECT_EQ(m.MMNVC, 9);
  EXPECT_EQ(m.VCNIND.size(), 10);
  EXPECT_EQ(m.DVCSTN, 11);
  EXPECT_EQ(m.MMNEQ, 5);
  EXPECT_EQ(m.NUMVC, 9);
  EXPECT_EQ(m.DCVCSN, 1);  // no simulation: packed lists of capacity 1
}

}  // namespace
