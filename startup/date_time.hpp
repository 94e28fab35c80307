// Date, time of day and elapsed time.
//
//   KVDATE  "dd-MMM-yyyy"          KVTIME  "hh:mm:ss"
//   KVTDC   "at hh:mm:ss on dd-MMM-yyyy" in a text of at least 40
//   KVCPU   elapsed clock seconds since midnight of the start day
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

void KVDATE(Run& run, FixedStr<11>& date, Status& st);
void KVTIME(Run& run, FixedStr<8>& time, Status& st);
void KVTDC(Run& run, MutText text, Status& st);
void KVMNTH(Run& run, Text number, FixedStr<3>& name, Status& st);
int KVDNO(int month, int day, int year);
int KVYNO(int yy);
void KVCPU(Run& run, float& seconds, Status& st);
void KVSRND(Run& run, int unused, bool reseed, Status& st);

// Seed of the run's random-number generator (KVSRND resets it).
struct KVRAND {
  unsigned long long seed = 1;
};

}  // namespace kv
