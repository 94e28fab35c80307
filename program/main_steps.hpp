// The parts of the main program, in the order it runs them, and its three
// error exits. Every part ends the run through an exit when the status
// holds an error, so a part returns only when all went well.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "program/main_program.hpp"

namespace kv {

enum class MainExit {
  Callee,    // a callee set the error; the main program adds its trace line
  Own,       // the main program set it; its trace line and the message
  Internal,  // as Own, after the fatal banner
};

// Closes the data and model files and ends the run with exit code 1.
[[noreturn]] void main_error_exit(Run& run, MainExit kind, Status& st);

// After every call whose status can fail.
inline void check(Run& run, Status& st) {
  if (st.error()) main_error_exit(run, MainExit::Callee, st);
}
// The main program's own error, and its internal error.
[[noreturn]] inline void own_error(Run& run, Status& st, const char* text) {
  st.set(text);
  main_error_exit(run, MainExit::Own, st);
}
[[noreturn]] inline void internal_error(Run& run, Status& st, const char* text) {
  st.set(text);
  main_error_exit(run, MainExit::Internal, st);
}

// The model set-up after the option statements: the model tables from the
// auxiliary files, the element names, the actions of the run, the banner,
// the run files and the logical data files, the end of the temporary log.
void set_up_model(Run& run, const ModelProgram& model);

// The subinterval, its solutions and their passes over the statement
// routines, each pass with its end-of-pass work, and the allocations that
// follow the preliminary pass.
void run_passes(Run& run, const ModelProgram& model);

// The close-down after the last solution; ends the run through KVSTOP.
[[noreturn]] void close_down(Run& run);

}  // namespace kv
