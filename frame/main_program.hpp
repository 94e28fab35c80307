// The main program shared by both models: its defaults, start-up, its own
// command-line words, the pass loop over the model's statement routines
// (pass 0, the preliminary pass, then pass 1), the close-down through KVSTOP
// and its three error exits.
//
// A model gives its name, identification line and its table of statement
// routines; models/<model>/main.cpp is
//     int main(int argc, char** argv) { return kv::program_main(model, argc, argv); }
#pragma once

#include <string>
#include <vector>

#include "cmdfile/run_options.hpp"
#include "frame/fixed_text.hpp"
#include "frame/program_words.hpp"
#include "frame/run.hpp"
#include "frame/status.hpp"

namespace kv {

// A statement routine M00001, M00002, ...: carries out its block of the
// model's statements; reads the pass state from run.mod<QGPROGM>().
using StatementRoutine = void (*)(Run& run, Status& st);

struct ModelProgram {
  std::string name;    // program name, e.g. "TESSAREX"
  std::string idline;  // identification line
  std::vector<StatementRoutine> statements;
};

// Module KVMAIN1: the run's status string.
struct KVMAIN1 {
  Status ERRMES;
};

// Cells of the main program that the statement routines and executors share.
struct QGPROGM {
  FixedStr<512> PGNAME;         // program name, and its copy
  FixedStr<512> PGNAME2;
  FixedStr<2> CALLER{"qg"};     // caller code
  FixedStr<70> IDLINE;          // identification line
  FixedStr<6> PGKIND{"QGPROG"}; // program kind word
  int PGVERSION = 34000;
  // Start-up state.
  int LOGREPORTED = 0;
  int TEMPLOG = 1;
  int KEEPTEMPLOG = 0;
  int CMDFLAG = 0;
  int CMDUNIT = 0;
  int FILETABLE = 0;
  int INRANGE = 1;      // cleared by a range check that fails
  // Pass state.
  int SUBINTERVAL = 1;
  int NSUBINTERVALS = 1;
  int SOLUTION = 1;
  int NSOLUTIONS = 1;
  int PASS = -1;        // 0 the preliminary pass, then 1
  int LASTPASS = 1;
  int PASSCOUNT = 0;
  int ALLOCATION = 0;   // 1 exactly on the preliminary pass
  int GIVENDATA = 0;    // 0 on pass 0, 1 on pass 1
  int FIRSTPASS = 0;
  int LATERPASS = 0;
  int FIRSTSTEP = 0;
  float ZERODIVDEF[2] = {0.0f, 0.0f};  // zero-divide defaults, 0 at each pass
  // The run's option settings: start values and the options screen or the
  // Command file's option statements, then the command-line words.
  RunOptions OPTS;
  ProgramWords WORDS;
};

// Runs the program; ends through KVSTOP (which throws RunEnd).
[[noreturn]] void QGPROG(Run& run, const ModelProgram& model);

// The whole process: keeps the command line, runs QGPROG and returns the
// exit code.
int program_main(const ModelProgram& model, int argc, char** argv);

}  // namespace kv
