// A fresh run for the extra-statement checkers: the terminal captured, an
// INF file open as the message unit, statements put straight into the
// Command-file store, and the small model of tests/extras/small_model.hpp
// in the tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmdfile/command_reader.hpp"
#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/checker_state.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "modules/command_store.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "small_model.hpp"
#include "tests/support/run_fixture.hpp"

namespace xtest {

class Extras : public support::RunFixture {
 protected:
  static constexpr int kInfUnit = 77;
  static constexpr int kEl2Unit = 78;

  Extras() : RunFixture({.folder = "extras_test"}) {}
  void SetUp() override {
    RunFixture::SetUp();
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::New;
    ASSERT_EQ(kv::fl_open(run, kInfUnit, dir + "/run.inf", sp), 0);
    kv::begin_extra_checks(run, kInfUnit);
    model();
  }

  // The statements of the Command file, stored as given ("..." ending in ";").
  void store(const std::vector<std::string>& stmts) { store_statements(run, stmts); }
  // Stores one statement (after the given option statements) and positions
  // the reader after its first word.
  void statement(const std::string& s, const std::vector<std::string>& before = {}) {
    std::vector<std::string> all = before;
    all.push_back(s);
    store(all);
    begin(static_cast<int>(all.size()));
  }
  void begin(int n) {
    const std::string text = kv::stored_statement(run.mod<kv::KVCM>(), n);
    kv::begin_extra_statement(run, n, static_cast<int>(text.find(' ')));
  }
  // Position in CMCH of character k (1-based) of statement n.
  int at(int k, int n = 0) {
    kv::KVCM& cm = run.mod<kv::KVCM>();
    return cm.CMST(n == 0 ? cm.NCM : n) + k - 1;
  }
  // The INF file's lines so far.
  std::string inf() {
    kv::fl_flush(run, kInfUnit);
    return support::read_file(dir + "/run.inf");
  }
  // What a check showed: the characters of the statement its reports point
  // at (in order), the messages the INF file received since the last look,
  // and the terminal lines.
  struct Outcome {
    std::vector<int> at;
    std::string msgs;
    std::string term;
  };
  Outcome outcome() {
    Outcome o;
    o.term = take();
    const std::string key = "character number ";
    for (size_t k = o.term.find(key); k != std::string::npos; k = o.term.find(key, k + 1))
      o.at.push_back(std::stoi(o.term.substr(k + key.size())));
    const std::string all = inf();
    o.msgs = all.substr(inf_seen);
    inf_seen = all.size();
    return o;
  }
  bool noerr() { return run.mod<kv::QBSFLG>().NOERR != 0; }
  bool tkwrit() { return run.mod<kv::QBSFLG>().TKWRIT != 0; }

  // The element store: in memory (unit 0) unless the element file is opened.
  void open_element_file() {
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::New;
    sp.form = kv::FlForm::Unformatted;
    sp.access = kv::FlAccess::Direct;
    sp.recl = 12;
    ASSERT_EQ(kv::fl_open(run, kEl2Unit, dir + "/run.el2", sp), 0);
    for (int i = 1; i <= nelem; ++i) {
      const kv::FixedStr<12>& e = r3().STEL(i);
      ASSERT_EQ(kv::fl_write_rec(run, kEl2Unit, i, e.c, 12), 0);
    }
    el2un = kEl2Unit;
  }
  std::string element(int place) {
    if (el2un == 0) return std::string(r3().STEL(place).trim());
    char b[12];
    kv::fl_read_rec(run, kEl2Unit, place, b, 12);
    return std::string(kv::trimmed(kv::Text(b, 12)));
  }
  std::vector<std::string> elements_of(int set) {
    std::vector<std::string> v;
    for (int k = 0; k < r5().SZUB(set); ++k) v.push_back(element(r5().ELAD(set) + k));
    return v;
  }

  kv::RVINC1& r1() { return run.mod<kv::RVINC1>(); }
  kv::RVINC3& r3() { return run.mod<kv::RVINC3>(); }
  kv::RVINC5& r5() { return run.mod<kv::RVINC5>(); }

  // The model's building blocks (tests/extras/small_model.hpp).
  int add_set(const std::string& name, char stelst, std::vector<std::string> els, int size = -1,
              char sttp = 'n') {
    return SmallModel{run, numfl, nelem}.add_set(name, stelst, std::move(els), size, sttp);
  }
  int add_subset(int small, int big) {
    return SmallModel{run, numfl, nelem}.add_subset(small, big);
  }
  int add_coef(const std::string& name, char type, std::vector<int> sets, char cas = 'a') {
    return SmallModel{run, numfl, nelem}.add_coef(name, type, std::move(sets), cas);
  }
  void model() { SmallModel{run, numfl, nelem}.build(); }

  kv::Status st;
  int numfl = 0;  // NUMFL of the main program
  int nelem = 0;  // element places in use
  int el2un = 0;  // element-file unit (0: the in-memory list of RVINC3)
  size_t inf_seen = 0;
};

}  // namespace xtest
