// Benchmark: a real array of at least 100 MB written to a header-array file
// and read back, against the same bytes written and read with plain
// buffered I/O in the same run. Reports both times and their ratio (the
// target is at most 1.5).
//
//   build/bin/ha_roundtrip [folder] [megabytes]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"
#include "startup/run_control.hpp"

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool header_array_roundtrip(const std::string& path, const std::vector<float>& a, int n1, int n2,
                            std::vector<float>& back, double& secs) {
  kv::Run run;
  std::ostringstream sink;
  run.out = &sink;
  run.err = &sink;
  kv::kvrcon_defaults(run);
  const double t0 = now();
  kv::FlOpenSpec w;
  w.status = kv::FlStatus::Replace;
  w.form = kv::FlForm::Unformatted;
  if (kv::fl_open(run, 60, path, w) != 0) return false;
  const int n[7] = {n1, n2, 1, 1, 1, 1, 1};
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  kv::Status st;
  kv::PUT7R(run, 60, "BIGA", a.data(), n, one, n, "benchmark array", kv::ha_mmrlr(run), 0, st);
  kv::fl_close(run, 60);
  kv::FlOpenSpec r;
  r.form = kv::FlForm::Unformatted;
  if (st.error() || kv::fl_open(run, 60, path, r) != 0) return false;
  int sz[7];
  kv::FixedStr<70> ln;
  kv::GTRVAD(run, 60, "BIGA", back.data(), static_cast<int64_t>(back.size()), "DWORK", 1, sz, 7, ln,
             0, st);
  kv::fl_close(run, 60);
  secs = now() - t0;
  if (st.error()) std::fprintf(stderr, "%s\n", std::string(st.trim()).c_str());
  return !st.error();
}

bool plain_roundtrip(const std::string& path, const std::vector<float>& a, std::vector<float>& back,
                     double& secs) {
  const double t0 = now();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const size_t chunk = 8000;
  for (size_t i = 0; i < a.size(); i += chunk)
    std::fwrite(a.data() + i, sizeof(float), std::min(chunk, a.size() - i), f);
  std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  size_t got = 0;
  for (size_t i = 0; i < back.size(); i += chunk)
    got += std::fread(back.data() + i, sizeof(float), std::min(chunk, back.size() - i), f);
  std::fclose(f);
  secs = now() - t0;
  return got == back.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir =
      argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const int mb = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
  const int n1 = 1024;
  const int n2 = (mb * 1024 * 1024 / 4 + n1 - 1) / n1;
  std::vector<float> a(static_cast<size_t>(n1) * n2);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(i % 100003) * 0.5f;
  std::vector<float> back(a.size());
  const std::string ha = dir + "/ha_roundtrip_" + std::to_string(getpid()) + ".har";
  const std::string raw = dir + "/ha_roundtrip_" + std::to_string(getpid()) + ".raw";
  double tp = 0, th = 0, best_p = 1e30, best_h = 1e30;
  for (int rep = 0; rep < 3; ++rep) {
    if (!plain_roundtrip(raw, a, back, tp)) return std::fprintf(stderr, "plain I/O failed\n"), 1;
    if (!header_array_roundtrip(ha, a, n1, n2, back, th))
      return std::fprintf(stderr, "header-array I/O failed\n"), 1;
    if (back != a) return std::fprintf(stderr, "values read back differ\n"), 1;
    best_p = std::min(best_p, tp);
    best_h = std::min(best_h, th);
  }
  std::remove(ha.c_str());
  std::remove(raw.c_str());
  std::printf("array of %zu reals (%.1f MB) written and read back, best of 3\n", a.size(),
              static_cast<double>(a.size()) * 4 / 1048576.0);
  std::printf("  plain buffered I/O : %8.3f s\n", best_p);
  std::printf("  header-array file  : %8.3f s\n", best_h);
  std::printf("  ratio              : %8.2f (target at most 1.5)\n", best_h / best_p);
  return 0;
}
