// Shared fixture of the simulation-support tests: a run with captured
// terminal output and a scratch folder (the header-array fixture), a small
// model's set, subset and variable tables, and the headers of a model file
// listed from its records.
#pragma once

#include <string>
#include <vector>

#include "core/record_layer.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/hafile/ha_fixture.hpp"

namespace simtest {

class Sim : public hatest::HaFile {
 protected:
  // Sets COM (c1, c2), REG (r1, r2, r3), SUB (r1, r3, a subset of REG) and
  // TIME (4 elements not known); the subset SUB of REG. Variables: p (COM,
  // REG) condensed, q (REG) substituted out, z (no arguments) backsolved,
  // x (COM) condensed.
  void small_model() {
    auto& s = run.mod<kv::RVINC5>();
    s.MMNST = s.NUMST = 4;
    s.STNM.allocate({4});
    s.STLB.allocate({4});
    s.SSZ.allocate({4});
    s.SZUB.allocate({4});
    s.ELAD.allocate({4});
    s.STTP.allocate({4}, 'n');
    s.STELST.allocate({4});
    s.STPOSTSIM.allocate({4}, 'n');
    s.STIST.allocate({4});
    s.STISTM.allocate({4});
    const char* nm[] = {"COM", "REG", "SUB", "TIME"};
    const int sz[] = {2, 3, 2, 4};
    const char el[] = {'k', 'k', 'k', 'r'};
    const int ad[] = {1, 3, 6, 8};
    for (int i = 1; i <= 4; ++i) {
      s.STNM(i) = nm[i - 1];
      s.STLB(i) = std::string("set ") + nm[i - 1];
      s.SSZ(i) = s.SZUB(i) = sz[i - 1];
      s.STELST(i) = el[i - 1];
      s.ELAD(i) = ad[i - 1];
    }
    s.STTP(4) = 'i';
    s.STIST(4) = 1;
    s.STISTM(4) = "t";
    auto& e = run.mod<kv::RVINC3>();
    e.MMEL = 10;
    e.STEL.allocate({10});
    const char* els[] = {"c1", "c2", "r1", "r2", "r3", "r1", "r3"};
    for (int i = 1; i <= 7; ++i) e.STEL(i) = els[i - 1];
    s.MMNSS = s.NUMSS = 1;
    s.SSLTSN.allocate({1});
    s.SSBGSN.allocate({1});
    s.SSIOS.allocate({1});
    s.SSMPST.allocate({2});
    s.SSPOSTSIM.allocate({1}, 'n');
    s.SSLTSN(1) = 3;
    s.SSBGSN(1) = 2;
    s.SSMPST(1) = 1;
    auto& m = run.mod<kv::RVINC6>();
    m.DSSMP = 4;
    m.SSMP.allocate({4});
    m.SSMP(1) = 1;
    m.SSMP(2) = 3;
    nssmp = 2;

    auto& v = run.mod<kv::RVINC1>();
    v.MODEL = "SMALL";
    v.VERS = 3;
    v.MODID = "small test model";
    v.MMNVC = v.NUMVC = 4;
    v.VCNAM.allocate({4});
    v.VCLB.allocate({4});
    v.VCTP.allocate({4}, 'p');
    v.VCSTAT.allocate({4});
    v.VCNIND.allocate({5});
    v.VCSTNP.allocate({4});
    v.NCP.allocate({4});
    v.SMND.allocate({4});
    v.VCLEV.allocate({4});
    v.VCWKST.allocate({5});
    const char* vn[] = {"p", "q", "z", "x"};
    const char vs[] = {'c', 's', 'b', 'c'};
    const int ni[] = {2, 1, 0, 1};
    const int nc[] = {6, 3, 1, 2};
    for (int i = 1; i <= 4; ++i) {
      v.VCNAM(i) = vn[i - 1];
      v.VCLB(i) = std::string("variable ") + vn[i - 1];
      v.VCSTAT(i) = vs[i - 1];
      v.VCNIND(i) = ni[i - 1];
      v.NCP(i) = nc[i - 1];
    }
    v.VCTP(4) = 'c';
    v.DVCSTN = v.NVCSTN = 4;
    v.VCSTN.allocate({4});
    const int sn[] = {1, 2, 2, 1};
    for (int i = 1; i <= 4; ++i) v.VCSTN(i) = sn[i - 1];
    const int sp[] = {1, 3, 4, 4};
    for (int i = 1; i <= 4; ++i) v.VCSTNP(i) = sp[i - 1];
    // The condensed-and-backsolved list: p, z, x.
    v.MMNBVC = v.NUMBVC = 3;
    v.BVCNAM.allocate({3});
    v.BVCNCP.allocate({3});
    v.BVCNIN.allocate({3});
    v.VCLVC1.allocate({3});
    v.BVCNAM(1) = "p";
    v.BVCNAM(2) = "z";
    v.BVCNAM(3) = "x";
    v.BVCNCP(1) = 6;
    v.BVCNCP(2) = 1;
    v.BVCNCP(3) = 2;
    v.DBVCSN = 4;
    v.BVCSTN.allocate({4});
    // The condensed list: p, x.
    v.MMNCVC = v.NUMCVC = 2;
    v.CVCNAM.allocate({2});
    v.CVCNCP.allocate({2});
    v.CVCTP.allocate({2}, 'p');
    v.EXCMP.allocate({2});
    v.ENDCMP.allocate({2});
    v.SHCOMP.allocate({2});
    v.CVCNAM(1) = "p";
    v.CVCNAM(2) = "x";
    v.CVCNCP(1) = 6;
    v.CVCNCP(2) = 2;
    v.CVCTP(2) = 'c';
    v.CVCNIN.allocate({2});
    v.CVCNIN(1) = 2;
    v.CVCNIN(2) = 1;
    v.DCVCSN = 3;
    v.CVCSTN.allocate({3});
    v.CVCSTN(1) = 1;
    v.CVCSTN(2) = 2;
    v.CVCSTN(3) = 1;
  }

  // The 4-character header records of an unformatted file, in order (the
  // arrays of either write type begin with one).
  std::vector<std::string> headers(const std::string& n) {
    constexpr int u = 99;
    open_old(u, n);
    std::vector<std::string> h;
    std::vector<unsigned char> rec;
    while (kv::rl_read(run, u, rec) == 0)
      if (rec.size() == 4) h.emplace_back(rec.begin(), rec.end());
    close(u);
    return h;
  }

  int nssmp = 0;
};

}  // namespace simtest
