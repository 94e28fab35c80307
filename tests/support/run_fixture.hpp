// The run most tests begin from: a fresh run with its terminal captured and
// its typed answers taken from a string, the run-control string in its
// start-up state, and, as each fixture asks, the silent-end switch set off,
// the unit table begun and a temporary folder of its own (the current
// directory while the test runs, where asked). TearDown closes every unit
// and removes the folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "tests/support/files.hpp"

namespace support {

// What a fixture's run is set up with besides the captured terminal and
// the run-control defaults.
struct RunSetup {
  bool defaults = true;          // the run-control string in its start-up state
  bool silent_end = true;        // the silent-end switch set off, as start-up sets it
  bool units = true;             // the unit table begun
  const char* folder = nullptr;  // the stem of a temporary folder's name (none when null)
  bool enter = false;            // the folder is the current directory while the test runs
};

// A fresh run with its terminal captured.
struct CapturedRun {
  kv::Run run;
  std::ostringstream out, err;
  std::istringstream in;
  explicit CapturedRun(const RunSetup& s = {}) { begin_run(s); }
  // Sets the run up as s asks (again, where a test has made the run afresh).
  void begin_run(const RunSetup& s) {
    run.out = &out;
    run.err = &err;
    run.in = &in;
    if (s.defaults) kv::kvrcon_defaults(run);
    kv::Status st;
    if (s.silent_end) kv::KVSSIL(run, false, st);
    int u = 0;
    if (s.units) kv::KVUNIT(run, "begin", u, st);
  }
  CapturedRun(const CapturedRun&) = delete;
  CapturedRun& operator=(const CapturedRun&) = delete;
  // The terminal output so far, taken.
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
  // The typed answers from here on.
  void answers(const std::string& s) {
    in.str(s);
    in.clear();
  }

 protected:
  struct Unstarted {};
  explicit CapturedRun(Unstarted) {}
};

// A test on a captured run with, where the set-up names one, a temporary
// folder dir. SetUp makes the folder, then sets the run up.
class RunFixture : public ::testing::Test, public CapturedRun {
 protected:
  explicit RunFixture(const RunSetup& s = {}) : CapturedRun(Unstarted{}), setup_(s) {}
  void SetUp() override {
    if (setup_.folder != nullptr) {
      dir = temp_folder(setup_.folder);
      ASSERT_FALSE(dir.empty());
      if (setup_.enter) {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        olddir = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
      }
    }
    begin_run(setup_);
  }
  void TearDown() override {
    for (int u = 1; u <= 400; ++u) kv::fl_close(run, u);
    if (!olddir.empty()) (void)chdir(olddir.c_str());
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  std::string path(const std::string& n) const { return dir + "/" + n; }
  void put_text(const std::string& n, const std::string& s) const {
    std::ofstream f(path(n), std::ios::binary);
    f << s;
  }

  std::string dir, olddir;

 private:
  RunSetup setup_;
};

}  // namespace support
