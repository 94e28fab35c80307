// Fuzzes the checkers of the extra statements: each line of the input is an
// extra statement (";" added when it lacks one) put into the Command-file
// store and checked against a small model by the checker its first word
// names (any other first word picks one by its first byte). The tokens of a
// WRITE or DISPLAY statement without errors must read back item by item;
// no count may pass its table's capacity. Any other outcome is fine.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/checker_state.hpp"
#include "extras/statement_checkers.hpp"
#include "extras/token_readers.hpp"
#include "fuzz/fuzz_files.hpp"
#include "fuzz/run_start.hpp"
#include "fuzz/statement_lines.hpp"
#include "modules/command_store.hpp"
#include "startup/quiet_run.hpp"
#include "tests/extras/small_model.hpp"

namespace {

void must(bool ok) {
  if (!ok) __builtin_trap();
}

// Reads the tokens of a checked WRITE or DISPLAY statement back.
void read_back(kv::Run& run, kv::TokenStore& ts, const kv::WriteResult& res) {
  if (res.first < 1 || res.last < res.first) return;
  kv::Status st;
  int pos = res.first;
  for (int guard = 0; pos <= res.last && guard < 100; ++guard) {
    kv::TokenItem it;
    int next = pos;
    kv::QBNXT2(run, ts, pos, res.last, next, it, st);
    must(!st.error() && next > pos);
    pos = next;
  }
  must(pos == res.last + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> stmts = fuzzfiles::statement_lines(data, size, false);
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  kv::Status st;
  fuzzrun::begin_units(run, st);
  kv::FlOpenSpec inf;
  inf.status = kv::FlStatus::Replace;
  if (kv::fl_open(run, 77, fuzzfiles::folder() + "/run.inf", inf) != 0) return 0;

  int numfl = 0, nelem = 0, numds = 0;
  xtest::SmallModel{run, numfl, nelem}.build();
  xtest::store_statements(run, stmts);
  const kv::KVCM& cm = run.mod<kv::KVCM>();

  kv::begin_extra_checks(run, 77);
  kv::ExtraCells cells{numfl, nelem, numds, 0};
  const auto& t = run.mod<kv::RVINC5>();
  for (int n = 1; n <= cm.NCM && !st.error(); ++n) {
    const std::string& s = stmts[static_cast<size_t>(n - 1)];
    const std::string word = s.substr(0, s.find(' '));
    kv::begin_extra_statement(run, n, static_cast<int>(word.size()));
    run.mod<kv::QBSFLG>().TKWRIT = 1;
    int kind = static_cast<unsigned char>(s[0]) % 6;
    if (word == "xfile") kind = 0;
    if (word == "xtransfer") kind = 1;
    if (word == "xsubset") kind = 2;
    if (word == "xset") kind = 3;
    if (word == "xwrite") kind = 4;
    if (word == "xdisplay") kind = 5;
    st.clear();
    switch (kind) {
      case 0: {
        kv::FileResult r;
        kv::QBSFL(run, numfl, r, st);
        break;
      }
      case 1: {
        kv::TransferResult r;
        kv::QBSTR(run, numfl, r, st);
        break;
      }
      case 2: {
        kv::SubsetResult r;
        kv::QBSSS(run, cells, r, st);
        break;
      }
      case 3: {
        kv::SetResult r;
        kv::QBSST(run, cells, r, st);
        break;
      }
      default: {
        kv::TokenStore ts;
        kv::WriteResult r;
        kv::QBSRWD(run, kind == 4 ? kv::WdAction::Write : kv::WdAction::Display, cells, ts, r, st);
        must(ts.used <= ts.MMREC);
        if (!st.error() && run.mod<kv::QBSFLG>().TKWRIT != 0) read_back(run, ts, r);
        break;
      }
    }
    must(t.NUMST <= t.MMNST && t.NUMSS <= t.MMNSS && t.NUMIG <= t.MMNIG && numfl <= t.MMNFL &&
         t.NUMWR <= t.MMNWR && t.NUMTR <= t.MMNTR && nelem <= run.mod<kv::RVINC3>().MMEL);
    // The message unit fills up: start it again.
    kv::fl_close(run, 77);
    if (kv::fl_open(run, 77, fuzzfiles::folder() + "/run.inf", inf) != 0) return 0;
  }
  kv::fl_close(run, 77);
  return 0;
}
