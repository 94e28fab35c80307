// Installation parameters: values that depend on the machine, the operating
// system or the installation, asked for by key. The tables are fixed.
//
// Keys are compared exactly as written, with blank padding; an unknown key
// is an internal error of the caller.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// The integer parameter of key ("tab", "mmrlr", ...).
void KVBNF1(Run& run, Text key, int& value, Status& st);

// The text parameter of key, with the value's significant length.
void KVBNFC(Run& run, Text key, MutText value, int& length, Status& st);

}  // namespace kv
