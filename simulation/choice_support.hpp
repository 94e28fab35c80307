// Small services shared by the routines that read and apply choices of
// components: a name looked up in a list, a consistency check, the first
// two lines of the report of a typed text refused, and the end of a
// refusal by the run's mode.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"

namespace kv {

// The first of names(1..n) equal to name, ignoring case and trailing
// blanks; 0 for none (or no list).
int find_name(Run& run, Text name, CStrs names, int n, Status& st);

// a <= b; else the check's report and the routine's own error.
bool check_le(Run& run, Trace& tr, int64_t a, int64_t b, Text code, Status& st);

// The text, then a line with "?" under position at (1 when 0), blanks
// before it (a tab where the text has one); a position beyond limit is the
// consistency error "E 1 410". false after an error.
bool show_marked(Run& run, Trace& tr, Text text, int at, int limit, Status& st);

// After a refusal shown to the user: true in recovery mode (the caller asks
// again); in batch mode the error "E-Unexpected input in non-recovery mode".
bool ask_again(Run& run, Trace& tr, Status& st);

}  // namespace kv
