// Standard reports of failed allocations, deallocations, reads, writes,
// internal writes and end-file operations. Each writes its lines, sets its
// "E" text in the status and returns; the detecting routine then
// traces it with its own guard (tr.fail()).
#pragma once

#include <string_view>

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void KVAERR(Run& run, int iostat, Status& st);            // "E-Insufficient memory"
void KVDERR(Run& run, int iostat, Status& st);            // "E-Deallocation error"
void KVEOFE(Run& run, int unit, Status& st);              // "E--END OF FILE DURING READ"
void KVRERR(Run& run, int unit, int iostat, Status& st);  // "E-Read error"
void KVWERR(Run& run, int unit, int iostat, Status& st);  // "E-WRITE ERROR"
void KVIWER(Run& run, int iostat, Status& st);            // "E-Internal write error"
void KVEFER(Run& run, int unit, int iostat, Status& st);  // "E-ENDFILE error"
// The file layer's message for a status value (nothing when it has none).
void KVTIOS(Run& run, int iostat);
// The same for the file of that name (a folder that does not exist is named).
void KVTIOS(Run& run, int iostat, std::string_view name);
// "  [Unit is DESC  ]" for a unit with a description (nothing otherwise).
void KVTUN(Run& run, int unit);

}  // namespace kv
