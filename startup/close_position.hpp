// Closing and positioning files on units of the unit table.
//
// Closing does not return the unit to the unit table. While the status holds
// an error on entry, CLFILE and CLSEQ add no error of their own and KVREW
// stays silent.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Closes the file on unit, keeping or deleting it ("keep", "delete"; a temporary copy is always
// deleted).
void CLFILE(Run& run, int unit, Text status, Status& st);

// Rewinds the file on unit, then CLFILE.
void CLSEQ(Run& run, int unit, Text status, Status& st);

// At an error's close-down, the new file on unit that the run is not to
// complete: removed when the run wrote nothing of its own to it (it holds
// its opening records only, fl_only_opening) and the run's outputs are not
// complete all the same (fl_outputs_complete), with the notice "(Removed
// empty file '...'.)"; else closed and kept, with the notice message and
// its name (KVIEFN). Either names the file as it is on the disk.
void close_new_after_error(Run& run, int unit, Text message, Status& st);

// Positions the file after its last record ("header", "formatted", "unformatted").
void ENDSEQ(Run& run, int unit, Text kind, int& positioned, Status& st);

// Backspaces count records.
void KVBSP(Run& run, int unit, int count, Status& st);

// Rewinds the file on unit.
void KVREW(Run& run, int unit, Status& st);

// Ends the file on unit at the current position.
void KVWNDF(Run& run, int unit, Status& st);

}  // namespace kv
