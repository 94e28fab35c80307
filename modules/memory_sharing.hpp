// Module QGMEMWF: memory sharing and work files. The sharing flags and the
// work-file units are set when the run's files are named; the memory
// figures (bytes) are left by the first two memory reports for the total.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"

namespace kv {

struct QGMEMWF {
  bool CSSHM = false;
  bool NZSHM = false;
  bool UDCSHM = false;
  bool VCSHM = false;
  bool USEMVWK = false;
  int MVWKUN = 0;
  bool USEMSTSOLWK = false;
  int MSTSOLWKUN = 0;
  bool USESOL1WK = false;
  int SOL1WKUN = 0;
  bool USEFGAWK = false;
  int FGAWKUN = 0;
  bool USESIMWK = false;
  int SIMWKUN = 0;
  // Open flags of the work files (set when the run files are opened).
  bool FGAWKOPEN = false, MVWKOPEN = false, SOL1WKOPEN = false, MSTSOLWKOPEN = false,
       SIMWKOPEN = false;
  // The condensation work file, made later by the simulation routines.
  FixedStr<512> CNDWKFIL;
  bool ISCNDWKFIL = false;

  int64_t TMEM1 = 0;
  int64_t TMEM2 = 0;
  int64_t COEFFMEM = 0;
  int64_t UPDATEDCOEFFMEM = 0;
  int64_t VARIABLESMEM = 0;
  int64_t MSTSOLMEM = 0;
  int64_t SOL1MEM = 0;
  int64_t VNFGAMEM = 0;
  int64_t DIMMVMEM = 0;
  int64_t EXTRAPMEM = 0;
  int64_t SUBMATRICESMEM = 0;
  int64_t FORMULASMEM = 0;
  int64_t UPDATEMEM = 0;
  int64_t BACKSOLVEMEM = 0;
  int64_t LUSOLVEMEMEXCMMNZ = 0;
  int64_t UNSHAREABLEQGMEM1 = 0;
};

}  // namespace kv
