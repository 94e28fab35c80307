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
  int32_t MMSHK = 0;        // capacity of SHOCK (ALLSH)
  RArray SHOCK;             // shock values
  int32_t TSHOCK = 0;       // shock values in use (the nonzero ones, by shocked component)
  int32_t MMLIST = 0;       // capacity of the closure and shock lists (ALLMLI)
  IArray EXLST;             // exogenous components (closure list)
  IArray ENDLST;            // endogenous components (closure list)
  IArray SHLST;             // shocked components
  IArray SBLIST;            // fourth component list of the closure and shock lists
  int32_t TEXLST = 0;       // entries of EXLST in use
  int32_t TNDLST = 0;       // entries of ENDLST in use
  int32_t TSHLST = 0;       // entries of SHLST in use
  int32_t TCNLST = 0;       // entries of the cumulatively-retained list (simulation set-up)
  int32_t TSXLST = 0;       // entries of the XAC-retained list (simulation set-up)
  int32_t MBNCOL = 0;       // capacity of the solution vectors (ALLBNC): QBCOL + 1 when simulating
  RArray ENDSOL;            // solution vector (zero at creation)
  RArray PNDSOL;            // second solution vector (zero at creation)
  int32_t MMNROW = 0;       // rows of the linear system (ALLMNR)
  RArray CUMCOL;            // per row and subtotal column (MMNROW x (MMSBT + 1))
  int32_t MMNCOL = 0;       // columns of the linear system (ALLMNC)
  IArray COLPTR;            // start of each column (MMNCOL + 1)
  RArray XSHOCK;            // shock per column
  RArray XSHOC2;            // second shock per column
  RArray XSHOC3;            // third shock per column
  IArray LHSMAP;            // per column, zero at creation
  CArray ENV;               // one byte per column
  CArray BGSET1;            // one byte per column
  CArray SBSET1;            // one byte per column
  CArray SHENV;             // per column and subtotal column, one byte each (MMNCOL x (MMSBT + 1))
  CArray CPXNAP;            // one character per column, blank at creation
  CArray CPSHAP;            // one character per column, blank at creation
  RArray CPFSOL;            // per column, zero at creation
  int32_t DSIMRW = 0;       // capacity of SIMRW (ALLSRW)
  RArray SIMRW;             // real work array of the simulation
  int32_t DVNFGA = 0;       // capacity of VNFGA (ALLFGA)
  TArray<6> VNFGA;          // six-character text per solution column
  int32_t DIMMV = 0;        // capacity of the accuracy-summary arrays (ALLMV)
  RArray MVMAXP;            // accuracy summary: real per entry
  RArray MVMAXC;            // accuracy summary: real per entry
  RArray MVMEAP;            // accuracy summary: real per entry
  RArray MVMEAC;            // accuracy summary: real per entry
  IArray MVSINT;            // accuracy summary: integer per entry
  CArray MVXTPC;            // accuracy summary: one character per entry
  int32_t TNUMMV = 0;       // entries of the accuracy-summary arrays in use
  int32_t DLEVRES = 0;      // capacity of LEVRES (ALL_LEVRES)
  RArray LEVRES;            // levels results
  RArray FULSOL;            // full solution (ALL_SOL1)
  RArray CPMSOL;            // second solution vector of ALL_SOL1
  int32_t DIM1_LSTSOL = 0;  // rows of LSTSOL (set once it is created)
  RArray LSTSOL;            // solution with its subtotal columns (N x (MMSBT + 1))
  int32_t DIM1_MSTSOL = 0;  // rows of MSTSOL (set once it is created)
  RArray MSTSOL;            // multi-step solutions kept (N x (MMSBT + 1) x DMSTSL)
  int32_t DSCAL = 0;        // capacity of the scaling arrays (ALL_SCAL)
  RArray RSCAL;             // row scaling factors
  RArray CSCAL;             // column scaling factors
  int32_t DKEEP1 = 0;       // capacity of IKEEP1 (ALL_SIM1): 10 N + 7
  RArray RHS;               // right-hand side (MMNROW)
  RArray ITREFY;            // iterative refinement
  RArray ITREFR;            // iterative refinement
  RArray ITRFAR;            // iterative refinement
  DArray ITRFDR;            // iterative refinement, 8-byte reals
  IArray IWW;               // integer work of the solver (9 N)
  IArray IKEEP1;            // integer work kept by the solver (10 N + 7)
  int32_t NEWTERR_DIM = 0;  // capacity of NEWTERR (ALL_NEWTERR)
  RArray NEWTERR;           // Newton-step errors
  // Set by the simulation set-up before the allocators run.
  int32_t MMSBT = 0;   // number of subtotals
  int32_t DMSTSL = 1;  // number of multi-step solutions kept
  int32_t QBCOL = 0;   // solution column count from the storage layout
  int32_t TLVAL = 0;   // count of levels values set by the simulation set-up
};

struct RVINC5B {
  int32_t MCO = 0;  // capacity of the sparse-matrix arrays (ALLMCO1)
  IArray LRW;       // sparse-matrix integer array
  IArray ADR;       // sparse-matrix integer array
  IArray ICN;       // sparse-matrix column indices
  RArray ENT;       // sparse-matrix entries
};

struct QGMNZ {
  int32_t MMNZ = 0;     // capacity of EQROW
  int32_t MMNZ1 = 0;    // capacity of EQCOEF
  int32_t MMNZ2 = 0;    // capacity of EQCOL
  int32_t MMNZ48 = 0;   // smaller of MMNZ and MMNZ1
  int32_t MINMMNZ = 0;  // smallest of MMNZ, MMNZ1 and MMNZ2
  // The most each array had to hold in the run: the smallest MMNZ, MMNZ1
  // and MMNZ2 that would have done (set by the solver).
  int32_t NEEDNZ = 0, NEEDNZ1 = 0, NEEDNZ2 = 0;
  IArray EQROW;   // row of each nonzero of the left-hand side (MMNZ)
  IArray EQCOL;   // column of each nonzero (MMNZ2)
  RArray EQCOEF;  // value of each nonzero (MMNZ1)
};

struct RVCOMP {
  int32_t NUMCP = 0;  // complementarities of the model
  int32_t MMNCP = 0;  // capacity of the complementarity table (QGALCP)
  IArray CPINT;       // 11 integers per complementarity (11 x N)
  RArray CPREAL;      // 2 reals per complementarity (2 x N)
  TArray<63> CPCHAR;  // 63-character text per complementarity
  RArray CPEACTOL;    // real per complementarity
  RArray CPBACTOL;    // real per complementarity
};

struct QGSMVL {
  int32_t DSMVAL = 0;  // capacity of STMVAL (ALLSMV)
  int32_t TPSMVL = 0;  // places of STMVAL in use
  IArray STMVAL;       // stored set-mapping values, one mapping after another
};

struct SMVLST0 {
  IArray SMVLST;  // per coefficient place: start of its mapping values in STMVAL, -1 none
};

struct PSIMMOD2 {
  int32_t DRCMEMPS = 0;  // capacity of RCMEMPS (ALLRCMPS)
  RArray RCMEMPS;        // post-simulation pool of real coefficients
  int32_t DICMEMPS = 0;  // capacity of ICMEMPS (ALLICMPS)
  IArray ICMEMPS;        // post-simulation pool of integer coefficients
  int32_t TPRCMPS = 0;   // places of RCMEMPS in use
  int32_t TPICMPS = 0;   // places of ICMEMPS in use
};

struct SIMRES0 {
  int32_t DSMRES = 0;  // capacity of SIMRES (ALLSMR)
  RArray SIMRES;       // simulation results
};

}  // namespace kv
