// Fuzzes the conversion of a binary file of the other record framing into
// a temporary copy of this program's framing, and the test for the other
// framing. The copies are made in the fuzzer's own folder and removed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "fuzz/fuzz_files.hpp"
#include "fuzz/run_start.hpp"
#include "startup/framing_convert.hpp"
#include "startup/quiet_run.hpp"
#include "startup/start_up.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzzfiles::write_input("framed.bin", data, size);
  if (in.empty()) return 0;
  setenv("TEMP", fuzzfiles::folder().c_str(), 1);
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  kv::Status st;
  fuzzrun::begin_units(run, st);
  // The compiler identifier and the day number, as the start of a run
  // sets them: the conversion needs both.
  kv::KVSCMP(run, st);
  kv::KVSDNO(run, st);
  int ios = 0;
  kv::KVNYRTBF(run, in, ios, st);
  st.clear();
  kv::KVSCLF(run, true, true, st);
  int conv = 0;
  kv::FixedStr<512> name;
  kv::KVCVBF(run, in, conv, name, st);
  if (conv == 1) std::remove(std::string(name.trim()).c_str());
  return 0;
}
