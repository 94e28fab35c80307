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
  // The modules go in the order they were asked for (by place, so that a
  // module's going may still ask for another, which goes after it).
  ~Run() {
    for (size_t i = 0; i < made_.size(); ++i) mods_[made_[i]].reset();
  }

  template <class M>
  M& mod() {
    const size_t s = slot<M>;
    if (s < mods_.size()) [[likely]]
      if (HolderBase* h = mods_[s].get()) [[likely]]
        return static_cast<Holder<M>*>(h)->m;
    return create<M>(s);
  }
  // Ends module M now, as the run's end would (a later mod<M>() makes it
  // anew).
  template <class M>
  void release() {
    if (slot<M> < mods_.size()) mods_[slot<M>].reset();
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
    // Made by this constructor, so that the module is value-initialized
    // once (m{}), not zero-filled first as a whole holder.
    Holder() {}
    M m{};
  };
  // The module's first use in this run: made here, out of the callers' way.
  template <class M>
  [[gnu::noinline]] M& create(size_t s) {
    if (s >= mods_.size()) mods_.resize(s + 1);
    made_.push_back(s);
    mods_[s] = std::make_unique<Holder<M>>();
    return static_cast<Holder<M>*>(mods_[s].get())->m;
  }
  // Each module type's place in mods_, numbered once at the program's start
  // (so that a look-up is one load and no guard).
  static inline size_t slots_ = 0;
  template <class M>
  static inline const size_t slot = slots_++;
  std::vector<std::unique_ptr<HolderBase>> mods_;
  std::vector<size_t> made_;  // the slots of mods_ in the order first asked for
};

}  // namespace kv
