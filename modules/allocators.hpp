// Allocators of the model tables and the memory pools. Each sets its group's
// capacity variable and creates every array of the group in one request.
// Actions: "p" create, "d" release and create anew (contents lost), and for
// the generic memories "?" keep when already large enough. Allocators
// without an action behave as "p". Failures: "E-Insufficient memory",
// "E-Deallocation error", "E-Unexpected ACTION", each with the trace.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// RVINC1 groups.
void ALLCS(Run& run, int N, Status& st);
void ALLCSS(Run& run, int N, Status& st);
void ALCSVR(Run& run, int N, Status& st);
void ALLCMV(Run& run, int N, Status& st);
void ALLRD(Run& run, int N, Status& st);
void ALLVC(Run& run, int N, Status& st);
void ALLVCS(Run& run, int N, Status& st);
void ALLEQ(Run& run, int N, Status& st);
void ALLEQS(Run& run, int N, Status& st);
void ALLCVC(Run& run, int N, Status& st);
void ALLBVC(Run& run, int N, Status& st);
void ALLCVS(Run& run, int N, Status& st);
void ALLBVS(Run& run, int N, Status& st);
// CSPOS, which the main program creates right after ALLCS.
void ALLCSPOS(Run& run, int N, Status& st);

// RVINC3, RVINC5, RVINC6 groups.
void ALLEL(Run& run, char action, int N, Status& st);
void ALLST(Run& run, char action, int N, Status& st);
void ALLSS(Run& run, char action, int N, Status& st);
void ALLFL(Run& run, int N, Status& st);
void ALLWR(Run& run, int N, Status& st);
void ALLTR(Run& run, int N, Status& st);
void ALLIG(Run& run, int N, Status& st);
void ALLRIG(Run& run, int N, Status& st);
void ALLSSM(Run& run, char action, int N, Status& st);

// Memory pools.
void ALLRCM(Run& run, char action, int N, Status& st);
void ALLICM(Run& run, char action, int N, Status& st);
void ALLUCM(Run& run, char action, int N, Status& st);
void ALLCOW(Run& run, char action, int N, Status& st);

// Work arrays: created by a user with the size it needs, released when done.
void KVARW(Run& run, int N, Status& st);
void KVAIW(Run& run, int N, Status& st);
void KVACW(Run& run, int N, Status& st);
void KVDRW(Run& run, Status& st);
void KVDIW(Run& run, Status& st);
void KVDCW(Run& run, Status& st);

}  // namespace kv
