// Shared fixture of the header-array tests: a run with captured terminal
// output, a temporary folder, and units opened on files in it.
#pragma once

#include <gtest/gtest.h>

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
#include "hafile/hafile.hpp"
#include "tests/support/run_fixture.hpp"

namespace hatest {

// No silent-end switch and no unit table: the units are opened directly.
class HaFile : public support::RunFixture {
 protected:
  HaFile() : RunFixture({.silent_end = false, .units = false, .folder = "hafile_test"}) {}
  // A new unformatted sequential file on the unit.
  void open_new(int unit, const std::string& n) {
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Replace;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, unit, path(n), s), 0);
  }
  void open_old(int unit, const std::string& n) {
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Old;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, unit, path(n), s), 0);
  }
  void close(int unit) { kv::fl_close(run, unit); }
  std::vector<unsigned char> bytes(const std::string& n) const {
    std::ifstream f(path(n), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  void put_bytes(const std::string& n, const std::vector<unsigned char>& b) const {
    std::ofstream f(path(n), std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  kv::Status st;
};

// One argument of a coefficient's set information.
struct SetArg {
  const char* set;
  char status;  // 'k', 'e' or 'u'
  int elpos;    // element position in the element table
  int argpos = 0;
};
// Set information with the sets known and the dimensions matching.
inline kv::HaSetInfo set_info(const char* coeff, std::initializer_list<SetArg> args) {
  kv::HaSetInfo si;
  si.dimsmatch = 1;
  si.setknown = 1;
  si.coeff = coeff;
  for (const SetArg& a : args) {
    const int i = si.nargs++;
    si.sets[i] = a.set;
    si.status[i] = a.status;
    si.elpos[i] = a.elpos;
    si.argpos[i] = a.argpos;
  }
  return si;
}

inline std::vector<unsigned char> hexv(std::initializer_list<int> l) {
  std::vector<unsigned char> v;
  for (int x : l) v.push_back(static_cast<unsigned char>(x));
  return v;
}

}  // namespace hatest
