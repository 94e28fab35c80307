// The two ways a model file is written: every array a header-array array
// ("ha"), or a record of the 4 header characters followed by counted
// records whose data begin with 4 blanks ("4b"). Helpers shared by the
// writers and readers of the Solution, Equations and work files.
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"

namespace kv {

enum class WriteType { Ha, FourB };

// "ha" or "4b" (trailing blanks ignored); anything else is the internal
// error "E-Unexpected WriteType:" followed by the value, and false.
bool model_write_type(Text wtype, WriteType& wt, Trace& tr);

// The record of the 4 header characters; a failed write gets the
// write-error report for the unit and the routine's trace, and false.
bool header_record(Run& run, int unit, Text header, Trace& tr, Status& st);

// A long name of 70 characters at most: text cut there (the writers warn
// of longer ones).
std::string long_name70(std::string_view text);

}  // namespace kv
