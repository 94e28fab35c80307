// A fresh run for the extra-statement checkers: the terminal captured, an
// INF file open as the message unit, statements put straight into the
// Command-file store, and a small model in the tables:
//
//   sets  1 COM (food, mfg, svc)   2 COM2 (food, mfg), relation 1: COM2 in COM
//         3 REG (usa, eu)          4 SEC size 4, elements read at run time ("r")
//         5 NOEL elements unknown  6 TIME intertemporal, stem "t", t0 .. t9
//         7 PSET (p1), post-simulation
//   coefficients 1 V(COM) 2 W(COM,COM) 3 NINT integer parameter, no argument
//         4 X3(COM,REG,COM) integer 5 P(COM) post-simulation 6 U(COM) no values
//         7 S(COM) some values 8 MAP(COM) mapping COM -> REG 9 OFFM(COM) not in
//         memory 10 RV(REG) 11 NREAL real, no argument 12 TV(TIME)
//   variable 1 v1(COM)
//   files 1 BASE old header array  2 OUT new header array  3 TXT new text
//         4 GMS new GAMS  5 OLDT old text  6 OUT2 new header array
//   read  1 of V from BASE header "BAS1"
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
#include "modules/command_store.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "startup/run_control.hpp"
#include "startup/unit_table.hpp"

namespace xtest {

class Extras : public ::testing::Test {
 protected:
  static constexpr int kInfUnit = 77;
  static constexpr int kEl2Unit = 78;

  void SetUp() override {
    char tmpl[] = "/tmp/extras_test_XXXXXX";
    const char* d = mkdtemp(tmpl);
    ASSERT_NE(d, nullptr);
    dir = d;
    run.out = &out;
    run.err = &err;
    run.in = &in;
    kv::kvrcon_defaults(run);
    kv::Status s;
    kv::KVSSIL(run, false, s);
    int u = 0;
    kv::KVUNIT(run, "begin", u, s);
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::New;
    ASSERT_EQ(kv::fl_open(run, kInfUnit, dir + "/run.inf", sp), 0);
    kv::begin_extra_checks(run, kInfUnit);
    model();
  }
  void TearDown() override {
    kv::fl_close(run, kInfUnit);
    kv::fl_close(run, kEl2Unit);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // The statements of the Command file, stored as given ("..." ending in ";").
  void store(const std::vector<std::string>& stmts) {
    kv::KVCM& cm = run.mod<kv::KVCM>();
    int nch = 0;
    for (auto& s : stmts) nch += static_cast<int>(s.size());
    cm.MMCM = static_cast<int>(stmts.size());
    cm.MMCMCH = nch;
    cm.CMST.allocate({cm.MMCM});
    cm.CMEN.allocate({cm.MMCM});
    cm.CMCH.allocate({nch}, ' ');
    int p = 0;
    for (size_t i = 0; i < stmts.size(); ++i) {
      cm.CMST(static_cast<int>(i) + 1) = p + 1;
      for (char c : stmts[i]) cm.CMCH(++p) = c;
      cm.CMEN(static_cast<int>(i) + 1) = p;
    }
    cm.NCM = cm.MMCM;
  }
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
  // The terminal output so far, taken.
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
  // The INF file's lines so far.
  std::string inf() {
    kv::fl_flush(run, kInfUnit);
    std::ifstream f(dir + "/run.inf");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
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

  // Adds a set with listed elements (or none for another status).
  int add_set(const std::string& name, char stelst, std::vector<std::string> els, int size = -1,
              char sttp = 'n') {
    auto& t = r5();
    const int s = ++t.NUMST;
    t.STNM(s) = name;
    t.STLB(s) = "set " + name;
    t.STELST(s) = stelst;
    t.STTP(s) = sttp;
    t.STPOSTSIM(s) = 'n';
    t.SZUB(s) = size >= 0 ? size : static_cast<int>(els.size());
    t.ELAD(s) = 0;
    t.STISCN(s) = -1;
    t.STIECN(s) = -1;
    if (stelst == 'f') {
      t.ELAD(s) = nelem + 1;
      for (auto& e : els) r3().STEL(++nelem) = e;
    }
    return s;
  }
  int add_subset(int small, int big) {
    auto& t = r5();
    const int r = ++t.NUMSS;
    t.SSLTSN(r) = small;
    t.SSBGSN(r) = big;
    t.SSPOSTSIM(r) = 'n';
    return r;
  }
  int add_coef(const std::string& name, char type, std::vector<int> sets, char cas = 'y') {
    auto& c = r1();
    const int n = ++c.NUMCS;
    c.CSNAM(n) = name;
    c.CSLB(n) = "coefficient " + name;
    c.CSTP(n) = type;
    c.CSNIND(n) = static_cast<int>(sets.size());
    c.CSSTNP(n) = c.NCSSTN + 1;
    for (int s : sets) c.CSSTN(++c.NCSSTN) = s;
    c.CSAS(n) = cas;
    c.CSPOSTSIM(n) = 'n';
    c.CSOW(n) = 0;
    c.CSDIF(n) = 0;
    c.CSMPDM(n) = 0;
    c.CSMPCD(n) = 0;
    return n;
  }
  int add_file(const std::string& name, const std::string& type, char form) {
    auto& t = r5();
    const int f = ++numfl;
    t.FLLNAM(f) = name;
    t.FLTYP(f) = type;
    t.FLFM(f) = form;
    t.FLSTAT(f) = 'u';
    return f;
  }

  void model() {
    auto& c = r1();
    auto& t = r5();
    const int cap = 40;
    r3().MMEL = 200;
    r3().STEL.allocate({200});
    t.MMNST = cap;
    for (auto* a :
         {&t.SZUB, &t.SSZ, &t.ELAD, &t.STELFN, &t.STISCN, &t.STIECN, &t.STISIN, &t.STIEIN})
      a->allocate({cap});
    for (auto* a : {&t.STTP, &t.STELST, &t.STPOSTSIM}) a->allocate({cap}, ' ');
    t.STNM.allocate({cap});
    t.STLB.allocate({cap});
    t.STELHD.allocate({cap});
    t.STISTM.allocate({cap});
    t.MMNSS = cap;
    t.SSLTSN.allocate({cap});
    t.SSBGSN.allocate({cap});
    t.SSENFN.allocate({cap});
    t.SSENHD.allocate({cap});
    t.SSPOSTSIM.allocate({cap}, ' ');
    t.MMNFL = cap;
    t.FLLNAM.allocate({cap});
    t.FLANAM.allocate({cap});
    t.FLTYP.allocate({cap});
    t.FLTOO.allocate({cap});
    for (auto* a : {&t.FLFM, &t.FLSTAT, &t.FLSPSP}) a->allocate({cap}, ' ');
    t.MMNWR = cap;
    t.WRHD.allocate({cap});
    t.WRFLN.allocate({cap});
    t.WRVLTP.allocate({cap}, ' ');
    t.MMNTR = cap;
    t.TRHD.allocate({cap});
    t.TRFLN1.allocate({cap});
    t.TRFLN2.allocate({cap});
    t.MMNIG = cap;
    t.IGTP.allocate({cap});
    t.NCSRIG.allocate({cap});
    t.IGPOSTSIM.allocate({cap}, ' ');
    c.MMNCS = cap;
    c.CSNAM.allocate({cap});
    c.CSLB.allocate({cap});
    for (auto* a : {&c.CSTP, &c.CSPOSTSIM, &c.CSAS}) a->allocate({cap}, ' ');
    for (auto* a : {&c.CSNIND, &c.CSSTNP, &c.CSOW, &c.CSDIF, &c.CSMPDM, &c.CSMPCD})
      a->allocate({cap});
    c.DCSSTN = 7 * cap;
    c.CSSTN.allocate({c.DCSSTN});
    c.MMNVC = 5;
    c.VCNAM.allocate({5});
    c.VCNIND.allocate({6});
    c.VCSTNP.allocate({5});
    c.DVCSTN = 35;
    c.VCSTN.allocate({35});
    c.MMNRD = cap;
    c.RDHD.allocate({cap});
    c.RDFLN.allocate({cap});
    c.RDCSN.allocate({cap});

    add_set("COM", 'f', {"food", "mfg", "svc"});
    add_set("COM2", 'f', {"food", "mfg"});
    add_subset(2, 1);
    add_set("REG", 'f', {"usa", "eu"});
    add_set("SEC", 'r', {}, 4);
    add_set("NOEL", 'u', {}, 0);
    const int time = add_set("TIME", 'i', {}, 10, 'i');
    t.STISTM(time) = "t";
    t.STISCN(time) = 0;
    t.STIECN(time) = 0;
    t.STISIN(time) = 0;
    t.STIEIN(time) = 9;
    add_set("PSET", 'f', {"p1"});
    t.STPOSTSIM(7) = 'y';

    add_coef("V", 'r', {1});
    add_coef("W", 'r', {1, 1});
    add_coef("NINT", 'i', {});
    add_coef("X3", 'i', {1, 3, 1});
    add_coef("P", 'r', {1});
    c.CSPOSTSIM(5) = 'y';
    add_coef("U", 'r', {1}, 'n');
    add_coef("S", 'r', {1}, 's');
    add_coef("MAP", 'i', {1});
    c.CSMPDM(8) = 1;
    c.CSMPCD(8) = 3;
    add_coef("OFFM", 'r', {1});
    c.CSOW(9) = 1;
    add_coef("RV", 'r', {3});
    add_coef("NREAL", 'r', {});
    add_coef("TV", 'r', {6});
    c.NUMVC = 1;
    c.VCNAM(1) = "v1";
    c.VCNIND(1) = 1;
    c.VCSTNP(1) = 1;
    c.VCSTN(1) = 1;
    c.NVCSTN = 1;

    add_file("BASE", "old", 'h');
    add_file("OUT", "new", 'h');
    add_file("TXT", "new", 't');
    add_file("GMS", "new", 'g');
    add_file("OLDT", "old", 't');
    add_file("OUT2", "new", 'h');

    c.NUMRD = 1;
    c.RDHD(1) = "BAS1";
    c.RDFLN(1) = 1;
    c.RDCSN(1) = 1;
  }

  kv::Run run;
  std::ostringstream out, err;
  std::istringstream in;
  std::string dir;
  kv::Status st;
  int numfl = 0;  // NUMFL of the main program
  int nelem = 0;  // element places in use
  int el2un = 0;  // element-file unit (0: the in-memory list of RVINC3)
  size_t inf_seen = 0;
};

}  // namespace xtest
