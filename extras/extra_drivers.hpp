// The drivers of single extra statements, each handed a statement whose
// first word has been read: the statement's checker, the conditions that
// hold only for extra statements, the table fields the checker leaves to
// the driver, and the statement's records on the EXS file (unit). A fault
// of the statement is reported and leaves the status blank; the status
// holds "E" only after an internal fault, an exhausted capacity or a
// failing file.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/statement_checkers.hpp"
#include "extras/statement_parts.hpp"

namespace kv {

// xfile: a logical file joining the model's files (no record).
void QGPEFL(Run& run, ExtraCells& cells, Status& st);
// xset: the set record, then the records of the subsets it implies.
void QGPEST(Run& run, ExtraCells& cells, int unit, Status& st);
// xsubset: the subset record.
void QGPESS(Run& run, ExtraCells& cells, int unit, Status& st);
// xwrite and xdisplay: the records of the sets and subsets the statement
// implies, then its own group. post: the statement's post-simulation flag.
void QGPE3T(Run& run, Text caller, WdAction action, ExtraCells& cells, int unit, int extras,
            char& post, Status& st);
// xtransfer: the transfer record.
void QGPETR(Run& run, ExtraCells& cells, int unit, Status& st);
// xpostsim (BEGIN) or (END): switches the post-simulation part.
void QBSPS(Run& run, int& eot, Status& st);

// A fault that a driver finds itself: the statement and the pass are in
// error (as after a checker's report).
void driver_fault(Run& run);

}  // namespace kv
