// Benchmark: PARVOSE8 (or TESSAREX) on the full-size database. In one run it
// reports
// - the wall time against the fair floor: run_floor, a process that does the
//   run's unavoidable work only (the database read once into an area with
//   the large-page hint; as many bytes of arrays as the model's coefficients,
//   in one area with the hint, each byte written once; the files the run
//   leaves, of the same sizes, written from those arrays through temporary
//   names and renames);
// - the formulas' time against their traffic limit: the bytes each formula
//   must read and write (each array it writes and each it reads, once per
//   formula, from their shapes in the run) at the copy bandwidth measured in
//   the same run with as many threads as the formulas may use;
// - the peak resident memory against the total size of the coefficient
//   arrays (the sum over the coefficient-values file's arrays of a second
//   run);
// - whether every output file and the coefficient-values file keep their
//   pinned bytes (their digests).
// Targets: wall time at most 2 times the floor (PARVOSE8 1.3); memory at
// most 1.3 times the coefficients plus 20 MB; the formulas at most 1.5
// (TESSAREX) or 2 (PARVOSE8) times their traffic limit. The program and its
// floor run by turns, nine times each, each going first in every second
// round: the ratios of the best times and of the medians, with the machine's
// load before and after; the memory is the largest peak.
//
//   build/bin/parvose8_full [folder] [database|-] [parvose8|tessarex]
//
// The files are made in a folder of the run's own in the given folder (/tmp
// by default), "<program>_run_" and six characters of its own, so that runs
// at once never share their files; it is removed at the end, but where a
// failed run's LOG file is named, or with MK_BENCH_KEEP set (its name is the
// first line: "<program>: files in FOLDER"). Without a database (or with
// "-") the full size is made with makedb in that folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include <thread>
#include <utility>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "hafile/hafile.hpp"
#include "includes/formula_frame.hpp"
#include "includes/formula_threads.hpp"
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

// The machine's load over the last minute.
double load_now() {
  double l[1] = {0};
  return getloadavg(l, 1) == 1 ? l[0] : -1;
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

// The copy bandwidth of the machine now with `threads` threads at once:
// the bytes read and written per second while each thread copies a buffer
// of its own (256 MB in all, touched before), the best of five.
double copy_bandwidth(int threads) {
  const size_t each = (size_t{256} << 20) / static_cast<size_t>(threads);
  std::vector<std::vector<char>> a, b;
  for (int t = 0; t < threads; ++t) {
    a.emplace_back(each, 1);
    b.emplace_back(each, 2);
  }
  double best = 1e30;
  for (int k = 0; k < 5; ++k) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
      pool.emplace_back([&, t] {
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        std::memcpy(b[t].data(), a[t].data(), each);
      });
    while (ready.load() != threads - 1) std::this_thread::yield();
    const double t0 = now();
    go.store(true);
    std::memcpy(b[0].data(), a[0].data(), each);
    for (std::thread& t : pool) t.join();
    best = std::min(best, now() - t0);
    a[0][static_cast<size_t>(k)] = b[0][each - 1 - static_cast<size_t>(k)];
  }
  return 2.0 * static_cast<double>(each) * threads / best;
}

// The formulas' time and traffic in a run: each formula's loops timed, and
// the bytes it must move counted from the arrays it reads and writes (from
// the model's exports), at their largest sizes when its loops end, once per
// formula however often it runs (a formula run once for each region of a
// set moves one region's part of its arrays each time): each array it reads
// once, and the array it writes once, but no more bytes of it than the
// formula reads where it reads any (a formula that copies an array into a
// block of a matrix writes as many bytes as it copies).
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
    Formula& e = each[name + " " + std::string(kv::trimmed(f.coefficient))];
    e.secs += t;
    const auto it = rows_.find(name);
    if (it == rows_.end()) return;
    e.written = std::max(e.written, size(run, it->second->writes));
    for (int c : it->second->reads) {
      double& b = e.read[c];
      b = std::max(b, size(run, c));
    }
  }
  struct Formula {
    double secs = 0;
    double written = 0;          // the bytes of the array it writes
    std::map<int, double> read;  // by coefficient: the bytes of an array it reads
    double bytes() const {
      double r = 0;
      for (const auto& a : read) r += a.second;
      return r + (r > 0 ? std::min(written, r) : written);
    }
  };
  double bytes() const {
    double b = 0;
    for (const auto& e : each) b += e.second.bytes();
    return b;
  }
  double secs = 0;
  std::map<std::string, Formula> each;  // by routine and coefficient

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

// What a watched run found: the formulas' time and traffic, and each
// formula's (by routine and coefficient: time, bytes).
struct Watched {
  double secs = 0;
  double bytes = 0;
  std::map<std::string, std::pair<double, double>> each;
};

// Runs the program inside a child process with the watch on its formulas,
// their loops on the given number of threads (0: as many as they may use).
bool watched_run(const std::string& dir, const fs::path& exe_dir, bool tessarex,
                 const std::string& cmf, int threads, Watched& out) {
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
    kv::formula::set_thread_count(threads);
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
    std::string text;
    char line[200];
    std::snprintf(line, sizeof line, "%.17g %.17g\n", w.secs, w.bytes());
    text += line;
    for (const auto& [name, e] : w.each) {
      std::snprintf(line, sizeof line, "%s\t%.17g %.17g\n", name.c_str(), e.secs, e.bytes());
      text += line;
    }
    if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(126);
    _exit(code);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t r; (r = read(fds[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(r));
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  std::istringstream in(text);
  out = Watched{};
  if (!(in >> out.secs >> out.bytes)) return false;
  in.ignore(1);
  for (std::string l; std::getline(in, l);) {
    const size_t tab = l.find('\t');
    if (tab == std::string::npos) return false;
    std::istringstream v(l.substr(tab + 1));
    std::pair<double, double>& e = out.each[l.substr(0, tab)];
    v >> e.first >> e.second;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
     {{"sam.har", "24103b48f47d9f90 878568477"}, {"run.cvl", "3faaa3ea524213e0 1003922792"}}},
    {"tessarex",
     {{"NATACCOUNTS", "nat.har"},
      {"TRADEFLOWS", "trade.har"},
      {"DISPOSITION", "disp.har"},
      {"STRUCTURE", "struct.har"}},
     608,
     true,
     1.5,
     2.0,
     {{"nat.har", "8f440e80d9090254 3287286"},
      {"trade.har", "3f689128f7ee27a0 35670176"},
      {"disp.har", "2ff38b29d47c83b1 939299"},
      {"struct.har", "7b7f83ed2b1fa9d4 41188762"},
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
  constexpr int kRounds = 9;
  // With MK_BENCH_DIGESTS set, one run and its files' digests only, without
  // timings.
  const bool digests_only = std::getenv("MK_BENCH_DIGESTS") != nullptr;
  std::vector<double> runs, floors;
  // The files the run leaves (its outputs, the Display file, the LOG file),
  // and their bytes; the floor writes as many under names of its own.
  std::vector<std::string> made;
  for (const auto& o : p->outputs) made.push_back(o.second);
  if (p->display) made.push_back("run.dsp");
  made.push_back("run.log");
  std::vector<std::string> floor_args = {(bin / "run_floor").string(), db.string(),
                                         std::to_string(coef)};
  int64_t out = 0;
  const double load0 = load_now();
  for (int k = 0; k < (digests_only ? 1 : 2 * kRounds); ++k) {
    // By turns, each going first in every second round.
    if ((k % 4 == 0 || k % 4 == 3)) {
      for (const std::string& f : made) fs::remove(dir / f);
      double s = 0;
      long peak = 0;
      if (!run(dir.string(), {prog, "-cmf", "run.cmf"}, s, peak))
        return own.fail(p->name, "run.log");
      if (floor_args.size() == 3) {
        out = 0;
        for (const std::string& f : made) {
          const int64_t n = static_cast<int64_t>(fs::file_size(dir / f));
          floor_args.push_back((dir / ("floor-" + f)).string());
          floor_args.push_back(std::to_string(n));
          if (f != "run.log") out += n;
        }
      }
      runs.push_back(s);
      kb = std::max(kb, peak);
    } else {
      for (const std::string& f : made) fs::remove(dir / ("floor-" + f));
      double f = 0;
      long fkb = 0;
      if (!run(dir.string(), floor_args, f, fkb)) return own.fail("the floor's process");
      floors.push_back(f);
    }
  }
  for (const std::string& f : made) fs::remove(dir / ("floor-" + f));
  const double load1 = load_now();
  // Whether every file keeps its bytes: the last lines of the report.
  const auto check_files = [&] {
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
    if (!pinned_folder)
      std::printf("files: not compared (the pins are for the folder /tmp)\n");
    else if (same)
      std::printf("files: all %zu keep their pinned bytes\n", p->digests.size());
    else
      std::printf("files: CHANGED\n%s", changed.c_str());
    return same && (pinned_folder || !digests_only) ? 0 : 1;
  };
  if (digests_only) return check_files();
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
  };
  secs = *std::min_element(runs.begin(), runs.end());
  const double floor = *std::min_element(floors.begin(), floors.end());
  const double secs_median = median(runs), floor_median = median(floors);
  // The formulas: their time in watched runs against their traffic at the
  // copy bandwidth, the best of two on as many threads as they may use, and
  // the best of two on one thread, by turns; each formula's best of each.
  Watched shared, alone;
  for (int k = 0; k < 4; ++k) {
    Watched w;
    if (!watched_run(dir.string(), bin, tessarex, "watch.cmf", k % 2 == 0 ? 0 : 1, w))
      return own.fail(std::string(p->name) + " with the watch on its formulas", "watch.log");
    Watched& best = k % 2 == 0 ? shared : alone;
    if (k < 2) {
      best = w;
      continue;
    }
    best.secs = std::min(best.secs, w.secs);
    for (auto& [name, e] : best.each)
      if (auto it = w.each.find(name); it != w.each.end())
        e.first = std::min(e.first, it->second.first);
  }
  const double fsecs = shared.secs, fbytes = shared.bytes;
  std::vector<std::pair<double, std::string>> top;
  for (const auto& [name, e] : shared.each) {
    char line[200];
    const auto one = alone.each.find(name);
    std::snprintf(line, sizeof line, "  %-24s %.4f s (one thread %.4f s), %.1f MB\n", name.c_str(),
                  e.first, one != alone.each.end() ? one->second.first : 0.0, e.second / 1e6);
    top.emplace_back(e.first, line);
  }
  std::sort(top.rbegin(), top.rend());
  // MK_BENCH_SLOWEST=n lists n formulas rather than 8.
  const char* listed = std::getenv("MK_BENCH_SLOWEST");
  const size_t count = listed != nullptr ? std::strtoul(listed, nullptr, 10) : 8;
  std::string slowest;
  for (size_t k = 0; k < top.size() && k < count; ++k) slowest += top[k].second;
  const int threads = kv::formula::thread_count();
  const double bw = copy_bandwidth(threads);
  const double limit = fbytes / bw;
  const double mb = 1024.0 * 1024.0;
  std::printf("%s: database %.1f MiB, output %.1f MiB, coefficient arrays %.1f MiB\n", p->name,
              fs::file_size(db) / mb, out / mb, coef / mb);
  std::printf(
      "wall time %.3f s, fair floor %.3f s (best of %d by turns, load %.1f to %.1f): ratio %.2f "
      "(target at most %.1f); medians %.3f s and %.3f s: ratio %.2f\n",
      secs, floor, kRounds, load0, load1, secs / floor, p->wall_target, secs_median, floor_median,
      secs_median / floor_median);
  std::printf(
      "formulas %.3f s over %.2f GB of target and operand traffic; copy bandwidth %.1f GB/s "
      "on %d threads, traffic limit %.3f s: ratio %.2f (target at most %.1f); on one thread "
      "%.3f s\n",
      fsecs, fbytes / 1e9, bw / 1e9, threads, limit, fsecs / limit, p->formula_target, alone.secs);
  std::printf("the slowest formulas:\n%s", slowest.c_str());
  std::printf(
      "peak memory %.1f MiB: ratio %.2f of (coefficients + 20 MiB) / 1.3 target, %.2f of the "
      "coefficients\n",
      kb / 1024.0, (kb / 1024.0) / (1.3 * coef / mb + 20.0),
      (kb * 1024.0) / static_cast<double>(coef));
  return check_files();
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
