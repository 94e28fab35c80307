// A fresh run with captured terminal output, the run-control string (with
// the build's compiler code) and the unit table in their start-up state, and
// a temporary folder removed at the end of each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "startup/start_up.hpp"
#include "tests/support/run_fixture.hpp"

namespace filestest {

class Files : public support::RunFixture {
 protected:
  Files() : RunFixture({.silent_end = false, .units = true, .folder = "files_test"}) {}
  void SetUp() override {
    RunFixture::SetUp();
    kv::Status st;
    kv::KVSCMP(run, st);  // the build's compiler code, as start-up records it
  }
  std::vector<unsigned char> bytes(const std::string& n) const {
    std::ifstream f(path(n), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  void put(const std::string& n, const std::vector<unsigned char>& b) const {
    std::ofstream f(path(n), std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  bool exists(const std::string& n) const { return std::filesystem::exists(path(n)); }
  int open(int unit, const std::string& n, kv::FlStatus s, kv::FlForm form,
           kv::FlAccess acc = kv::FlAccess::Sequential, int recl = 0, bool ro = false) {
    kv::FlOpenSpec sp;
    sp.status = s;
    sp.form = form;
    sp.access = acc;
    sp.recl = recl;
    sp.readonly = ro;
    return kv::fl_open(run, unit, path(n), sp);
  }
};

}  // namespace filestest
