// The main program run in-process, in a temporary directory of its own,
// with its terminal captured.
#pragma once

#include <unistd.h>

#include <cfenv>
#include <filesystem>
#include <sstream>
#include <string>

#include "core/run.hpp"
#include "frame/kvbas1.hpp"
#include "program/main_program.hpp"
#include "startup/start_up.hpp"
#include "tests/support/files.hpp"
#include "tests/support/run_fixture.hpp"

namespace progtest {

// Runs the main program on run: the run's exit code (-1 when it came back).
inline int run_program(kv::Run& run, const kv::ModelProgram& m) {
  std::feclearexcept(FE_ALL_EXCEPT);
  try {
    kv::QGPROG(run, m);
  } catch (const kv::RunEnd& e) {
    return e.code;
  }
  return -1;
}

// A program's whole run in this process as from the shell with "-cmf cmf":
// its terminal (both streams) in out, no typed answers, exe the path the
// run takes itself to be.
struct CmfRun {
  kv::Run run;
  std::ostringstream out;
  std::istringstream in{""};
  CmfRun(const std::string& program, const std::string& cmf, const std::string& exe) {
    run.out = &out;
    run.err = &out;
    run.in = &in;
    run.mod<kv::KVBAS1>().ARGV = {program, "-cmf", cmf};
    run.mod<kv::KVPATHSRC>().exe_path = exe;
  }
  int go(const kv::ModelProgram& m) { return run_program(run, m); }
};

// A run of the main program in a temporary directory of its own (start-up
// opens its temporary log in the current directory).
struct Captured : support::CapturedRun {
  support::Folder folder{"mk_main_program"};
  std::filesystem::path dir = folder.dir(), back = std::filesystem::current_path();
  Captured() : support::CapturedRun({.defaults = false, .silent_end = false, .units = false}) {
    answers("\n");  // a blank answer ends the options screen
    run.mod<kv::KVBAS1>().ARGV = {"test"};
    // The program is taken to be the frame's test model, whose auxiliary
    // files the build puts beside the programs.
    run.mod<kv::KVPATHSRC>().exe_path = std::string(MK_BIN_DIR) + "/testmodel_frame";
    std::filesystem::current_path(dir);
  }
  ~Captured() { std::filesystem::current_path(back); }
  int go(const kv::ModelProgram& m) { return run_program(run, m); }
};

}  // namespace progtest
