// Error-return trace, fatal internal-error banner, calls that must not be
// made, and the capacity check INCPAR.
#include <string>

#include "core/file_layer.hpp"
#include "core/stop_signals.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {
// Longest line a trace may have. The fixed words take 31 characters, so a routine name of up to 48
// fits; a longer one gives the **ERROR line instead.
constexpr int kTraceLen = 79;

// Whether the stop of the run by a signal has been said.
struct KVSTPM {
  bool said = false;
};
}  // namespace

// True only when a stop signal is pending and st has no error yet, so an earlier error is not
// replaced by the stop. The message is said once per run, but the status is set on each such call.
bool stop_requested(Run& run, Status& st) {
  const int sig = stop_signal();
  if (sig == 0 || st.error()) return false;
  KVSTPM& m = run.mod<KVSTPM>();
  if (!m.said) {
    m.said = true;
    KVTOWE(run, 't', 0, 'x', " ");
    KVTOWE(run, 't', 0, 'x',
           Text(std::string(" %% The run was stopped by signal ") + stop_signal_name(sig) + "."));
  }
  st.set(stop_signal_status(sig));
  return true;
}

bool stop_in_loop(Run& run, const char* loop, Status& st) {
  stop_hold(loop);
  return stop_requested(run, st);
}

bool stop_status(const Status& st) {
  if (!st.error()) return false;
  const std::string_view t = st.trim();
  // A stop is known by its text alone, so what stop_signal_status gives must keep this beginning.
  return t.rfind("E-Stopped by signal ", 0) == 0;
}

// Every error goes to the disk as it is traced: what the LOG file holds is
// written out, so that a run that dies after it shows how far it got.
void PERET(Run& run, Text name) {
  write_out_units_after_error(run);
  const std::string line = "  (ERROR RETURN FROM ROUTINE: " + name.str() + ")";
  if (static_cast<int>(line.size()) > kTraceLen) {
    KVTOWE(run, 't', 0, 'x', " **ERROR during internal write in PERET.");
    return;
  }
  KVTOWE(run, 't', 0, 'x', line);
}

void PERETM(Run& run, Text name, Text msg) {
  write_out_units_after_error(run);
  const std::string line = "  (ERROR RETURN FROM ROUTINE: " + name.str() + ")";
  if (static_cast<int>(line.size()) > kTraceLen) {
    KVTOWE(run, 't', 0, 'x', " **ERROR during internal write in PERETM.");
    return;
  }
  KVTOWE(run, 't', 0, 'x', " ");
  KVTOWE(run, 't', 0, 'x', line);
  // An empty message is shown as one blank; otherwise trailing blanks are dropped. Beside the
  // indent and brackets 75 characters fit.
  const int n = msg.len == 0 ? 1 : QBSLL(msg);
  const std::string m =
      "  (" + (msg.len == 0 ? std::string(" ") : std::string(msg.p, static_cast<size_t>(n))) + ")";
  if (static_cast<int>(m.size()) > kTraceLen) {
    KVTOWE(run, 't', 0, 'x', " **ERROR during internal write in PERETM.");
    return;
  }
  KVTOWE(run, 't', 0, 'x', m);
}

void KVPGER(Run& run, int unit) {
  const std::string pct = "  " + std::string(56, '%');
  static const char* const kLines[] = {
      nullptr,
      "  A fatal error has occurred while running this program.",
      " This is probably the result of an internal program error.",
      " We would be grateful if you would report this error to",
      " the suppliers of this program.",
      " To do this, please send email to either address",
      "      support@example.org",
      "      help@example.org",
      " Please keep a copy of all relevant files EXACTLY as they",
      "  are now in case they are needed to reproduce the error.",
      "  (Ideally ZIP them into a single ZIP file now.)",
  };
  KVTOWE(run, 'u', unit, 'x', " ");
  KVTOWE(run, 'u', unit, 'x', pct);
  // kLines[0] is null and skipped, so the lines count from 1; the bound must follow the number of
  // lines.
  for (int i = 1; i <= 10; ++i) KVTOWE(run, 'u', unit, 'x', kLines[i]);
  KVTOWE(run, 'u', unit, 'x', pct);
  KVTOWE(run, 'u', unit, 'x', "  ");
}

void KVNCAL(Run& run, Text name, Status& st) {
  Trace tr(run, "KVNCAL", st);
  KVTO1(run, "\\n Subroutine '%t' should not be called in this setting.", name, 0, st);
  tr.internal("E-Routine should not be called");
}

void INCPAR(Run& run, int required, int current, Text name, Status& st) {
  Trace tr(run, "INCPAR", st);
  if (required <= current) return;
  // The text gives the current value first, so the two numbers go in the opposite order to the
  // parameters.
  KVTO2(run, "\\n (Parameter problem with '%t'.)",
        "\\n (Current value is %i but should be at least %i.)\\n", name, " ", current, required,
        st);
  if (st.error()) return;
  tr.internal("E-Parameter value problem");
}

}  // namespace kv

namespace kv {

void Trace::returned_error() {
  // More exceptions in flight than exceptions_ holds means the routine is being left by a throw
  // and not by a return, so no line is written.
  if (std::uncaught_exceptions() > exceptions_) return;
  PERET(run_, name_);
}

void Trace::trace_now() {
  // Nothing is written once done_ is set. It is set below even when there was no error, so a
  // second call stays silent.
  if (!done_ && !entered_error_ && st_.error()) PERET(run_, name_);
  done_ = true;
}

void Trace::fail(Text msg) {
  st_.set(msg);
  fail();
}

// Traces the error already in the status, for use after a report that has set it. done_ keeps
// trace_now from writing a second line.
void Trace::fail() {
  PERETM(run_, name_, st_.text());
  done_ = true;
}

void Trace::internal(Text msg) {
  st_.set(msg);
  internal();
}

// The banner comes before the trace lines that fail() writes.
void Trace::internal() {
  KVPGER(run_, 0);
  fail();
}

}  // namespace kv
