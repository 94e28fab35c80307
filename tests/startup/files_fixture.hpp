// A fresh run with captured terminal output, the run-control string (with
// the build's compiler code) and the unit table in their start-up state, and
// a temporary folder removed at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include "core/status.hpp"
#include "startup/start_up.hpp"
#include "tests/core/files_fixture.hpp"
#include "tests/support/run_fixture.hpp"

namespace filestest {

class StartedFiles : public FilesOn<support::RunFixture> {
 protected:
  StartedFiles()
      : FilesOn<support::RunFixture>(
            support::RunSetup{.silent_end = false, .units = true, .folder = "files_test"}) {}
  void SetUp() override {
    RunFixture::SetUp();
    kv::Status st;
    kv::KVSCMP(run, st);  // the build's compiler code, as start-up records it
  }
};

}  // namespace filestest
