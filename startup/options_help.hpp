// Help on the basic options: "?code" shows one option's text, "??" all of
// them with a prompt between texts.
//
//   KVHOP(run, typed, maxlen, option, st)     entry from the menu
//   KVIBOP(run, typed, maxlen, option, isbasic, all, st)
//   KVBHOP(run, option, all, st)              writes the texts
//   KVBHM(code, title, width, lines, st)      the three heading lines
//   KVBBM(run, stop, st)                      asks whether to go on
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

void KVHOP(Run& run, MutText typed, int maxlen, MutText option, Status& st);
void KVIBOP(Run& run, MutText typed, int maxlen, MutText option, bool& isbasic, bool& all,
            Status& st);
void KVBHOP(Run& run, Text option, bool all, Status& st);
// lines: at least 3 texts of width characters (lines[0] is line 1).
void KVBHM(Text code, Text title, int width, std::string* lines, Status& st);
void KVBBM(Run& run, bool& stop, Status& st);

}  // namespace kv
