// Fuzzes the start of a run taking its inputs from a Stored-input file: the
// basic options screen, the program's options screen and its extra options
// screen, and the Command file when the answers choose one. The bytes are
// the Stored-input file; the terminal gives nothing more. Every file an
// answer names is made in the fuzzer's own folder (a "/" in the bytes
// becomes "_").

#include <cstdint>
#include <sstream>
#include <string>

#include "cmdfile/startup_options.hpp"
#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/kvbas1.hpp"
#include "frame/run_control.hpp"
#include "frame/run_options.hpp"
#include "frame/unit_table.hpp"
#include "fuzz/fuzz_files.hpp"
#include "startup/date_time.hpp"
#include "startup/start_up.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzfiles::fresh_run_folder()) return 0;
  const std::string text = fuzzfiles::folder_text(data, size);
  {
    FILE* f = std::fopen("run.sti", "wb");
    if (!f) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  kv::Run run;
  std::ostringstream sink;
  std::istringstream in("");
  run.out = &sink;
  run.err = &sink;
  run.in = &in;
  kv::KVCLOCK& c = run.mod<kv::KVCLOCK>();
  c.fixed = true;
  c.year = 2024;
  c.month = 3;
  c.day = 5;
  kv::kvrcon_defaults(run);
  kv::Status st;
  int u = 0;
  kv::KVUNIT(run, "begin", u, st);
  run.mod<kv::KVBAS1>().ARGV = {fuzzfiles::run_folder() + "/fuzzprog", "-sti", "run.sti"};
  try {
    kv::KVSTRT(run, "<FUZZPROG 01-JAN-2007 (a QORDA-generated program)>", "2006-2007", false, true,
               "QGPROG", 34000, st);
    if (!st.error()) {
      kv::RunOptions o;
      kv::options_and_command_file(run, "qg", "FUZZPROG", o, st);
    }
  } catch (const kv::RunEnd&) {
  }
  for (int k = 1; k <= 400; ++k) kv::fl_close(run, k);
  return 0;
}
