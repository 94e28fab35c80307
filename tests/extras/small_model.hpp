// A small model in the tables of a run, for the tests and the fuzzer of the
// extra-statement checkers:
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
// Every table has room for 40 rows, the element list for 200 names.
#pragma once

#include <string>
#include <vector>

#include "core/run.hpp"
#include "modules/command_store.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace xtest {

// Puts the statements into the Command-file store as given (each ending in
// ";"), statement i at CMST(i) .. CMEN(i).
inline void store_statements(kv::Run& run, const std::vector<std::string>& stmts) {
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

struct SmallModel {
  kv::Run& run;
  int& numfl;  // NUMFL of the main program
  int& nelem;  // element places in use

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
  int add_coef(const std::string& name, char type, std::vector<int> sets, char cas = 'a') {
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

  void build() {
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
    t.SSMPST.allocate({cap + 1});
    t.MMNFL = cap;
    t.FLLNAM.allocate({cap});
    t.FLANAM.allocate({cap});
    t.FLTYP.allocate({cap});
    t.FLTOO.allocate({cap});
    for (auto* a : {&t.FLFM, &t.FLSTAT, &t.FLSPSP}) a->allocate({cap}, ' ');
    t.FLUDST.allocate({cap}, 'n');
    t.FLSM.allocate({cap});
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
    t.DCSRIG = cap;
    t.CSRIG.allocate({cap});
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
};

}  // namespace xtest
