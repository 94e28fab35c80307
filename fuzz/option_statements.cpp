// Fuzzes the option statements of a Command file: the LOG statements, the
// run controls and the further options (Display, check-on-read, memory
// sharing, solver settings), the "start with" sizes, and the names of the
// CVL, Display and data files. The bytes are the file's lines, read into
// the store in both passes; every file a statement names is made in the
// fuzzer's own folder (a "/" in the bytes becomes "_").

#include <cstdint>
#include <string>
#include <vector>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/option_statements.hpp"
#include "cmdfile/start_sizes.hpp"
#include "cmdfile/statement_words.hpp"
#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/kvbas1.hpp"
#include "frame/run_options.hpp"
#include "fuzz/fuzz_files.hpp"
#include "fuzz/run_start.hpp"
#include "modules/command_store.hpp"
#include "startup/quiet_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzfiles::fresh_run_folder()) return 0;
  std::vector<std::string> lines(1);
  for (const char c : fuzzfiles::folder_text(data, size)) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  kv::Status st;
  fuzzrun::begin_run(run, st);
  run.mod<kv::KVBAS1>().CMDFIL = kv::Text(fuzzfiles::run_folder() + "/run.cmf");
  kv::DebugFlags debg{};
  kv::MemoryLines f(lines);
  kv::read_command_file(run, f, debg, st);
  if (st.error()) return 0;
  kv::KVCM& cm = run.mod<kv::KVCM>();
  kv::RunOptions o;
  o.tempLogPending = 1;
  kv::QGOPCF(run, "qg", o, cm, "<FUZZ>", st);
  st.clear();
  int64_t nz = 0, nz1 = 0, nz2 = 0;
  kv::QGSNZ(run, "qg", 1, false, nz, nz1, nz2, st);
  st.clear();
  // The file names the way their openers look them up.
  for (const char* key : {"cvl file =", "display file =", "file", "xfile", "start with"}) {
    int found = 0, iv = 0;
    float rv = 0.0f;
    std::string word;
    kv::CMPSC(run, key, 'c', 4, found, word, iv, rv, cm, st);
    st.clear();
    kv::CMPSC(run, key, 'i', 4, found, word, iv, rv, cm, st);
    st.clear();
  }
  kv::fl_flush_all(run);
  return 0;
}
