// Fuzzes the command-line reader: the bytes are the process arguments,
// separated by NUL bytes, as the main program keeps them.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/kvbas1.hpp"
#include "frame/run_control.hpp"
#include "startup/command_line.hpp"
#include "startup/quiet_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  auto& b = run.mod<kv::KVBAS1>();
  b.PGMAXOTHERWORDSCOMMANDLINE = 15;
  b.ARGV.assign(1, "prog");
  b.ARGV.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      b.ARGV.emplace_back();
    } else {
      b.ARGV.back() += static_cast<char>(data[i]);
    }
  }
  kv::Status st;
  kv::KVPCML(run, "QGPROG", st);
  return 0;
}
