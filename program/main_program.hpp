// The main program shared by both models: its defaults, start-up, its own
// command-line words, the pass loop over the model's statement routines
// (pass 0, the preliminary pass, then pass 1), the close-down through KVSTOP
// and its three error exits.
//
// A model gives its name, identification line, its table of statement
// routines and the procedure that gives the run its own procedures;
// models/<model>/main.cpp is
//     int main(int argc, char** argv) { return kv::program_main(model, argc, argv); }
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/program_state.hpp"
#include "program/program_words.hpp"

namespace kv {

// A statement routine M00001, M00002, ...: carries out its block of the
// model's statements; reads the pass state from run.mod<QGPROGM>().
using StatementRoutine = void (*)(Run& run, Status& st);

// Gives the run the model's own procedures (the copy procedures of its
// coefficients) before anything else is done.
using ModelInstall = void (*)(Run& run);

// Frees, or allocates again, every coefficient array of the model, around
// the allocations after the preliminary pass when coefficients share memory.
using AllCoefficients = void (*)(Run& run, Status& st);

struct ModelProgram {
  std::string name;    // program name, e.g. "TESSAREX"
  std::string idline;  // identification line
  std::vector<StatementRoutine> statements;
  ModelInstall install = nullptr;
  AllCoefficients free_all = nullptr;      // the model's SSDAAC
  AllCoefficients allocate_all = nullptr;  // the model's SSALAC
  // Hooks of a model that simulates, called by the main program; a model
  // without them leaves them empty.
  AllCoefficients SSDAUC = nullptr;  // start of a subinterval, updated values in shared memory
  AllCoefficients SSVFTS = nullptr;  // post-simulation pass 2
};

// Runs the program; ends through KVSTOP (which throws RunEnd).
[[noreturn]] void QGPROG(Run& run, const ModelProgram& model);

// The whole process: keeps the command line, runs QGPROG and returns the
// exit code.
int program_main(const ModelProgram& model, int argc, char** argv);
// The same in a run made by the caller (a benchmark that runs a program
// inside its own process sets where the program's files are found).
int program_main(Run& run, const ModelProgram& model, int argc, char** argv);

}  // namespace kv
