// The report of a fault inside the program (an argument or a table state
// that cannot happen): the status text, the program-error banner on the
// terminal and the trace line of the routine.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/messages.hpp"

namespace kv {

inline void program_error(Run& run, Text name, Text msg, Status& st) {
  st.set(msg);
  KVPGER(run, 0);
  PERETM(run, name, st.text());
}

}  // namespace kv
