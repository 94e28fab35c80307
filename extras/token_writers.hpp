// Writers of token files (extras/token_records.hpp): one token at a given
// record number, returning the records it used.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/token_records.hpp"

namespace kv {

// One token of type TKTP at record ISTART: the integer TKINT for integer
// types, the text TKCHA (its own length, at most 128) for text types; "$p"
// is always one blank. NREC := the records used. CAPNAM names MMREC in the
// capacity message.
void QBTTK0(Run& run, TokenStore& ts, Text CAPNAM, int ISTART, Tk TKTP, int TKINT, Text TKCHA,
            int& NREC, Status& st);
void QBTTK1(Run& run, TokenStore& ts, Text CAPNAM, int ISTART, Tk TKTP, int TKINT, Text TKCHA,
            int& NREC, Status& st);
// As QBTTK1 for the record array named "MMREC" (any other name belongs to
// the model translator's own token arrays).
void QBTTK(Run& run, TokenStore& ts, Text CAPNAM, int ISTART, Tk TKTP, int TKINT, Text TKCHA,
           int& NREC, Status& st);
// An index (or index pointer) with an optional offset: "in", or "jn" and "os".
void QBTIO(Run& run, TokenStore& ts, Text CAPNAM, int ISTART, int INDPTR, int INDNUM, int INDOFF,
           int& NREC, Status& st);

// Appends a token after the records used, while the token-writing flag is
// on; first := its first record, nrec := its records (both 0 when nothing
// was written).
void append_token(Run& run, TokenStore& ts, Tk type, int value, Text text, Status& st);
void append_token(Run& run, TokenStore& ts, Tk type, int value, Text text, int& first, int& nrec,
                  Status& st);

}  // namespace kv
