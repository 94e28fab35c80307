// A fresh run with its terminal captured, and a Command file read from lines
// held in memory into the store.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cmdfile/command_reader.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "modules/command_store.hpp"
#include "tests/support/run_fixture.hpp"

namespace cmtest {

struct CmRun : support::CapturedRun {
  kv::DebugFlags debg{};
  kv::Status st;
  kv::KVCM& cm() { return run.mod<kv::KVCM>(); }
  // Reads the lines as a Command file into the store (both passes).
  void read(const std::vector<std::string>& lines) {
    kv::MemoryLines f(lines);
    kv::read_command_file(run, f, debg, st);
  }
  std::vector<std::string> stored() {
    std::vector<std::string> v;
    for (int i = 1; i <= cm().NCM; ++i) v.push_back(kv::stored_statement(cm(), i));
    return v;
  }
};

}  // namespace cmtest
