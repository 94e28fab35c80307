// The Report file's name lines, the "(message 'full name'.)" lines that name
// an open file, and the two files to delete at the end of the run.
//
//   KVFNRP(run, key, unit, st)   "key = full name" to the Report file
//   KVLFRP(run, st)              "Log file = ..." when there is a LOG file
//   KVIEFN(run, outunit, unit, message, st)   names the file on unit (outunit
//                                0: terminal and LOG; else that file, as
//                                comments)
//   KVDFRO(run, "so"|"se"|"?o"|"?e", flag, unit, name, st)
//                                file to delete if the run ends ok / with an
//                                error: set or query
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

struct KVDFROM {
  FixedStr<512> OKNAME;
  FixedStr<512> ERRNAME;
};

void KVFNRP(Run& run, Text key, int unit, Status& st);
void KVLFRP(Run& run, Status& st);
void KVIEFN(Run& run, int outunit, int unit, Text message, Status& st);
void KVDFRO(Run& run, Text action, bool& flag, int& unit, MutText name, Status& st);

}  // namespace kv
