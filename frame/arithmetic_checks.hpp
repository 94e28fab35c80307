// Arithmetic-problem checks on the processor's sticky floating-point flags
// (both the x87 status word and the SSE MXCSR). Overflow, division by zero
// and invalid operation are problems; underflow and denormal operands are
// cleared with them and otherwise ignored.
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// found := 1 when a problem flag is set; desc := " arithmetic overflow, ..."
// (blank when none). Clears every flag when clear is non-zero.
void KVAPRB(Run& run, int clear, int& found, std::string& desc, Status& st);
// Reports a problem found since the last check: an error (fatal := true; the
// status is set only when fail is true) or a counted warning.
void KVAPW2(Run& run, Text context1, Text context2, bool fail, bool& fatal, Status& st);
// The check the formula routines make before and after their loops.
void KVAPRW(Run& run, Text context1, Text context2, Status& st);
// Whether a check now would find no problem: then every flag is cleared,
// as the check clears them, and the check itself (and the words of its
// context) can be left out.
bool fp_nothing_to_report();

}  // namespace kv
