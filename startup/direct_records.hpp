// One record of a direct-access file as a text of the record's length: the
// token scratch file of the extra statements and the element-name work file
// use it. A failed transfer names the record, reports the I/O error and
// traces the routine.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// Record IREC of the direct-access file on IUNIT, all of RECORD's length.
void QBPTRC(Run& run, int IUNIT, int IREC, Text RECORD, Status& st);
void QBGTRC(Run& run, int IUNIT, int IREC, MutText RECORD, Status& st);

}  // namespace kv
