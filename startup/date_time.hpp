// Date, time of day and elapsed time.
//
// The clock is read through module KVCLOCK; a test fixes it by setting
// fixed = true and the fields it wants.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

struct KVCLOCK {
  bool fixed = false;  // true: the fields below are the clock
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// The local date and time now (the fixed clock when set).
void kv_clock_now(Run& run, KVCLOCK& now);

// Today as "dd-MMM-yyyy".
void KVDATE(Run& run, FixedStr<11>& date, Status& st);

// The time of day as "hh:mm:ss".
void KVTIME(Run& run, FixedStr<8>& time, Status& st);

// "at hh:mm:ss on dd-MMM-yyyy" in a text of at least 40 characters.
void KVTDC(Run& run, MutText text, Status& st);

// The three-letter name of month number ("01" .. "12").
void KVMNTH(Run& run, Text number, FixedStr<3>& name, Status& st);

// Day number of the date within its year (a year divisible by 4 is a leap year).
int KVDNO(int month, int day, int year);

// The four-digit year of a two-digit one (below 90: 20yy, else 19yy).
int KVYNO(int yy);

// Elapsed clock seconds since midnight of the start day.
void KVCPU(Run& run, float& seconds, Status& st);

// Resets the seed of the run's random-number generator when reseed.
void KVSRND(Run& run, int unused, bool reseed, Status& st);

// Seed of the run's random-number generator (KVSRND resets it).
struct KVRAND {
  unsigned long long seed = 1;
};

}  // namespace kv
