/*
 * Compares creation texts in a fixed order and stops at the first mismatch: Statement file against
 * Table file, then, for caller "qg" only, the program's text, and last the "90CD" flag of the
 * Table file. Messages go out under a status of their own, and a failure to write them is returned
 * in place of the date error.
 */
#include "modules/aux_dates.hpp"

#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"

namespace kv {

void QGCAXD(Run& run, Text caller, Text axsdat, FixedStr<40>& axtdat, int unit, Text pgdat,
            Status& st) {
  Trace tr(run, "QGCAXD", st);
  FixedStr<70> ln;
  FixedStr<40> dt;
  GETCVC(run, unit, "DTXT", Strs(dt.c, 40), 1, 1, 1, 40, ln, st);
  if (st.error()) return;
  axtdat = dt;
  const bool qg = eq_fixed(caller, "qg");
  const bool rv = eq_fixed(caller, "rv");

  // Whole 40-character texts: trailing blanks count.
  const FixedStr<40> axs(axsdat);
  if (!(axs == dt)) {
    Status ms;
    if (qg)
      KVTO2(run, "\\n \\%\\% Auxiliary files were created at different times.",
            "\\n AXS file was created %t while\\n AXT was created %t.", axs, dt, 0, 0, ms);
    else if (rv)
      KVTO2(run, "\\n \\%\\% Auxiliary files were created at different times.",
            "\\n RVS file was created %t while\\n RVT was created %t.", axs, dt, 0, 0, ms);
    if (ms.error()) {
      st = ms;
      return;
    }
    return tr.fail("E-AX date problem");
  }
  if (!qg) return;

  // axs equals the Table file's text by now, so one comparison covers both files. read_table_file
  // passes the Statement file's text as pgdat, which makes the texts equal here.
  const FixedStr<40> pg(pgdat);
  if (!(pg == axs)) {
    Status ms;
    KVTOG(run, 't', 0, "\\n \\%\\% Program and Auxiliary files were created at ",
          "different times.\\n Program was created %t ", "while\\n AXS,AXT files were created %t.",
          pg, axs, " ", 0, 0, 0.0f, 0.0f, ms);
    if (ms.error()) {
      st = ms;
      return;
    }
    return tr.fail("E-PG date problem");
  }

  FixedStr<5> echo;
  KVEHA(run, echo, st);
  if (st.error()) return;
  KVSEHA(run, "off", st);
  if (st.error()) return;
  FixedStr<1> gen;
  GETCVC(run, unit, "90CD", Strs(gen.c, 1), 1, 1, 1, 1, ln, st);
  if (st.error()) return;
  // FixedStr counts characters from 1, so gen[1] is the one character read.
  if (gen[1] == 'y') {
    KVSEHA(run, echo, st);
    return;
  }
  if (gen[1] == 'n') {
    Status ms;
    KVTO2(run, "\\n \\%\\% This program was generated for release 8 of the library,",
          "\\n    but it has been linked with the libraries of release 9.", " ", " ", 0, 0, ms);
    if (ms.error()) {
      st = ms;
      return;
    }
    return tr.fail("E-Release 8 / release 9 mix-up of program and libraries");
  }
  tr.internal("E-Unexpected CH90CD");
}

}  // namespace kv
