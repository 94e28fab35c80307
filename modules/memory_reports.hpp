// Memory reports: estimates, from counts, of the memory the coefficient
// values and simulation arrays (QGMEM1, megabytes), the model-sized tables
// (QGMEM2, bytes) and everything together (QGTMEM, megabytes) need.
#pragma once

#include <cstdint>
#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

struct Mem1Input {
  std::string caller = "qg";
  bool SIM = false;        // PGDSIM
  bool XF = false;         // count the simulation arrays although not simulating
  std::string METHOD;      // solution method (6)
  bool EQF = false;        // a left-hand side whose nonzeros are sized elsewhere
  bool LUF = false;        // a sparse system is set up
  bool SCF = false;        // scaling arrays used
  int64_t NR = 0, NI = 0;  // real and integer coefficient values
  int64_t TLVAL = 0;
  int64_t NCOL = 0, NROW = 0, MCOMP = 0;
  int64_t NEWTERR_DIM = 0;
  int64_t UPD = 0, RES = 0, COL = 0, BIG = 0, ROWX = 0;
  int64_t MMSBT = 0;
  int64_t NSUB = 1;
  bool AUTOACC = false;
  int64_t NSOL = 1;
};

struct Mem2Input {
  std::string caller = "qg";
  bool EQF = false;
  bool SIM = false;
  int64_t A1 = 0;  // coefficient entries of the action list (length of CSRIG)
  int64_t A2 = 0;  // coefficient entries of the variables (length of CSMVC)
  int64_t NUMIG = 0, NEXIG = 0;
  int64_t NEXST = 0, NEXWR = 0, NEXDS = 0, NEXSS = 0, NEXFL = 0;
  int64_t NUMST = 0, NUMSS = 0, NUMCS = 0, NCSSTN = 0, NUMWR = 0, NUMRD = 0;
  int64_t NUMFL = 0;  // file count of the Auxiliary Statement file
  int64_t NUMVC = 0, NVCSTN = 0, NUMEQ = 0, NEQSTN = 0, NUMCVC = 0;
  int64_t NUMBVC = 0, LCVCSTN = 0, LBVCSTN = 0;  // lengths after NUMCVC and NUMBVC
};

struct TMemInput {
  bool AUTOACC = false;
  int64_t NSUB = 1;
  bool SIM = false;
  bool FB = false;  // totals of a run that does not simulate wanted
  int64_t MMNZ = 1, MMNZ1 = 1, MMNZ2 = 1;
  int64_t SMMNZ = 1, SMMNZ1 = 1, SMMNZ2 = 1;
  int MA48 = 1;
  int64_t LHSNZBIG = 0;
};

// Estimates and reports the memory of the coefficient values and the simulation arrays
// (megabytes); leaves its figures in QGMEMWF.
void QGMEM1(Run& run, const Mem1Input& in, Status& st);

// Estimates the memory of the model-sized tables (bytes); TMEM2 is the total.
void QGMEM2(Run& run, const Mem2Input& in, int64_t& TMEM2, Status& st);

// Reports the memory of everything together (megabytes), shared and not shared.
void QGTMEM(Run& run, const TMemInput& in, Status& st);

// The text of a figure in megabytes: F5.2 and a blank below 10, F6.1 below
// 9999.99, F10.1 otherwise.
std::string megabyte_text(float x);

}  // namespace kv
