// Start-up of every program, and the small routines that hold what the
// banner and the Report file show.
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

// The first library call of the main program: run-control defaults, start day, unit table,
// temporary log, command line (KVBAS1::ARGV), its basic options, banner, copyright line, program
// path and current directory.
void KVSTRT(Run& run, Text idline, Text years, bool showcopyright, bool askbasic, Text kind,
            int version, Status& st);

// Writes the identification line and the release lines of the banner.
void ECHPRV(Run& run, Text idline, Status& st);

// The release text (and KVIRCON(14) = 90000).
void RELINF(Run& run, MutText release, Status& st);

// Sets the program name (8 characters, upper case).
void KVSPRN(Run& run, Text name, Status& st);

// The program name.
void KVPRN(Run& run, MutText name);

// Sets the program version.
void KVSPVI(Run& run, int version);

// The program version.
void KVPVI(Run& run, int& version);

// Sets the compiler code of this build.
void KVSCMP(Run& run, Status& st);

// Sets the day number of the year and the year (run-control integers 49 and
// 50) from today's date, as the start of a run does.
void KVSDNO(Run& run, Status& st);

// The long identifier of the compiler code.
void KVCCMP(Run& run, MutText identifier, Status& st);

// Finds the program path and the current directory.
void KVPNCD(Run& run, Status& st);

// Writes the program path and the current directory to the LOG file.
void KVLAPNCD(Run& run, Status& st);

// The identifier of the compiler this build is made with ("GNUCC").
Text build_compiler_identifier();

}  // namespace kv
