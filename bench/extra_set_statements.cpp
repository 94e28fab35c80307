// TESSAREX on the small database with a Command file that adds N extra
// set statements ("xset XS1 (p1, q1);" ...), for N = 1,000, 4,000 and
// 16,000: the best of five runs of each, and the ratio of the time for
// 16,000 to the time for 1,000 (target at most 20; 16 when the time grows
// with the number of statements). Exits with 1 when a run fails or the
// target is missed.
//   extra_set_statements [build's bin folder] [folder for the files]
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The best wall time in seconds of `runs` runs of the program in dir.
double best_of(const std::string& program, const fs::path& dir, int runs, bool& ok) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "run.cmf" && e.path().filename() != "base.har")
        fs::remove_all(e.path());
    const std::string cmd =
        "cd '" + dir.string() + "' && '" + program + "' -cmf run.cmf >out.txt 2>&1 </dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const auto t1 = std::chrono::steady_clock::now();
    if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) ok = false;
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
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
  fs::remove_all(folder);
  const double ratio = secs[2] / secs[0];
  std::printf("16,000 against 1,000: %.1f times (target at most 20)\n", ratio);
  if (!ok) std::printf("a run failed\n");
  return ok && ratio <= 20 ? 0 : 1;
}
