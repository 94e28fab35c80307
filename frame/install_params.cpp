// Installation parameters of this build (Linux: "/" separates directories
// and file names are case-sensitive).
#include "frame/install_params.hpp"

#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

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
  for (const InstallInt& p : kInstallInts) {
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
