// The number of "subtotal" statements of the Command file (QGCSBT), for a
// program that simulates; the store is left as found.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/command_store.hpp"

namespace kv {

// nsubto: the statements whose first word is exactly "subtotal" (lower
// case) and that no reader has taken; 0 without a Command file (cmf) or
// when the program does not simulate (pgdsim).
void QGCSBT(Run& run, bool cmf, bool pgdsim, const KVCM& cm, int& nsubto, Status& st);

}  // namespace kv
