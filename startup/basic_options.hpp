// The basic options: BAT, BPR, STI, ASI, SIF, LOG, RPT, KLG, DRO and DRE.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// Kept by KVPBOP between calls.
struct KVPBOPM {
  int SIFUNIT = 0;
  int LOGUNIT = 0;
  int STIUNIT = 0;
  char LOGMODE = 'b';
};

// Applies the -log/-lon and -sti keys of the command line (LOG first, then STI) and, unless nomenu,
// runs the basic-options menu.
void KVCBOP(Run& run, Text idline, bool keysallowed, bool nomenu, Status& st);

// Applies one option ("+" select, "-" deselect); message is the line the caller shows.
void KVPBOP(Run& run, char sign, Text option, bool& batch, bool& brief, char& sti, bool& sif,
            bool& log, FixedStr<70>& message, Text idline, bool& templog, bool& rpt, bool& klg,
            Status& st);

// Whether option is the code of a basic option.
void KVBOP(Text option, bool& isbasic, Status& st);

// Sets the final run-control positions of the options and writes their Report lines.
void KVSBOP(Run& run, bool batch, bool brief, Status& st);

// Shows one part ("top", "bottom") of the basic-options menu.
void KVDBOP(Run& run, Text title, Text part, bool batch, bool brief, char sti, bool sif, bool log,
            Status& st);
// flags points to element 1 of n debug flags.
void KVDBSL(Run& run, int n, int* flags, Status& st);

}  // namespace kv
