// The cells of the main program that every statement routine hands to the
// READ, WRITE and DISPLAY executor: its units (the Auxiliary Statement file
// in STMTUN, the Display and work files), the run's output settings and the
// Display file's page state, which the executor keeps between statements.
// The main program sets them once the run files are open, and the pass
// state in them before each pass.
#pragma once

#include "includes/statement_executor.hpp"

namespace kv {

struct QGSTCL {
  StatementCall call;
};

}  // namespace kv
