// The temporary log: opened at start-up in the current directory
// ("kvxx1.log", ...), it receives every terminal line until a LOG file is
// chosen, is then copied into it and deleted, or is ended at the end of
// start-up (deleted, or kept as the run's LOG file).
//
//   KVTLOG(run, idline, st)             open it, log mode "b", write banner
//   KVPLOG(run, logunit, st)            copy it into the open LOG file
//   KVTLG(run, templog, keep, st)       end it; "Log file" Report line
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void KVTLOG(Run& run, Text idline, Status& st);
void KVPLOG(Run& run, int logunit, Status& st);
void KVTLG(Run& run, bool& templog, bool keep, Status& st);

// The banner that starts the temporary log and a LOG file opened without
// one: written to unit only.
void log_banner(Run& run, int unit, Text idline, Status& st);

}  // namespace kv
