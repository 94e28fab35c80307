// The run object: owns the state of every module of the original (one named
// struct per module, e.g. KVBAS1, KVRCON, KVUNIT) and the process's console
// streams. Nothing lives in globals; a test creates a fresh Run.
//
// Modules are created on first use:   auto& b = run.mod<KVBAS1>();
// A routine that only reads a module takes it as run.get<KVBAS1>(), so that
// run.mod<M>() marks the places that change it.
// (In GoogleTest bodies write kv::Run: testing::Test has a member Run.)
// A module struct needs only to be default-constructible; its constructor
// sets the original's initial values.
#pragma once

#include <cstddef>
#include <iostream>
#include <memory>
#include <vector>

namespace kv {

// Thrown once by KVSTOP to end the run; caught in main(), which returns code.
struct RunEnd {
  int code;
};

class Run {
 public:
  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  template <class M>
  M& mod() {
    const size_t s = slot<M>();
    if (s >= mods_.size()) mods_.resize(s + 1);
    if (!mods_[s]) mods_[s] = std::make_unique<Holder<M>>();
    return static_cast<Holder<M>*>(mods_[s].get())->m;
  }
  // The module for reading only.
  template <class M>
  const M& get() {
    return mod<M>();
  }

  // Console streams: standard output for terminal lines, standard error for
  // unit 0 reports, standard input for typed answers. Tests redirect them.
  std::ostream* out = &std::cout;
  std::ostream* err = &std::cerr;
  std::istream* in = &std::cin;

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class M>
  struct Holder : HolderBase {
    M m{};
  };
  static size_t next_slot() {
    static size_t n = 0;
    return n++;
  }
  template <class M>
  static size_t slot() {
    static const size_t s = next_slot();
    return s;
  }
  std::vector<std::unique_ptr<HolderBase>> mods_;
};

}  // namespace kv
