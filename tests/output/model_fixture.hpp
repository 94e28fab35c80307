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
#include "tests/support/model_tables.hpp"

namespace modeltest {

using support::CoeffDef;
using support::SetDef;
using support::SubsetDef;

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
    used_ssmp = support::define_sets(run, sets, subsets, st);
    ASSERT_FALSE(st.error()) << out.str();
  }

  // The coefficients, their arrays filled with 0.
  void define_coeffs(const std::vector<CoeffDef>& cs) {
    support::define_coeffs(run, cs, 0.0f, 0, st);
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
