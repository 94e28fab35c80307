// Installation parameters: values that depend on the machine, the operating
// system or the installation, asked for by key. The tables are fixed.
//
//   KVBNF1(run, "tab", value, st)            integer parameters
//   KVBNFC(run, "max int", text, len, st)    text parameters (len: the
//                                            value's significant length)
//
// Keys are compared exactly as written, with blank padding; an unknown key
// is an internal error of the caller.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

void KVBNF1(Run& run, Text key, int& value, Status& st);
void KVBNFC(Run& run, Text key, MutText value, int& length, Status& st);

}  // namespace kv
