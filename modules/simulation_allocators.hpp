// Allocators of the simulation tables. A program that does not simulate gets
// size 1 for almost every group.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void ALLSH(Run& run, int N, Status& st);
void ALLMLI(Run& run, int N, Status& st);
void ALLBNC(Run& run, int N, Status& st);
void ALLMNR(Run& run, int N, Status& st);
void ALLMNC(Run& run, int N, Status& st);
void ALLSRW(Run& run, int N, Status& st);
void ALLFGA(Run& run, int N, Status& st);
void ALLMV(Run& run, int N, Status& st);
void ALL_LEVRES(Run& run, int N, Status& st);
void ALL_SOL1(Run& run, int N, Status& st);
void ALL_LSTSOL(Run& run, int N, Status& st);
void ALL_MSTSOL(Run& run, int N, Status& st);
void ALL_SCAL(Run& run, int N, Status& st);
void ALL_SIM1(Run& run, int N, Status& st);
void ALL_NEWTERR(Run& run, int N, Status& st);
void ALLMCO1(Run& run, int N, Status& st);
void ALL_SMVLST(Run& run, int N, Status& st);
void ALLSMR(Run& run, int N, Status& st);
void QGALCP(Run& run, char action, int N, Status& st);
void ALLSMV(Run& run, char action, int N, Status& st);
void ALLRCMPS(Run& run, char action, int N, Status& st);
void ALLICMPS(Run& run, char action, int N, Status& st);
void ALLMNZ(Run& run, char action, int N1, int N2, Status& st);
void ALLMNZ2(Run& run, char action, int N1, int N2, int N3, Status& st);

// Frees the accuracy-summary arrays when they are allocated (DALLMV), and
// MSTSOL with DIM1_MSTSOL set to 0 (DALL_MSTSOL).
void DALLMV(Run& run, Status& st);
void DALL_MSTSOL(Run& run, Status& st);

}  // namespace kv
