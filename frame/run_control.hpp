// The run-control string KVRCON (128 one-character switches) and its integer
// companion KVIRCON (50 entries), with their accessor routines. Positions and
// entries are 1-based. Start-up fills them; afterwards they are read and set
// only through the accessors below (and the few routines named beside the
// positions they own).
//
// Strict getters report an unexpected character and leave it; repairing
// getters reset it to "n" and report only when the status holds no error.
#pragma once

#include <array>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

struct KVRCONM {
  FixedStr<128> KVRCON{std::string(128, '?')};
  std::array<int, 51> KVIRCON = [] {  // [0] unused
    std::array<int, 51> a{};
    a.fill(-1);
    return a;
  }();
  char pos(int i) const { return KVRCON[i]; }
  void set(int i, char c) { KVRCON[i] = c; }
};

// Every position "?" and every entry -1, then the values start-up gives when
// the command line carries no keys (position 8 stays "?" until the command
// line is read, position 19 is "n" until the temporary log is open).
void kvrcon_defaults(Run& run);

// Setters; "unit in n" is KVIRCON entry n.
void KVSREC(Run& run, bool on, Status& st);  // position 1: recovery mode ("r") or batch ("n")
void KVSAPN(Run& run, char c);               // position 2: "T" an Information file is being written
void KVSSCC(Run& run, bool on, Status& st);  // position 3: a switch no routine reads
void KVSFPR(Run& run, bool full, Status& st);  // position 5: full ("f") or brief ("b") prompts
void KVSCMF(Run& run, bool on, Status& st);    // position 7: a Command file is in use
void KVSSIL(Run& run, bool on, Status& st);    // position 8: silent end of run
// position 9: Stored-input state "u", "a", "n" (unit in 1)
void KVSSTI(Run& run, char state, int unit, Status& st);
void KVSTLF(Run& run, bool on, Status& st);  // position 10: test binary files for the other framing
// position 11: a file storing inputs is open (unit in 2)
void KVSSIF(Run& run, bool on, int unit, Status& st);
// position 12: convert the other framing ("y"; "Y" with a message)
void KVSCLF(Run& run, bool convert, bool report, Status& st);
// position 13: header-array echo "on", "off", "local"
void KVSEHA(Run& run, Text value, Status& st);
void KVSEFO(Run& run, bool on, Status& st);  // position 15: echo the full names of opened files
void KVSECI(Run& run, bool on, Status& st);  // position 17: echo the creation information
// position 19: log mode "b", "l" (unit in 3) or "n"
void KVSLOG(Run& run, bool on, int unit, char mode, Status& st);
void KVSSTP(Run& run, bool on);  // position 21: the program is stopping
// position 23: a Report file is written (unit in 5)
void KVSRPT(Run& run, bool on, int unit, Status& st);
void KVSWER(Run& run, bool on, Status& st);  // position 25: a write error has occurred

// Getters.
void KVREC(Run& run, bool& recovery, Status& st);          // position 1 (repairing)
void KVAPN(Run& run, char& c);                             // position 2
void KVFPRT(Run& run, bool& full, Status& st);             // position 5 (strict)
void KVCMDF(Run& run, bool& on, Status& st);               // position 7 (strict)
void KVSIL(Run& run, bool& silent, Status& st);            // position 8 (repairing)
void KVSTI(Run& run, char& state, int& unit, Status& st);  // position 9 and its unit (repairing)
void KVTLF(Run& run, bool& on, Status& st);                // position 10 (repairing)
void KVSIF(Run& run, bool& on, int& unit, Status& st);     // position 11 and its unit (repairing)
void KVCLF(Run& run, bool& convert, bool& report, Status& st);  // position 12 (repairing)
// value: the receiving text, which must be 5 characters long.
void KVEHA(Run& run, char* value, int len, Status& st);
template <int N>
void KVEHA(Run& run, FixedStr<N>& value, Status& st) {
  KVEHA(run, value.c, N, st);
}
void KVEFO(Run& run, bool& on, Status& st);  // position 15 (strict)
void KVECI(Run& run, bool& on, Status& st);  // position 17 (strict)
// position 19 and the LOG unit (repairing)
void KVLOG(Run& run, char& mode, int& unit, Status& st);
void KVISTP(Run& run, bool& stopping);  // position 21
// position 23 and the Report unit (repairing)
void KVRPT(Run& run, bool& on, int& unit, Status& st);

}  // namespace kv
