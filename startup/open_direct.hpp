// Opening direct-access files (fixed-length records read and written by
// record number), and the report of a failed open for want of file handles.
// Record length: nchars for formatted files, nchars + 4*(nints + nreals)
// bytes for unformatted ones. A failed open leaves opened 0 and the status
// unchanged (unless no file handle was free); the unit stays taken.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Opens a direct-access file ("old"/"new", "formatted"/"unformatted"), echoes it and explains a
// failure.
void OPDPFN(Run& run, int unit, Text name, Text status, Text form, int nchars, int nints,
            int nreals, int& opened, Status& st);

// The open itself.
void OPDIR(Run& run, int unit, Text name, Text status, Text form, int nchars, int nints, int nreals,
           int& opened, Status& st);

// "E - Not enough file handles" when iostat says no file handle was free.
void OPNOFH(Run& run, Text name, int namelen, int iostat, Status& st);

}  // namespace kv
