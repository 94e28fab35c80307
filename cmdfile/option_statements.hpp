// The option statements of a Command file: the LOG-file statements, the
// run controls, the checks, memory and solution settings, and the
// "debug options" statement. Each statement may appear once; a statement
// that is absent leaves its setting as it was; each choice is confirmed by
// a short message in parentheses.
#pragma once

#include "cmdfile/command_reader.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_options.hpp"
#include "modules/command_store.hpp"

namespace kv {

// Applies every option statement of the store to the settings (caller "qg"
// or "rv"); progid is the program's identification for the LOG file.
void QGOPCF(Run& run, Text caller, RunOptions& o, KVCM& cm, Text progid, Status& st);

// What the option statements may ask of the model before its tables are
// read, set by the opener of its Auxiliary files (unset: nothing known).
struct QGOPCFH {
  bool (*writes)(Run& run, std::string_view logical) = nullptr;  // a logical file the run writes
};

// The "debug options = ... ;" statement: sets the flags it lists (1 to
// maxflag) to 1.
void CMDBOP(Run& run, KVCM& cm, int maxflag, DebugFlags& debg, Status& st);

// The Command file's root: its name less ".cmf" (any case) when it is
// longer than 4 characters and ends so; otherwise empty.
std::string command_file_root(Text cmdfil);

}  // namespace kv
