// The flat memory pools: the generic coefficient memory (RVINC4), the
// updated-coefficient memory (RVINC7), the reserved pool RCOW (RVINC8) and
// the three work arrays (KVRWK, KVIWK, KVCWK). The Command-file store lives
// with the Command-file code.
#pragma once

#include <cstdint>

#include "modules/table_types.hpp"

namespace kv {

struct RVINC4 {
  int32_t DRCMEM = 0;
  RArray RCMEM;
  int32_t DICMEM = 0;
  IArray ICMEM;
  // Coefficient-initialisation setting: every newly created coefficient
  // store is filled with CSINVL while CSINIT is on (integers truncated).
  bool CSINIT = true;
  float CSINVL = 0.0f;
};

struct RVINC7 {
  int32_t DUCMEM = 0;
  RArray UCMEM;
};

struct RVINC8 {
  int32_t DRCOW = 0;
  RArray RCOW;
};

struct KVRWK {
  int32_t DRWORK = 0;
  RArray RWORK;
};

struct KVIWK {
  int32_t DIWORK = 0;
  IArray IWORK;
};

struct KVCWK {
  int32_t DCWORK = 0;
  TArray<1024> CWORK;
};

}  // namespace kv
