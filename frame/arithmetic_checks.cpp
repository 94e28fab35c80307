// Arithmetic-problem checks.
#include "frame/arithmetic_checks.hpp"

#include <cfenv>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"

namespace kv {

namespace {

// Clears every floating-point exception flag. The library call reloads the
// x87 unit's whole environment, which is slow and done once per formula;
// the run's arithmetic is SSE arithmetic, so the x87 status is rewritten
// only when one of its flags is up, and otherwise the SSE flags alone are
// cleared in their control register. The flags end as the library call
// leaves them.
void clear_fp_flags() {
#if defined(__x86_64__)
  unsigned short x87 = 0;
  __asm__ volatile("fnstsw %0" : "=am"(x87));
  if ((x87 & FE_ALL_EXCEPT) != 0) {
    std::feclearexcept(FE_ALL_EXCEPT);
    return;
  }
  const unsigned csr = _mm_getcsr();
  if ((csr & FE_ALL_EXCEPT) != 0) _mm_setcsr(csr & ~static_cast<unsigned>(FE_ALL_EXCEPT));
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

}  // namespace

void KVAPRB(Run&, int clear, int& found, std::string& desc, Status&) {
  found = 0;
  const int flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  if (clear != 0) clear_fp_flags();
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

bool fp_nothing_to_report() {
  if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0) return false;
  clear_fp_flags();
  return true;
}

void KVAPW2(Run& run, Text context1, Text context2, bool fail, bool& fatal, Status& st) {
  fatal = false;
  if (fp_nothing_to_report()) return;
  Trace tr(run, "KVAPW2", st);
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
  if (fp_nothing_to_report()) return;
  Trace tr(run, "KVAPRW", st);
  bool fatal = false;
  KVAPW2(run, context1, context2, run.get<KVBAS1>().ARITHMETICPROBLEMFATAL, fatal, st);
}

}  // namespace kv
