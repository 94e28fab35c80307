// Arithmetic-problem checks.
#include "frame/arithmetic_checks.hpp"

#include <cfenv>

#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"

namespace kv {

void KVAPRB(Run&, int clear, int& found, std::string& desc, Status&) {
  found = 0;
  const int flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  if (clear != 0) std::feclearexcept(FE_ALL_EXCEPT);
  desc.clear();
  if (flags == 0) return;
  const bool ov = flags & FE_OVERFLOW, dz = flags & FE_DIVBYZERO, inv = flags & FE_INVALID;
  found = (ov || dz || inv) ? 1 : 0;
  desc.assign(1, ' ');
  const char* sep = "";
  if (ov) {
    desc += sep;
    desc += "arithmetic overflow";
    sep = ", ";
  }
  if (dz) {
    desc += sep;
    desc += "division by zero";
    sep = ", ";
  }
  if (inv) {
    desc += sep;
    desc += "invalid operation";
  }
}

void KVAPW2(Run& run, Text context1, Text context2, bool fail, bool& fatal, Status& st) {
  Trace tr(run, "KVAPW2", st);
  fatal = false;
  int found = 0;
  std::string desc;
  KVAPRB(run, 1, found, desc, st);
  if (st.error()) return;
  if (found == 0) return;
  KVBAS1& b = run.mod<KVBAS1>();
  ++b.NUMBERARITHMETICPROBLEMSFOUND;
  const FixedText d(78, Text(desc));
  if (b.ARITHMETICPROBLEMFATAL || b.NUMBERARITHMETICPROBLEMSFOUND <= 20) {
    KVTO2(run,
          b.ARITHMETICPROBLEMFATAL
              ? "\\n \\%\\% Have encountered the following arithmetic problem(s)"
              : "\\n \\%\\%WARNING. Have encountered the following arithmetic problem(s)",
          "\\n   %t", d.text(), " ", 0, 0, st);
    if (st.error()) return;
    KVTO1(run, " This problem occurred \\b %t", context1, 0, st);
    if (st.error()) return;
    if (!trimmed(context2).empty()) {
      KVTO1(run, " %t", context2, 0, st);
      if (st.error()) return;
    }
    KVTO(run, "  [See section 15.3 of KVD-3 about arithmetic problems.]", st);
    if (st.error()) return;
  }
  if (!b.ARITHMETICPROBLEMFATAL) {
    KVWRN(run, "in", 1);
    st.set("W-Arithmetic problem - " + desc);
    return;
  }
  fatal = true;
  if (!fail) return;
  tr.fail("E-Arithmetic problem - " + desc);
}

void KVAPRW(Run& run, Text context1, Text context2, Status& st) {
  Trace tr(run, "KVAPRW", st);
  bool fatal = false;
  KVAPW2(run, context1, context2, run.get<KVBAS1>().ARITHMETICPROBLEMFATAL, fatal, st);
}

}  // namespace kv
