// Error-return trace, fatal internal-error banner, calls that must not be
// made, and the capacity check INCPAR.
#include <string>

#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {
constexpr int kTraceLen = 79;
}

void PERET(Run& run, Text name) {
  const std::string line = "  (ERROR RETURN FROM ROUTINE: " + name.str() + ")";
  if (static_cast<int>(line.size()) > kTraceLen) {
    KVTOWE(run, 't', 0, 'x', " **ERROR during internal write in PERET.");
    return;
  }
  KVTOWE(run, 't', 0, 'x', line);
}

void PERETM(Run& run, Text name, Text msg) {
  const std::string line = "  (ERROR RETURN FROM ROUTINE: " + name.str() + ")";
  if (static_cast<int>(line.size()) > kTraceLen) {
    KVTOWE(run, 't', 0, 'x', " **ERROR during internal write in PERETM.");
    return;
  }
  KVTOWE(run, 't', 0, 'x', " ");
  KVTOWE(run, 't', 0, 'x', line);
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
  KVTO2(run, "\\n (Parameter problem with '%t'.)",
        "\\n (Current value is %i but should be at least %i.)\\n", name, " ", current, required,
        st);
  if (st.error()) return;
  tr.internal("E-Parameter value problem");
}

}  // namespace kv

namespace kv {

Trace::~Trace() {
  if (done_ || entered_error_ || !st_.error()) return;
  if (std::uncaught_exceptions() > exceptions_) return;
  PERET(run_, name_);
}

void Trace::trace_now() {
  if (!done_ && !entered_error_ && st_.error()) PERET(run_, name_);
  done_ = true;
}

void Trace::fail(Text msg) {
  st_.set(msg);
  fail();
}

void Trace::fail() {
  PERETM(run_, name_, st_.text());
  done_ = true;
}

void Trace::internal(Text msg) {
  st_.set(msg);
  internal();
}

void Trace::internal() {
  KVPGER(run_, 0);
  fail();
}

}  // namespace kv
