// The input-line engine: every answer typed at the terminal or taken from
// the Stored-input file, and the lines some readers take from a unit.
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
  bool told = false;  // the Stored-input file and the answers read from it have been said
  // The answer last taken from the Stored-input file is still being dealt
  // with: no pass has begun since it was read.
  bool answering = false;
};

// One input line: unit 0 from the terminal or the Stored-input file (prompt prefix, echo, copy to
// the file storing inputs), another unit read directly.
void KVINC2(Run& run, int unit, MutText line, bool& obtained, Status& st);

// Writes the prompt prefix.
void KVCPMT(Run& run, Status& st);

// Removes a "!" comment ("!!" is one "!"); length is what comes before it.
void KVISEX(MutText line, int& length, Status& st);

// Line counters and the remembered control-Z of the two input streams.
void KVSTIL(Run& run, char action, char state, char& ch, int& line, int& pos, int& count,
            Status& st);

// Where the run is taking its answers from a Stored-input file, says which
// file and how many answers were read from it (the read that met the end
// of the file not counted where at_end); once a run.
void say_stored_input_read(Run& run, bool at_end);

// Where the run stops with an error: the Stored-input file and the answers
// read from it are said where the run stopped at or before its last answer
// (the answer being dealt with, or answers left unread), not once the run
// has gone on past them.
void say_stored_input_at_stop(Run& run);

// The run begins other work (a pass): the answer last taken from the
// Stored-input file has been dealt with.
void stored_input_answered(Run& run);

}  // namespace kv
