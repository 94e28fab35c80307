// End of the run (KVSTOP). Start-up sets it as the message engine's way of
// ending a run met in a fatal error situation (KVTOGM).
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"

namespace kv {

// End of the run: reports, closes the log, Stored-input and Report files and
// ends the process by throwing RunEnd{0 or 1}. Never returns.
[[noreturn]] void KVSTOP(Run& run, Text status);

}  // namespace kv
