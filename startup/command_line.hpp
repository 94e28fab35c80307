// The library's command line: the keys -cmf, -sti, -log, -lon and -los with
// their file names, the -in= and -out= lists, and every other word kept for
// the main program (module KVBAS1).
//
// The main program stores argv in KVBAS1::ARGV before start-up.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// The process arguments as one line (an argument holding a blank in double quotes).
void KVCML(Run& run, MutText line, Status& st);

// Reads and checks the command line once at start-up.
void KVPCML(Run& run, Text kind, Status& st);

// name with its extension replaced by ext.
void KVCFE(Run& run, Text name, Text ext, MutText newname, Status& st);
// Every "<key>" (key compared ignoring case) in name becomes the replacement
// up to its last non-blank; allowed false refuses a name that holds one.
void KVREPS(Run& run, Text key, bool allowed, Text replacement, MutText name, Status& st);

}  // namespace kv
