// A small model for the statement executors: set, subset and coefficient
// tables made by their allocators and filled by the test, the element-name
// store, a statement file written record by record, and copy procedures
// that keep each coefficient's values in the test's own store.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "frame/program_state.hpp"
#include "hafile/ha_payload.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/simulation_tables.hpp"
#include "startup/start_up.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/support/files.hpp"

namespace modeltest {

// The values of the test's coefficients, by number.
struct Coefs {
  std::map<int, std::vector<float>> real;
  std::map<int, std::vector<int32_t>> integer;
};

template <class T>
void copy_values(std::vector<T>& v, int cap, T* mem, bool to_memory, kv::Status& st) {
  if (static_cast<int>(v.size()) > cap) return st.set("E-copy beyond the memory given");
  for (size_t k = 0; k < v.size(); ++k) {
    if (to_memory) {
      mem[k] = v[k];
    } else {
      v[k] = mem[k];
    }
  }
}

inline void copy_procedure(kv::Run& run, int cs, int drcmem, float* rcmem, int dicmem,
                           int32_t* icmem, kv::Status& st, bool to_memory) {
  Coefs& c = run.mod<Coefs>();
  if (c.real.count(cs)) return copy_values(c.real[cs], drcmem, rcmem, to_memory, st);
  if (c.integer.count(cs)) return copy_values(c.integer[cs], dicmem, icmem, to_memory, st);
  st.set("E-Unexpected CSNO");
}

class Model : public ::testing::Test {
 protected:
  static constexpr int kStmt = 81;  // the statement file's unit

  void SetUp() override {
    f = std::make_unique<kvtest::FrameRun>();
    dir = support::temp_folder("includes_test");
    kv::Status st;
    kv::KVSCMP(run(), st);  // the build's compiler code, as start-up records it
    kv::ALLST(run(), 'p', 20, st);
    kv::ALLSS(run(), 'p', 20, st);
    kv::ALLCS(run(), 20, st);
    kv::ALLCSS(run(), 140, st);
    kv::ALLEL(run(), 'p', 40, st);
    kv::ALLSSM(run(), 'p', 1, st);
    kv::ALLICM(run(), 'p', 1, st);
    kv::ALLRCM(run(), 'p', 1, st);
    kv::ALLSMV(run(), 'p', 100, st);
    kv::ALL_SMVLST(run(), 20, st);
    ASSERT_FALSE(st.error()) << st.trim();
    auto& cp = run().mod<kv::SSCOPY>();
    cp.to_memory = [](kv::Run& r, int cs, int dr, float* rm, int di, int32_t* im, kv::Status& s) {
      copy_procedure(r, cs, dr, rm, di, im, s, true);
    };
    cp.from_memory = [](kv::Run& r, int cs, int dr, float* rm, int di, int32_t* im, kv::Status& s) {
      copy_procedure(r, cs, dr, rm, di, im, s, false);
    };
    // The preliminary pass.
    auto& m = run().mod<kv::QGPROGM>();
    m.ALLOCATION = 1;
    m.FIRSTPASS = 0;
  }
  void TearDown() override {
    kv::fl_close(run(), kStmt);
    std::filesystem::remove_all(dir);
  }

  // A fresh run and folder, for the next case of a table.
  void reset() {
    TearDown();
    SetUp();
  }
  kv::Run& run() { return f->run; }
  std::string take() { return f->take(); }
  std::string path(const std::string& n) const { return dir + "/" + n; }
  kv::RVINC5& sets() { return run().mod<kv::RVINC5>(); }
  kv::RVINC1& coefs() { return run().mod<kv::RVINC1>(); }
  kv::RVINC3& names() { return run().mod<kv::RVINC3>(); }

  // The pass: 0 the preliminary pass, 1 the first pass after it.
  void pass(int p) {
    auto& m = run().mod<kv::QGPROGM>();
    m.ALLOCATION = p == 0 ? 1 : 0;
    m.FIRSTPASS = p == 1 ? 1 : 0;
  }

  // A set with element names, placed after the names in use.
  int set(const std::string& name, const std::vector<std::string>& elements, char type = 'n') {
    auto& t = sets();
    auto& el = names();
    auto& tp = run().mod<kv::QGPROGM>().TPSTEL;
    const int s = ++t.NUMST;
    t.STNM(s) = name;
    t.SSZ(s) = static_cast<int>(elements.size());
    t.SZUB(s) = t.SSZ(s);
    t.STELST(s) = 'k';
    t.STTP(s) = type;
    t.STPOSTSIM(s) = 'n';
    t.ELAD(s) = tp + 1;
    for (const std::string& e : elements) el.STEL(++tp) = e;
    return s;
  }
  // A set of known size without element names.
  int sized(const std::string& name, int size) {
    auto& t = sets();
    const int s = ++t.NUMST;
    t.STNM(s) = name;
    t.SSZ(s) = size;
    t.SZUB(s) = size;
    t.STELST(s) = 'u';
    t.STTP(s) = 'n';
    t.STPOSTSIM(s) = 'n';
    t.ELAD(s) = 0;
    return s;
  }
  // A coefficient over the sets given; its values live in the test's store.
  int coef(const std::string& name, char type, const std::vector<int>& over) {
    auto& c = coefs();
    const int k = ++c.NUMCS;
    c.CSNAM(k) = name;
    c.CSTP(k) = type;
    c.CSNIND(k) = static_cast<int>(over.size());
    c.CSPOSTSIM(k) = 'n';
    c.CSSTNP(k) = c.NCSSTN + 1;
    int64_t n = 1;
    for (int s : over) {
      c.CSSTN(++c.NCSSTN) = s;
      n *= sets().SSZ(s);
    }
    if (type == 'r') {
      run().mod<Coefs>().real[k].assign(static_cast<size_t>(n), 0.0f);
    } else {
      run().mod<Coefs>().integer[k].assign(static_cast<size_t>(n), 0);
    }
    return k;
  }
  std::vector<float>& rvalues(int k) { return run().mod<Coefs>().real[k]; }
  std::vector<int32_t>& ivalues(int k) { return run().mod<Coefs>().integer[k]; }

  // Names of set s as stored.
  std::vector<std::string> elements(int s) {
    std::vector<std::string> v;
    auto& t = sets();
    for (int i = 0; i < t.SSZ(s); ++i) {
      v.emplace_back(names().STEL(t.ELAD(s) + i).trim());
    }
    return v;
  }

  // The statement file: records appended, then rewound for the executor.
  kv::PayloadOut& record() {
    recs.emplace_back();
    recs.back().blanks(4);
    return recs.back();
  }
  void tag(const char* kind) { record().text(kind, 2); }
  void open_statements() {
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Replace;
    s.form = kv::FlForm::Unformatted;
    kv::fl_close(run(), kStmt);
    ASSERT_EQ(kv::fl_open(run(), kStmt, path("stmt.bin"), s), 0);
    for (auto& r : recs) ASSERT_EQ(kv::rl_write(run(), kStmt, r.data(), r.size(), true), 0);
    ASSERT_EQ(kv::rl_rewind(run(), kStmt), 0);
    recs.clear();
  }
  // True when the statement file has no record left.
  bool at_end() {
    std::vector<unsigned char> b;
    return kv::rl_read(run(), kStmt, b) == -1;
  }

  std::unique_ptr<kvtest::FrameRun> f;
  std::string dir;
  std::vector<kv::PayloadOut> recs;
};

}  // namespace modeltest
