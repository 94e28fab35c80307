// A run with captured terminal output, a scratch folder, small set and
// subset tables, and answers given as a Stored-input file.
//
//   sets  1 COM (food, mfg, svc)   2 REG (usa, eu)
//         3 CM2 (mfg, food): subset 1 of COM, its map running against COM's order
//         4 SEC size 4, elements not known     5 ONE (only)
//         6 TIM (t0, t1, t2), intertemporal    7 TI2 (t1, t2), subset 2 of TIM at offset 1
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "modules/set_tables.hpp"
#include "simulation/choice_views.hpp"
#include "tests/support/run_fixture.hpp"

namespace simtest {

class SimRun : public support::RunFixture {
 protected:
  SimRun() : support::RunFixture({.folder = "simulation_test"}) {}
  void SetUp() override {
    support::RunFixture::SetUp();
    if (HasFatalFailure()) return;
    recovery(true);
    full_prompts(true);
    build_sets();
  }

  void recovery(bool on) {
    kv::Status s;
    kv::KVSREC(run, on, s);
  }
  void full_prompts(bool on) {
    kv::Status s;
    kv::KVSFPR(run, on, s);
  }
  // The answers, one a line, as the Stored-input file.
  void answers(const std::string& lines, int unit = 70) {
    const std::string n = path("answers" + std::to_string(++nsti) + ".sti");
    {
      std::ofstream f(n, std::ios::binary);
      f << lines;
    }
    kv::fl_close(run, unit);
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::Old;
    sp.readonly = true;
    ASSERT_EQ(kv::fl_open(run, unit, n, sp), 0);
    kv::Status s;
    kv::KVSSTI(run, 'u', unit, s);
  }
  // A new formatted file on a unit of the unit table, for output written to
  // a unit; lines() closes it and gives its lines.
  int text_unit(const std::string& n) {
    int u = 0;
    kv::Status s;
    kv::KVUNIT(run, "new", u, s);
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::Replace;
    EXPECT_EQ(kv::fl_open(run, u, path(n), sp), 0);
    unit_files[u] = path(n);
    return u;
  }
  std::vector<std::string> lines(int u) {
    kv::fl_close(run, u);
    std::ifstream f(unit_files[u]);
    std::vector<std::string> v;
    for (std::string l; std::getline(f, l);) v.push_back(l);
    return v;
  }
  int add_set(const char* name, std::vector<std::string> els, char stelst = 'k', int size = -1,
              char sttp = 'n') {
    auto& t = run.mod<kv::RVINC5>();
    const int s = ++t.NUMST;
    t.STNM(s) = name;
    t.STTP(s) = sttp;
    t.STELST(s) = stelst;
    t.SSZ(s) = size >= 0 ? size : static_cast<int>(els.size());
    t.ELAD(s) = 0;
    if (!els.empty()) {
      auto& e = run.mod<kv::RVINC3>();
      t.ELAD(s) = nel + 1;
      for (const std::string& x : els) e.STEL(++nel) = x;
    }
    return s;
  }
  // A subset relation with its map (positions in the big set); a negative
  // offset gives an intertemporal subset at -offset.
  int add_subset(int small, int big, std::vector<int> map, int offset = 0) {
    auto& t = run.mod<kv::RVINC5>();
    auto& m = run.mod<kv::RVINC6>();
    const int r = ++t.NUMSS;
    t.SSLTSN(r) = small;
    t.SSBGSN(r) = big;
    t.SSPOSTSIM(r) = 'n';
    t.SSIOS(r) = offset;
    t.SSMPST(r) = nmap + 1;
    for (int x : map) m.SSMP(++nmap) = x;
    return r;
  }
  void build_sets() {
    auto& t = run.mod<kv::RVINC5>();
    const int cap = 20;
    t.MMNST = cap;
    t.STNM.allocate({cap});
    for (auto* a : {&t.SSZ, &t.ELAD}) a->allocate({cap});
    for (auto* a : {&t.STTP, &t.STELST, &t.STPOSTSIM}) a->allocate({cap}, 'n');
    t.MMNSS = cap;
    for (auto* a : {&t.SSLTSN, &t.SSBGSN, &t.SSIOS, &t.SSMPST}) a->allocate({cap + 1});
    t.SSPOSTSIM.allocate({cap}, 'n');
    auto& e = run.mod<kv::RVINC3>();
    e.MMEL = 100;
    e.STEL.allocate({100});
    auto& m = run.mod<kv::RVINC6>();
    m.DSSMP = 100;
    m.SSMP.allocate({100});
    add_set("COM", {"food", "mfg", "svc"});
    add_set("REG", {"usa", "eu"});
    add_set("CM2", {"mfg", "food"});
    add_subset(3, 1, {2, 1});
    add_set("SEC", {}, 'r', 4);
    add_set("ONE", {"only"});
    add_set("TIM", {"t0", "t1", "t2"}, 'k', -1, 'i');
    add_set("TI2", {"t1", "t2"}, 'k', -1, 'i');
    add_subset(7, 6, {}, 1);
  }

  kv::Status st;
  int nel = 0, nmap = 0, nsti = 0;
  std::map<int, std::string> unit_files;
};

// A list of variables with their names (15 characters), components and
// argument tables, for the choice routines.
struct Variables {
  std::vector<kv::FixedStr<15>> names;
  std::vector<int32_t> ncomp, nind, stn;
  void add(const char* name, int n, std::vector<int32_t> sets) {
    names.emplace_back(name);
    ncomp.push_back(n);
    nind.push_back(static_cast<int32_t>(sets.size()));
    stn.insert(stn.end(), sets.begin(), sets.end());
  }
  int N() const { return static_cast<int>(names.size()); }
  int total() const {
    int t = 0;
    for (int c : ncomp) t += c;
    return t;
  }
  kv::CStrs cnames() const { return kv::CStrs(names.data()); }
  kv::VarArgs args() const {
    return kv::VarArgs{N(), nind.data(), static_cast<int>(stn.size()), stn.data()};
  }
};

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream is(s);
  for (std::string l; std::getline(is, l);) v.push_back(l);
  return v;
}

}  // namespace simtest
