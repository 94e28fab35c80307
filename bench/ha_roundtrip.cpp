// Benchmark: a real array of at least 100 MiB written to a header-array file
// and read back, against the same bytes written with one write and read
// with one read, in the same run, by turns. Reports the best and the median
// times of each, of their writing and reading apart, their ratios and the
// median of the runs' ratios (the target is at most 1.05).
//
//   build/bin/ha_roundtrip [folder] [MiB]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/farray.hpp"
#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "hafile/hafile.hpp"
#include "startup/quiet_run.hpp"

namespace {

// The values read back go into an array's memory, as the programs' arrays
// have it (from the start of a page): on some processors the system copies
// a file's bytes at a quarter of its speed into memory where each lands 1
// to 31 bytes past its file offset's place within a page (as in a plain
// vector's memory, 16 bytes past a page), which would time that copy, not
// the reader.
using Values = kv::ArrayVec<float>;

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool header_array_roundtrip(const std::string& path, const std::vector<float>& a, int n1, int n2,
                            Values& back, double& secs, double& wsecs) {
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  const double t0 = now();
  kv::FlOpenSpec w;
  w.status = kv::FlStatus::Replace;
  w.form = kv::FlForm::Unformatted;
  if (kv::fl_open(run, 60, path, w) != 0) return false;
  const int n[7] = {n1, n2, 1, 1, 1, 1, 1};
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  kv::Status st;
  kv::PUT7R(run, 60, "BIGA", a.data(), kv::Section7{n, one, n}, "benchmark array",
            kv::ha_mmrlr(run), 0, st);
  kv::fl_close(run, 60);
  wsecs = now() - t0;
  kv::FlOpenSpec r;
  r.form = kv::FlForm::Unformatted;
  if (st.error() || kv::fl_open(run, 60, path, r) != 0) return false;
  int sz[7];
  kv::FixedStr<70> ln;
  kv::GTRVAD(run, 60, "BIGA",
             kv::RealStore{back.data(), static_cast<int64_t>(back.size()), "DWORK", 1}, sz, 7, ln,
             0, st);
  kv::fl_close(run, 60);
  secs = now() - t0;
  if (st.error()) std::fprintf(stderr, "%s\n", std::string(st.trim()).c_str());
  return !st.error();
}

// The floor: the same bytes with one write and one read of the whole
// buffer into a fresh file (looping only where the system returns less).
bool plain_roundtrip(const std::string& path, const std::vector<float>& a, Values& back,
                     double& secs, double& wsecs) {
  const double t0 = now();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const char* p = reinterpret_cast<const char*>(a.data());
  size_t left = a.size() * sizeof(float);
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w <= 0) return ::close(fd), false;
    p += w;
    left -= static_cast<size_t>(w);
  }
  if (::close(fd) != 0) return false;
  wsecs = now() - t0;
  fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char* q = reinterpret_cast<char*>(back.data());
  left = back.size() * sizeof(float);
  while (left > 0) {
    const ssize_t r = ::read(fd, q, left);
    if (r <= 0) return ::close(fd), false;
    q += r;
    left -= static_cast<size_t>(r);
  }
  ::close(fd);
  secs = now() - t0;
  return true;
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
  Values back(a.size());
  const std::string ha = dir + "/ha_roundtrip_" + std::to_string(getpid()) + ".har";
  const std::string raw = dir + "/ha_roundtrip_" + std::to_string(getpid()) + ".raw";
  // Both sides write fresh files and read them back, interleaved, so that
  // they meet the same page-cache state; the median ratio is reported.
  // Each side goes first in half of the runs: the second writer of a run
  // is the slower one. Both files are removed before a run, in an order
  // that changes every second run: the first writer takes the pages of the
  // file removed last, so that each side writes into either file's pages
  // (their cost to make fresh differs) as often, in either place.
  constexpr int kReps = 12;
  std::vector<double> ratios, tps, ths, wps, whs;
  for (int rep = 0; rep < kReps; ++rep) {
    double tp = 0, th = 0, wp = 0, wh = 0;
    const bool ha_last = rep / 2 % 2 == 0;
    std::remove((ha_last ? raw : ha).c_str());
    std::remove((ha_last ? ha : raw).c_str());
    const bool ha_first = rep % 2 == 1;
    if (ha_first && !header_array_roundtrip(ha, a, n1, n2, back, th, wh))
      return std::fprintf(stderr, "header-array I/O failed\n"), 1;
    if (!plain_roundtrip(raw, a, back, tp, wp))
      return std::fprintf(stderr, "plain I/O failed\n"), 1;
    if (!(back == a)) return std::fprintf(stderr, "values read back differ\n"), 1;
    if (!ha_first && !header_array_roundtrip(ha, a, n1, n2, back, th, wh))
      return std::fprintf(stderr, "header-array I/O failed\n"), 1;
    if (!(back == a)) return std::fprintf(stderr, "values read back differ\n"), 1;
    tps.push_back(tp);
    ths.push_back(th);
    wps.push_back(wp);
    whs.push_back(wh);
    ratios.push_back(th / tp);
  }
  std::remove(ha.c_str());
  std::remove(raw.c_str());
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 == 1 ? v[h] : (v[h - 1] + v[h]) / 2;
  };
  auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  auto minus = [](std::vector<double> v, const std::vector<double>& w) {
    for (size_t i = 0; i < v.size(); ++i) v[i] -= w[i];
    return v;
  };
  const std::vector<double> rps = minus(tps, wps), rhs = minus(ths, whs);
  const double bp = best(tps);
  const double bh = best(ths);
  std::printf("array of %zu reals (%.1f MiB) written and read back, %d runs by turns\n", a.size(),
              static_cast<double>(a.size()) * 4 / 1048576.0, kReps);
  std::printf("  one write and one read : %8.3f s best, %8.3f s median\n", bp, median(tps));
  std::printf("  header-array file      : %8.3f s best, %8.3f s median\n", bh, median(ths));
  std::printf("  writing (best, median) : %.3f %.3f s against %.3f %.3f s\n", best(whs),
              median(whs), best(wps), median(wps));
  std::printf("  reading (best, median) : %.3f %.3f s against %.3f %.3f s\n", best(rhs),
              median(rhs), best(rps), median(rps));
  std::printf(
      "  ratio best/best %.2f, median/median %.2f, median of the runs' ratios %.2f"
      " (target at most 1.05)\n",
      bh / bp, median(ths) / median(tps), median(ratios));
  return 0;
}
