// Run-file flags, warning counters and the closing warnings.
#include "includes/run_flags.hpp"

#include "frame/messages.hpp"
#include "frame/run_options.hpp"
#include "frame/trace.hpp"
#include "modules/run_file_flags.hpp"

namespace kv {

// Clears the run-file flags, puts the warning counters at their starting values and prints the
// closing warnings from those counters. QGIRWA has to run before the checks that count, since
// QGERWA reports whatever totals QGRGWN and QGBAS1 hold when it is called. QGERWA changes no
// counter and prints nothing when they are all zero.
void QGIPFL(Run& run) { run.mod<QGRFLG>().flag.fill(false); }

void QGIRWA(Run& run, Status&) {
  auto& a = run.mod<QGBAS1>();
  a.NASWN = 0;
  a.MXASWN = 5;
  run.mod<QGRGWN>() = QGRGWN{};
}

void QGERWA(Run& run, Status& st) {
  Trace tr(run, "QGERWA", st);
  const QGRGWN& w = run.get<QGRGWN>();
  const int total = w.NRGWNI + w.NRGWNU + w.NRGWNE;
  // The range-check and assertion parts are independent: a zero total here still leaves the
  // assertion count to be looked at.
  if (total > 0) {
    KVTO2(run, "\\n \\%\\%WARNING. There have been %i range-check warnings.",
          "\\n  [Search for '\\%\\% Test that ' in your log \\n%s",
          "    file to see the first few of each type of these warnings.]", " ", total, 0, st);
    if (st.error()) return;
    FixedStr<80> kinds;
    // Column 1 is left out and each word ends in its own blank, so words join without a separator.
    // With all three, "Initial " fills 2-9, "Updated " 10-17 and "Extrapolated " 18-30, well
    // within 80.
    int used = 1;
    auto add = [&](const char* word) {
      const Text t(word);
      kinds.put(used + 1, used + t.len, t);
      used += t.len;
    };
    if (w.NRGWNI > 0) add("Initial ");
    if (w.NRGWNU > 0) add("Updated ");
    if (w.NRGWNE > 0) add("Extrapolated ");
    KVTO1(run, "  These warnings relate to the following types of values:\\n%t", kinds, 0, st);
    if (st.error()) return;
  }
  const QGBAS1& a = run.get<QGBAS1>();
  if (a.NASWN >= 1) {
    KVTO2(run, "\\n \\%\\%WARNING. There have been %i warnings that %s.",
          "\\n  [Search for \"\\%\\% Assertion \" or \"\\%\\% This assertion\"\\n%s",
          "an assertion failed", " in your log file to see the first few of these warnings.]",
          a.NASWN, 0, st);
    if (st.error()) return;
    KVTO2(run, " The values of the Coefficients and Variables involved in",
          "  these assertion failures are in Header Array file\\n  \"%t\".", a.ASSERTFAILFILENAME,
          " ", 0, 0, st);
  }
}

}  // namespace kv
