// A shell command run to its end: its exit code and everything it wrote.
#pragma once

#include <string>

#include "tests/support/files.hpp"

namespace hatest {

using Outcome = support::Outcome;  // out: standard output and standard error

inline Outcome shell(const std::string& cmd) { return support::run_command(cmd + " 2>&1"); }

}  // namespace hatest
