// Fuzzes the readers of text data files: the how-much-data statement, then
// the real or integer values it announces (in the order it gives), and
// free-form number lists with repeat counts, in batch mode.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "fuzz/fuzz_files.hpp"
#include "fuzz/run_start.hpp"
#include "output/how_much_data.hpp"
#include "output/number_lists.hpp"
#include "output/text_array_reads.hpp"
#include "startup/quiet_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzzfiles::write_input("data.txt", data, size);
  if (in.empty()) return 0;
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  kv::Status st;
  fuzzrun::begin_run(run, st);
  kv::FlOpenSpec how;
  how.form = kv::FlForm::Formatted;
  how.readonly = true;
  constexpr int kUnit = 60;
  if (kv::fl_open(run, kUnit, in, how) != 0) return 0;
  constexpr int kCap = 4096;
  std::vector<float> r(kCap);
  std::vector<int> iv(kCap);
  for (int round = 0; round < 2 && !st.error(); ++round) {
    char type = ' ';
    kv::FixedStr<3> order;
    kv::HmdFound found;
    kv::TXHMDF(run, kUnit, 0, type, order, found, st);
    if (st.error() || found.HMDFND == 0 || found.NOHMD == 1) break;
    int ok = 0;
    if (type == 'r') {
      kv::R7RVTX(run, kUnit, order.text(), found.OUTSZ, found.NDIM, r.data(), kCap, 1, ok, st);
    } else if (type == 'i' && found.NDIM <= 2) {
      // The integer reader is given the array's extents: they must hold.
      const int n1 = found.OUTSZ[0], n2 = found.NDIM == 2 ? found.OUTSZ[1] : 1;
      if (n1 < 1 || n2 < 1 || static_cast<int64_t>(n1) * n2 > kCap) break;
      kv::R2IATX(run, kUnit, n1, n2, iv.data(), 1, 1, n1, n2, found.NDIM, n1, n2, order.text(), ok,
                 st);
    } else {
      break;
    }
  }
  if (!st.error()) {
    kv::fl_rewind(run, kUnit);
    int ok = 0;
    kv::KVINRA(run, kUnit, "kv", kCap, r.data(), 1, 64, 1, ok, st);
  }
  kv::fl_close(run, kUnit);
  return 0;
}
