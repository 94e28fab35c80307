// Benchmark: PARVOSE8 (or TESSAREX) on the full-size database. In one run it
// reports
// - the wall time against the fair floor: a process that reads the database
//   with one read, creates and touches the bytes of the model's coefficient
//   arrays with the same large-page hint, and writes the bytes of the output
//   files with one write to a fresh file (so it pays the process start and
//   the first touch of fresh memory as the program does);
// - the formulas' time against their traffic limit: the bytes each formula
//   must read and write (the arrays it writes and reads, from their shapes in
//   the run) at the copy bandwidth measured in the same run;
// - the peak resident memory against the total size of the coefficient
//   arrays (the sum over the coefficient-values file's arrays of a second
//   run);
// - whether every output file and the coefficient-values file keep their
//   pinned bytes (their digests).
// Targets: wall time at most 2 times the floor (PARVOSE8 1.3); memory at most 1.3 times the
// coefficients plus 20 MB; the formulas at most 4 (TESSAREX) or 2
// (PARVOSE8) times their traffic limit. The program and its floor run by
// turns, five times each: the ratios of the best times and of the medians;
// the memory is the largest peak.
//
//   build/bin/parvose8_full [folder] [database|-] [parvose8|tessarex]
//   build/bin/parvose8_full --floor DATABASE OUTPUT-BYTES ARRAY-BYTES SCRATCH
//
// The files are made in a folder of the run's own in the given folder (/tmp
// by default), "<program>_run_" and six characters of its own, so that runs
// at once never share their files; it is removed at the end, but where a
// failed run's LOG file is named, or with MK_BENCH_KEEP set (its name is the
// first line: "<program>: files in FOLDER"). Without a database (or with
// "-") the full size is made with makedb in that folder. With --floor it is
// the floor's process.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/file_layer.hpp"
#include "core/large_memory.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "hafile/hafile.hpp"
#include "includes/formula_frame.hpp"
#include "models/parvose8/coefficient_store.hpp"
#include "models/parvose8/model_program.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/model_program.hpp"
#include "program/main_program.hpp"
#include "program/model_exports.hpp"
#include "startup/quiet_run.hpp"
#include "startup/start_up.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// SIGINT or SIGTERM noted: the programs the run started stop on it
// themselves, no further one starts, and the run's folder is removed.
volatile std::sig_atomic_t stopped = 0;
extern "C" void note_stop(int sig) { stopped = sig; }

// Runs program with args in dir; its wall time and peak resident memory.
bool run(const std::string& dir, const std::vector<std::string>& args, double& secs,
         long& peak_kb) {
  if (stopped) return false;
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

// The floor's process: one read of the whole input, the array bytes created
// and touched with the large-page hint, one write of `bytes` bytes to a
// fresh file.
int floor_process(const fs::path& input, int64_t bytes, int64_t arrays, const fs::path& scratch) {
  const int64_t in = static_cast<int64_t>(fs::file_size(input));
  std::vector<char> buf(static_cast<size_t>(std::max(in, bytes)));
  int fd = open(input.c_str(), O_RDONLY);
  for (int64_t got = 0; fd >= 0 && got < in;) {
    const ssize_t r = read(fd, buf.data() + got, static_cast<size_t>(in - got));
    if (r <= 0) break;
    got += r;
  }
  if (fd >= 0) close(fd);
  std::vector<float> a;
  a.reserve(static_cast<size_t>(arrays / 4));
  kv::advise_large(a.data(), static_cast<size_t>(arrays));
  a.resize(static_cast<size_t>(arrays / 4));
  volatile float keep = a.empty() ? 0.0f : a[a.size() / 2];
  (void)keep;
  fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  for (int64_t put = 0; fd >= 0 && put < bytes;) {
    const ssize_t w = write(fd, buf.data() + put, static_cast<size_t>(bytes - put));
    if (w <= 0) break;
    put += w;
  }
  if (fd >= 0) close(fd);
  return 0;
}

// The copy bandwidth of the machine now: bytes read and written per second
// by one large copy between touched buffers, the best of five.
double copy_bandwidth() {
  const size_t n = size_t{256} << 20;
  std::vector<char> a(n, 1), b(n, 2);
  double best = 1e30;
  for (int k = 0; k < 5; ++k) {
    const double t0 = now();
    std::memcpy(b.data(), a.data(), n);
    best = std::min(best, now() - t0);
    a[static_cast<size_t>(k)] = b[n - 1 - static_cast<size_t>(k)];
  }
  return 2.0 * static_cast<double>(n) / best;
}

// The formulas' time and traffic in a run: each formula's loops timed, and
// the bytes of the arrays it writes and reads (from the model's exports)
// counted as they are when its loops end.
class Watch : public kv::FormulaWatch {
 public:
  Watch(const kv::ModelExports& x, bool tessarex) : tessarex_(tessarex) {
    for (const kv::ExportedFormula& f : x.formulas) rows_[f.routine] = &f;
    for (const kv::ExportedCoefficient& c : x.coefficients) types_.push_back(c.type);
  }
  void begin(kv::Run&, const kv::FormulaCall&) override { t0_ = now(); }
  void end(kv::Run& run, const kv::FormulaCall& f) override {
    const double t = now() - t0_;
    secs += t;
    const std::string name(kv::trimmed(f.routine));
    const auto it = rows_.find(name);
    double b = 0;
    if (it != rows_.end()) {
      b += size(run, it->second->writes);
      for (int c : it->second->reads) b += size(run, c);
    }
    bytes += b;
    std::pair<double, double>& e = each[name + " " + std::string(kv::trimmed(f.coefficient))];
    e.first += t;
    e.second += b;
  }
  double secs = 0;
  double bytes = 0;
  std::map<std::string, std::pair<double, double>> each;  // routine and coefficient: time, bytes

 private:
  double size(kv::Run& run, int c) const {
    const bool integer = c >= 1 && static_cast<size_t>(c) <= types_.size() &&
                         types_[static_cast<size_t>(c - 1)] == 'i';
    int64_t n = 0;
    if (tessarex_)
      n = integer ? kv::tessarex::integer_coefficient(run, c).size()
                  : kv::tessarex::real_coefficient(run, c).size();
    else
      n = integer ? kv::parvose8::integer_coefficient(run, c).size()
                  : kv::parvose8::real_coefficient(run, c).size();
    return 4.0 * static_cast<double>(n);
  }
  bool tessarex_;
  std::map<std::string, const kv::ExportedFormula*> rows_;
  std::vector<char> types_;
  double t0_ = 0;
};

// Runs the program inside a child process with the watch on its formulas:
// their time and traffic, and the lines of the slowest.
bool watched_run(const std::string& dir, const fs::path& exe_dir, bool tessarex,
                 const std::string& cmf, double& secs, double& bytes, std::string& slowest) {
  if (stopped) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    const kv::ModelProgram& m =
        tessarex ? kv::tessarex::model_program() : kv::parvose8::model_program();
    Watch w(tessarex ? kv::tessarex::model_exports() : kv::parvose8::model_exports(), tessarex);
    kv::watch_formulas(&w);
    std::string a0 = tessarex ? "tessarex" : "parvose8", a1 = "-cmf", a2 = cmf;
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    // The program's own files are found beside it, not beside this one.
    kv::Run run;
    run.mod<kv::KVPATHSRC>().exe_path = (exe_dir / a0).string();
    const int code = kv::program_main(run, m, 3, argv);
    const double v[2] = {w.secs, w.bytes};
    if (write(fds[1], v, sizeof v) != static_cast<ssize_t>(sizeof v)) _exit(126);
    std::vector<std::pair<double, std::string>> top;
    for (const auto& [name, e] : w.each) {
      char line[160];
      std::snprintf(line, sizeof line, "  %-24s %.4f s, %.1f MB\n", name.c_str(), e.first,
                    e.second / 1e6);
      top.emplace_back(e.first, line);
    }
    std::sort(top.rbegin(), top.rend());
    // MK_BENCH_SLOWEST=n lists n formulas rather than 8.
    const char* listed = std::getenv("MK_BENCH_SLOWEST");
    const size_t count = listed != nullptr ? std::strtoul(listed, nullptr, 10) : 8;
    std::string text;
    for (size_t k = 0; k < top.size() && k < count; ++k) text += top[k].second;
    if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(126);
    _exit(code);
  }
  close(fds[1]);
  double v[2] = {0, 0};
  const ssize_t got = read(fds[0], v, sizeof v);
  char buf[4096];
  slowest.clear();
  for (ssize_t r; (r = read(fds[0], buf, sizeof buf)) > 0;)
    slowest.append(buf, static_cast<size_t>(r));
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  secs = v[0];
  bytes = v[1];
  return got == static_cast<ssize_t>(sizeof v) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file's digest as the programs' digest tests take it (creation times
// and the run's folder blanked).
std::string digest(const fs::path& file, const std::string& folder) {
  return support::digest(file.string(), folder);
}

// The bytes of the coefficient arrays: the arrays "0001" to the model's
// last of the coefficient-values file, 4 bytes per element (a run that
// writes the file computes every coefficient).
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
  double formula_target;  // the formulas' time at most this many times their traffic limit
  double wall_target;     // the wall time at most this many times the fair floor
  // The pinned digests of the full-size run's files (the output files, the
  // Display file, the coefficient-values file), from the database makedb
  // makes with seed 1, run in the default folder (/tmp: the files name the
  // run's folder, where the database is named full.har).
  std::vector<std::pair<std::string, std::string>> digests;
};

const Program kPrograms[] = {
    {"parvose8",
     {{"SAMFILE", "sam.har"}},
     117,
     false,
     2.0,
     1.3,
     {{"sam.har", "671ee996c905cfd2 878568477"}, {"run.cvl", "3faaa3ea524213e0 1003922792"}}},
    {"tessarex",
     {{"NATACCOUNTS", "nat.har"},
      {"TRADEFLOWS", "trade.har"},
      {"DISPOSITION", "disp.har"},
      {"STRUCTURE", "struct.har"}},
     608,
     true,
     4.0,
     2.0,
     {{"nat.har", "6cb4dbaaeea49f1c 3287286"},
      {"trade.har", "506040659b40213a 35670176"},
      {"disp.har", "5db7ff69f5ffaeaf 939299"},
      {"struct.har", "5e840c2b7b774dcc 41188762"},
      {"run.dsp", "20b3816b846cb985 54858"},
      {"run.cvl", "556ef94d68756194 190883326"}}},
};

// The run's own folder, removed when the run ends unless it is kept (but
// for a stopped run: its files are incomplete).
struct RunFolder {
  fs::path dir;
  bool keep = std::getenv("MK_BENCH_KEEP") != nullptr;
  explicit RunFolder(fs::path d) : dir(std::move(d)) {}
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    std::error_code ec;
    if ((!keep || stopped) && !dir.empty()) fs::remove_all(dir, ec);
  }
  // What failed, and the LOG file to see (the folder is then kept); exit
  // code 1.
  int fail(const std::string& what, const char* log = nullptr) {
    if (stopped) {
      std::fprintf(stderr, "stopped by %s\n", stopped == SIGINT ? "SIGINT" : "SIGTERM");
    } else if (log != nullptr) {
      std::fprintf(stderr, "%s failed: see %s\n", what.c_str(), (dir / log).c_str());
      keep = true;
    } else {
      std::fprintf(stderr, "%s failed\n", what.c_str());
    }
    return 1;
  }
};

int bench(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--floor")
    return floor_process(argv[2], std::stoll(argv[3]), std::stoll(argv[4]), argv[5]);
  const std::string which = argc > 3 ? argv[3] : "parvose8";
  const Program* p = nullptr;
  for (const Program& x : kPrograms)
    if (which == x.name) p = &x;
  if (p == nullptr) {
    std::fprintf(stderr, "no program %s\n", which.c_str());
    return 1;
  }
  const bool tessarex = which == "tessarex";
  // The folder's name is as long as "<program>_full_bench", the name the
  // pinned files were made in: the files name the folder, which their
  // digests mask.
  const fs::path parent = argc > 1 ? argv[1] : "/tmp";
  const std::string name = support::temp_folder(which + "_run", parent.string());
  if (name.empty()) {
    std::fprintf(stderr, "cannot make a folder in %s: %s\n", parent.c_str(), std::strerror(errno));
    return 1;
  }
  RunFolder own{fs::path(name)};
  const fs::path& dir = own.dir;
  std::printf("%s: files in %s\n", p->name, dir.c_str());
  std::fflush(stdout);
  struct sigaction stop {};
  stop.sa_handler = note_stop;
  stop.sa_flags = SA_RESTART;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  const bool make = argc <= 2 || std::string(argv[2]) == "-";
  fs::path db = make ? dir / "full.har" : fs::absolute(argv[2]);
  double secs = 0;
  long kb = 0;
  if (make) {
    std::printf("making the full-size database ...\n");
    std::fflush(stdout);
    if (!run(dir.string(), {(bin / "makedb").string(), "full", db.string()}, secs, kb))
      return own.fail("makedb");
  }
  // The Command files name the database by one name in the run's folder, so
  // that the files (which name their inputs) keep their bytes wherever the
  // database was made.
  if (!make) fs::create_symlink(db, dir / "full.har");
  const fs::path named = dir / "full.har";
  std::string files = "file BASEDATA = " + named.string() + ";\n", cvl_files = files;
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
  std::ofstream(dir / "watch.cmf") << "log file = watch.log;\n"
                                   << "file BASEDATA = " << named.string() << ";\n";
  {
    std::string w;
    for (const auto& [logical, name] : p->outputs) w += "file " + logical + " = w" + name + ";\n";
    if (p->display) w += "display file = w.dsp;\n";
    std::ofstream(dir / "watch.cmf", std::ios::app) << w;
  }
  const std::string prog = (bin / p->name).string();
  // The coefficient arrays' bytes first: the floor creates as many.
  double s2 = 0;
  long kb2 = 0;
  if (!run(dir.string(), {prog, "-cmf", "cvl.cmf"}, s2, kb2))
    return own.fail(std::string(p->name) + " with the CVL file");
  const int64_t coef = coefficient_bytes(dir / "run.cvl", p->ncoef);
  // The machine's disk and memory are shared: the best of a few runs, each
  // followed by its floor, in the same conditions.
  constexpr int kRounds = 5;
  std::vector<double> runs, floors;
  int64_t out = 0;
  for (int k = 0; k < kRounds; ++k) {
    for (const auto& o : p->outputs) fs::remove(dir / o.second);
    fs::remove(dir / "run.dsp");
    fs::remove(dir / "run.log");
    double s = 0;
    long peak = 0;
    if (!run(dir.string(), {prog, "-cmf", "run.cmf"}, s, peak)) return own.fail(p->name, "run.log");
    out = 0;
    for (const auto& o : p->outputs) out += static_cast<int64_t>(fs::file_size(dir / o.second));
    if (fs::exists(dir / "run.dsp")) out += static_cast<int64_t>(fs::file_size(dir / "run.dsp"));
    fs::remove(dir / "floor.bin");
    double f = 0;
    long fkb = 0;
    if (!run(dir.string(),
             {(bin / "parvose8_full").string(), "--floor", db.string(), std::to_string(out),
              std::to_string(coef), (dir / "floor.bin").string()},
             f, fkb))
      return own.fail("the floor's process");
    fs::remove(dir / "floor.bin");
    runs.push_back(s);
    floors.push_back(f);
    kb = std::max(kb, peak);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
  };
  secs = *std::min_element(runs.begin(), runs.end());
  const double floor = *std::min_element(floors.begin(), floors.end());
  const double secs_median = median(runs), floor_median = median(floors);
  // The formulas: their time in a watched run (the best of two) against
  // their traffic at the copy bandwidth.
  double fsecs = 0, fbytes = 0;
  std::string slowest;
  for (int k = 0; k < 2; ++k) {
    double fs_ = 0, fb = 0;
    std::string top;
    if (!watched_run(dir.string(), bin, tessarex, "watch.cmf", fs_, fb, top))
      return own.fail(std::string(p->name) + " with the watch on its formulas", "watch.log");
    if (k == 0 || fs_ < fsecs) slowest = top;
    fsecs = k == 0 ? fs_ : std::min(fsecs, fs_);
    fbytes = fb;
  }
  const double bw = copy_bandwidth();
  const double limit = fbytes / bw;
  // Every file keeps its bytes.
  bool same = true;
  std::string changed;
  const std::string folder = dir.string();
  if (p->digests.empty()) {
    std::vector<std::string> all;
    for (const auto& o : p->outputs) all.push_back(o.second);
    if (p->display) all.push_back("run.dsp");
    all.push_back("run.cvl");
    for (const std::string& f : all)
      std::printf("digest %s: %s\n", f.c_str(), digest(dir / f, folder).c_str());
  }
  // The Display and coefficient-values files name the run's folder, so the
  // pins hold for the default folder only.
  const bool pinned_folder = argc <= 1 || fs::absolute(argv[1]) == fs::path("/tmp");
  for (const auto& [file, want] : p->digests) {
    if (!pinned_folder) break;
    const std::string got = digest(dir / file, folder);
    if (got != want) {
      same = false;
      changed += "  " + file + ": " + got + " (pinned " + want + ")\n";
    }
  }
  const double mb = 1024.0 * 1024.0;
  std::printf("%s: database %.1f MB, output %.1f MB, coefficient arrays %.1f MB\n", p->name,
              fs::file_size(db) / mb, out / mb, coef / mb);
  std::printf(
      "wall time %.2f s, fair floor %.2f s (best of %d by turns): ratio %.2f (target at most "
      "%.1f); medians %.2f s and %.2f s: ratio %.2f\n",
      secs, floor, kRounds, secs / floor, p->wall_target, secs_median, floor_median,
      secs_median / floor_median);
  std::printf(
      "formulas %.3f s over %.2f GB of target and operand traffic; copy bandwidth %.1f GB/s, "
      "traffic limit %.3f s: ratio %.2f (target at most %.0f)\n",
      fsecs, fbytes / 1e9, bw / 1e9, limit, fsecs / limit, p->formula_target);
  std::printf("the slowest formulas:\n%s", slowest.c_str());
  std::printf(
      "peak memory %.1f MB: ratio %.2f of (coefficients + 20 MB) / 1.3 target, %.2f of the "
      "coefficients\n",
      kb / 1024.0, (kb / 1024.0) / (1.3 * coef / mb + 20.0),
      (kb * 1024.0) / static_cast<double>(coef));
  if (!pinned_folder)
    std::printf("files: not compared (the pins are for the folder /tmp)\n");
  else if (same)
    std::printf("files: all %zu keep their pinned bytes\n", p->digests.size());
  else
    std::printf("files: CHANGED\n%s", changed.c_str());
  return same ? 0 : 1;
}

}  // namespace

// A run stopped by a signal, its folder removed, ends by that signal, so
// that the shell that started it stops too.
int main(int argc, char** argv) {
  const int code = bench(argc, argv);
  if (stopped) {
    std::signal(stopped, SIG_DFL);
    std::raise(stopped);
  }
  return code;
}
