// Date and time texts, day numbers and elapsed seconds across a year end.
#include <gtest/gtest.h>

#include "frame/run_control.hpp"
#include "startup/date_time.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace {

using kv::Status;
using startuptest::Startup;

// The expected texts rest on the fixed clock that the fixture sets, not on the time of the run.
// The combined text has 26 characters, so 14 blanks fill the field of 40.
TEST_F(Startup, DateAndTimeTexts) {
  Status st;
  kv::FixedStr<11> d;
  kv::KVDATE(run, d, st);
  EXPECT_EQ(d.str(), "05-MAR-2024");
  kv::FixedStr<8> t;
  kv::KVTIME(run, t, st);
  EXPECT_EQ(t.str(), "09:07:03");
  kv::FixedStr<40> dt;
  kv::KVTDC(run, dt, st);
  EXPECT_EQ(dt.str(), "at 09:07:03 on 05-MAR-2024" + std::string(14, ' '));
  EXPECT_TRUE(st.blank());
}

TEST_F(Startup, DateTimeTextTooShort) {
  Status st;
  // A field of 20 and one of 30 are both refused, but with different statuses. The second is
  // refused although the text itself has only 26 characters.
  kv::FixedStr<20> small;
  kv::KVTDC(run, small, st);
  EXPECT_EQ(st.trim(), "E-TMDATE too short");
  Status st2;
  kv::FixedStr<30> mid;
  kv::KVTDC(run, mid, st2);
  EXPECT_EQ(st2.trim(), "E-LEN(TMDATE) problem");
}

TEST(DateTime, DayAndYearNumbers) {
  struct Case {
    int m, d, y, want;
  };
  // 5 March is day 31 + 29 + 5 = 65 in the leap year 2024 and 64 in 2023. A year of 24 is read as
  // 2024; KVYNO puts 0 to 89 in the 2000s and 90 onwards in the 1900s.
  const Case cases[] = {{3, 5, 2024, 65},  {3, 5, 24, 65},  {3, 5, 2023, 64},
                        {2, 29, 2024, 60}, {1, 1, 2025, 1}, {12, 31, 2024, 366}};
  for (const Case& c : cases)
    EXPECT_EQ(kv::KVDNO(c.m, c.d, c.y), c.want) << c.m << "/" << c.d << "/" << c.y;
  EXPECT_EQ(kv::KVYNO(89), 2089);
  EXPECT_EQ(kv::KVYNO(90), 1990);
  EXPECT_EQ(kv::KVYNO(0), 2000);
}

TEST_F(Startup, MonthNames) {
  Status st;
  kv::FixedStr<3> n;
  kv::KVMNTH(run, "12", n, st);
  EXPECT_EQ(n.str(), "DEC");
  kv::KVMNTH(run, "13", n, st);
  EXPECT_EQ(n.str(), "???");
  EXPECT_EQ(st.trim(), "E-Unexpected MM");
  // "00" is not a month either, but an error already held is not replaced.
  Status earlier("E-first");
  kv::KVMNTH(run, "00", n, earlier);
  EXPECT_EQ(earlier.trim(), "E-first");
}

TEST_F(Startup, ElapsedSecondsAcrossYearEnd) {
  auto& ir = run.mod<kv::KVRCONM>().KVIRCON;
  // The start is given as a day number and a year. From midnight on day 366 of 2024 to one second
  // past midnight on 1 January is 86400 + 1 seconds.
  ir[49] = 366;  // 31 December 2024
  ir[50] = 2024;
  kv::KVCLOCK& c = run.mod<kv::KVCLOCK>();
  c.year = 2025;
  c.month = 1;
  c.day = 1;
  c.hour = 0;
  c.minute = 0;
  c.second = 1;
  c.hundredths = 0;
  Status st;
  float s = 0;
  kv::KVCPU(run, s, st);
  EXPECT_TRUE(st.blank());
  EXPECT_FLOAT_EQ(s, 86401.0f);
  EXPECT_TRUE(run.mod<kv::KVBAS1>().PGKNOWSCPUTIMES);
  // Now the start lies two calendar years back, which KVCPU refuses.
  c.year = 2026;
  kv::KVCPU(run, s, st);
  EXPECT_EQ(st.trim(), "E-Gap too long");
}

// No start day is stored in KVIRCON here, so the call must report an error and not return a
// meaningless time.
TEST_F(Startup, ElapsedSecondsWithoutStartDayFail) {
  Status st;
  float s = 0;
  kv::KVCPU(run, s, st);
  EXPECT_EQ(st.trim(), "E-Gap too long");
}

}  // namespace
