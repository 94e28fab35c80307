// PARVOSE8 run from the build on the small and the medium database, its
// matrices and its coefficient-values file read back with the project's
// readers: every account balances in every region, the account no flow
// reaches is empty, the aggregated matrix has the totals of the detailed
// one, each single-region matrix is its region of ASAM, and the values
// file holds every coefficient, the flows the matrices were built from
// among them. Then the runs that must fail: a header missing from the
// database, a slice region that is no region. Last, runs that share one
// folder: 150 at once, and one where every fixed name of a temporary log
// is held.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer_calls.hpp"
#include "generated/parvose8_description.hpp"
#include "tests/hafile/ha_contents.hpp"
#include "tests/hafile/shell_command.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"
#include "tests/support/pins.hpp"
#include "tests/support/process_waits.hpp"

namespace {

namespace fs = std::filesystem;
namespace pvd = kv::parvose8::desc;

using hatest::Outcome;
using hatest::shell;
using runtest::bits;

using runtest::index_of;

const char* kCommandFile =
    "log file = run.log;\n"
    "file BASEDATA = base.har;\n"
    "file SAMFILE = sam.har;\n"
    "CVL file = run;\n";

// One run of the program on a database, in a folder of its own.
class ProgramRun : public runtest::ProgramRun {
 public:
  explicit ProgramRun(const fs::path& database) : runtest::ProgramRun("parvose8", database) {}
  Outcome go(const std::string& cmf = kCommandFile) { return runtest::ProgramRun::go(cmf); }
};

const char* const kOutputs[] = {"ASAM", "SAM ", "SM01", "SM02", "SM03", "SM04", "SM05", "SM06",
                                "SM07", "SM08", "SM09", "SM10", "SM11", "SM12", "SM13", "SM14",
                                "SM15", "SM16", "SM17", "SM18", "SM19", "SM20"};

// The row and the column of account i, in region r, agree to the rounding
// of the single-precision values and their sums.
::testing::AssertionResult balances(const hatest::Array& m, int i, int r) {
  const int n = m.n[0];
  double row = 0, col = 0, mag = 0;
  for (int j = 0; j < n; ++j) {
    row += m.at(i, j, r);
    col += m.at(j, i, r);
    mag += std::abs(m.at(i, j, r)) + std::abs(m.at(j, i, r));
  }
  if (std::abs(row - col) <= 1e-5 * mag + 1e-30) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "account " << m.elements[0][static_cast<size_t>(i)] << " of region " << r + 1
         << ": row " << row << ", column " << col;
}

class Parvose8Run : public ::testing::TestWithParam<const char*> {};

TEST_P(Parvose8Run, MatricesBalanceAndTheSlicesAreTheirRegions) {
  const std::string size = GetParam();
  const fs::path tmp = support::temp_folder("mk_pv8db");
  const fs::path db = runtest::database(size, tmp);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ProgramRun run(db);
  const Outcome r = run.go();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(" (The program has completed without error.)"), std::string::npos);

  hatest::Db base, out;
  hatest::read_db(db, base);
  std::vector<std::string> heads(std::begin(kOutputs), std::end(kOutputs));
  hatest::read_arrays(run.at("sam.har"), heads, out);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const std::vector<std::string>& regions = base.sets.at("SREG");
  for (const char* h : {"ASAM", "SAM "}) {
    const hatest::Array& m = out.arr.at(h);
    ASSERT_EQ(m.n.size(), 3u);
    ASSERT_EQ(m.elements[2], regions);
    const int n = m.n[0];
    const int reserve = index_of(m.elements[0], "resacc");
    ASSERT_GE(reserve, 0);
    for (int g = 0; g < m.n[2]; ++g) {
      for (int i = 0; i < n; ++i) EXPECT_TRUE(balances(m, i, g)) << h;
      // The account no flow reaches: its row and its column are zero.
      for (int j = 0; j < n; ++j) {
        EXPECT_EQ(m.at(reserve, j, g), 0.0) << h;
        EXPECT_EQ(m.at(j, reserve, g), 0.0) << h;
      }
    }
  }
  // The accounts both matrices have carry the same totals.
  const hatest::Array& asam = out.arr.at("ASAM");
  const hatest::Array& sam = out.arr.at("SAM ");
  int shared = 0;
  for (int i = 0; i < asam.n[0]; ++i) {
    const int k = index_of(sam.elements[0], asam.elements[0][static_cast<size_t>(i)]);
    if (k < 0) continue;
    ++shared;
    for (int g = 0; g < asam.n[2]; ++g) {
      double a = 0, s = 0, mag = 0;
      for (int j = 0; j < asam.n[0]; ++j) a += asam.at(i, j, g), mag += std::abs(asam.at(i, j, g));
      for (int j = 0; j < sam.n[0]; ++j) s += sam.at(k, j, g), mag += std::abs(sam.at(k, j, g));
      EXPECT_LE(std::abs(a - s), 1e-5 * mag + 1e-30) << asam.elements[0][static_cast<size_t>(i)];
    }
  }
  EXPECT_GT(shared, 10);
  // SAMnn is the region of ASAM of the n-th slice region, bit for bit but
  // for -0, which becomes +0; beyond the slice regions it is zero.
  const std::vector<std::string>& slices = base.sets.at("SSLC");
  for (int s = 1; s <= 20; ++s) {
    char h[5];
    std::snprintf(h, sizeof h, "SM%02d", s);
    const hatest::Array& one = out.arr.at(h);
    const int g = s <= static_cast<int>(slices.size())
                      ? index_of(regions, slices[static_cast<size_t>(s - 1)])
                      : -1;
    for (int j = 0; j < asam.n[0]; ++j)
      for (int i = 0; i < asam.n[0]; ++i) {
        const float want = g < 0 ? 0.0f : static_cast<float>(asam.at(i, j, g)) + 0.0f;
        ASSERT_EQ(bits(static_cast<float>(one.at(i, j))), bits(want)) << h << " " << i << " " << j;
      }
  }

  // The coefficient-values file asked for: every coefficient is calculated
  // and stands at its number, under its name.
  {
    kv::QuietRun q;
    kv::Status st;
    kv::FlOpenSpec how;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(q.run, 60, run.at("run.cvl").string(), how), 0);
    int count = 0;
    kv::LSTHD2(q.run, 60, true, 1, "MMHEAD", nullptr, count, st);
    std::vector<kv::FixedStr<4>> heads(static_cast<size_t>(count));
    kv::LSTHD2(q.run, 60, false, count, "MMHEAD", heads.data(), count, st);
    std::vector<kv::FixedStr<12>> names(200);
    int n = 0, len = 0;
    kv::FixedStr<70> ln;
    kv::GETCVN(q.run, 60, "CSNM", kv::Strs(names), 200, 1, n, len, ln, st);
    // Each mapping of the description carries its domain and codomain set
    // numbers; every other coefficient 0.
    std::vector<kv::FixedStr<12>> sets(200);
    int nst = 0, rows = 0, cols = 0;
    kv::GETCVN(q.run, 60, "STNM", kv::Strs(sets), 200, 1, nst, len, ln, st);
    std::vector<int32_t> csmd(200, -1), csmc(200, -1);
    kv::GETIVN(q.run, 60, "CSMD", csmd.data(), 200, 1, rows, cols, ln, st);
    kv::GETIVN(q.run, 60, "CSMC", csmc.data(), 200, 1, rows, cols, ln, st);
    kv::fl_close(q.run, 60);
    ASSERT_TRUE(st.blank()) << st.str() << q.text.str();
    std::map<std::string, std::pair<std::string, std::string>> maps;
    std::ifstream desc(fs::path(MK_SOURCE_DIR) / "tools" / "models" / "parvose8.txt");
    for (std::string l; std::getline(desc, l);) {
      std::istringstream w(l);
      std::string kw, m, from, dom, to, cod;
      if (w >> kw >> m >> from >> dom >> to >> cod && kw == "mapping") maps[m] = {dom, cod};
    }
    EXPECT_EQ(maps.size(), pvd::kMappings.size());
    auto set_name = [&](int k) {
      return k >= 1 && k <= nst ? std::string(sets[static_cast<size_t>(k - 1)].trim()) : "";
    };
    for (int k = 0; k < n; ++k) {
      const auto m = maps.find(std::string(names[static_cast<size_t>(k)].trim()));
      if (m == maps.end()) {
        EXPECT_EQ(csmd[static_cast<size_t>(k)], 0) << k;
        EXPECT_EQ(csmc[static_cast<size_t>(k)], 0) << k;
      } else {
        EXPECT_EQ(set_name(csmd[static_cast<size_t>(k)]), m->second.first) << m->first;
        EXPECT_EQ(set_name(csmc[static_cast<size_t>(k)]), m->second.second) << m->first;
      }
    }
    ASSERT_EQ(n, pvd::kNumCoefficients);
    for (int c = 1; c <= n; ++c)
      EXPECT_EQ(names[static_cast<size_t>(c - 1)].trim(),
                pvd::kCoefficients[static_cast<size_t>(c - 1)].name);
    std::vector<std::string> numbered;
    for (const auto& h : heads)
      if (std::isdigit(static_cast<unsigned char>(h.c[0]))) numbered.emplace_back(h.c, 4);
    ASSERT_EQ(numbered.size(), static_cast<size_t>(n));
    for (int c = 1; c <= n; ++c) {
      char want[16];
      std::snprintf(want, sizeof want, "%04d", c);
      EXPECT_EQ(numbered[static_cast<size_t>(c - 1)], want);
    }
  }

  // The coefficient-values file: the flows, of which SAM's blocks are copies.
  // VIAM (MCOM x ACT), RHF (REGHOU x ENDW_COMM), at their numbers.
  std::vector<std::string> flows;
  for (int c : {kv::parvose8::coef::VIAM, kv::parvose8::coef::RHF}) {
    char h[8];
    std::snprintf(h, sizeof h, "%04d", c);
    flows.emplace_back(h);
  }
  hatest::Db cvl;
  hatest::read_arrays(run.at("run.cvl"), flows, cvl);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  for (const std::string& h : flows) {
    const hatest::Array& f = cvl.arr.at(h);
    for (int g = 0; g < f.n[2]; ++g)
      for (int y = 0; y < f.n[1]; ++y)
        for (int x = 0; x < f.n[0]; ++x) {
          const int i = index_of(sam.elements[0], f.elements[0][static_cast<size_t>(x)]);
          const int j = index_of(sam.elements[0], f.elements[1][static_cast<size_t>(y)]);
          ASSERT_GE(i, 0);
          ASSERT_GE(j, 0);
          EXPECT_EQ(bits(static_cast<float>(sam.at(i, j, g))),
                    bits(static_cast<float>(f.at(x, y, g))))
              << f.coeff;
        }
  }
  fs::remove_all(tmp);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Parvose8Run, ::testing::Values("small", "medium"));

std::string digest(const fs::path& file, const std::string& folder) {
  return support::digest(file.string(), folder);
}

// The output file and the coefficient-values file keep every byte they had
// when the matrices were first checked by hand (the databases come from
// makedb, which makes the same bytes every time): any change in the
// arithmetic, the order of the sums or the layout of the files shows here.
TEST(Parvose8Files, OutputsKeepTheirBytes) {
  for (const std::string size : {"small", "medium"}) {
    const fs::path tmp = support::temp_folder("mk_pv8db");
    fs::path db = fs::path(MK_BIN_DIR) / ".." / "data" / "small.har";
    if (size != "small") {
      db = tmp / "db.har";
      const Outcome made =
          shell("'" + std::string(MK_BIN_DIR) + "/makedb' " + size + " '" + db.string() + "'");
      ASSERT_EQ(made.code, 0) << made.out;
    }
    ProgramRun run(db);
    const Outcome r = run.go();
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string folder = run.at("").parent_path().string();
    for (const char* f : {"sam.har", "run.cvl"}) {
      const std::string key = "parvose8 " + size + " " + f, got = digest(run.at(f), folder);
      EXPECT_EQ(got, support::pinned("output_digests.txt", key, got)) << key;
    }
    fs::remove_all(tmp);
  }
}

// The small database with one change of its bytes: `from` replaced by `to`
// at its first place after `after`.
// The small database with the first "from" after "after" made "to"; with
// "after" "*", every "from".
fs::path changed_database(const fs::path& dir, const std::string& after, const std::string& from,
                          const std::string& to) {
  std::string d = support::read_file(fs::path(MK_BIN_DIR) / ".." / "data" / "small.har");
  const bool every = after == "*";
  const size_t a = every ? 0 : d.find(after);
  size_t p = a == std::string::npos ? a : d.find(from, a);
  EXPECT_NE(p, std::string::npos) << from;
  while (p != std::string::npos) {
    d.replace(p, from.size(), to);
    p = every ? d.find(from, p + to.size()) : std::string::npos;
  }
  const fs::path out = dir / "changed.har";
  std::ofstream(out, std::ios::binary) << d;
  return out;
}

// A database the model cannot use: the run ends with the reader's own
// report and exit code 1, and the new files are kept only as possibly
// incomplete.
TEST(Parvose8Refusals, DatabasesTheModelCannotUseEndTheRun) {
  struct Case {
    std::string after, from, to;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The header of the margins by route renamed: it is missing, and the
      // run is refused before its first coefficient array is made.
      {"",
       "MRTE",
       "MRTX",
       {"There is no header 'MRTE' on the file '", "(No coefficient array has been made.)",
        "(E-HEADER NOT FOUND)", "(ERROR RETURN FROM ROUTINE: SSAL1C    )"}},
      // A slice region that is no region.
      {"SSLC",
       "r001",
       "x001",
       {"is not", "(E-Subset declaration not satisfied)", "(ERROR RETURN FROM ROUTINE: M00001)"}},
      // A margin commodity's name of 12 characters: the products of the
      // domestic goods cut their names, and say so, before the domestic
      // margins are found to be no subset of the domestic goods.
      {"*",
       "mg1         ",
       "mg1_longname",
       {"  (The element names of sets 'DOMC' and 'MARG_COMM' are too long\n"
        "   for the product set 'MARG_DCOM': the longest have 3 and 12 characters,\n"
        "   more than the 11 a product's names may have together; they are cut.)\n",
        "Must stop because set 'MARG_DCOM' is not", "(E-Subset declaration not satisfied)"}},
  };
  for (const Case& k : cases) {
    const fs::path tmp = support::temp_folder("mk_pv8bad");
    ProgramRun run(changed_database(tmp, k.after, k.from, k.to));
    const Outcome r = run.go();
    EXPECT_EQ(r.code, 1) << r.out;
    for (const std::string& l : k.lines) EXPECT_NE(r.out.find(l), std::string::npos) << l << r.out;
    EXPECT_NE(r.out.find(" (The program terminated with an error.)"), std::string::npos);
    EXPECT_EQ(r.out.find("completed without error"), std::string::npos);
    // The run stopped before writing to its outputs: each holds its
    // opening records only, and is removed with a notice.
    const size_t removed = r.out.find("(Removed empty file");
    EXPECT_NE(removed, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sam.har'", removed), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Retained (possibly incomplete) file"), std::string::npos) << r.out;
    for (const auto& e : fs::directory_iterator(run.at("").parent_path()))
      EXPECT_NE(e.path().filename().string().rfind("part-", 0), 0u) << e.path();
    fs::remove_all(tmp);
  }
}

}  // namespace

namespace {

// Runs of the program in one folder, each of its own Command file
// ("rN.cmf": LOG "rN.log", SAM file "samN.har", CVL file "rN"), its screen
// in "outN.txt", and the small database of them all.
class Crowd {
 public:
  explicit Crowd(int runs) : f_("mk_pv8crowd"), runs_(runs) {
    fs::copy_file(fs::path(MK_BIN_DIR) / ".." / "data" / "small.har", f_.at("base.har"));
    for (int i = 0; i < runs_; ++i) {
      const std::string n = std::to_string(i);
      f_.write("r" + n + ".cmf", "log file = r" + n + ".log;\nfile BASEDATA = base.har;\n" +
                                     "file SAMFILE = sam" + n + ".har;\nCVL file = r" + n + ";\n");
    }
  }
  ~Crowd() {
    for (const int in : ins_)
      if (in >= 0) close(in);
    for (const pid_t pid : pids_) {
      int status = 0;
      if (pid > 0) support::ends_in_time(pid, status);
    }
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  const support::Folder& folder() const { return f_; }

  // Starts every run at once: with "-cmf rN.cmf" where straight, else at
  // the options screen, waiting for its answer (answer). False where a
  // run could not be started.
  bool start(bool straight) {
    const std::string bin = std::string(MK_BIN_DIR) + "/parvose8";
    for (int i = 0; i < runs_; ++i) {
      const std::string n = std::to_string(i);
      const std::string out = f_.at("out" + n + ".txt").string(), cmf = "r" + n + ".cmf";
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) return false;
      const pid_t pid = fork();
      if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || chdir(f_.dir().c_str()) != 0 || dup2(p[0], 0) < 0 || dup2(o, 1) < 0 ||
            dup2(o, 2) < 0)
          _exit(127);
        support::default_stop_signals();
        if (straight)
          execl(bin.c_str(), bin.c_str(), "-cmf", cmf.c_str(), static_cast<char*>(nullptr));
        else
          execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      close(p[0]);
      pids_.push_back(pid);
      ins_.push_back(p[1]);
      if (pid < 0) return false;
      if (straight) {
        close(p[1]);
        ins_.back() = -1;
      }
    }
    return true;
  }

  // Whether run i shows its options screen, or has ended.
  bool at_screen(int i) const {
    siginfo_t ended{};
    return screen(i).find("Select an option") != std::string::npos ||
           (waitid(P_PID, static_cast<id_t>(pids_[static_cast<size_t>(i)]), &ended,
                   WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid != 0);
  }

  // Sends each run on from its options screen to its Command file.
  void answer() {
    ::signal(SIGPIPE, SIG_IGN);
    for (int i = 0; i < runs_; ++i) {
      int& in = ins_[static_cast<size_t>(i)];
      const std::string a = "cmf\nr" + std::to_string(i) + ".cmf\n";
      (void)!write(in, a.data(), a.size());
      close(in);
      in = -1;
    }
  }

  // Waits for every run to end; the runs that did not complete, each with
  // its own outputs and without a refusal, and the screen of the first.
  int failures(std::string& first) {
    int failed = 0;
    for (int i = 0; i < runs_; ++i) {
      int status = 0;
      const bool ended = support::ends_in_time(pids_[static_cast<size_t>(i)], status);
      pids_[static_cast<size_t>(i)] = -1;
      const std::string n = std::to_string(i), log = f_.read("r" + n + ".log");
      if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
          log.find("(The program has completed without error.)") != std::string::npos &&
          log.find("file SAMFILE = sam" + n + ".har;") != std::string::npos &&
          f_.exists("sam" + n + ".har") && screen(i).find("refused") == std::string::npos)
        continue;
      if (failed++ == 0) first = "run " + n + ":\n" + screen(i);
    }
    return failed;
  }

  // The names of the folder's temporary files (and the part files of
  // outputs).
  std::vector<std::string> temporaries() const {
    std::vector<std::string> v;
    for (const std::string& n : f_.files())
      if (n.starts_with("kvx") || n.starts_with("part-")) v.push_back(n);
    return v;
  }

 private:
  std::string screen(int i) const { return f_.read("out" + std::to_string(i) + ".txt"); }

  support::Folder f_;
  int runs_;
  std::vector<pid_t> pids_;
  std::vector<int> ins_;
};

constexpr int kCrowd = 150;

// 150 runs in one folder, all at the options screen at once, so that each
// holds its temporary log while the others make theirs: the hundred fixed
// names go to a hundred of them and names of their own to the others; then
// each is sent on to its Command file, and every run completes, with
// nothing of theirs left.
TEST(Parvose8Crowd, AHundredAndFiftyRunsHoldingTheirTemporaryLogsAtOnceAllComplete) {
  Crowd c(kCrowd);
  ASSERT_TRUE(c.start(false));
  int shown = 0;
  for (int i = 0; i < kCrowd; ++i) shown += support::eventually([&] { return c.at_screen(i); });
  const std::vector<std::string> logs = c.temporaries();
  c.answer();
  std::string first;
  EXPECT_EQ(c.failures(first), 0) << first;
  EXPECT_EQ(shown, kCrowd);
  EXPECT_EQ(logs.size(), static_cast<size_t>(kCrowd)) << ::testing::PrintToString(logs);
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& n) { return n.starts_with("kvxxx-"); }),
            kCrowd - 100);
  EXPECT_TRUE(c.temporaries().empty()) << ::testing::PrintToString(c.temporaries());
}

// 150 runs started at once in one folder, each with its Command file: each
// makes its temporary log while others sweep the folder for left files,
// copy theirs into their LOG files and delete them; every run completes.
TEST(Parvose8Crowd, AHundredAndFiftyRunsStartedAtOnceInOneFolderAllComplete) {
  Crowd c(kCrowd);
  ASSERT_TRUE(c.start(true));
  std::string first;
  EXPECT_EQ(c.failures(first), 0) << first;
  EXPECT_TRUE(c.temporaries().empty()) << ::testing::PrintToString(c.temporaries());
}

// Every fixed name of a temporary log held by another process, as a run
// that is still going holds its own (marked, under its lock, last changed
// an hour ago): a run started there completes, under a name of its own,
// says nothing of the names it passed over, and leaves them as they are.
TEST(Parvose8Crowd, EveryFixedNameHeldTheRunCompletes) {
  Crowd c(1);
  const support::Folder& f = c.folder();
  std::vector<std::string> names;
  for (int n = 1; n <= 99; ++n)
    names.push_back((n < 10 ? "kvxx" : "kvx") + std::to_string(n) + ".log");
  names.push_back("kvxxx.log");
  int ready[2], release[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(release[1]);
    const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    const char banner[] = "\n This KELVARO log file was created then\n";
    for (const std::string& n : names) {
      const int fd = open(f.at(n).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
      if (fd < 0 || write(fd, banner, sizeof banner - 1) < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      fsetxattr(fd, kv::fl_detail::kMadeMark, n.data(), n.size(), 0);
      futimens(fd, old);
    }
    char r = 'r';
    if (write(ready[1], &r, 1) != 1) _exit(1);
    while (read(release[0], &r, 1) > 0) {
    }
    _exit(0);
  }
  ASSERT_GT(holder, 0);
  close(ready[1]);
  close(release[0]);
  char r = 0;
  const bool held = read(ready[0], &r, 1) == 1;
  close(ready[0]);
  std::string first;
  const bool started = held && c.start(true);
  const int failed = started ? c.failures(first) : -1;
  close(release[1]);
  int status = 0;
  support::ends_in_time(holder, status);
  ASSERT_TRUE(held);
  EXPECT_EQ(failed, 0) << first;
  const std::string screen = f.read("out0.txt");
  for (const char* word : {"kvxx1.log", "kvxxx.log", "No file can be made"})
    EXPECT_EQ(screen.find(word), std::string::npos) << word << "\n" << screen;
  EXPECT_NE(f.read("r0.log").find(" This KELVARO log file was created "), std::string::npos);
  for (const std::string& n : names) EXPECT_EQ(f.read(n).substr(0, 10), "\n This KEL") << n;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(c.temporaries(), names);
}

}  // namespace
