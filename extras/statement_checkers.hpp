// The checkers of the extra statements of a Command file, one per kind:
// xfile QBSFL, xtransfer QBSTR, xsubset QBSSS, xset QBSST, xwrite and
// xdisplay QBSRWD. The driver positions the reader after the statement's
// first word (begin_extra_statement) and calls the checker. Faults are
// reported at their place and leave the status blank; the statement then
// has its no-error flag cleared and enters nothing into the tables. A
// statement without error enters its new row at count + 1 and raises the
// count. The status holds "E" only after an internal error, a capacity
// problem or a failing file access.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/token_records.hpp"

namespace kv {

// The cells of the main program that the checkers read and grow.
struct ExtraCells {
  int& NUMFL;  // logical files in the file table
  int& NELEM;  // element places in use in the element store
  int& NUMDS;  // DISPLAY statements
  int EL2UN;   // unit of the element file; 0: the in-memory list (RVINC3 STEL, MMEL)
};

// ---- FILE ----------------------------------------------------------------

struct FileResult {
  int eof = 0;        // the text ended before ";"
  int newfl = 0;      // the new file's number when it was recorded
  FixedStr<80> info;  // the #information# text, or blank
};
void QBSFL(Run& run, int& NUMFL, FileResult& res, Status& st);

// ---- TRANSFER ------------------------------------------------------------

struct TransferResult {
  int eof = 0;
  int newtr = 0;  // the new transfer's number when it was recorded
};
void QBSTR(Run& run, int NUMFL, TransferResult& res, Status& st);

}  // namespace kv
