// Allocation of the Command-file store.
#include <gtest/gtest.h>

#include "cmdfile_fixture.hpp"
#include "modules/command_store.hpp"

namespace {

TEST(CommandStore, CreateReCreateAndRefuse) {
  cmtest::CmRun r;
  // Action 'd' releases the present store and allocates one of the new size in the same call, so
  // it needs a store to exist, while 'p' needs that none does. The status is cleared after each
  // expected refusal so that the next call starts without an error.
  kv::KVALCM(r.run, 'd', 2, 2, r.st);  // nothing to release yet
  EXPECT_EQ(r.st.trim(), "E-Deallocation error");
  r.st.clear();
  kv::KVALCM(r.run, 'p', 1, 1, r.st);
  ASSERT_TRUE(r.st.ok());
  kv::KVALCM(r.run, 'p', 1, 1, r.st);  // exists already
  EXPECT_EQ(r.st.trim(), "E-Insufficient memory");
  r.st.clear();
  kv::KVALCM(r.run, 'd', 3, 40, r.st);
  ASSERT_TRUE(r.st.ok());
  const auto& cm = r.cm();
  EXPECT_EQ(cm.MMCM, 3);
  EXPECT_EQ(cm.MMCMCH, 40);
  EXPECT_EQ(cm.CMST.size(), 3);
  EXPECT_EQ(cm.CMEN.size(), 3);
  EXPECT_EQ(cm.CMCH.size(), 40);
  kv::KVALCM(r.run, '?', 3, 40, r.st);
  EXPECT_EQ(r.st.trim(), "E-Unexpected ACTION");
  EXPECT_NE(r.out.str().find("A fatal error has occurred"), std::string::npos);
}

}  // namespace
