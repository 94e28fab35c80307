// Module QGMEMWF: memory sharing and work files. The sharing flags and the
// work-file units are set when the run's files are named; the memory
// figures (bytes) are left by the first two memory reports for the total.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

struct QGMEMWF {
  bool CSSHM = false;        // the coefficients share memory
  bool NZSHM = false;        // the nonzero arrays of the left-hand side share memory
  bool UDCSHM = false;       // the updated coefficients share memory
  bool VCSHM = false;        // the variables share memory
  bool USEMVWK = false;      // the accuracy-summary arrays live in their work file
  int MVWKUN = 0;            // unit of that work file
  bool USEMSTSOLWK = false;  // the multi-step solutions live in their work file
  int MSTSOLWKUN = 0;        // unit of that work file
  // Lists real values on the terminal and LOG file without labels (the main
  // program gives it KVTOAR); null: the work-file routines list nothing.
  void (*SHOWVALUES)(Run& run, const float* values, int count, Status& st) = nullptr;
  bool USESOL1WK = false;  // the solution arrays live in their work file
  int SOL1WKUN = 0;        // unit of that work file
  bool USEFGAWK = false;   // the extrapolation arrays live in their work file
  int FGAWKUN = 0;         // unit of that work file
  bool USESIMWK = false;   // the simulation arrays live in their work file
  int SIMWKUN = 0;         // unit of that work file
  // Open flags of the work files (set when the run files are opened).
  bool FGAWKOPEN = false;     // the extrapolation work file is open
  bool MVWKOPEN = false;      // the accuracy-summary work file is open
  bool SOL1WKOPEN = false;    // the solution work file is open
  bool MSTSOLWKOPEN = false;  // the multi-step solution work file is open
  bool SIMWKOPEN = false;     // the simulation work file is open
  // The condensation work file, made later by the simulation routines.
  FixedStr<512> CNDWKFIL;   // name of the condensation work file
  bool ISCNDWKFIL = false;  // the condensation work file exists
  bool SLXONCNDWK = false;  // it holds the XAC-retained list at "SLXR"

  int64_t TMEM1 = 0;              // bytes reported by the first memory report (QGMEM1)
  int64_t TMEM2 = 0;              // bytes reported by the second memory report (QGMEM2)
  int64_t COEFFMEM = 0;           // bytes of the coefficients
  int64_t UPDATEDCOEFFMEM = 0;    // bytes of the updated coefficients
  int64_t VARIABLESMEM = 0;       // bytes of the variables
  int64_t MSTSOLMEM = 0;          // bytes of the multi-step solutions
  int64_t SOL1MEM = 0;            // bytes of the solution arrays
  int64_t VNFGAMEM = 0;           // bytes of VNFGA
  int64_t DIMMVMEM = 0;           // bytes of the accuracy-summary arrays
  int64_t EXTRAPMEM = 0;          // bytes of the extrapolation arrays
  int64_t SUBMATRICESMEM = 0;     // bytes of the submatrices
  int64_t FORMULASMEM = 0;        // bytes of the formulas
  int64_t UPDATEMEM = 0;          // bytes of the update
  int64_t BACKSOLVEMEM = 0;       // bytes of the backsolve
  int64_t LUSOLVEMEMEXCMMNZ = 0;  // bytes of the LU solve, the nonzero arrays excluded
  int64_t UNSHAREABLEQGMEM1 = 0;  // bytes of the first report that cannot be shared
};

}  // namespace kv
