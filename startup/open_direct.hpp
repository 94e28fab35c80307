// Opening direct-access files (fixed-length records read and written by
// record number), and the report of a failed open for want of file handles.
//
//   OPDPFN(run, unit, name, "old"|"new", "formatted"|"unformatted",
//          nchars, nints, nreals, opened, st)   open, echo, explain a failure
//   OPDIR(...)                                  the open itself
//   OPNOFH(run, name, namelen, iostat, st)      "E - Not enough file handles"
//                                               when iostat says so
// Record length: nchars for formatted files, nchars + 4*(nints + nreals)
// bytes for unformatted ones. A failed open leaves opened 0 and the status
// unchanged (unless no file handle was free); the unit stays taken.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void OPDPFN(Run& run, int unit, Text name, Text status, Text form, int nchars, int nints,
            int nreals, int& opened, Status& st);
void OPDIR(Run& run, int unit, Text name, Text status, Text form, int nchars, int nints, int nreals,
           int& opened, Status& st);
void OPNOFH(Run& run, Text name, int namelen, int iostat, Status& st);

}  // namespace kv
