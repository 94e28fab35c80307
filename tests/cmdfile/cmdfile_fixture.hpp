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
#include "modules/command_store.hpp"
#include "startup/run_control.hpp"
#include "startup/unit_table.hpp"

namespace cmtest {

struct CmRun {
  kv::Run run;
  std::ostringstream out, err;
  std::istringstream in;
  kv::DebugFlags debg{};
  kv::Status st;
  CmRun() {
    run.out = &out;
    run.err = &err;
    run.in = &in;
    kv::kvrcon_defaults(run);
    kv::Status s;
    kv::KVSSIL(run, false, s);
    int u = 0;
    kv::KVUNIT(run, "begin", u, s);
  }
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
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
};

}  // namespace cmtest
