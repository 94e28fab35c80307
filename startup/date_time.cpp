// Date and time texts, day-of-year arithmetic and elapsed seconds.
#include "startup/date_time.hpp"

#include <cstdio>
#include <ctime>

#include "frame/conversion.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// Two digits with a leading zero: 7 gives "07" and 2024 gives "24". The remainder keeps a
// non-negative value at two characters, which the fixed columns built from it rely on.
std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

}  // namespace

void kv_clock_now(Run& run, KVCLOCK& now) {
  const KVCLOCK& c = run.get<KVCLOCK>();
  if (c.fixed) {
    now = c;
    return;
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  now.fixed = false;
  now.year = t.tm_year + 1900;
  now.month = t.tm_mon + 1;
  now.day = t.tm_mday;
  now.hour = t.tm_hour;
  now.minute = t.tm_min;
  now.second = t.tm_sec;
  // Whole hundredths, cut and not rounded: 999999999 ns gives 99, never 100.
  now.hundredths = static_cast<int>(ts.tv_nsec / 10000000L);
}

void KVMNTH(Run& run, Text number, FixedStr<3>& name, Status& st) {
  Trace tr(run, "KVMNTH", st);
  static const char* const kNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int m = 1; m <= 12; ++m) {
    if (eq_fixed(number.sub(1, 2), Text(two(m)))) {
      name = kNames[m - 1];
      return;
    }
  }
  name = "???";
  if (st.error()) return;
  tr.internal("E-Unexpected MM");
}

void KVDATE(Run& run, FixedStr<11>& date, Status& st) {
  Trace tr(run, "KVDATE", st);
  bool stopping = false;
  KVISTP(run, stopping);
  bool earlier = st.error();
  date = "\?\?-\?\?\?-\?\?\?\?";
  KVCLOCK now;
  kv_clock_now(run, now);
  const std::string mm = two(now.month);
  FixedStr<3> mon;
  KVMNTH(run, Text(mm), mon, st);
  // Only an error raised by KVMNTH itself can end the routine here; after an earlier error, or
  // while the run stops, a date is still built.
  if (st.error() && !earlier) {
    if (!stopping) return;
    earlier = true;
  }
  char y[16];
  std::snprintf(y, sizeof y, "%04d", now.year % 10000);
  date = two(now.day) + "-" + std::string(mon.c, 3) + "-" + y;
  if (date[1] == ' ') date[1] = '0';
  if (date[8] == ' ') date[8] = '0';
  MutText m(date.c + 3, 3);
  QBTRCS(run, m, "UPPER", st);
  // After an earlier error, or while the run stops, an error goes on
  // without a trace line of this routine.
  if (earlier || stopping) tr.traced();
}

void KVTIME(Run& run, FixedStr<8>& time, Status& st) {
  (void)st;
  time = "??:??:??";
  KVCLOCK now;
  kv_clock_now(run, now);
  time = two(now.hour) + ":" + two(now.minute) + ":" + two(now.second);
}

void KVTDC(Run& run, MutText text, Status& st) {
  Trace tr(run, "KVTDC ", st);
  bool stopping = false;
  KVISTP(run, stopping);
  bool earlier = st.error();
  FixedStr<11> date;
  KVDATE(run, date, st);
  if (st.error() && !earlier) {
    if (!stopping) return;
    earlier = true;  // while the run stops, the error goes on untraced
    tr.traced();
  }
  FixedStr<8> time;
  KVTIME(run, time, st);
  // The finished text takes 3 + 8 + 4 + 11 = 26 characters. After an earlier error or during a
  // stop this test is passed over and the one for 40 decides alone.
  if (text.len < 26 && !earlier && !stopping) return tr.internal("E-TMDATE too short");
  if (text.len < 40) return tr.internal("E-LEN(TMDATE) problem");
  text.assign(Text("at " + time.str() + " on " + date.str()));
}

// Days before the month plus the day, and one more from March on in a leap year: 1 March 2024 is 1
// + 59 + 1 = 61. A month outside 1 to 12 gives day back unchanged.
int KVDNO(int month, int day, int year) {
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12) return day;
  int d = day + kBefore[month - 1];
  if (year % 4 == 0 && month >= 3) ++d;
  return d;
}

int KVYNO(int yy) { return yy < 90 ? 2000 + yy : 1900 + yy; }

void KVCPU(Run& run, float& seconds, Status& st) {
  Trace tr(run, "KVCPU ", st);
  KVCLOCK now;
  kv_clock_now(run, now);
  // mm/dd/yy
  const std::string text = two(now.month) + "/" + two(now.day) + "/" + two(now.year % 100);
  const Text t(text);
  int month = 0, day = 0, yy = 0;
  KVCHTI(run, t.sub(1, 2), month, st);
  if (st.error()) return;
  KVCHTI(run, t.sub(4, 5), day, st);
  if (st.error()) return;
  KVCHTI(run, t.sub(7, 8), yy, st);
  if (st.error()) return;
  const long hundredths =
      ((now.hour * 60L + now.minute) * 60L + now.second) * 100L + now.hundredths;
  // The two-digit year serves as well as the full one, since 100 is divisible by 4.
  const int d = KVDNO(month, day, yy);
  const int y = KVYNO(yy);
  const auto& ir = run.get<KVRCONM>().KVIRCON;
  int days = 0;
  if (ir[50] >= 0 && y == ir[50]) {
    days = d - ir[49];
  } else if (ir[50] >= 0 && y == ir[50] + 1) {
    // Started on day 364 of 2023 and now 2 January 2024: 2 - 364 + 365 = 3 days. A start year
    // divisible by 4 has 366 days, hence the extra one below.
    days = d - ir[49] + 365;
    if (ir[50] % 4 == 0) ++days;
  } else {
    return tr.internal("E-Gap too long");
  }
  seconds = static_cast<float>(days) * 86400.0f + static_cast<float>(hundredths) * 0.01f;
  run.mod<KVBAS1>().PGKNOWSCPUTIMES = true;
}

void KVSRND(Run& run, int unused, bool reseed, Status& st) {
  (void)unused;
  (void)st;
  // The start value comes from the member's own initializer, so it is defined in one place.
  if (reseed) run.mod<KVRAND>().seed = KVRAND{}.seed;
}

}  // namespace kv
