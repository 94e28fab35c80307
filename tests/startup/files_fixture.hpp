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
#include "startup/run_control.hpp"
#include "startup/start_up.hpp"
#include "startup/unit_table.hpp"

namespace filestest {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/files_test_XXXXXX";
    const char* d = mkdtemp(tmpl);
    ASSERT_NE(d, nullptr);
    dir = d;
    run.out = &out;
    run.err = &err;
    run.in = &in;
    kv::kvrcon_defaults(run);
    kv::Status st;
    kv::KVSCMP(run, st);  // the build's compiler code, as start-up records it
    int u = 0;
    kv::KVUNIT(run, "begin", u, st);
  }
  void TearDown() override {
    for (int u = 1; u <= 400; ++u) kv::fl_close(run, u);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string path(const std::string& n) const { return dir + "/" + n; }
  std::vector<unsigned char> bytes(const std::string& n) const {
    std::ifstream f(path(n), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  void put(const std::string& n, const std::vector<unsigned char>& b) const {
    std::ofstream f(path(n), std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  void put_text(const std::string& n, const std::string& s) const {
    std::ofstream f(path(n), std::ios::binary);
    f << s;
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
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }

  kv::Run run;
  std::ostringstream out, err;
  std::istringstream in;
  std::string dir;
};

}  // namespace filestest
