// Closing and positioning files on units of the unit table.
//
//   CLFILE(run, unit, "keep" | "delete", st)  close (a temporary copy is
//                                             always deleted)
//   CLSEQ(run, unit, status, st)              rewind, then CLFILE
//   ENDSEQ(run, unit, "header" | "formatted" | "unformatted", positioned, st)
//                                             position after the last record
//   KVBSP(run, unit, count, st)               backspace count records
//   KVREW(run, unit, st)                      rewind
//   KVWNDF(run, unit, st)                     end the file here
//
// Closing does not return the unit to the unit table. While the status holds
// an error on entry, CLFILE and CLSEQ add no error of their own and KVREW
// stays silent.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void CLFILE(Run& run, int unit, Text status, Status& st);
void CLSEQ(Run& run, int unit, Text status, Status& st);
void ENDSEQ(Run& run, int unit, Text kind, int& positioned, Status& st);
void KVBSP(Run& run, int unit, int count, Status& st);
void KVREW(Run& run, int unit, Status& st);
void KVWNDF(Run& run, int unit, Status& st);

}  // namespace kv
