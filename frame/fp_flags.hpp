// Keeps the processor's floating-point exception flags as they were on
// entry, so that a conversion inside library code never charges a flag to
// the run's arithmetic check.
#pragma once

#include <cfenv>

namespace kv {

class KeepFpFlags {
 public:
  KeepFpFlags() { fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~KeepFpFlags() { fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  KeepFpFlags(const KeepFpFlags&) = delete;
  KeepFpFlags& operator=(const KeepFpFlags&) = delete;

 private:
  fexcept_t saved_;
};

}  // namespace kv
