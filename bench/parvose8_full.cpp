// Benchmark: PARVOSE8 (or TESSAREX) on the full-size database. In one run it
// reports the wall time against the I/O floor (the database read with one
// read, the bytes of the output files written with one write to a fresh
// file) and the peak resident memory against the total size of the
// coefficient arrays (the sum over the coefficient-values file's arrays of
// a second run).
// Targets: at most 2 times the floor; at most 1.3 times the coefficients
// plus 20 MB. The times are the best of three runs and of their floors, the
// memory the largest peak.
//
//   build/bin/parvose8_full [folder] [database|-] [parvose8|tessarex]
//
// Without a database (or with "-") the full size is made with makedb in the
// folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"
#include "startup/quiet_run.hpp"
#include "startup/run_control.hpp"

namespace {

namespace fs = std::filesystem;

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs program with args in dir; its wall time and peak resident memory.
bool run(const std::string& dir, const std::vector<std::string>& args, double& secs,
         long& peak_kb) {
  const double t0 = now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return false;
  secs = now() - t0;
  peak_kb = ru.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One read of the whole input, one write of `bytes` bytes to a fresh file.
double io_floor(const fs::path& input, int64_t bytes, const fs::path& scratch) {
  const int64_t in = static_cast<int64_t>(fs::file_size(input));
  std::vector<char> buf(static_cast<size_t>(std::max(in, bytes)));
  fs::remove(scratch);
  const double t0 = now();
  int fd = open(input.c_str(), O_RDONLY);
  for (int64_t got = 0; fd >= 0 && got < in;) {
    const ssize_t r = read(fd, buf.data() + got, static_cast<size_t>(in - got));
    if (r <= 0) break;
    got += r;
  }
  if (fd >= 0) close(fd);
  fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  for (int64_t put = 0; fd >= 0 && put < bytes;) {
    const ssize_t w = write(fd, buf.data() + put, static_cast<size_t>(bytes - put));
    if (w <= 0) break;
    put += w;
  }
  if (fd >= 0) close(fd);
  const double secs = now() - t0;
  fs::remove(scratch);
  return secs;
}

// The bytes of the coefficient arrays: the arrays "0001" to the model's
// last of the coefficient-values file, 4 bytes per element. A coefficient
// that no statement of the run needs is not computed and not on the file.
int64_t coefficient_bytes(const fs::path& cvl, int ncoef) {
  kv::QuietRun q;
  kv::Run& r = q.run;
  kv::Status st;
  kv::FlOpenSpec how;
  how.form = kv::FlForm::Unformatted;
  if (kv::fl_open(r, 60, cvl.string(), how) != 0) return -1;
  int64_t total = 0;
  for (int c = 1; c <= ncoef; ++c) {
    char h[12];
    std::snprintf(h, sizeof h, "%04d", c);
    bool found = false;
    kv::PS4BFS(r, 60, h, found, st);
    if (st.error()) return -1;
    if (!found) continue;
    kv::FixedStr<2> type;
    kv::FixedStr<4> stor;
    kv::FixedStr<70> ln;
    int ndim = 0, sizes[7] = {1, 1, 1, 1, 1, 1, 1};
    kv::RDR2HA(r, 60, type, stor, 7, ndim, sizes, ln, st);
    if (st.error()) return -1;
    int64_t n = 1;
    for (int i = 0; i < 7; ++i) n *= sizes[i];
    total += 4 * n;
  }
  kv::fl_close(r, 60);
  return total;
}

// A program, the output files its Command file names (logical name, file),
// how many coefficients it has and whether it writes a Display file.
struct Program {
  const char* name;
  std::vector<std::pair<std::string, std::string>> outputs;
  int ncoef;
  bool display;
};

const Program kPrograms[] = {
    {"parvose8", {{"SAMFILE", "sam.har"}}, 117, false},
    {"tessarex",
     {{"NATACCOUNTS", "nat.har"},
      {"TRADEFLOWS", "trade.har"},
      {"DISPOSITION", "disp.har"},
      {"STRUCTURE", "struct.har"}},
     608,
     true},
};

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 3 ? argv[3] : "parvose8";
  const Program* p = nullptr;
  for (const Program& x : kPrograms)
    if (which == x.name) p = &x;
  if (p == nullptr) {
    std::fprintf(stderr, "no program %s\n", which.c_str());
    return 1;
  }
  const fs::path dir = fs::path(argc > 1 ? argv[1] : "/tmp") / (which + "_full_bench");
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const bool make = argc <= 2 || std::string(argv[2]) == "-";
  fs::path db = make ? dir / "full.har" : fs::absolute(argv[2]);
  double secs = 0;
  long kb = 0;
  if (make) {
    std::printf("making the full-size database ...\n");
    std::fflush(stdout);
    if (!run(dir.string(), {(bin / "makedb").string(), "full", db.string()}, secs, kb)) {
      std::fprintf(stderr, "makedb failed\n");
      return 1;
    }
  }
  std::string files = "file BASEDATA = " + db.string() + ";\n", cvl_files = files;
  for (const auto& [logical, name] : p->outputs) {
    files += "file " + logical + " = " + name + ";\n";
    cvl_files += "file " + logical + " = cvl" + name + ";\n";
  }
  if (p->display) {
    files += "display file = run.dsp;\n";
    cvl_files += "display file = cvl.dsp;\n";
  }
  std::ofstream(dir / "run.cmf") << "log file = run.log;\n" << files;
  std::ofstream(dir / "cvl.cmf") << "log file = cvl.log;\n" << cvl_files << "CVL file = run;\n";
  const std::string prog = (bin / p->name).string();
  // The machine's disk and memory are shared: the best of a few runs, each
  // followed by its floor, in the same conditions.
  constexpr int kRounds = 3;
  double floor = 0;
  int64_t out = 0;
  for (int k = 0; k < kRounds; ++k) {
    for (const auto& o : p->outputs) fs::remove(dir / o.second);
    fs::remove(dir / "run.dsp");
    fs::remove(dir / "run.log");
    double s = 0;
    long peak = 0;
    if (!run(dir.string(), {prog, "-cmf", "run.cmf"}, s, peak)) {
      std::fprintf(stderr, "%s failed: see %s\n", p->name, (dir / "run.log").c_str());
      return 1;
    }
    out = 0;
    for (const auto& o : p->outputs) out += static_cast<int64_t>(fs::file_size(dir / o.second));
    if (fs::exists(dir / "run.dsp")) out += static_cast<int64_t>(fs::file_size(dir / "run.dsp"));
    const double f = io_floor(db, out, dir / "floor.bin");
    secs = k == 0 ? s : std::min(secs, s);
    floor = k == 0 ? f : std::min(floor, f);
    kb = std::max(kb, peak);
  }
  double s2 = 0;
  long kb2 = 0;
  if (!run(dir.string(), {prog, "-cmf", "cvl.cmf"}, s2, kb2)) {
    std::fprintf(stderr, "%s with the CVL file failed\n", p->name);
    return 1;
  }
  const int64_t coef = coefficient_bytes(dir / "run.cvl", p->ncoef);
  const double mb = 1024.0 * 1024.0;
  std::printf("%s: database %.1f MB, output %.1f MB\n", p->name, fs::file_size(db) / mb, out / mb);
  std::printf("wall time %.2f s, I/O floor %.2f s (best of %d): ratio %.2f (target at most 2)\n",
              secs, floor, kRounds, secs / floor);
  std::printf(
      "peak memory %.1f MB, coefficient arrays %.1f MB: ratio %.2f of (coefficients + "
      "20 MB) / 1.3 target, %.2f of the coefficients\n",
      kb / 1024.0, coef / mb, (kb / 1024.0) / (1.3 * coef / mb + 20.0),
      (kb * 1024.0) / static_cast<double>(coef));
  fs::remove_all(dir);
  return 0;
}
