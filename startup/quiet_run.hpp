// A run of the library's routines outside a program (the tools, the
// benchmarks, the tests and fuzzers): whatever it would show on the
// terminal is kept in `text`, the run-control defaults are set, and the
// header-array routines' own error reports are off unless asked for.
#pragma once

#include <sstream>
#include <string>

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"

namespace kv {

struct QuietRun {
  enum class Reports { Off, On, Untouched };

  Run run;
  std::ostringstream text;  // the run's terminal and error output

  explicit QuietRun(Reports reports = Reports::Off) {
    run.out = &text;
    run.err = &text;
    kvrcon_defaults(run);
    if (reports == Reports::Untouched) return;
    Status st;
    KVSEHA(run, reports == Reports::On ? "on" : "off", st);
  }
  QuietRun(const QuietRun&) = delete;
  QuietRun& operator=(const QuietRun&) = delete;
};

}  // namespace kv
