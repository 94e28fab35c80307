// Parts shared by several checkers of the extra statements: where data
// comes from or goes to (FROM/TO FILE ... HEADER ... LONGNAME, or TERMINAL),
// the clash of a new destination with earlier writes, transfers and reads,
// ALL quantifiers and their indexes, element constants, and the argument
// lists of written coefficients.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/statement_reader.hpp"
#include "extras/token_records.hpp"

namespace kv {

// ---- file, header and long-name part -------------------------------------

enum class LocKind {
  Read,     // FROM FILE name [HEADER "h"] | FROM TERMINAL
  Write,    // TO FILE name [HEADER "h" [LONGNAME "l"]] | TO TERMINAL
  AllSets,  // TO FILE name, the part ending after the name
};

// The state of the part, kept by the calling checker between tokens.
struct LocPart {
  int substate = 1;       // 1 when the part begins
  int file = 0;           // the file's number; -1 TERMINAL; 0 none or unknown
  FixedStr<4> header;     // blank unless HEADER was given
  FixedStr<70> longname;  // blank unless LONGNAME was given
  int done = 0;           // the part is complete
  int error = 0;          // this token was refused (reported): end the statement
  int used = 0;           // 0: the part ended before this token, which the caller reexamines
};

// One token of the part. hafile nonzero accepts only a header-array file.
// numfl is the number of logical files.
void QBSLOC(Run& run, LocKind kind, LocPart& part, const Token& tk, int hafile, int numfl,
            Status& st);

// ---- clashes of a new destination ----------------------------------------

// A header written by a new WRITE or TRANSFER onto file `file` (kind 'w') or
// onto the updated version of file `file` (kind 'u'); header " % r" or
// " % w" for all unread or unwritten headers. Each clash is a semantic
// error at pos; clash := 1 when one was reported.
void QBSWTR(Run& run, int file, Text header, char kind, int pos, int& clash, Status& st);

}  // namespace kv
