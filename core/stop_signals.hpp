// SIGINT and SIGTERM end a run through its error close-down. The handler
// only notes the signal; the run looks at the note at safe points (each
// message it writes, each record it writes to a file, each statement step)
// and there reports an error, so that the run unwinds as after any other
// error: files closed, notices written, scratch files deleted, exit code 1.
#pragma once

namespace kv {

// Installs the handler for SIGINT and SIGTERM (interrupted calls restart).
void install_stop_signals();
// The signal noted and not yet given up (0 when none): each safe point
// reports it until the run begins to close down.
int stop_signal();
// The run closes down: a signal noted from now on is not reported, so that
// the close-down itself is never cut short by one.
void stop_signals_closing();
// "SIGINT" or "SIGTERM".
const char* stop_signal_name(int sig);
// The status a safe point reports ("E-Stopped by signal SIGINT").
const char* stop_signal_status(int sig);

}  // namespace kv
