// Start-up of every program, and the small routines that hold what the
// banner and the Report file show.
//
//   KVSTRT(run, idline, years, showcopyright, askbasic, kind, version, st)
//       the first library call of the main program: run-control defaults,
//       start day, unit table, temporary log, command line (from
//       KVBAS1::ARGV, which main fills), basic options of the command line,
//       banner, copyright line, program path and current directory.
//   RELINF      the release text (and KVIRCON(14) = 90000)
//   KVSPRN/KVPRN      program name (8 characters, upper case)
//   KVSPVI/KVPVI      program version
//   KVSCMP/KVCCMP     compiler code and its long identifier
//   KVPNCD/KVLAPNCD   program path and current directory
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// State private to ECHPRV: its copy of the identification line.
struct ECHPRVM {
  FixedStr<70> IDLINE;
};

// Where start-up reads the program's path and the current directory; tests
// may set them to simulate a system that cannot tell.
struct KVPATHSRC {
  bool fail_path = false;
  bool fail_dir = false;
  std::string exe_path;  // when not empty, taken as the running program's path
};

void KVSTRT(Run& run, Text idline, Text years, bool showcopyright, bool askbasic, Text kind,
            int version, Status& st);
void ECHPRV(Run& run, Text idline, Status& st);
void RELINF(Run& run, MutText release, Status& st);
void KVSPRN(Run& run, Text name, Status& st);
void KVPRN(Run& run, MutText name);
void KVSPVI(Run& run, int version);
void KVPVI(Run& run, int& version);
void KVSCMP(Run& run, Status& st);
void KVCCMP(Run& run, MutText identifier, Status& st);
void KVPNCD(Run& run, Status& st);
void KVLAPNCD(Run& run, Status& st);

// The identifier of the compiler this build is made with ("GNUCC").
Text build_compiler_identifier();

}  // namespace kv
