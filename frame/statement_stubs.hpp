// Routines of the statement machinery shared with the model-language
// translator that these programs must never call. Each reports the call as an
// internal error ("E-Routine should not be called") and traces itself.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Each reports that it must not be called in these programs.
void QBCDFA(Run& run, Status& st);
void QBCDSC(Run& run, Status& st);
void QBSAOR(Run& run, Status& st);
void QBSCVI(Run& run, Status& st);
void QBSEL(Run& run, Status& st);
void QBSESC(Run& run, Status& st);
void QBSGNL(Run& run, Status& st);
void QBSGNT(Run& run, Status& st);
void QBSGSC(Run& run, Status& st);
void QBSME(Run& run, Status& st);
void QBSSE(Run& run, Status& st);
void QBSSNM(Run& run, Status& st);
void QBTTK9(Run& run, Status& st);
void QBINCP(Run& run, Status& st);
void QBTMO(Run& run, Status& st);

}  // namespace kv
