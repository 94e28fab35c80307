// A data line written whole: through the message engine to a unit as one
// "%t" item, with the unit's output width raised for that line when the
// text is wider, so that a reader never takes a continuation for data.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void put_whole_line(Run& run, int unit, Text text, Status& st);

}  // namespace kv
