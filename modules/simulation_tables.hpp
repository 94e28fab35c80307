// Tables of a simulation: shocks and component lists, the per-column and
// per-row arrays of the linear system, solutions and the accuracy summary,
// scaling and refinement arrays, Newton errors (the simulation groups of
// module RVINC5, kept here as its base), the sparse left-hand side (QGMNZ),
// complementarities (RVCOMP), set-mapping values (QGSMVL, SMVLST0), the
// post-simulation coefficient pools (PSIMMOD2) and the results (SIMRES0).
#pragma once

#include <cstdint>

#include "modules/table_types.hpp"

namespace kv {

using DArray = FArray<double>;

struct RVINC5SIM {
  int32_t MMSHK = 0;
  RArray SHOCK;
  int32_t MMLIST = 0;
  IArray EXLST, ENDLST, SHLST, SBLIST;
  int32_t TEXLST = 0, TNDLST = 0, TSHLST = 0;
  int32_t MBNCOL = 0;
  RArray ENDSOL, PNDSOL;
  int32_t MMNROW = 0;
  RArray CUMCOL;  // MMNROW x (MMSBT + 1)
  int32_t MMNCOL = 0;
  IArray COLPTR;  // MMNCOL + 1
  RArray XSHOCK, XSHOC2, XSHOC3;
  IArray LHSMAP;
  CArray ENV, BGSET1, SBSET1;
  CArray SHENV;  // MMNCOL x (MMSBT + 1)
  CArray CPXNAP, CPSHAP;
  RArray CPFSOL;
  int32_t DSIMRW = 0;
  RArray SIMRW;
  int32_t DVNFGA = 0;
  TArray<6> VNFGA;
  int32_t DIMMV = 0;
  RArray MVMAXP, MVMAXC, MVMEAP, MVMEAC;
  IArray MVSINT;
  CArray MVXTPC;
  int32_t TNUMMV = 0;
  int32_t DLEVRES = 0;
  RArray LEVRES;
  RArray FULSOL, CPMSOL;
  int32_t DIM1_LSTSOL = 0;
  RArray LSTSOL;  // N x (MMSBT + 1)
  int32_t DIM1_MSTSOL = 0;
  RArray MSTSOL;  // N x (MMSBT + 1) x DMSTSL
  int32_t DSCAL = 0;
  RArray RSCAL, CSCAL;
  int32_t DKEEP1 = 0;
  RArray RHS;  // MMNROW
  RArray ITREFY, ITREFR, ITRFAR;
  DArray ITRFDR;
  IArray IWW;     // 9 N
  IArray IKEEP1;  // 10 N + 7
  int32_t NEWTERR_DIM = 0;
  RArray NEWTERR;
  // Set by the simulation set-up before the allocators run.
  int32_t MMSBT = 0;
  int32_t DMSTSL = 1;
  int32_t QBCOL = 0;
  int32_t TLVAL = 0;
};

struct RVINC5B {
  int32_t MCO = 0;
  IArray LRW, ADR, ICN;
  RArray ENT;
};

struct QGMNZ {
  int32_t MMNZ = 0, MMNZ1 = 0, MMNZ2 = 0, MMNZ48 = 0, MINMMNZ = 0;
  IArray EQROW;   // MMNZ
  IArray EQCOL;   // MMNZ2
  RArray EQCOEF;  // MMNZ1
};

struct RVCOMP {
  int32_t NUMCP = 0;
  int32_t MMNCP = 0;
  IArray CPINT;   // 11 x N
  RArray CPREAL;  // 2 x N
  TArray<63> CPCHAR;
  RArray CPEACTOL, CPBACTOL;
};

struct QGSMVL {
  int32_t DSMVAL = 0;
  int32_t TPSMVL = 0;
  IArray STMVAL;
};

struct SMVLST0 {
  IArray SMVLST;
};

struct PSIMMOD2 {
  int32_t DRCMEMPS = 0;
  RArray RCMEMPS;
  int32_t DICMEMPS = 0;
  IArray ICMEMPS;
  int32_t TPRCMPS = 0;
  int32_t TPICMPS = 0;
};

struct SIMRES0 {
  int32_t DSMRES = 0;
  RArray SIMRES;
};

}  // namespace kv
