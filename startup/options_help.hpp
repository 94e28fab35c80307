// Help on the basic options: "?code" shows one option's text, "??" all of
// them with a prompt between texts.
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// Help asked for from the menu: the text of the option typed after "?", or all of them for "??".
void KVHOP(Run& run, MutText typed, int maxlen, MutText option, Status& st);

// Whether typed names a basic option (isbasic) or all of them (all).
void KVIBOP(Run& run, MutText typed, int maxlen, MutText option, bool& isbasic, bool& all,
            Status& st);

// Writes the help text of option, or of every option when all.
void KVBHOP(Run& run, Text option, bool all, Status& st);
// lines: at least 3 texts of width characters (lines[0] is line 1).
void KVBHM(Text code, Text title, int width, std::string* lines, Status& st);

// Asks whether to go on to the next text; stop when not.
void KVBBM(Run& run, bool& stop, Status& st);

}  // namespace kv
