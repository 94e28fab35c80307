// Memory probe: the search brackets the largest allocatable amount within
// ten megabytes, reports it, and keeps an earlier status on a failed free.
#include <gtest/gtest.h>

#include "startup/memory_probe.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace {

using kv::Status;
using startuptest::Startup;

// The limits and requests in the tests are counts of reals, so dividing a count by this gives the
// figure in megabytes that KVHMEM returns.
constexpr long long kMb = 262144;  // reals in one megabyte

TEST_F(Startup, ProbeFindsTheLimitWithinTenMegabytes) {
  // The limits stand for 100, 1.5 and 5000 megabytes; 3 * kMb / 2 is 393216 reals, a limit that is
  // no whole number of megabytes.
  for (long long limit : {100 * kMb, 3 * kMb / 2, 5000 * kMb}) {
    std::vector<long long> tried;
    run.mod<kv::KVHMEMM>().probe = [&](long long n) {
      tried.push_back(n);
      return n <= limit;
    };
    Status st;
    float mb = -1;
    kv::KVHMEM(run, "at the start", mb, st);
    EXPECT_TRUE(st.blank());
    const double want = static_cast<double>(limit) / kMb;
    // The figure may fall short of the limit by up to ten megabytes but may not exceed it; the
    // 1e-3 only absorbs float rounding. For 100 megabytes, 90 to 100 passes.
    EXPECT_LE(mb, want + 1e-3) << limit;
    EXPECT_GE(mb, want - 10.0) << limit;
    EXPECT_EQ(tried.front(), kMb);
    const std::string shown = take();
    EXPECT_NE(shown.find(" Mb of allocatable memory available\n  at the start.)"),
              std::string::npos)
        << shown;
  }
}

TEST_F(Startup, ProbeWhenNothingCanBeAllocated) {
  run.mod<kv::KVHMEMM>().probe = [](long long) { return false; };
  Status st;
  float mb = -1;
  kv::KVHMEM(run, "at the end", mb, st);
  EXPECT_EQ(mb, 0.0f);
  const std::string shown = take();
  EXPECT_NE(shown.find("(Are approx      0.0* Mb"), std::string::npos) << shown << st.trim();
}

TEST_F(Startup, ProbeWithAFailedFree) {
  run.mod<kv::KVHMEMM>().probe = [](long long n) { return n < 4 * kMb; };
  run.mod<kv::KVHMEMM>().release_fails = [] { return true; };
  // The same failed free is run twice: a status that already holds a warning keeps it, and only a
  // blank one receives the error.
  Status warned("W-earlier warning");
  float mb = -1;
  kv::KVHMEM(run, "x", mb, warned);
  EXPECT_EQ(warned.trim(), "W-earlier warning");
  EXPECT_EQ(take().find("allocatable memory"), std::string::npos);
  Status st;
  kv::KVHMEM(run, "x", mb, st);
  EXPECT_EQ(st.trim(), "E-Error deallocating");
}

}  // namespace
