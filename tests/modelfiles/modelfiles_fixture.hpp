// The start-up fixture (a scratch folder as current directory, fixed clock,
// captured terminal, typed answers) in batch mode, with a Command file read
// into the store, the model's logical-file table, a Report file and the
// header-array files the tests read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cmdfile/command_reader.hpp"
#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/kvbas1.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/allocators.hpp"
#include "modules/run_file_flags.hpp"
#include "modules/set_tables.hpp"
#include "startup/date_time.hpp"
#include "startup/start_up.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace mftest {

using startuptest::kIdLine;

struct FileDef {
  std::string lname;
  std::string type;  // "old", "new", "wuv"
  char form = 'h';
  char stat = ' ';  // 'a': the actual name is fixed in the model
  std::string fixed{};
  char upd = 'n';
};

class ModelFiles : public startuptest::Startup {
 protected:
  void SetUp() override {
    Startup::SetUp();
    kv::Status s;
    kv::KVSREC(run, false, s);
    kv::KVSCMP(run, s);  // the build's compiler code, as start-up records it
  }

  // A fresh run in a fresh folder, for the next case of a table.
  void reset() {
    TearDown();
    run.~Run();
    new (&run) kv::Run();
    out.str("");
    SetUp();
  }

  // A Command file of the given name and lines (the name is only recorded;
  // the lines go into the store).
  void command_file(const std::string& name, const std::vector<std::string>& lines) {
    run.mod<kv::KVBAS1>().CMDFIL = name;
    kv::Status s;
    kv::KVSCMF(run, true, s);
    kv::MemoryLines f(lines);
    kv::DebugFlags debg{};
    kv::read_command_file(run, f, debg, s);
    ASSERT_TRUE(s.blank()) << s.trim() << out.str();
    out.str("");
  }
  void no_command_file() {
    kv::Status s;
    kv::KVSCMF(run, false, s);
    kv::KVALCM(run, 'p', 1, 1, s);
  }
  // The model's logical files (capacity extra more than the model's own).
  void files(const std::vector<FileDef>& defs, int extra = 0) {
    kv::Status s;
    kv::ALLFL(run, static_cast<int>(defs.size()) + extra, s);
    ASSERT_TRUE(s.blank()) << s.trim();
    auto& t = tab();
    for (size_t k = 0; k < defs.size(); ++k) {
      const int i = static_cast<int>(k) + 1;
      t.FLLNAM(i) = defs[k].lname;
      t.FLTYP(i) = defs[k].type;
      t.FLFM(i) = defs[k].form;
      t.FLSTAT(i) = defs[k].stat;
      t.FLANAM(i) = defs[k].fixed;
      t.FLUDST(i) = defs[k].upd;
      t.FLSM(i) = 1;
      t.FLRLS(i) = 0;
    }
    state().NUMFL = static_cast<int>(defs.size());
    kv::QGIAFS(run, s);
  }
  // An Auxiliary Table file with the headers a CVL file copies, open on
  // the AXT unit as the auxiliary-file opener leaves it.
  void aux_table(bool dtxt = true) {
    {
      kv::FlOpenSpec how;
      how.status = kv::FlStatus::New;
      how.form = kv::FlForm::Unformatted;
      ASSERT_EQ(kv::fl_open(run, 300, "m.axt", how), 0);
      kv::Status s;
      kv::FixedStr<40> lines[2] = {kv::FixedStr<40>("set REG ;"), kv::FixedStr<40>("file x ;")};
      kv::PUTCV(run, 300, "QBFL", kv::CStrs(lines), 2, 1, 2, 40, "model text", s);
      if (dtxt) {
        kv::FixedStr<40> stamp("10:00:00 on 01-JAN-2007");
        kv::WRTMDT(run, 300, "unformatted", stamp, "DTXT", "stamp", s);
      }
      kv::FixedStr<20> tsfn[2] = {kv::FixedStr<20>("m.tab"), kv::FixedStr<20>("m.sti")};
      kv::PUTCV(run, 300, "TSFN", kv::CStrs(tsfn), 2, 1, 2, 20, "files of the model", s);
      ASSERT_TRUE(s.blank()) << s.trim();
      kv::fl_close(run, 300);
    }
    kv::Status s;
    kv::KVUNI2(run, "new", run.mod<kv::QGRUNF>().AXTUN, "AXTUN", s);
    kv::FlOpenSpec how;
    how.readonly = true;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, run.mod<kv::QGRUNF>().AXTUN, "m.axt", how), 0);
    run.mod<kv::QGRFLG>()[kv::RunFile::AxtOpen] = true;
  }
  // A header-array file with its creation information and one array.
  void ha_file(const std::string& name, const std::string& header = "ARR1") {
    kv::FlOpenSpec how;
    how.status = kv::FlStatus::New;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, 300, name, how), 0);
    kv::Status s;
    kv::WRCREF(run, 300, kIdLine, "header", s);
    const int32_t v[3] = {1, 2, 3};
    kv::PUTIV(run, 300, header, v, 3, 1, 3, 1, "an array", s);
    ASSERT_TRUE(s.blank()) << s.trim();
    ASSERT_EQ(kv::fl_close(run, 300), 0);
  }
  // Headers of a header-array file, in file order.
  std::vector<std::string> headers(const std::string& name) {
    kv::FlOpenSpec how;
    how.readonly = true;
    how.form = kv::FlForm::Unformatted;
    EXPECT_EQ(kv::fl_open(run, 301, name, how), 0);
    kv::Status s;
    int n = 0;
    kv::FixedStr<4> list[64];
    kv::LSTHD2(run, 301, false, 64, "MMHEAD", list, n, s);
    EXPECT_TRUE(s.blank()) << s.trim();
    kv::fl_close(run, 301);
    std::vector<std::string> v;
    for (int k = 0; k < n; ++k) v.push_back(std::string(list[k].trim()));
    return v;
  }
  // A Report file on a unit of the table; its text comes back by report().
  void report_file() {
    kv::Status s;
    kv::KVUNIT(run, "new", repunit, s);
    kv::FlOpenSpec how;
    how.status = kv::FlStatus::New;
    ASSERT_EQ(kv::fl_open(run, repunit, "run.rpt", how), 0);
    kv::KVSRPT(run, true, repunit, s);
  }
  std::string report() {
    kv::fl_flush(run, repunit);
    return read("run.rpt");
  }
  // Names in the folder, sorted.
  std::vector<std::string> folder() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      v.push_back(run_name(e.path().filename().string()));
    std::sort(v.begin(), v.end());
    return v;
  }
  bool has(const std::string& text, const std::string& part) const {
    return text.find(part) != std::string::npos;
  }
  kv::RVINC5& tab() { return run.mod<kv::RVINC5>(); }
  kv::QGLFST& state() { return run.mod<kv::QGLFST>(); }
  std::string afn(int i, int j) { return std::string(tab().AFN(i, j).trim()); }

  int repunit = 0;
};

}  // namespace mftest
