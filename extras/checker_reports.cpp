// Error reports of the extra-statement checkers, and the start of the
// checks and of each statement.
#include "extras/checker_reports.hpp"

#include <cstdlib>

#include "cmdfile/command_reader.hpp"
#include "extras/checker_state.hpp"
#include "frame/messages.hpp"
#include "frame/statement_stubs.hpp"
#include "frame/trace.hpp"
#include "modules/command_store.hpp"

namespace kv {

void begin_extra_checks(Run& run, int msgunit) {
  QBSFLG& f = run.mod<QBSFLG>();
  f.SEMCHK = 1;
  f.TKWRIT = 1;
  f.MSGUN = msgunit;
  f.CurrentPostsim = 'n';
}

void begin_extra_statement(Run& run, int n, int first_word_length) {
  const KVCM& cm = run.get<KVCM>();
  QBSRDP& rp = run.mod<QBSRDP>();
  rp.NSTMT = n;
  rp.ENDPOS = cm.CMEN(n);
  rp.XFLAG = 1;
  // A start held as a negative number counts by its size: with CMST -120 and a first word of 5
  // characters the reader stands at 125, and the next character it delivers is 126.
  rp.RDCPOS = std::abs(cm.CMST(n)) + first_word_length;
  rp.LNLEN = 0;
  // A position saved in an earlier statement must not be taken up again in this one.
  rp.STORED = false;
  run.mod<QBSFLG>().NOERR = 1;
}

namespace {

void report(Run& run, Text name, int pos, Status& st) {
  Trace tr(run, name, st);
  QBSRDP& rp = run.mod<QBSRDP>();
  if (rp.XFLAG != 0) {
    CMSEP(run, "sm", rp.NSTMT, pos, run.get<KVCM>(), st);
    if (st.error()) return;
    QBSFLG& f = run.mod<QBSFLG>();
    // TKWRIT stays 0 until begin_extra_checks runs again, so one faulty statement ends token
    // writing for those after it too; NOERR is set again at the next statement.
    f.TKWRIT = 0;
    f.NOERR = 0;
    return;
  }
  // Reports of the model translator's own line reader: not in these programs.
  if (name.sv() == "QBSSE2") {
    QBSSE(run, st);
  } else {
    QBSME(run, st);
  }
}

}  // namespace

void QBSSE2(Run& run, int line, int pos, Status& st) {
  (void)line;
  report(run, "QBSSE2", pos, st);
}

void QBSME2(Run& run, int line, int pos, Status& st) {
  (void)line;
  if (run.get<QBSFLG>().SEMCHK == 0) {
    // Traced here because report, which otherwise makes the trace, is not reached.
    Trace tr(run, "QBSME2", st);
    return checker_internal(run, tr, "E-Cannot be semantic error if SEMCHK is FALSE");
  }
  report(run, "QBSME2", pos, st);
}

void QBSXW(Run& run, const Token& tk, Text word, int& err, Status& st) {
  Trace tr(run, "QBSXW ", st);
  // Set before the report, so that a caller can end the statement on err even though the status
  // stays blank.
  err = tk.is_word(word) ? 0 : 1;
  if (err == 0) return;
  QBSSE2(run, run.get<QBSRDP>().RDLINE, tk.pos, st);
  if (st.error()) return;
  xmsg(run, st, " Expecting '%s'.", "\\x", "\\x", word);
}

void xmsg(Run& run, Status& st, Text f1, Text f2, Text f3, Text t1, Text t2, Text t3, int i1,
          int i2) {
  KVTOG(run, 'b', run.get<QBSFLG>().MSGUN, f1, f2, f3, t1, t2, t3, i1, i2, 0.0f, 0.0f, st);
}

void syntax_error(Run& run, int pos, Status& st, Text f1, Text f2, Text f3, Text t1, Text t2,
                  Text t3, int i1, int i2) {
  // The marker goes out first, so that the message follows the place it speaks of; if the marker
  // fails, no message is written.
  QBSSE2(run, run.get<QBSRDP>().RDLINE, pos, st);
  if (st.error()) return;
  xmsg(run, st, f1, f2, f3, t1, t2, t3, i1, i2);
}

void semantic_error(Run& run, int pos, Status& st, Text f1, Text f2, Text f3, Text t1, Text t2,
                    Text t3, int i1, int i2) {
  QBSME2(run, run.get<QBSRDP>().RDLINE, pos, st);
  if (st.error()) return;
  xmsg(run, st, f1, f2, f3, t1, t2, t3, i1, i2);
}

void checker_internal(Run& run, Trace& tr, Text msg) {
  KVPGER(run, 0);
  const int u = run.get<QBSFLG>().MSGUN;
  // Unit 0 has had its banner already, so a second one goes out only for another unit.
  if (u != 0) KVPGER(run, u);
  tr.fail(msg);
}

}  // namespace kv
