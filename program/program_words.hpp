// The main program's own command-line words (up to 15, after the library's
// keys; accepted only together with -cmf). Each is -key or -key=value. For a
// model without a simulation they are checked and kept but change nothing.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/program_state.hpp"

namespace kv {

// Reads PGOTHERWORDSCOMMANDLINE (module KVBAS1) into words. On failure the
// status holds the error; own is true when it is the main program's own
// error (the others come from the routines it calls).
void read_program_words(Run& run, ProgramWords& words, bool& own, Status& st);

}  // namespace kv
