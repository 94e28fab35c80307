// Warning counter.
#include "frame/warning_counter.hpp"

#include "frame/run_control.hpp"

namespace kv {

// The action is trimmed before it is compared; count is input for "st" and "in", output for "hm".
void KVWRN(Run& run, Text action, int& count) {
  int& n = run.mod<KVRCONM>().KVIRCON[4];
  const std::string_view a = trimmed(action);
  if (a == "st") {
    n = count;
  } else if (a == "in") {
    n += count;
  } else if (a == "hm") {
    count = n;
  }
}

}  // namespace kv
