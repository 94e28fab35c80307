// Fuzzes the data-record readers directly: counted records with and
// without blanks, two-dimensional records, blocked real records in a
// section and in a vector, the set-and-element record and the skippers,
// each started at the first record of the file.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "fuzz/fuzz_files.hpp"
#include "hafile/hafile.hpp"
#include "startup/close_position.hpp"
#include "startup/quiet_run.hpp"

// Runs thirteen cases over one input file, one per turn of the loop, so that each reader meets the
// same bytes whatever the earlier ones did with them. Unit 60 stays open throughout and is rewound
// at the start of every turn. The status and the counts are new each turn, while the value buffers
// are shared and keep what earlier readers left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzzfiles::write_input("rec.bin", data, size);
  if (in.empty()) return 0;
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  std::ostringstream& sink = q.text;
  kv::FlOpenSpec how;
  how.form = kv::FlForm::Unformatted;
  if (kv::fl_open(run, 60, in, how) != 0) return 0;
  constexpr int kCap = 2048;
  std::vector<int32_t> iv(kCap);
  std::vector<float> rv(kCap);
  std::vector<kv::FixedStr<12>> cv(128);
  const kv::Text b4("    ", 4);
  for (int which = 0; which < 13; ++which) {
    kv::Status st;
    kv::Status rs;
    // The rewind reports into rs, so that st reaches the reader as a new status.
    kv::KVREW(run, 60, rs);
    int n = 0, r = 0, c = 0;
    int sz[7];
    switch (which) {
      case 0:
        kv::R1I1BD(run, 60, kCap, "CAP", iv.data(), 3, n, b4, st);
        break;
      case 1:
        kv::R1R1BD(run, 60, kCap, "CAP", rv.data(), 1, n, b4, st);
        break;
      case 2:
        kv::XMRCBD(run, 60, 128, "CAP", kv::Strs(cv), 1, 12, n, b4, st);
        break;
      case 3:
        kv::RD1I1(run, 60, kCap, iv.data(), 1, n, st);
        break;
      case 4:
        kv::RD1C1(run, 60, 128, kv::Strs(cv), 1, n, st);
        break;
      case 5:
        kv::XR2I1B(run, 60, kCap, iv.data(), 1, r, c, b4, st);
        break;
      case 6:
        // 40 x 50 is 2000 reals, within the 2048 of rv.
        kv::XR2R2B(run, 60, 40, 50, rv.data(), 2, 3, r, c, b4, st);
        break;
      case 7:
        kv::SKARB(run, 60, 2, b4, st);
        break;
      case 8:
        kv::SKAR(run, 60, 1, st);
        break;
      case 9: {
        // These dimensions multiply to 8 x 8 x 4 x 2 x 2 = 1024 values, half of rv.
        const int d[7] = {8, 8, 4, 2, 2, 1, 1};
        const int s[7] = {1, 2, 1, 1, 1, 1, 1};
        kv::RD7RM(run, 60, "seq", b4, 0, d, rv.data(), s, sz, st);
        break;
      }
      case 10:
        kv::RD7RB1(run, 60, b4, kCap, rv.data(), 5, sz, st);
        break;
      case 11: {
        const int sizes[7] = {4, 4, 3, 2, 1, 1, 1};
        kv::HaSetInfo si;
        kv::HaSetWork w;
        // The two calls share si and w, with no rewind between them. The first is given an empty
        // name store; the second, with room for 128 names, is made only if the first succeeded.
        kv::RDHSE(run, 60, sizes, 'T', si, w, 7, kv::NameStore{kv::Strs(), 1, "MMEL"}, st);
        if (!st.error())
          kv::RDHSE(run, 60, sizes, 'B', si, w, 7, kv::NameStore{kv::Strs(cv), 128, "MMEL"}, st);
        break;
      }
      default: {
        kv::FixedStr<2> t;
        kv::FixedStr<4> m;
        kv::FixedStr<70> ln;
        int nd = 0;
        kv::RDR2HA(run, 60, t, m, 7, nd, sz, ln, st);
        break;
      }
    }
    // Checking and emptying the text each turn means that a banner found here, and the text
    // printed with it, come from this turn's reader.
    fuzzfiles::no_banner(sink.str());
    sink.str("");
  }
  kv::fl_close(run, 60);
  return 0;
}
