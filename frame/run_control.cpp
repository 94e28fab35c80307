// Run-control string and its accessors.
#include "frame/run_control.hpp"

#include <cstring>

#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// Keeps the run's switches as single letters in one KVRCONM cell per run, which the setters and
// getters reach through this helper. A setter stores a letter, and most getters look it up in a
// short string of expected letters and turn its index into a flag, so the two sides must agree on
// letters and on their order. Unit numbers are stored in KVIRCON beside the letter that makes them
// valid; switching off changes the letter alone, and the getters then leave the caller's unit
// untouched. The defaults have to be set first, since they overwrite every position and entry.
KVRCONM& rc(Run& run) { return run.mod<KVRCONM>(); }

// Index of the position's character within `expected`, or -1 after the
// report of a strict getter.
int strict_get(Run& run, int pos, const char* expected, const char* msg, bool banner, Trace& tr) {
  const char c = rc(run).pos(pos);
  // strchr also matches the terminating NUL of expected, so a NUL at the position is excluded
  // explicitly; it would otherwise count as an index one past the last letter.
  if (const char* p = std::strchr(expected, c); p && c != '\0')
    return static_cast<int>(p - expected);
  if (banner)
    tr.internal(msg);
  else
    tr.fail(msg);
  return -1;
}

// As strict_get, but an unexpected character becomes "n"; the report is
// made only when the status holds no error yet.
int repair_get(Run& run, int pos, const char* expected, const char* msg, bool banner, Trace& tr,
               Status& st) {
  const char c = rc(run).pos(pos);
  if (const char* p = std::strchr(expected, c); p && c != '\0')
    return static_cast<int>(p - expected);
  // The reset happens before the status is tested, so the position is repaired even when an
  // earlier error suppresses the report. Each caller has "n" among its expected letters, so the
  // next read succeeds; this one still returns -1, which the callers treat as off.
  rc(run).set(pos, 'n');
  if (st.error()) return -1;
  if (banner)
    tr.internal(msg);
  else
    tr.fail(msg);
  return -1;
}

}  // namespace

void kvrcon_defaults(Run& run) {
  KVRCONM& m = rc(run);
  // No getter expects "?", so a position not set below is reported when a checking getter reads
  // it; KVSIL, for one, needs KVSSIL to have run.
  m.KVRCON = std::string(128, '?');
  m.KVIRCON.fill(-1);
  m.set(1, 'r');
  m.set(2, ' ');
  m.set(3, 'n');
  m.set(5, 'f');
  m.set(7, 'n');
  m.set(9, 'n');
  m.set(10, 'y');
  m.set(11, 'n');
  m.set(12, 'Y');
  m.set(13, 'y');
  m.set(15, 'y');
  m.set(16, 'd');
  m.set(17, 'y');
  m.set(18, 'n');
  m.set(19, 'n');
  m.set(20, 'n');
  m.set(21, 'n');
  m.set(22, 'n');
  m.set(23, 'n');
  m.set(25, 'n');
  // These three entries must be set after the fill, which would put them back to -1.
  m.KVIRCON[4] = 0;
  m.KVIRCON[6] = -1000;
  m.KVIRCON[7] = -1000;
}

// ---- setters ----

void KVSREC(Run& run, bool on, Status&) { rc(run).set(1, on ? 'r' : 'n'); }
void KVSAPN(Run& run, char c) { rc(run).set(2, c); }
void KVSSCC(Run& run, bool on, Status&) { rc(run).set(3, on ? 'c' : 'n'); }
void KVSFPR(Run& run, bool full, Status&) { rc(run).set(5, full ? 'f' : 'b'); }
void KVSCMF(Run& run, bool on, Status&) { rc(run).set(7, on ? 'y' : 'n'); }
void KVSSIL(Run& run, bool on, Status&) { rc(run).set(8, on ? 's' : 'n'); }

void KVSSTI(Run& run, char state, int unit, Status& st) {
  Trace tr(run, "KVSSTI", st);
  rc(run).set(9, state);
  // Only "u" and "a" carry a unit; with "n" the previous one stays in entry 1, and KVSTI does not
  // hand it out.
  if (state == 'u' || state == 'a') {
    rc(run).KVIRCON[1] = unit;
  } else if (state != 'n') {
    tr.internal("E-Unexpected ISSTI");
  }
}

void KVSTLF(Run& run, bool on, Status&) { rc(run).set(10, on ? 'y' : 'n'); }

void KVSSIF(Run& run, bool on, int unit, Status&) {
  if (on) {
    rc(run).set(11, 'y');
    rc(run).KVIRCON[2] = unit;
  } else {
    rc(run).set(11, 'n');
  }
}

void KVSCLF(Run& run, bool convert, bool report, Status&) {
  // report counts only together with convert: false and true still store "n".
  rc(run).set(12, !convert ? 'n' : (report ? 'Y' : 'y'));
}

void KVSEHA(Run& run, Text value, Status& st) {
  Trace tr(run, "KVSEHA", st);
  // On this error, as on an unknown word, position 13 keeps its previous letter.
  if (value.len > 5) {
    tr.internal("E-LEN(EHA) problem");
    return;
  }
  if (eq_fixed(value, "on")) {
    rc(run).set(13, 'y');
  } else if (eq_fixed(value, "off")) {
    rc(run).set(13, 'n');
  } else if (eq_fixed(value, "local")) {
    rc(run).set(13, 'l');
  } else {
    tr.internal("E-Unexpected EHA");
  }
}

void KVSEFO(Run& run, bool on, Status&) { rc(run).set(15, on ? 'y' : 'n'); }
void KVSECI(Run& run, bool on, Status&) { rc(run).set(17, on ? 'y' : 'n'); }

void KVSLOG(Run& run, bool on, int unit, char mode, Status& st) {
  Trace tr(run, "KVSLOG", st);
  // Switching off ignores unit and mode, so entry 3 keeps the last log unit.
  if (!on) {
    rc(run).set(19, 'n');
    return;
  }
  rc(run).KVIRCON[3] = unit;
  if (mode == 'l' || mode == 'b') {
    rc(run).set(19, mode);
    return;
  }
  tr.internal("E-Unexpected OUTCH");
}

void KVSSTP(Run& run, bool on) { rc(run).set(21, on ? 'y' : 'n'); }

void KVSRPT(Run& run, bool on, int unit, Status&) {
  if (on) {
    rc(run).set(23, 'y');
    rc(run).KVIRCON[5] = unit;
  } else {
    rc(run).set(23, 'n');
  }
}

void KVSWER(Run& run, bool on, Status&) { rc(run).set(25, on ? 'y' : 'n'); }

// ---- getters ----

void KVREC(Run& run, bool& recovery, Status& st) {
  Trace tr(run, "KVREC ", st);
  const int k = repair_get(run, 1, "rn", "E-UNEXPECTED VALUE OF KVRCON(1:1)", false, tr, st);
  // An unexpected letter gives -1 and so reads as batch mode, not recovery.
  recovery = k == 0;
}

void KVAPN(Run& run, char& c) { c = rc(run).pos(2); }

void KVFPRT(Run& run, bool& full, Status& st) {
  Trace tr(run, "KVFPRT", st);
  const int k = strict_get(run, 5, "fb", "E-UNEXPECTED VALUE OF KVRCON(5:5)", false, tr);
  // A strict read leaves a bad letter in place, so full comes back false and each later call
  // reports again.
  full = k == 0;
}

void KVCMDF(Run& run, bool& on, Status& st) {
  Trace tr(run, "KVCMDF", st);
  const int k = strict_get(run, 7, "yn", "E-UNEXPECTED VALUE OF KVRCON(7:7)", true, tr);
  on = k == 0;
}

void KVSIL(Run& run, bool& silent, Status& st) {
  Trace tr(run, "KVSIL ", st);
  const int k = repair_get(run, 8, "sn", "E-Unexpected Report info in KVRCON(8:8)", true, tr, st);
  silent = k == 0;
}

void KVSTI(Run& run, char& state, int& unit, Status& st) {
  Trace tr(run, "KVSTI ", st);
  const int k = repair_get(run, 9, "uan", "E-Unexpected STI info in KVRCON(9:9)", true, tr, st);
  if (k < 0) {
    state = 'n';
    return;
  }
  state = rc(run).pos(9);
  // Indexes 0 and 1 are "u" and "a"; for "n", index 2, the caller's unit is not written.
  if (k < 2) unit = rc(run).KVIRCON[1];
}

void KVTLF(Run& run, bool& on, Status& st) {
  Trace tr(run, "KVTLF ", st);
  const int k =
      repair_get(run, 10, "yn", "E-Unexpected Report info in KVRCON(10:10)", true, tr, st);
  on = k == 0;
}

void KVSIF(Run& run, bool& on, int& unit, Status& st) {
  Trace tr(run, "KVSIF ", st);
  const int k = repair_get(run, 11, "yn", "E-Unexpected SIF info in KVRCON(11:11)", true, tr, st);
  on = k == 0;
  if (on) unit = rc(run).KVIRCON[2];
}

void KVCLF(Run& run, bool& convert, bool& report, Status& st) {
  Trace tr(run, "KVCLF ", st);
  const int k =
      repair_get(run, 12, "yYn", "E-Unexpected Report info in KVRCON(12:12)", true, tr, st);
  // "y" is index 0 and converts silently, "Y" is index 1 and sets both flags; "n" and a repaired
  // letter clear both.
  convert = k == 0 || k == 1;
  report = k == 1;
}

void KVEHA(Run& run, char* value, int len, Status& st) {
  Trace tr(run, "KVEHA ", st);
  // The template overload passes N as len, so a FixedStr of any size but 5 ends here with its text
  // unchanged.
  if (len != 5) {
    tr.internal("E-LLEHA problem");
    return;
  }
  const int k = strict_get(run, 13, "ynl", "E-UNEXPECTED VALUE OF KVRCON(13:13)", true, tr);
  static const char* const kWords[] = {"on", "off", "local"};
  // kWords follows the order of "ynl": letter "l" is index 2 and gives "local". After a failed
  // read value is left as it was.
  if (k >= 0) assign_fixed(value, len, kWords[k]);
}

void KVEFO(Run& run, bool& on, Status& st) {
  Trace tr(run, "KVEFO ", st);
  const int k = strict_get(run, 15, "yn", "E-UNEXPECTED VALUE OF KVRCON(15:15)", true, tr);
  on = k == 0;
}

void KVECI(Run& run, bool& on, Status& st) {
  Trace tr(run, "KVECI ", st);
  const int k = strict_get(run, 17, "yn", "E-UNEXPECTED VALUE OF KVRCON(17:17)", true, tr);
  on = k == 0;
}

void KVLOG(Run& run, char& mode, int& unit, Status& st) {
  // The settings as they stand, asked before every terminal line, first.
  const KVRCONM& m = rc(run);
  // The three valid letters are answered here without building a Trace, which keeps this frequent
  // call cheap. The list must match the letters given to repair_get below.
  if (const char c = m.pos(19); c == 'l' || c == 'b' || c == 'n') {
    mode = c;
    if (c != 'n') unit = m.KVIRCON[3];
    return;
  }
  Trace tr(run, "KVLOG ", st);
  const int k = repair_get(run, 19, "bln", "E-Unexpected LOG info in KVRCON(19:19)", true, tr, st);
  // Reached after a letter other than b, l or n: the position now holds "n", and unit is not
  // written.
  if (k < 0) {
    mode = 'n';
    return;
  }
  mode = rc(run).pos(19);
  if (k < 2) unit = rc(run).KVIRCON[3];
}

// With no status to report through, every letter but "y" simply means not stopping.
void KVISTP(Run& run, bool& stopping) { stopping = rc(run).pos(21) == 'y'; }

void KVRPT(Run& run, bool& on, int& unit, Status& st) {
  Trace tr(run, "KVRPT ", st);
  const int k =
      repair_get(run, 23, "yn", "E-Unexpected Report info in KVRCON(23:23)", true, tr, st);
  on = k == 0;
  // unit is written only while a Report file is on, so callers must test on before using it.
  if (on) unit = rc(run).KVIRCON[5];
}

}  // namespace kv
