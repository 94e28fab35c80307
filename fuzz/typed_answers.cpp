// Fuzzes the reading of typed answers from the terminal or a Stored-input
// file: lines, integer lists with repeat counts, single integers with
// bounds and the choice of one letter, in batch mode.
#include <cstdint>
#include <sstream>
#include <string>

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "fuzz/run_start.hpp"
#include "startup/input_lines.hpp"
#include "startup/typed_answers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  kv::Run run;
  std::ostringstream sink;
  std::istringstream in(text);
  run.out = &sink;
  run.err = &sink;
  run.in = &in;
  kv::kvrcon_defaults(run);
  kv::Status st;
  fuzzrun::begin_run(run, st);
  switch (which) {
    case 0: {
      int arr[8] = {};
      bool done = false;
      kv::KVINI2(run, 0, "gp", 8, arr, 1, 5, 1, done, st);
      break;
    }
    case 1: {
      std::string line(510, ' ');
      bool obtained = false;
      for (int i = 0; i < 4 && !st.error(); ++i) kv::KVINC2(run, 0, line, obtained, st);
      break;
    }
    case 2: {
      int v = 0;
      kv::KVINNT(run, v, st);
      break;
    }
    default: {
      std::string ans(1, ' ');
      kv::ANSCK(run, ans, " yn", st);
      if (!st.error()) {
        int v = 0;
        kv::KVBET(run, -5, 5, v, st);
      }
      break;
    }
  }
  return 0;
}
