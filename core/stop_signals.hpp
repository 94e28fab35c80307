// SIGINT, SIGTERM and SIGHUP end a run through its error close-down. The
// handler only notes the signal; the run looks at the note at safe points
// (each message it writes, each record it writes to a file, each statement
// step, each wait for an answer) and there reports an error, so that the
// run unwinds as after any other error: files closed, notices written,
// scratch files deleted, exit code 1.
#pragma once

#include <istream>

namespace kv {

// Installs the handler for SIGINT, SIGTERM and SIGHUP (interrupted calls
// restart; a wait for an answer does not, see console_input). SIGPIPE and
// SIGXFSZ are ignored: a closed pipe or a file at the size limit is a
// failed write, which the writer sees and reports.
void install_stop_signals();
// The signal noted and not yet given up (0 when none): each safe point
// reports it until the run begins to close down.
int stop_signal();
// The first stop signal taken, also once the run closes down (0 when none).
int stop_signal_noted();
// Waits until fd is ready for the poll events (or, with fd -1, for ms
// milliseconds; ms -1: no limit). A stop signal ends the wait: one noted
// and not yet given up, or, while the run closes down, a further one. The
// stop signals are let in only inside the wait, also where the caller holds
// them off, so that one coming just before it still ends it. False when a
// stop signal ended it.
bool stop_wait(int fd, short events, int ms);
// The run closes down: a signal noted from now on is not reported, so that
// the close-down itself is never cut short by one.
void stop_signals_closing();
// "SIGINT", "SIGTERM" or "SIGHUP".
const char* stop_signal_name(int sig);
// The status a safe point reports ("E-Stopped by signal SIGINT").
const char* stop_signal_status(int sig);

// A test's hold inside a loop that may run long: where KV_HOLD_IN_LOOP (read
// as the handler is installed) is "LOOP@N", the process stops itself
// (SIGSTOP) once, at the Nth look at the stop signal of the loops named
// LOOP (counted over all their runs), so that a test can send a signal
// while such a loop runs. Nothing otherwise.
void stop_hold(const char* loop);

// The process's standard input as the run reads its answers: a stop signal
// that comes while it waits for one ends the wait at once (the read then
// ends as at the end of the input, and stop_signal() says why). Tied to
// standard output, so that a question is shown before its answer is read.
std::istream& console_input();

}  // namespace kv
