// A small model of the tests' own: sets with their elements, subsets with
// their maps, and coefficients of 0 to 3 arguments held in arrays of the
// test, reached through the model's copy procedures as a generated model's
// would be.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/farray.hpp"
#include "core/file_layer.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/support/coefficient_store.hpp"
#include "tests/support/files.hpp"

namespace modeltest {

struct SetDef {
  std::string name;
  std::vector<std::string> elements;  // empty with size >= 0: names unknown
  int size = -1;                      // used when elements is empty
  std::string label{};
  std::string elhead{};  // header the names came from
};
struct SubsetDef {
  int small, big;        // set numbers
  std::vector<int> map;  // big-set position of each small-set element
};
struct CoeffDef {
  std::string name;
  char type;  // 'r' or 'i'
  std::vector<int> sets;
  std::string label{};
};

// The coefficient arrays of the test model, one per coefficient number.
using TestStore = support::CoefficientStore;
using support::coeff_size;

// Copies coefficient csno between its array and the memory: into the
// memory when in is set, back out of it otherwise.
template <class R, class I>
void test_copy(kv::Run& run, int csno, bool in, int drcmem, R* rcmem, int dicmem, I* icmem,
               kv::Status& st) {
  support::copy_coefficient(run, csno, in, drcmem, rcmem, dicmem, icmem, st);
  EXPECT_NE(st.trim(), "E-Memory too small");
}
inline void test_ssctri(kv::Run& run, int csno, int drcmem, float* rcmem, int dicmem,
                        int32_t* icmem, kv::Status& st) {
  test_copy(run, csno, true, drcmem, rcmem, dicmem, icmem, st);
}
inline void test_ssritc(kv::Run& run, int csno, int drcmem, float* rcmem, int dicmem,
                        int32_t* icmem, kv::Status& st) {
  test_copy(run, csno, false, drcmem, rcmem, dicmem, icmem, st);
}

// The model's own array of coefficient csno, as a model that gives its
// arrays to the executors registers it.
inline bool test_area(kv::Run& run, int csno, float*& rvals, int32_t*& ivals, int64_t& n) {
  auto& s = run.mod<TestStore>();
  if (csno < 1 || csno > static_cast<int>(s.real.size())) return false;
  n = coeff_size(run, csno);
  if (run.mod<kv::RVINC1>().CSTP(csno) == 'r') {
    kv::RArray& a = s.real[static_cast<size_t>(csno - 1)];
    rvals = a.data();
    return n >= 1 && a.size() == n;
  }
  kv::IArray& a = s.integer[static_cast<size_t>(csno - 1)];
  ivals = a.data();
  return n >= 1 && a.size() == n;
}

// A run with the model's tables and store, and a scratch folder for files.
class ModelRun : public kvtest::FrameRun, public ::testing::Test {
 protected:
  ModelRun() { dir = support::temp_folder("model_test"); }
  ~ModelRun() override { std::filesystem::remove_all(dir); }
  std::string path(const std::string& n) const { return dir + "/" + n; }

  void define_sets(const std::vector<SetDef>& sets, const std::vector<SubsetDef>& subsets = {}) {
    kv::ALLST(run, 'p', static_cast<int>(sets.size()) + 2, st);
    kv::ALLSS(run, 'p', static_cast<int>(subsets.size()) + 2, st);
    auto& m5 = run.mod<kv::RVINC5>();
    int nel = 0;
    for (const SetDef& s : sets) nel += static_cast<int>(s.elements.size());
    kv::ALLEL(run, 'p', nel + 1, st);
    auto& m3 = run.mod<kv::RVINC3>();
    m5.NUMST = static_cast<int>(sets.size());
    int at = 1;
    for (int i = 1; i <= m5.NUMST; ++i) {
      const SetDef& d = sets[i - 1];
      m5.STNM(i) = d.name;
      m5.STLB(i) = d.label;
      m5.STELHD(i) = d.elhead;
      m5.STTP(i) = 'n';
      m5.STPOSTSIM(i) = 'n';
      if (d.elements.empty()) {
        m5.SSZ(i) = d.size;
        m5.STELST(i) = 'u';
        m5.ELAD(i) = 0;
      } else {
        m5.SSZ(i) = static_cast<int>(d.elements.size());
        m5.STELST(i) = 'k';
        m5.ELAD(i) = at;
        for (const std::string& e : d.elements) m3.STEL(at++) = e;
      }
    }
    m5.NUMSS = static_cast<int>(subsets.size());
    int mapsize = 0;
    for (const SubsetDef& s : subsets) mapsize += static_cast<int>(s.map.size());
    kv::ALLSSM(run, 'p', mapsize + 1, st);
    auto& m6 = run.mod<kv::RVINC6>();
    int p = 1;
    for (int s = 1; s <= m5.NUMSS; ++s) {
      const SubsetDef& d = subsets[s - 1];
      m5.SSLTSN(s) = d.small;
      m5.SSBGSN(s) = d.big;
      m5.SSMPST(s) = p;
      m5.SSPOSTSIM(s) = 'n';
      for (int v : d.map) m6.SSMP(p++) = v;
    }
    m5.SSMPST(m5.NUMSS + 1) = p;
    used_ssmp = p - 1;
    ASSERT_FALSE(st.error()) << out.str();
  }

  // The coefficients, their arrays filled with 0.
  void define_coeffs(const std::vector<CoeffDef>& cs) {
    const int n = static_cast<int>(cs.size());
    kv::ALLCS(run, n + 1, st);
    int nargs = 0;
    for (const CoeffDef& c : cs) nargs += static_cast<int>(c.sets.size());
    kv::ALLCSS(run, nargs + 1, st);
    kv::ALLCSPOS(run, n + 1, st);
    auto& m1 = run.mod<kv::RVINC1>();
    m1.NUMCS = n;
    auto& store = run.mod<TestStore>();
    store.real.assign(static_cast<size_t>(n), {});
    store.integer.assign(static_cast<size_t>(n), {});
    int p = 1;
    for (int i = 1; i <= n; ++i) {
      const CoeffDef& c = cs[static_cast<size_t>(i - 1)];
      m1.CSNAM(i) = c.name;
      m1.CSLB(i) = c.label;
      m1.CSTP(i) = c.type;
      m1.CSNIND(i) = static_cast<int>(c.sets.size());
      m1.CSSTNP(i) = p;
      m1.CSPOSTSIM(i) = 'n';
      m1.CSCALC(i) = 'y';
      m1.CSOW(i) = 0;
      for (int s : c.sets) m1.CSSTN(p++) = s;
      std::vector<int64_t> ext;
      for (int s : c.sets) ext.push_back(std::max(run.mod<kv::RVINC5>().SSZ(s), 1));
      if (ext.empty()) ext.push_back(1);
      if (c.type == 'r')
        store.real[static_cast<size_t>(i - 1)].allocate(ext, 0.0f);
      else
        store.integer[static_cast<size_t>(i - 1)].allocate(ext, 0);
    }
    m1.NCSSTN = p - 1;
    auto& procs = run.mod<kv::SSCOPY>();
    procs.to_memory = test_ssctri;
    procs.from_memory = test_ssritc;
    ASSERT_FALSE(st.error()) << out.str();
  }
  kv::RArray& real(int csno) { return run.mod<TestStore>().real[static_cast<size_t>(csno - 1)]; }
  kv::IArray& integer(int csno) {
    return run.mod<TestStore>().integer[static_cast<size_t>(csno - 1)];
  }

  void open_new(int unit, const std::string& n) {
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Replace;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, unit, path(n), s), 0);
  }
  void open_old(int unit, const std::string& n) {
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Old;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, unit, path(n), s), 0);
  }

  std::string dir;
  kv::Status st;
  int used_ssmp = 0;
};

}  // namespace modeltest
