// The basic options: BAT, BPR, STI, ASI, SIF, LOG, RPT, KLG, DRO and DRE.
//
//   KVCBOP(run, idline, keysallowed, nomenu, st)
//       applies the -log/-lon and -sti keys of the command line (LOG first,
//       then STI) and, unless nomenu, runs the basic-options menu
//   KVPBOP(run, sign, option, batch, brief, sti, sif, log, message, idline,
//          templog, rpt, klg, st)
//       applies one option ("+" select, "-" deselect); message: the line
//       the caller shows
//   KVBOP   is the code a basic option     KVSBOP  final positions and
//   KVDBOP  one part of the menu           Report lines
//   KVDBSL  asks which debug flags to set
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

void KVCBOP(Run& run, Text idline, bool keysallowed, bool nomenu, Status& st);
void KVPBOP(Run& run, char sign, Text option, bool& batch, bool& brief, char& sti, bool& sif,
            bool& log, FixedStr<70>& message, Text idline, bool& templog, bool& rpt, bool& klg,
            Status& st);
void KVBOP(Text option, bool& isbasic, Status& st);
void KVSBOP(Run& run, bool batch, bool brief, Status& st);
void KVDBOP(Run& run, Text title, Text part, bool batch, bool brief, char sti, bool sif, bool log,
            Status& st);
// flags points to element 1 of n debug flags.
void KVDBSL(Run& run, int n, int* flags, Status& st);

}  // namespace kv
