// The working state of the WRITE and DISPLAY checker, shared by its
// statement machine (write_checker.cpp) and its destination step
// (write_destination.cpp).
#pragma once

#include "extras/statement_checkers.hpp"
#include "extras/statement_parts.hpp"
#include "extras/statement_reader.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

enum class WdState {
  Start = 1,        // quantifiers, the qualifier list, or the name
  Destination = 2,  // TO FILE ... or TO TERMINAL (WRITE only)
  End = 7,          // information or ";"
  WriteQual = 30,   // a WRITE qualifier
  WriteQualEnd = 31,
  DisplayQual = 41,  // POSTSIM
  DisplayQualEnd = 42,
};

struct WriteCheck {
  WriteCheck(Run& r, WdAction a, ExtraCells& c_, TokenStore& ts_, WriteResult& res_, Status& st_,
             Trace& tr_)
      : run(r), action(a), cells(c_), ts(ts_), res(res_), st(st_), tr(tr_) {}
  Run& run;
  WdAction action;
  ExtraCells& cells;
  TokenStore& ts;
  WriteResult& res;
  Status& st;
  Trace& tr;
  RVINC1& c = run.mod<RVINC1>();
  RVINC5& t = run.mod<RVINC5>();

  bool write = action == WdAction::Write;
  WdState state = WdState::Start;
  char wrtype = 'c';  // 'c' coefficient or variable, 's' one set, 'S' all sets
  char wrmapc = 'i';  // 'c' a set mapping BY_ELEMENTS
  char pmark = 'n';   // 'y' a post-simulation statement
  bool qualdone = false, typegiven = false, psgiven = false;
  int nquant = 0;
  int nconst = 0;  // element constants among the arguments
  bool varw = false, vard = false;
  bool infogiven = false;
  bool readnext = true;
  int object = 0;   // the object number (Data model of the statement)
  int lookup = 0;   // the number the name lookup found
  char kind = ' ';  // 'c' or 'v' from the lookup
  int ar_rec = 0;   // record and records of the "ar" token
  int ar_nrec = 0;
  LocPart part;  // the destination
  Token tk;

  void run_check();
  // Returns true when the check of the statement is over.
  bool start();
  bool name();
  bool after_name();
  bool destination();
  bool end_state();
  void finish();
  void refuse();  // the syntax-error exit of the current state
};

}  // namespace kv
