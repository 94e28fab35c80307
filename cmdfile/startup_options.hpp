// The start-up options dialogue: gives every run setting its start value,
// shows the options screen, takes option codes until a blank answer or an
// opened Command file (at once with -cmf on the command line), and hands
// the settings back to the main program.
#pragma once

#include "cmdfile/command_reader.hpp"
#include "cmdfile/options_screen.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_options.hpp"

namespace kv {

// caller "qg" or "rv"; banner: the program's banner text for the LOG and
// Report files; debg: the debug flags (DEB adds to them).
void QGCOP(Run& run, Text caller, Text banner, DebugFlags& debg, RunOptions& o, Status& st);

// The main program's start-up steps of this layer: the start-up options
// (QGCOP) and, when a Command file was opened, its store (count pass,
// store sized to it, store pass) and the "debug options" statement, with
// the debug flags of module QGDEBG. The option statements (QGOPCF) follow
// once the extra statements are counted and the auxiliary files open.
void options_and_command_file(Run& run, Text caller, Text banner, RunOptions& o, Status& st);

}  // namespace kv
