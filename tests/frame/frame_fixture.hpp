// A fresh run with its terminal captured and the run-control string in its
// start-up state (log mode "n": screen only).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/run.hpp"
#include "core/status.hpp"
#include "startup/run_control.hpp"
#include "startup/unit_table.hpp"

namespace kvtest {

struct FrameRun {
  kv::Run run;
  std::ostringstream out, err;
  std::istringstream in;
  FrameRun() {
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

}  // namespace kvtest
