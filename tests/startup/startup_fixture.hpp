// A fresh run whose current directory is a temporary folder of its own
// (the temporary log is made there), with captured terminal output, typed
// answers from a string, a fixed clock and the run-control string and unit
// table in their start-up state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/kvbas1.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "startup/date_time.hpp"
#include "tests/support/run_fixture.hpp"

namespace startuptest {

inline const char* kIdLine = "<TESTMODL 01-JAN-2007 (a QORDA-generated program)>";

// The folder is the current directory; the silent-end switch is left as the
// run-control defaults have it.
class Startup : public support::RunFixture {
 protected:
  Startup()
      : RunFixture({.silent_end = false, .units = true, .folder = "startup_test", .enter = true}) {}
  void SetUp() override {
    RunFixture::SetUp();
    kv::KVCLOCK& c = run.mod<kv::KVCLOCK>();
    c.fixed = true;
    c.year = 2024;
    c.month = 3;
    c.day = 5;
    c.hour = 9;
    c.minute = 7;
    c.second = 3;
  }
  void args(const std::vector<std::string>& a) {
    auto& v = run.mod<kv::KVBAS1>().ARGV;
    v.assign(1, "/opt/bin/testmodl");
    v.insert(v.end(), a.begin(), a.end());
  }
  void put_text(const std::string& n, const std::string& s) const {
    std::ofstream f(n, std::ios::binary);
    f << s;
  }
  // Where the file of that name is on the disk: an output of the run not
  // yet complete is under its temporary name.
  std::string on_disk(const std::string& n) const {
    const std::string t = kv::fl_staged_temp(const_cast<kv::Run&>(run), n);
    return t.empty() ? n : t;
  }
  // The name a file in the folder has for the run (its final name for an
  // output under a temporary name).
  std::string run_name(const std::string& f) const {
    for (const kv::FlStaged& e : const_cast<kv::Run&>(run).mod<kv::KVFLAY>().staged)
      if (std::filesystem::path(e.temp).filename() == f)
        return std::filesystem::path(e.name).filename().string();
    return f;
  }
  std::string read(const std::string& n) const { return support::read_file(on_disk(n)); }
  bool exists(const std::string& n) const { return std::filesystem::exists(on_disk(n)); }
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
  // Names of the files in the folder.
  std::vector<std::string> files() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      v.push_back(run_name(e.path().filename().string()));
    return v;
  }
  // The program's path and the current directory shown as <path>, <dir>.
  std::string masked(std::string s) const {
    // The path may be wrapped onto the next line: it runs to the blank line.
    s = std::regex_replace(s, std::regex("EXE is:[\\s\\S]*?\n( *)\n"), "EXE is: <path>\n$1\n");
    size_t p;
    while ((p = s.find(dir)) != std::string::npos) s.replace(p, dir.size(), "<dir>");
    return s;
  }
};

}  // namespace startuptest
