// Fuzzes the header-array readers with whole files: the header listing,
// size queries, every array reader, the set and element information, file
// properties, creation information and the header copy. A file is untrusted
// input: any outcome is fine but a crash, a hang, a write outside a store
// and the internal-error banner, which a file's content never reaches.
#include <algorithm>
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
#include "modules/header_transfer.hpp"
#include "startup/duplicate_policy.hpp"
#include "startup/quiet_run.hpp"

namespace {

// Writes the input to a file, opens it on unit 60 and lists its headers, then puts each listed
// header through the same series of readers. Each call gets a status of its own, so a reader that
// refuses a header does not keep the next one from running. The value and name buffers are made
// once and shared by all headers. Headers are also copied to unit 61 when the output file could be
// opened, and the collected text is searched for the banner after unit 60 is closed.
bool open(kv::Run& run, int unit, const std::string& path, kv::FlStatus status) {
  kv::FlOpenSpec s;
  s.status = status;
  s.form = kv::FlForm::Unformatted;
  return kv::fl_open(run, unit, path, s) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzzfiles::write_input("in.har", data, size);
  if (in.empty()) return 0;
  const std::string out = fuzzfiles::folder() + "/out.har";
  kv::QuietRun q(kv::QuietRun::Reports::On);
  kv::Run& run = q.run;
  if (!open(run, 60, in, kv::FlStatus::Old)) return 0;
  kv::Status st;
  int count = 0;
  kv::FixedStr<4> none[1];
  kv::LSTHD2(run, 60, true, 1, "MMHEAD", none, count, st);
  // The first call has a one-entry list and serves to learn the count, which sizes the list for
  // the second. With no headers, or 64 and more, the count becomes 0 below and the header loop is
  // skipped.
  std::vector<kv::FixedStr<4>> heads(static_cast<size_t>(count > 0 && count < 64 ? count : 1));
  if (!st.error() && count > 0 && count < 64)
    kv::LSTHD2(run, 60, false, static_cast<int>(heads.size()), "MMHEAD", heads.data(), count, st);
  else
    count = 0;
  {
    kv::Status s;
    kv::FixedStr<2> wt;
    kv::KVFLWT(run, "rd", 60, wt, s);
    kv::Status c;
    kv::RCREPW(run, 60, "header", true, 0, c);
  }
  const bool copy = open(run, 61, out, kv::FlStatus::Replace);
  constexpr int kCap = 4096;
  std::vector<float> rv(kCap), wv(kCap);
  std::vector<int32_t> iv(kCap);
  std::vector<kv::FixedStr<16>> cv(256);
  std::vector<kv::FixedStr<12>> el(64);
  for (int h = 0; h < count; ++h) {
    const kv::Text hd = heads[static_cast<size_t>(h)];
    kv::FixedStr<70> ln;
    {
      kv::Status s;
      int64_t n = 0;
      kv::HAHMD1(run, 60, hd, n, s);
    }
    {
      kv::Status s;
      int ns = 0, len = 0;
      kv::GETCVN(run, 60, hd, kv::Strs(cv), 256, 1, ns, len, ln, s);
    }
    {
      kv::Status s;
      int r = 0, c = 0;
      kv::GETIVN(run, 60, hd, iv.data(), kCap, 1, r, c, ln, s);
    }
    {
      // The store sized for the array found, as the programs size theirs.
      kv::Status s;
      int sz[7];
      kv::HaSetInfo si;
      kv::HaSetWork w;
      kv::FixedStr<2> type;
      kv::FixedStr<4> stor;
      kv::GRVDET(run, 60, hd, sz, 7, ln, 1, si, 7, type, stor, w, s);
      int64_t n = 1;
      // The status is tested before sz is read, because a failed query may leave sz unset.
      // Stopping once n passes kCap keeps the product small enough for 64 bits: sizes 100, 50, 2
      // give 100, then 5000, and the array is not read. A negative size counts as 0.
      for (int i = 0; i < 7 && !s.error() && n <= kCap; ++i) n *= std::max(sz[i], 0);
      if (!s.error() && n <= kCap)
        kv::GRVDEB(run, 60, hd, kv::RealStore{rv.data(), kCap, "DWORK", 1}, sz, 7, 1, si, 7,
                   kv::NameStore{kv::Strs(el), 64, "MMEL"}, 1, type, stor, w, s);
    }
    {
      kv::Status s;
      // The section spans 16 x 16 x 4 x 2 = 2048 values, which fits the 4096 of rv; larger
      // dimensions must stay within kCap.
      const int d[7] = {16, 16, 4, 2, 1, 1, 1};
      const int one[7] = {1, 1, 1, 1, 1, 1, 1};
      const int n[7] = {16, 16, 4, 2, 1, 1, 1};
      kv::HaSetInfo si;
      kv::FGR7CE(run, 60, hd, rv.data(), kv::Section7{d, one, n}, 1, ln, 1, si, 7,
                 kv::NameStore{kv::Strs(el), 64, "MMEL"}, kv::RealStore{wv.data(), kCap, " ", 1},
                 s);
    }
    {
      kv::Status s;
      int64_t n = 0;
      bool found = false;
      kv::RHMDV2(run, 60, "4b", hd, false, found, n, s);
    }
    if (copy) {
      kv::Status s;
      kv::KVTRHD(run, hd, 60, 61, s);
    }
  }
  kv::fl_close(run, 60);
  fuzzfiles::no_banner(q.text.str());
  if (copy) {
    kv::Status s;
    char p = 'w', o = 'n';
    kv::KVDPHS(run, 's', p, o, 0, s);
    kv::CLNWHF(run, 61, "keep", s);
    kv::fl_close(run, 61);
  }
  return 0;
}
