// A fresh run with its terminal captured and the run-control string in its
// start-up state, for the model-table tests.
#pragma once

#include <sstream>
#include <string>

#include "frame/run.hpp"
#include "frame/status.hpp"
#include "startup/run_control.hpp"
#include "startup/unit_table.hpp"

namespace tablestest {

struct Quiet {
  kv::Run run;
  std::ostringstream out, err;
  std::istringstream in;
  Quiet() {
    run.out = &out;
    run.err = &err;
    run.in = &in;
    kv::kvrcon_defaults(run);
    kv::Status st;
    kv::KVSSIL(run, false, st);
    int u = 0;
    kv::KVUNIT(run, "begin", u, st);
  }
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
};

}  // namespace tablestest
