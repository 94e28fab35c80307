// Standard reports of failed allocations, deallocations, reads, writes,
// internal writes and end-file operations. Each writes its lines, sets its
// "E" text in the status and returns; the detecting routine then
// traces it with its own guard (tr.fail()).
#pragma once

#include <string>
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
// "  [Unit is DESC  ]" for a unit with a description, then its file as in
// report_file_names (nothing for either where there is none).
void KVTUN(Run& run, int unit);
// Names a unit's file in a report, as "<open><what> '<disk>'<close>": the
// file on the disk (disk) and, where that is a temporary name, the name it
// was to take (name) on a line of its own.
void report_file_names(Run& run, std::string_view open, std::string_view what,
                       std::string_view close, const std::string& disk, const std::string& name);

}  // namespace kv
