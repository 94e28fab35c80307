// Fuzzes the reading of a model's Auxiliary Statement and Table files into
// the model tables, as the main program does at start-up. The first four
// bytes (little-endian) give the length of the Statement file; the rest is
// the Table file.
#include <cstdint>
#include <sstream>
#include <string>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "fuzz/fuzz_files.hpp"
#include "fuzz/run_start.hpp"
#include "modules/aux_statement.hpp"
#include "modules/aux_table.hpp"
#include "modules/table_creation.hpp"
#include "startup/quiet_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t n = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                     uint32_t(data[3]) << 24;
  if (n > size - 4) return 0;
  const std::string axs = fuzzfiles::write_input("m.axs", data + 4, n);
  const std::string axt = fuzzfiles::write_input("m.axt", data + 4 + n, size - 4 - n);
  if (axs.empty() || axt.empty()) return 0;
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  kv::Status st;
  fuzzrun::begin_units(run, st);
  kv::FlOpenSpec s;
  s.form = kv::FlForm::Unformatted;
  s.readonly = true;
  if (kv::fl_open(run, 71, axs, s) != 0 || kv::fl_open(run, 72, axt, s) != 0) return 0;
  kv::AxsCounts c;
  kv::FixedStr<40> axtdat;
  bool compl_flag = true;
  int nucs = 0;
  kv::read_model_tables(run, 71, 72, kv::ExtraCounts{}, true, c, compl_flag, axtdat, nucs, st);
  return 0;
}
