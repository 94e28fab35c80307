// The Report file's name lines, the "(message 'full name'.)" lines that name
// an open file, and the two files to delete at the end of the run.
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

struct KVDFROM {
  FixedStr<512> OKNAME;
  FixedStr<512> ERRNAME;
};

// Writes "key = full name" of the file on unit to the Report file.
void KVFNRP(Run& run, Text key, int unit, Status& st);

// Writes "Log file = ..." to the Report file when there is a LOG file.
void KVLFRP(Run& run, Status& st);

// Names the file on unit with message (outunit 0: terminal and LOG; else that file, as comments).
void KVIEFN(Run& run, int outunit, int unit, Text message, Status& st);
// The same for a file known by its full name (one no longer on a unit).
void KVIEFS(Run& run, int outunit, std::string name, Text message, Status& st);
// As KVIEFN, naming the file as it is on the disk now: a new output the
// run has yet to complete is under its temporary name.
void name_on_disk(Run& run, int outunit, int unit, Text message, Status& st);

// Sets ("so", "se") or asks ("?o", "?e") the file to delete when the run ends ok / with an error.
void KVDFRO(Run& run, Text action, bool& flag, int& unit, MutText name, Status& st);

}  // namespace kv
