// Readers of token files (extras/token_records.hpp): one token, or one item
// of a checked WRITE or DISPLAY statement (a token with the tokens that
// complete it). A token file written by the writers is always consistent, so
// every fault found here is an internal error.
#pragma once

#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/token_records.hpp"
#include "frame/strings.hpp"

namespace kv {

// An integer token whose first record REC1 is at POS: TKINT and NREC (1, 2).
void QBNXTI(Run& run, TokenStore& ts, int POS, int MAXPOS, Text REC1, int& TKINT, int& NREC,
            Status& st);
// A text token whose first record REC1 is at POS: CHAR and LCHAR (three per
// record), NREC; REC1 := the last record read.
void QBNXTC(Run& run, TokenStore& ts, int POS, int MAXPOS, FixedStr<4>& REC1, MutText CHAR,
            int& LCHAR, int& NREC, Status& st);
// The token at POS; an index or mapping with an offset comes back as
// Tk::Index, Tk::IndexPtr or Tk::Map with TKOFF.
void QBNXPT(Run& run, TokenStore& ts, int POS, int MAXPOS, int& NXTPOS, Tk& TKTP, int& TKINT,
            MutText OPNAM, int& TKOFF, MutText TKCHA, int& LTKCHA, Status& st);

// One item read by QBNXT2. Only the fields of the item's kind are set.
struct TokenItem {
  Tk TKTP = Tk::Op;
  int TKINT = 0;
  FixedStr<6> OPNAM;
  int QINDEX = 0, QSET = 0, QCOND = 0;  // quantifier: index (negative: pointer), set, condition
  int NARG = 0;
  char ARGKND[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};  // 'i' index, 'e' element, '*' pointer
  int IEINT[7] = {}, IEOFF[7] = {}, ELSTN[7] = {}, ARGNMP[7] = {};
  FixedStr<80> TKCHA;
  int LTKCHA = 0;
  int NMAP = 0;
  int MXMAP = 1;  // capacity of MAPNUM/MAPOFF, named MAPNAM in its message
  FixedStr<20> MAPNAM{"MXMAP"};
  std::vector<int> MAPNUM = std::vector<int>(1), MAPOFF = std::vector<int>(1);
};

// The item at POS, checked against the model tables; NXTPOS after it.
void QBNXT2(Run& run, TokenStore& ts, int POS, int MAXPOS, int& NXTPOS, TokenItem& it, Status& st);

}  // namespace kv
