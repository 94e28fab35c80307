// The error-return trace of one routine, named once. A routine constructs
// a Trace first thing:
//
//     void QGPMP(Run& run, ..., Status& st) {
//       Trace tr(run, "QGPMP ", st);
//       CALLEE(run, ..., st);
//       if (st.error()) return;                 // trace line written on return
//       if (bad) return tr.fail("E-Unexpected ACTP");  // status, blank, trace, message
//     }
//
// On return, a status holding an error that this routine has not traced
// yet gets the line "(ERROR RETURN FROM ROUTINE: name)" (PERET). An error
// that was already in the status when the routine was entered is not the
// routine's own and is not traced again; nor is anything written while the
// run is ending (KVSTOP's RunEnd passing through).
#pragma once

#include <exception>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// A safe point for a stop signal (SIGINT, SIGTERM): when one has come and
// the status holds no error, says so once, sets the status to
// "E-Stopped by signal ..." and returns true; the caller returns as after
// any error.
bool stop_requested(Run& run, Status& st);
// The safe point of a loop that may run longer than about a second (over
// the elements of a set, the names or records of a file, the rows of a
// formula): stop_requested, after a test's hold of the loop named
// (stop_hold). The caller returns as after any error.
bool stop_in_loop(Run& run, const char* loop, Status& st);
// True when the status is the one a stop signal set.
bool stop_status(const Status& st);

class Trace {
 public:
  Trace(Run& run, Text name, Status& st)
      : run_(run),
        name_(name),
        st_(st),
        entered_error_(st.error()),
        exceptions_(std::uncaught_exceptions()) {}
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace() {
    if (!done_ && !entered_error_ && st_.error()) returned_error();
  }

  // The routine's own error: sets the status to msg and writes a blank
  // line, the trace line and the message (PERETM).
  void fail(Text msg);
  // The routine's own error, already set in the status by a check that
  // writes no trace (TSTLEI, an I/O report ...): the blank line, the trace
  // line and the status text.
  void fail();
  // As fail, after the fatal internal-error banner (KVPGER on the terminal).
  void internal(Text msg);
  void internal();
  // The routine has written its trace itself, or returns its error without
  // a trace line as the original does: nothing more is written.
  void traced() { done_ = true; }
  // Writes now the trace line the guard would write on return, for a
  // routine that still has clean-up output to write after it.
  void trace_now();

  Text name() const { return name_; }

 private:
  // The trace line of a routine returning an error it did not enter with.
  void returned_error();
  Run& run_;
  Text name_;
  Status& st_;
  bool entered_error_;
  int exceptions_;
  bool done_ = false;
};

// A routine's trace and status as the steps of its work share them: each
// step returns false after an error, which the routine's guard traces when
// it returns.
struct TracedSteps {
  Trace& tr;
  Status& st;

  bool ok() const { return !st.error(); }
  bool fail(Text status) {
    tr.fail(status);
    return false;
  }
  bool internal(Text status) {
    tr.internal(status);
    return false;
  }
};

}  // namespace kv
