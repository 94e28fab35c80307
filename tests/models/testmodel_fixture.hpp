// The tests' small model run as its own program from the build, in a fresh
// folder holding its data files: a header-array file of the base data and
// a text file of one integer, written here from values the tests choose.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "hafile/hafile.hpp"
#include "startup/quiet_run.hpp"
#include "tests/support/files.hpp"

namespace tm2test {

// The base data: element names of COM, values of VAL(COM,REG) and
// FLOW(COM,NAT,REG) (first index fastest), the years NYEAR.
struct BaseData {
  std::vector<std::string> com{"agr", "mfg", "svc"};
  std::vector<std::string> reg{"nth", "sth", "wst"};
  std::vector<std::string> nat{"dom", "imp"};
  std::vector<float> val;   // 3 x 3
  std::vector<float> flow;  // 3 x 2 x 3
  int nyear = 4;
  bool with_flow = true;  // write header FLOW
  bool with_com = true;   // write header COM
  BaseData() {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) val.push_back(1.5f * (c + 1) + 10.0f * r + 0.25f);
    for (int r = 0; r < 3; ++r)
      for (int n = 0; n < 2; ++n)
        for (int c = 0; c < 3; ++c) flow.push_back(0.5f * (c + 1) + n + 3.0f * r);
  }
  float VAL(int c, int r) const { return val[static_cast<size_t>(c + 3 * r)]; }
  float FLOW(int c, int n, int r) const { return flow[static_cast<size_t>(c + 3 * n + 6 * r)]; }
};

struct Result {
  std::string out;
  int code = -1;
};

// The Command file's lines naming the model's files: the LOG, the data,
// the outputs and the Display file.
inline constexpr const char* kModelFiles =
    "log file = run.log ;\n"
    "file BASE = base.har ;\n"
    "file TXTIN = years.txt ;\n"
    "file OUT = out.har ;\n"
    "file TXTOUT = proj.txt ;\n"
    "display file = run.dis ;\n";

class ModelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("mk_testmodel");
    dir = folder_->dir();
    ASSERT_FALSE(dir.empty());
    // The program with its auxiliary files beside it, in the folder of the
    // run, so that every path the run shows has the same length.
    std::filesystem::create_directory(dir / "bin");
    for (const char* f : {"testmodel2", "testmodel2.axs", "testmodel2.axt"})
      std::filesystem::copy_file(std::filesystem::path(MK_BIN_DIR) / f, dir / "bin" / f);
  }
  void TearDown() override { folder_.reset(); }

  std::string path(const std::string& n) const { return (dir / n).string(); }
  void write(const std::string& name, const std::string& text) const { folder_->write(name, text); }
  std::string read(const std::string& name) const { return folder_->read(name); }
  bool exists(const std::string& name) const { return folder_->exists(name); }
  std::vector<std::string> files() const { return folder_->files({"bin", "tmp"}); }

  // The data files: base.har and years.txt.
  void data(const BaseData& b) {
    kv::QuietRun q;
    kv::Run& run = q.run;
    std::ostringstream& quiet = q.text;
    kv::Status st;
    kv::FlOpenSpec how;
    how.status = kv::FlStatus::Replace;
    how.form = kv::FlForm::Unformatted;
    const int u = 60;
    ASSERT_EQ(kv::fl_open(run, u, path("base.har"), how), 0);
    std::vector<kv::FixedStr<12>> eltab;
    auto names = [&](const std::vector<std::string>& v) {
      const int first = static_cast<int>(eltab.size()) + 1;
      for (const std::string& s : v) eltab.emplace_back(s.c_str());
      return first;
    };
    const int pcom = names(b.com), preg = names(b.reg), pnat = names(b.nat);
    if (b.with_com) {
      std::vector<kv::FixedStr<12>> strs(eltab.begin(), eltab.begin() + 3);
      kv::PUTCV(run, u, "COM ", kv::CStrs(strs), 3, 1, 3, 12, "Commodities", st);
    }
    auto put = [&](const char* header, const char* name, const std::vector<float>& v,
                   std::vector<std::pair<const char*, int>> sets) {
      kv::HaSetInfo si;
      si.dimsmatch = 1;
      si.setknown = 1;
      si.coeff = name;
      int n[7] = {1, 1, 1, 1, 1, 1, 1};
      const int one[7] = {1, 1, 1, 1, 1, 1, 1};
      for (auto& [sn, pos] : sets) {
        const int i = si.nargs++;
        si.sets[i] = sn;
        si.status[i] = 'k';
        si.elpos[i] = pos;
        n[i] = sn == std::string("NAT") ? 2 : 3;
      }
      kv::PUT7RE(run, u, header, v.data(), kv::Section7{n, one, n}, 1, si,
                 static_cast<int>(eltab.size()), kv::CStrs(eltab), name, kv::ha_mmrlr(run), 0, st);
    };
    if (!st.error()) put("VAL ", "VAL", b.val, {{"COM", pcom}, {"REG", preg}});
    if (!st.error() && b.with_flow)
      put("FLOW", "FLOW", b.flow, {{"COM", pcom}, {"NAT", pnat}, {"REG", preg}});
    ASSERT_FALSE(st.error()) << st.trim() << quiet.str();
    ASSERT_EQ(kv::fl_close(run, u), 0);
    write("years.txt", "1 integer ;\n" + std::to_string(b.nyear) + "\n");
  }

  // Runs the program here with the arguments and the terminal input given.
  // env: settings of the environment put before the command. The time limit
  // only stops a run that hangs: a run with the memory probe under the
  // sanitizers takes most of a minute on a loaded machine.
  Result run_program(const std::string& args, const std::string& input = "",
                     const std::string& env = "") const {
    write("stdin.txt", input);
    const std::string cmd = "cd '" + dir.string() + "' && " + env + "timeout 280 bin/testmodel2 " +
                            args + " <stdin.txt 2>&1";
    const support::Outcome o = support::run_command(cmd);
    Result r;
    r.code = o.code;
    r.out = o.out;
    std::filesystem::remove(dir / "stdin.txt");
    return r;
  }

  // A run with the Command file cmf on the data files of b.
  Result run_commands(const std::string& cmf, const BaseData& b = BaseData{}) {
    data(b);
    write("run.cmf", cmf);
    return run_program("-cmf run.cmf");
  }

  // A transcript with the run's folder, times and dates and the process
  // number in temporary names masked.
  std::string masked(std::string t) const {
    const std::string d = dir.string();
    for (size_t p; (p = t.find(d)) != std::string::npos;) t.replace(p, d.size(), "<RUN-FOLDER>");
    t = std::regex_replace(t, std::regex("/part-[0-9]+-"), "/part-<PID>-");
    t = std::regex_replace(t, std::regex("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]"), "hh:mm:ss");
    t = std::regex_replace(t, std::regex("[0-9][0-9]-[A-Z][A-Z][A-Z]-[0-9][0-9][0-9][0-9]"),
                           "dd-MMM-yyyy");
    return t;
  }

  std::filesystem::path dir;

 private:
  std::optional<support::Folder> folder_;
};

// The expected transcript kept beside the tests; with MK_UPDATE_FIXTURES
// set the run's own transcript is written there instead.
inline std::string fixture(const std::string& name, const std::string& got) {
  const std::string path = std::string(MK_SOURCE_DIR) + "/tests/models/fixtures/" + name;
  if (std::getenv("MK_UPDATE_FIXTURES")) std::ofstream(path, std::ios::binary) << got;
  return support::read_file(path);
}

// A header-array file read back through the library's readers.
class HaRead {
 public:
  explicit HaRead(const std::string& file) {
    run.out = &quiet;
    run.err = &quiet;
    kv::kvrcon_defaults(run);
    kv::KVSEHA(run, "off", st);
    kv::FlOpenSpec how;
    how.readonly = true;
    how.form = kv::FlForm::Unformatted;
    ok = kv::fl_open(run, kUnit, file, how) == 0;
  }
  ~HaRead() { kv::fl_close(run, kUnit); }
  std::vector<std::string> headers() {
    std::vector<kv::FixedStr<4>> list(256);
    int n = 0;
    kv::LSTHD2(run, kUnit, false, 256, "MMHEAD", list.data(), n, st);
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(list[static_cast<size_t>(i)].str());
    return v;
  }
  std::vector<float> reals(const std::string& header, std::vector<int>* sizes = nullptr,
                           std::vector<std::string>* sets = nullptr) {
    std::vector<float> v(4096);
    int sz[7];
    kv::FixedStr<70> ln;
    kv::HaSetInfo si;
    std::vector<kv::FixedStr<12>> el(256);
    kv::GRVADE(run, kUnit, header, kv::RealStore{v.data(), 4096, "test", 1}, sz, 7, ln, 1, si, 7,
               kv::NameStore{kv::Strs(el), 256, "test"}, 0, st);
    EXPECT_FALSE(st.error()) << header << ": " << st.trim() << quiet.str();
    int64_t n = 1;
    if (sizes) sizes->clear();
    for (int i = 0; i < 7; ++i) {
      n *= sz[i];
      if (sizes && i < si.nargs) sizes->push_back(sz[i]);
    }
    if (sets) {
      sets->clear();
      for (int i = 0; i < si.nargs; ++i) sets->emplace_back(si.sets[i].trim());
    }
    v.resize(static_cast<size_t>(std::max<int64_t>(0, n)));
    return v;
  }
  std::vector<int32_t> ints(const std::string& header) {
    std::vector<int32_t> v(4096);
    int rows = 0, cols = 0;
    kv::FixedStr<70> ln;
    kv::GETIVN(run, kUnit, header, v.data(), 4096, 1, rows, cols, ln, st);
    EXPECT_FALSE(st.error()) << header << ": " << st.trim() << quiet.str();
    v.resize(static_cast<size_t>(rows * cols));
    return v;
  }
  std::vector<std::string> texts(const std::string& header, std::string* longname = nullptr) {
    std::vector<kv::FixedStr<80>> v(256);
    int n = 0, len = 0;
    kv::FixedStr<70> ln;
    kv::GETCVN(run, kUnit, header, kv::Strs(v), 256, 1, n, len, ln, st);
    EXPECT_FALSE(st.error()) << header << ": " << st.trim() << quiet.str();
    if (longname) *longname = std::string(ln.trim());
    std::vector<std::string> r;
    for (int i = 0; i < n; ++i) r.emplace_back(v[static_cast<size_t>(i)].text().sub(1, len).sv());
    for (auto& t : r)
      while (!t.empty() && t.back() == ' ') t.pop_back();
    return r;
  }
  bool ok = false;
  kv::Status st;

 private:
  static constexpr int kUnit = 61;
  kv::Run run;
  std::ostringstream quiet;
};

// The numbers of a text file's data lines (comment lines and the
// how-much-data line left out).
inline std::vector<float> text_numbers(const std::string& text) {
  std::vector<float> v;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t bang = line.find('!');
    if (bang != std::string::npos) line.resize(bang);
    if (line.find(';') != std::string::npos) continue;
    std::istringstream w(line);
    float x;
    while (w >> x) v.push_back(x);
  }
  return v;
}

inline bool has(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// The Command file of a whole run: every input and output of the model,
// the LOG, Display and CVL files.
inline constexpr const char* kCommandFile =
    "log file = run.log ;\n"
    "file BASE = base.har ;\n"
    "file TXTIN = years.txt ;\n"
    "file OUT = out.har ;\n"
    "file TXTOUT = proj.txt ;\n"
    "display file = run.dis ;\n"
    "CVL file = run.cvl ;\n";

}  // namespace tm2test
