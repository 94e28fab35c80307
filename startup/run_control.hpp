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

// Setters.
void KVSREC(Run& run, bool on, Status& st);
void KVSAPN(Run& run, char c);
void KVSSCC(Run& run, bool on, Status& st);
void KVSFPR(Run& run, bool full, Status& st);
void KVSCMF(Run& run, bool on, Status& st);
void KVSSIL(Run& run, bool on, Status& st);
void KVSSTI(Run& run, char state, int unit, Status& st);
void KVSTLF(Run& run, bool on, Status& st);
void KVSSIF(Run& run, bool on, int unit, Status& st);
void KVSCLF(Run& run, bool convert, bool report, Status& st);
void KVSEHA(Run& run, Text value, Status& st);
void KVSEFO(Run& run, bool on, Status& st);
void KVSECI(Run& run, bool on, Status& st);
void KVSLOG(Run& run, bool on, int unit, char mode, Status& st);
void KVSSTP(Run& run, bool on);
void KVSRPT(Run& run, bool on, int unit, Status& st);
void KVSWER(Run& run, bool on, Status& st);

// Getters.
void KVREC(Run& run, bool& recovery, Status& st);
void KVAPN(Run& run, char& c);
void KVFPRT(Run& run, bool& full, Status& st);
void KVCMDF(Run& run, bool& on, Status& st);
void KVSIL(Run& run, bool& silent, Status& st);
void KVSTI(Run& run, char& state, int& unit, Status& st);
void KVTLF(Run& run, bool& on, Status& st);
void KVSIF(Run& run, bool& on, int& unit, Status& st);
void KVCLF(Run& run, bool& convert, bool& report, Status& st);
// value: the receiving text, which must be 5 characters long.
void KVEHA(Run& run, char* value, int len, Status& st);
template <int N>
void KVEHA(Run& run, FixedStr<N>& value, Status& st) {
  KVEHA(run, value.c, N, st);
}
void KVEFO(Run& run, bool& on, Status& st);
void KVECI(Run& run, bool& on, Status& st);
void KVLOG(Run& run, char& mode, int& unit, Status& st);
void KVISTP(Run& run, bool& stopping);
void KVRPT(Run& run, bool& on, int& unit, Status& st);

}  // namespace kv
