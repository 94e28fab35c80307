// Checks of the accuracy and Newton settings.
#include "simulation/method_checks.hpp"

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

// Rejects or settles solution settings before a pass is made. QGCAA goes through a table of
// conflicts in order and stops at the first that holds, so a run with several conflicts reports
// one. QGNEWT is a chain of early returns, in which an earlier case hides the later ones.
void QGCAA(Run& run, bool newton, const bool lowmem[4], bool finalupdates, char ssl, char sup,
           Status& st) {
  Trace tr(run, "QGCAA ", st);
  struct Check {
    bool fails;
    const char* fmt;
    const char* item;
    const char* status;
  };
  const bool anylow = lowmem[0] || lowmem[1] || lowmem[2] || lowmem[3];
  const Check checks[] = {
      {newton, "\\n \\%\\% Automatic accuracy cannot be used with %s", "Newton's method.",
       "E-Aut acc and Newton incompatible"},
      {anylow, "\\n \\%\\% Automatic accuracy cannot be used with \\n%s",
       " low memory options LMC,ECS,SCS,UCS.", "E-Aut acc and low memory options incompatible"},
      {!finalupdates, "\\n \\%\\% Automatic accuracy cannot be used when %s",
       "not doing final updates.", "E-Aut acc and NUD incompatible"},
      {sup != 'n' || ssl != 'n', "\\n \\%\\% Automatic accuracy cannot be used when %s",
       "SUP or SSL are selected.", "E-Aut acc and SUP,SSL incompatible"},
  };
  for (const Check& c : checks) {
    if (!c.fails) continue;
    KVTO1(run, c.fmt, c.item, 0, st);
    if (st.error()) return;
    return tr.fail(c.status);
  }
}

void QGNEWT(Run& run, const NewtonPass& p, bool newton, Text method, const NewtonSettings& ns,
            bool& possible, char& answer, int& corrections, int& passcount, Status& st) {
  Trace tr(run, "QGNEWT", st);
  possible = true;
  answer = ' ';
  if (p.simulates && newton && trimmed(method) != "euler") {
    KVTO2(run, "\\n For Newton solution, you must select Newton's  method",
          " or Euler's method.\\n %t", "  See KVD-3 section 7.5 for details.", " ", 0, 0, st);
    if (st.error()) return;
    return tr.fail("E - Newton solution needs Euler method");
  }
  // This comes before the test for impossible corrections, so a preliminary pass answers 'u' with
  // possible still true, and passcount stays as it was.
  if (!newton || p.prelim || !p.simulates) {
    corrections = 0;
    answer = 'u';
    return;
  }
  if (p.solution > p.nsolutions || p.extrap || !p.equations) {
    possible = false;
    corrections = 0;
    answer = 'n';
    return;
  }
  if (!ns.ask) {
    answer = ns.answer;
    // The extra corrections go to the pass that is last by the count so far, so the comparison
    // must come before passcount grows. With perstep 2, extra 4 and pass 5 of 5, corrections is 6
    // and passcount becomes 11.
    corrections = ns.perstep + (p.pass == passcount ? ns.extra : 0);
    passcount += corrections;
    return;
  }
  KVTO2(run, "\\n Do you want to", "\\n    give the usual shocks                        [u] or",
        " ", " ", 0, 0, st);
  if (st.error()) return;
  KVTO(run, "    add a Newton correction to the usual shocks  [c], or", st);
  if (st.error()) return;
  FixedStr<1> a;
  ANSCK(run, a, "uc", st);
  if (st.error()) return;
  answer = a.c[0];
  KVTO1(run, "\\n How many (if any) %s", "subsequent Newton corrections do you want?", 0, st);
  if (st.error()) return;
  int n = 0;
  KVINNT(run, n, st);
  if (st.error()) return;
  // A negative reply counts as no corrections, so passcount never shrinks here.
  corrections = n < 0 ? 0 : n;
  passcount += corrections;
}

}  // namespace kv
