// The flat memory pools: the generic coefficient memory (RVINC4), the
// updated-coefficient memory (RVINC7), the reserved pool RCOW (RVINC8) and
// the three work arrays (KVRWK, KVIWK, KVCWK). The Command-file store lives
// with the Command-file code.
#pragma once

#include <cstdint>

#include "modules/table_types.hpp"

namespace kv {

struct RVINC4 {
  int32_t DRCMEM = 0;   // capacity of RCMEM (grows)
  RArray RCMEM;         // generic memory of the real coefficients
  int32_t DICMEM = 0;   // capacity of ICMEM (grows)
  IArray ICMEM;         // generic memory of the integer coefficients
  bool CSINIT = true;   // newly created coefficient stores are filled with CSINVL
  float CSINVL = 0.0f;  // the fill value (integers truncated)
};

struct RVINC7 {
  int32_t DUCMEM = 0;  // capacity of UCMEM
  RArray UCMEM;        // updated values of the coefficients, each from its UCWKST
};

struct RVINC8 {
  int32_t DRCOW = 0;  // capacity of RCOW
  RArray RCOW;        // reserved real pool
};

struct KVRWK {
  int32_t DRWORK = 0;  // capacity of RWORK
  RArray RWORK;        // real work array
};

struct KVIWK {
  int32_t DIWORK = 0;  // capacity of IWORK
  IArray IWORK;        // integer work array
};

struct KVCWK {
  int32_t DCWORK = 0;  // capacity of CWORK
  TArray<1024> CWORK;  // text work array
};

}  // namespace kv
