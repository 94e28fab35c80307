// Installation parameters of this build (Linux: "/" separates directories
// and file names are case-sensitive).
#include "frame/install_params.hpp"

#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// The keys with their lengths, so that a look-up compares only a key of the
// length asked for.
struct IntParam {
  std::string_view key;
  int value;
};

constexpr IntParam kInts[] = {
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

struct TextParam {
  std::string_view key;
  const char* value;
  int len;
};

constexpr char kNpch[] = {'\x01', '\0'};

constexpr TextParam kTexts[] = {
    {"npch", kNpch, 1},
    {"max real", "3.39E38", 7},
    {"min real", "-3.39E38", 8},
    {"max int", "2147483647", 10},
    {"min int", "-2147483647", 11},
};

}  // namespace

void KVBNF1(Run& run, Text key, int& value, Status& st) {
  Trace tr(run, "KVBNF1", st);
  // Trailing blanks aside, as a fixed-length key compares.
  const std::string_view k = trimmed(key);
  for (const IntParam& p : kInts) {
    if (p.key == k) {
      value = p.value;
      return;
    }
  }
  tr.internal("E-Unexpected key");
}

void KVBNFC(Run& run, Text key, MutText value, int& length, Status& st) {
  Trace tr(run, "KVBNFC", st);
  const std::string_view k = trimmed(key);
  for (const TextParam& p : kTexts) {
    if (p.key == k) {
      value.assign(Text(p.value, p.len));
      length = p.len;
      return;
    }
  }
  KVTO1(run, "\\n Unexpected KEY '%t'.", key, 0, st);
  if (st.error()) return;
  tr.fail("E-Unexpected key");
}

}  // namespace kv
