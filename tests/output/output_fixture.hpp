// A fresh run for the array writers and readers: captured terminal output,
// typed answers from a string, the unit table and run-control string in
// their start-up state, a temporary folder, text files on units of the unit
// table, and small set tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "output/set_labels.hpp"
#include "tests/support/run_fixture.hpp"

namespace outtest {

// Set tables built from names: sets {name, status, elements}.
struct Sets {
  struct Set {
    std::string name;
    char status;
    std::vector<std::string> elements;
    std::string label = "";
    std::string elhd = "";
    char postsim = 'n';
  };
  kv::TArray<12> STNM, STEL;
  kv::TArray<80> STLB;
  kv::TArray<4> STELHD;
  kv::CArray STELST, STPOSTSIM;
  kv::IArray ELAD, SSZ;
  kv::SetTables view;
  explicit Sets(const std::vector<Set>& sets) {
    const int n = static_cast<int>(sets.size());
    int ne = 0;
    for (const Set& s : sets) ne += static_cast<int>(s.elements.size());
    STNM.allocate({n});
    STLB.allocate({n});
    STELHD.allocate({n});
    STELST.allocate({n}, ' ');
    STPOSTSIM.allocate({n}, 'n');
    ELAD.allocate({n});
    SSZ.allocate({n});
    STEL.allocate({ne > 0 ? ne : 1});
    int pos = 1;
    for (int i = 1; i <= n; ++i) {
      const Set& s = sets[static_cast<size_t>(i - 1)];
      STNM(i) = s.name;
      STLB(i) = s.label;
      STELHD(i) = s.elhd;
      STELST(i) = s.status;
      STPOSTSIM(i) = s.postsim;
      SSZ(i) = static_cast<int>(s.elements.size());
      ELAD(i) = s.elements.empty() ? 0 : pos;
      for (const std::string& e : s.elements) STEL(pos++) = e;
    }
    view.MMNST = n;
    view.STNM = &STNM;
    view.STELST = &STELST;
    view.ELAD = &ELAD;
    view.MMEL = ne;
    view.STEL = &STEL;
    view.SSZ = &SSZ;
    view.STLB = &STLB;
    view.STELHD = &STELHD;
    view.STPOSTSIM = &STPOSTSIM;
    view.NUMST = n;
  }
  Sets(const Sets&) = delete;
};

class Out : public support::RunFixture {
 protected:
  Out() : RunFixture({.folder = "output_test"}) {}
  // A new text file on a unit of the unit table.
  int create(const std::string& n) {
    kv::Status st;
    int u = 0;
    kv::KVUNIT(run, "new", u, st);
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::New;
    EXPECT_EQ(kv::fl_open(run, u, path(n), sp), 0);
    return u;
  }
  // An existing text file opened for reading on a unit of the unit table.
  int open_text(const std::string& n, const std::string& content) {
    {
      std::ofstream f(path(n), std::ios::binary);
      f << content;
    }
    kv::Status st;
    int u = 0;
    kv::KVUNIT(run, "new", u, st);
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::Old;
    sp.readonly = true;
    EXPECT_EQ(kv::fl_open(run, u, path(n), sp), 0);
    return u;
  }
  // Closes the unit and returns the file's bytes.
  std::string contents(int unit, const std::string& n) {
    kv::fl_close(run, unit);
    return support::read_file(path(n));
  }
  void recovery(bool on) {
    kv::Status st;
    kv::KVSREC(run, on, st);
  }
  static bool has(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
  }
};

}  // namespace outtest
