// The input-line engine: every answer typed at the terminal or taken from
// the Stored-input file, and the lines some readers take from a unit.
//
//   KVINC2(run, unit, line, obtained, st)   unit 0: terminal or Stored-input
//                                           file (prompt prefix, echo, copy
//                                           to the file storing inputs);
//                                           another unit: read directly
//   KVCPMT(run, st)                         the prompt prefix
//   KVISEX(line, length, st)                removes a "!" comment ("!!" is
//                                           one "!"); length before it
//   KVSTIL(run, action, state, ch, line, pos, count, st)
//                                           line counters and remembered
//                                           control-Z of the two streams
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// State private to KVSTIL: [1] terminal, [2] Stored-input file.
struct KVSTILM {
  int count[3] = {0, 0, 0};
  int line[3] = {0, 0, 0};
  int pos[3] = {0, 0, 0};
  char ch[3] = {' ', ' ', ' '};
};

void KVINC2(Run& run, int unit, MutText line, bool& obtained, Status& st);
void KVCPMT(Run& run, Status& st);
void KVISEX(MutText line, int& length, Status& st);
void KVSTIL(Run& run, char action, char state, char& ch, int& line, int& pos, int& count,
            Status& st);

}  // namespace kv
