// Fuzzes the extra-statement pass: each line of the input is a statement of
// a Command file (";" added when it lacks one), checked and stored against
// the small model of the checkers' tests. A pass may refuse the statements,
// but it must never end in an internal fault (a statement the checker
// accepts must be stored), every record it writes begins with four blanks,
// and no table count may pass its capacity.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/extra_statements.hpp"
#include "frame/kvbas1.hpp"
#include "fuzz/fuzz_files.hpp"
#include "fuzz/run_start.hpp"
#include "fuzz/statement_lines.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/command_store.hpp"
#include "startup/quiet_run.hpp"
#include "tests/extras/small_model.hpp"

namespace {

void must(bool ok) {
  if (!ok) __builtin_trap();
}

// The statuses a pass may end with: the faults of the statements, an
// exhausted table or store.
bool allowed_end(const kv::Status& st) {
  if (!st.error()) return true;
  const std::string_view s = st.trim();
  return s == "E-Errors found in \"extra\" statements on Command file" ||
         s == "E-Parameter value problem" || s == "E - Element set names exhausted";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> stmts = fuzzfiles::statement_lines(data, size, true);
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  std::ostringstream& sink = q.text;
  kv::Status st;
  fuzzrun::begin_units(run, st);
  run.mod<kv::KVBAS1>().CMDFIL = fuzzfiles::folder() + "/run.cmf";

  int numfl = 0, nelem = 0, numds = 0;
  xtest::SmallModel{run, numfl, nelem}.build();
  xtest::store_statements(run, stmts);

  kv::ExtraCells cells{numfl, nelem, numds, 0};
  bool records = false;
  kv::QGPEAC(run, cells, 1, records, st);
  if (!allowed_end(st)) {
    std::fprintf(stderr, "%s\n%s\n", sink.str().c_str(), std::string(st.trim()).c_str());
    must(false);
  }
  const auto& t = run.mod<kv::RVINC5>();
  must(t.NUMST <= t.MMNST && t.NUMSS <= t.MMNSS && t.NUMIG <= t.MMNIG && numfl <= t.MMNFL &&
       t.NUMWR <= t.MMNWR && t.NUMTR <= t.MMNTR && nelem <= run.mod<kv::RVINC3>().MMEL);
  const int exs = run.mod<kv::QGRUNF>().EXSUN;
  if (records && kv::fl_connected(run, exs)) {
    kv::rl_rewind(run, exs);
    std::vector<unsigned char> b;
    std::string last;
    while (kv::rl_read(run, exs, b) == 0) {
      must(b.size() >= 5 && std::string(b.begin(), b.begin() + 4) == "    ");
      last.assign(b.begin(), b.end());
    }
    must(last == "    dn");
  }
  return 0;
}
