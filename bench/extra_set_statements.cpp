// TESSAREX on the small database with a Command file that adds N extra
// set statements ("xset XS1 (p1, q1);" ...), for N = 1,000, 4,000 and
// 16,000: the best of five runs of each, and the ratio of the time for
// 16,000 to the time for 1,000 (target at most 20; 16 when the time grows
// with the number of statements). Then the products of two sets of N names
// each, N = 100 to 1,000 (10,000 to 1,000,000 names): made by the checker
// of the extra statements (the names listed), and by the run's own set
// statements (the names read from a file as the run goes), each the best
// of three runs less the best of three of the same run without the
// product; with the time per name and the growth from 300x300 to
// 1,000x1,000 against the growth of the names (11.1 times). Targets: 300x300
// within 1 s and 1,000x1,000 within 5 s, each way. Exits with 1 when a run
// fails or a target is missed.
//   extra_set_statements [build's bin folder] [folder for the files]
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// The best wall time in seconds of `runs` runs of the program in dir.
double best_of(const std::string& program, const fs::path& dir, int runs, bool& ok,
               const std::string& cmf = "run.cmf") {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string f = e.path().filename().string();
      if (!f.ends_with(".cmf") && f != "base.har" && f != "names.har") fs::remove_all(e.path());
    }
    const std::string cmd =
        "cd '" + dir.string() + "' && '" + program + "' -cmf " + cmf + " >out.txt 2>&1 </dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const auto t1 = std::chrono::steady_clock::now();
    if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) ok = false;
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

const char* const kFiles =
    "log file = run.log;\nfile BASEDATA = base.har;\nfile NATACCOUNTS = nat.har;\n"
    "file TRADEFLOWS = trade.har;\nfile DISPOSITION = disp.har;\n"
    "file STRUCTURE = struct.har;\n";

// The products of two sets of n names each in dir, both ways; false when
// a run failed or a target was missed.
bool products(const std::string& program, const fs::path& db, const fs::path& dir) {
  const int sizes[] = {100, 200, 300, 500, 700, 1000};
  constexpr size_t kSizes = std::size(sizes);
  double listed[kSizes] = {}, read[kSizes] = {};
  bool ok = true;
  std::printf("\nproducts of two sets of n names (the time less the run's without it):\n");
  std::printf("%6s %10s %12s %14s %12s %14s\n", "n", "names", "checker s", "us a name",
              "run's own s", "us a name");
  for (size_t i = 0; i < kSizes; ++i) {
    const int n = sizes[i];
    const fs::path d = dir / ("product" + std::to_string(n));
    fs::create_directories(d);
    fs::copy_file(db, d / "base.har");
    const std::string sets = "xset a # first # (x1 - x" + std::to_string(n) +
                             ") ;\nxset b # second # (y1 - y" + std::to_string(n) + ") ;\n";
    std::ofstream(d / "names.cmf") << kFiles << sets
                                   << "xfile (new) XOUT ;\nfile XOUT = names.har ;\n"
                                      "xwrite (set) a to file XOUT header \"XA\" ;\n"
                                      "xwrite (set) b to file XOUT header \"XB\" ;\n";
    std::ofstream(d / "bare.cmf") << kFiles << sets;
    std::ofstream(d / "listed.cmf") << kFiles << sets << "xset p = a x b ;\n";
    const std::string from_file =
        "xfile NAMES ;\nfile NAMES = names.har ;\n"
        "xset a read elements from file NAMES header \"XA\" ;\n"
        "xset b read elements from file NAMES header \"XB\" ;\n";
    std::ofstream(d / "rbare.cmf") << kFiles << from_file;
    std::ofstream(d / "read.cmf") << kFiles << from_file << "xset p = a x b ;\n";
    best_of(program, d, 1, ok, "names.cmf");
    const double bare = best_of(program, d, 3, ok, "bare.cmf");
    listed[i] = std::max(0.0, best_of(program, d, 3, ok, "listed.cmf") - bare);
    const double rbare = best_of(program, d, 3, ok, "rbare.cmf");
    read[i] = std::max(0.0, best_of(program, d, 3, ok, "read.cmf") - rbare);
    const double names = static_cast<double>(n) * n;
    std::printf("%6d %10.0f %12.3f %14.3f %12.3f %14.3f\n", n, names, listed[i],
                listed[i] / names * 1e6, read[i], read[i] / names * 1e6);
  }
  // The growth from 300x300, whose time is well above the runs' noise.
  std::printf(
      "1,000x1,000 against 300x300 (%.1f times the names): checker %.1f times, "
      "run's own %.1f times\n",
      1e6 / 9e4, listed[kSizes - 1] / std::max(listed[2], 1e-4),
      read[kSizes - 1] / std::max(read[2], 1e-4));
  const bool met =
      listed[2] <= 1 && read[2] <= 1 && listed[kSizes - 1] <= 5 && read[kSizes - 1] <= 5;
  std::printf("targets (300x300 within 1 s, 1,000x1,000 within 5 s): %s\n", met ? "met" : "missed");
  if (!ok) std::printf("a product's run failed\n");
  return ok && met;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path bin = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path(argv[0]).parent_path());
  const fs::path parent = fs::absolute(argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path());
  const fs::path db = bin / ".." / "data" / "small.har";
  const std::string program = (bin / "tessarex").string();
  char tmpl[] = "xset_bench.XXXXXX";
  const std::string pattern = (parent / tmpl).string();
  std::string made(pattern);
  if (!mkdtemp(made.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder(made);
  bool ok = true;
  const int counts[] = {1000, 4000, 16000};
  double secs[3] = {};
  for (int i = 0; i < 3; ++i) {
    const fs::path dir = folder / std::to_string(counts[i]);
    fs::create_directories(dir);
    fs::copy_file(db, dir / "base.har");
    std::ofstream c(dir / "run.cmf");
    c << "log file = run.log;\nfile BASEDATA = base.har;\nfile NATACCOUNTS = nat.har;\n"
         "file TRADEFLOWS = trade.har;\nfile DISPOSITION = disp.har;\n"
         "file STRUCTURE = struct.har;\n";
    for (int k = 1; k <= counts[i]; ++k) c << "xset XS" << k << " (p" << k << ", q" << k << ");\n";
    c.close();
    secs[i] = best_of(program, dir, 5, ok);
    std::printf("%6d extra set statements: %.3f s\n", counts[i], secs[i]);
  }
  const double ratio = secs[2] / secs[0];
  std::printf("16,000 against 1,000: %.1f times (target at most 20)\n", ratio);
  if (!ok) std::printf("a run failed\n");
  const bool products_ok = products(program, db, folder);
  fs::remove_all(folder);
  return ok && ratio <= 20 && products_ok ? 0 : 1;
}
