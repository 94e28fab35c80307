// Module KVBAS1: run-wide settings shared by the library and the main
// program: the command line and its words, the Command, Stored-input and LOG
// file names with their command-line flags, the program's path and current
// directory, the arithmetic-problem settings and the file write types.
// Other modules' owners may add fields here.
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"

namespace kv {

struct KVBAS1 {
  // The process's arguments (argv[0] first), kept by the main program.
  std::vector<std::string> ARGV;
  // The command line as one line, and what the library's keys found on it.
  std::string KVCOMMANDLINE;
  bool CMFCML = false;  // -cmf given
  bool STICML = false;  // -sti given
  bool LOGCML = false;  // -log given
  bool LONCML = false;  // -lon (or -los) given
  FixedStr<512> CMDFIL;
  FixedStr<512> STIFIL;
  FixedStr<512> LOGFIL;

  // Further words of the main program, in order (each a text of 512).
  std::vector<FixedStr<512>> PGOTHERWORDSCOMMANDLINE;
  int PGNUMOTHERWORDSCOMMANDLINE = 0;
  int PGMAXOTHERWORDSCOMMANDLINE = 0;

  // File lists of "-in=" and "-out=" words, with their counts and limits.
  std::vector<FixedStr<512>> PGINFILES;
  std::vector<FixedStr<512>> PGOUTFILES;
  int PGNUMINFILES = 0;
  int PGNUMOUTFILES = 0;
  int PGMAXALLOWEDINFILES = 0;
  int PGMAXALLOWEDOUTFILES = 0;
  // True: the command line is stored but not parsed.
  bool DONOKVPARSECOMMANDLINE = false;

  // The program's full path and the current directory.
  FixedStr<512> PROGRAMPATH;
  FixedStr<512> CURRENTDIRECTORY;
  // As found at start-up, with whether each was found.
  FixedStr<512> PROGRAMFULLPATHNAME;
  bool PROGRAMFULLPATHNAMEKNOWN = false;
  bool CURRENTDIRECTORYKNOWN = false;

  // Floating-point problems: errors (true) or counted warnings (false).
  bool ARITHMETICPROBLEMFATAL = true;

  // Sparse-solver settings of the option statements.
  FixedStr<3> COMPRESSMA48A{"no"};
  FixedStr<8> INCREASEMMNZRATEMA48{"medium"};
  int NUMBERARITHMETICPROBLEMSFOUND = 0;

  // CPU times are known (set by the first elapsed-time reading); the time
  // spent in compressions of the sparse solver.
  bool PGKNOWSCPUTIMES = false;
  float TOTALCPUFORCOMPRESSIONSMA48A = 0.0f;

  // File write types ("ha" or "4b").
  FixedStr<2> PROGRAMSLFILEWRITETYPE{"ha"};
  FixedStr<2> PROGRAMENVFILEWRITETYPE{"ha"};
  FixedStr<2> PROGRAMEQFILEWRITETYPE{"ha"};
};

}  // namespace kv
