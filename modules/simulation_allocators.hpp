// Allocators of the simulation tables. A program that does not simulate gets
// size 1 for almost every group.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Creates the shock list SHOCK with N places (MMSHK).
void ALLSH(Run& run, int N, Status& st);

// Creates the closure and shock lists EXLST, ENDLST, SHLST, SBLIST with N places each (MMLIST).
void ALLMLI(Run& run, int N, Status& st);

// Creates the solution vectors ENDSOL and PNDSOL, zeroed, with N places (MBNCOL).
void ALLBNC(Run& run, int N, Status& st);

// Creates the row table CUMCOL, N x (MMSBT + 1) (MMNROW).
void ALLMNR(Run& run, int N, Status& st);

// Creates the column tables (COLPTR with N + 1 places, the shocks, LHSMAP zeroed, the flags)
// (MMNCOL).
void ALLMNC(Run& run, int N, Status& st);

// Creates SIMRW with N places (DSIMRW), freeing the one there is first.
void ALLSRW(Run& run, int N, Status& st);

// Creates VNFGA with N texts (DVNFGA).
void ALLFGA(Run& run, int N, Status& st);

// Creates the accuracy-summary arrays with N entries (DIMMV).
void ALLMV(Run& run, int N, Status& st);

// Creates LEVRES with N places (DLEVRES).
void ALL_LEVRES(Run& run, int N, Status& st);

// Creates FULSOL and CPMSOL with N places each.
void ALL_SOL1(Run& run, int N, Status& st);

// Creates LSTSOL, N x (MMSBT + 1); DIM1_LSTSOL is set only when it succeeds.
void ALL_LSTSOL(Run& run, int N, Status& st);

// Creates MSTSOL, N x (MMSBT + 1) x DMSTSL; DIM1_MSTSOL is set only when it succeeds.
void ALL_MSTSOL(Run& run, int N, Status& st);

// Creates the scaling arrays RSCAL and CSCAL with N places (DSCAL).
void ALL_SCAL(Run& run, int N, Status& st);

// Creates RHS (MMNROW places) and the refinement and solver work arrays for N (DKEEP1 = 10 N + 7).
void ALL_SIM1(Run& run, int N, Status& st);

// Creates NEWTERR with N places (NEWTERR_DIM).
void ALL_NEWTERR(Run& run, int N, Status& st);

// Creates the sparse-matrix arrays LRW, ADR, ICN and ENT with N places (MCO).
void ALLMCO1(Run& run, int N, Status& st);

// Creates SMVLST with N places, all -1 (one per coefficient place).
void ALL_SMVLST(Run& run, int N, Status& st);

// Creates SIMRES with N places (DSMRES).
void ALLSMR(Run& run, int N, Status& st);

// Creates ("p") or re-creates ("d") the complementarity table with N entries (MMNCP).
void QGALCP(Run& run, char action, int N, Status& st);

// Creates ("p") STMVAL with N places, or ("d") grows it to N keeping the first TPSMVL.
void ALLSMV(Run& run, char action, int N, Status& st);

// Creates or grows the real post-simulation pool RCMEMPS (DRCMEMPS), filled when coefficients are
// initialised.
void ALLRCMPS(Run& run, char action, int N, Status& st);

// As ALLRCMPS for the integer pool ICMEMPS (DICMEMPS), the initial value truncated.
void ALLICMPS(Run& run, char action, int N, Status& st);

// ALLMNZ2 with N3 = N2.
void ALLMNZ(Run& run, char action, int N1, int N2, Status& st);

// Creates the nonzero arrays of the left-hand side from N1, N2 and N3, trying smaller factors when
// memory is short.
void ALLMNZ2(Run& run, char action, int N1, int N2, int N3, Status& st);

// Frees the accuracy-summary arrays when they are allocated (DALLMV), and
// MSTSOL with DIM1_MSTSOL set to 0 (DALL_MSTSOL).
void DALLMV(Run& run, Status& st);
void DALL_MSTSOL(Run& run, Status& st);

}  // namespace kv
