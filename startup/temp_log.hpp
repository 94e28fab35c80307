// The temporary log: opened at start-up in the current directory
// ("kvxx1.log", ...), it receives every terminal line until a LOG file is
// chosen, is then copied into it and deleted, or is ended at the end of
// start-up (deleted, or kept as the run's LOG file).
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Opens the temporary log, sets log mode "b" and writes the banner.
void KVTLOG(Run& run, Text idline, Status& st);

// Copies the temporary log into the open LOG file on logunit.
void KVPLOG(Run& run, int logunit, Status& st);

// Ends the temporary log (kept as the LOG file when keep) and writes its "Log file" Report line.
void KVTLG(Run& run, bool& templog, bool keep, Status& st);

// The banner that starts the temporary log and a LOG file opened without
// one: written to unit only.
void log_banner(Run& run, int unit, Text idline, Status& st);

}  // namespace kv
