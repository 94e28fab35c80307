// Fuzzes the Command-file reader: the bytes are the file's lines, read in
// both passes into the store, then the debug-options statement is taken
// from it. Any outcome but a crash, a hang or a write outside a store is
// fine.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/option_statements.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "fuzz/run_start.hpp"
#include "modules/command_store.hpp"
#include "startup/quiet_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  kv::Status st;
  fuzzrun::begin_units(run, st);
  kv::DebugFlags debg{};
  kv::MemoryLines f(lines);
  kv::read_command_file(run, f, debg, st);
  if (st.error()) return 0;
  kv::CMDBOP(run, run.mod<kv::KVCM>(), 200, debg, st);
  return 0;
}
