// A fresh run with its terminal captured and a temporary folder removed at
// the end of each test, with the helpers the file tests share: a file's
// bytes read and put, and a unit opened on a file of the folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "tests/support/files.hpp"

namespace filestest {

// The helpers over a fixture Base that has the run and the names of its
// folder's files (path).
template <class Base>
class FilesOn : public Base {
 protected:
  using Base::Base;
  std::vector<unsigned char> bytes(const std::string& n) const {
    std::ifstream f(this->path(n), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  void put(const std::string& n, const std::vector<unsigned char>& b) const {
    std::ofstream f(this->path(n), std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  bool exists(const std::string& n) const { return std::filesystem::exists(this->path(n)); }
  int open(int unit, const std::string& n, kv::FlStatus s, kv::FlForm form,
           kv::FlAccess acc = kv::FlAccess::Sequential, int recl = 0, bool ro = false) {
    kv::FlOpenSpec sp;
    sp.status = s;
    sp.form = form;
    sp.access = acc;
    sp.recl = recl;
    sp.readonly = ro;
    return kv::fl_open(this->run, unit, this->path(n), sp);
  }
};

// A run of the file layer alone: no run-control string, no unit table.
class CoreRun : public ::testing::Test {
 protected:
  void SetUp() override {
    run.out = &out;
    run.err = &err;
    run.in = &in;
    dir = support::temp_folder("files_test");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    for (int u = 1; u <= 400; ++u) kv::fl_close(run, u);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string path(const std::string& n) const { return dir + "/" + n; }
  void put_text(const std::string& n, const std::string& s) const {
    std::ofstream f(path(n), std::ios::binary);
    f << s;
  }

  kv::Run run;
  std::ostringstream out, err;
  std::istringstream in;
  std::string dir;
};

using Files = FilesOn<CoreRun>;

}  // namespace filestest
