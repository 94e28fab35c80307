// The start of a fuzzer's run, as a program makes it before its first
// statement: an end of run that is not silent and the unit table begun.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"

namespace fuzzrun {

inline void begin_units(kv::Run& run, kv::Status& st) {
  kv::KVSSIL(run, false, st);
  int unit = 0;
  kv::KVUNIT(run, "begin", unit, st);
}

// The same, then recovery mode set (batch mode unless recovery).
inline void begin_run(kv::Run& run, kv::Status& st, bool recovery = false) {
  begin_units(run, st);
  kv::KVSREC(run, recovery, st);
}

}  // namespace fuzzrun
