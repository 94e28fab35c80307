// Installation parameters: values that depend on the machine, the operating
// system or the installation, asked for by key. The tables are fixed.
//
// Keys are compared exactly as written, with blank padding; an unknown key
// is an internal error of the caller.
#pragma once

#include <string_view>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// The integer parameters, keys with their lengths, so that a look-up
// compares only a key of the length asked for.
struct InstallInt {
  std::string_view key;
  int value;
};

inline constexpr InstallInt kInstallInts[] = {
    {"ff", 12},
    {"mmrli", 8000},
    {"mmrlr", 8000},
    {"mmrlch", 30000},
    {"mmrdr", 200},
    {"tab", 9},
    {"page width", 80},
    {"page length", 58},
    {"chprl", 4},
    {"chpi", 4},
    {"machf", 6},
    {"mxrecl", 32000},
    {"max read length", 512},
    {"case-sensitive file names", 1},
    {"ctrlz", 26},
    {"dirsep", 47},
};

// The integer parameter of a key the caller names as it is built: what
// KVBNF1 answers, with no look-up at run time (an unknown key does not
// compile).
consteval int install_int(std::string_view key) {
  for (const InstallInt& p : kInstallInts)
    if (p.key == key) return p.value;
  throw "unknown installation parameter";
}

// The integer parameter of key ("tab", "mmrlr", ...).
void KVBNF1(Run& run, Text key, int& value, Status& st);

// The text parameter of key, with the value's significant length.
void KVBNFC(Run& run, Text key, MutText value, int& length, Status& st);

}  // namespace kv
