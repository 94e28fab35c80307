// The "3t" group of an extra WRITE or DISPLAY statement, made from the
// statement's tokens as its checker left them and from the model tables:
// the sub-tag record (kind and action number), for a set mapping its
// mapping record, the data record, for a WRITE the long-name record, and
// for a statement over parts of its object the argument record.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/statement_parts.hpp"
#include "extras/token_records.hpp"

namespace kv {

struct WriteRecordCall {
  WdAction action = WdAction::Write;
  int ignum = 0;        // the statement's action number
  int unit = 0;         // the EXS file
  int first = 0;        // record of the statement's first token
  int last = 0;         // and the last record of its tokens
  char post = 'n';      // "y": a post-simulation statement
  FixedStr<80> wlabel;  // labelling information of a WRITE
  FixedStr<80> dlabel;  // of a DISPLAY
  char hdexists = ' ';  // the READ qualifier's flag; blank for these statements
  int sslimit = 0;      // subsets the subset search may use
  int numfl = 0;        // logical files (the extra data file is numfl + 1)
};

// The tokens are consistent by construction, so every fault found here is
// an internal one (the fatal banner), but for the four statuses the token
// walk itself reports.
void QBCD3T(Run& run, const WriteRecordCall& c, TokenStore& ts, Status& st);

}  // namespace kv
