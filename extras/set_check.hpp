// The working state of the SET checker, shared by its frame
// (set_checker.cpp), its element lists and intertemporal elements
// (set_elements.cpp) and its sets made from other sets (set_operations.cpp).
#pragma once

#include "extras/statement_checkers.hpp"
#include "extras/statement_parts.hpp"
#include "extras/statement_reader.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

struct SetCheck {
  SetCheck(Run& r, ExtraCells& c_, SetResult& res_, Status& st_, Trace& tr_)
      : run(r), cells(c_), res(res_), st(st_), tr(tr_) {}
  Run& run;
  ExtraCells& cells;
  SetResult& res;
  Status& st;
  Trace& tr;
  RVINC1& c = run.mod<RVINC1>();
  RVINC5& t = run.mod<RVINC5>();
  int k = 0;  // the new set, NUMST + 1

  int state = 1;
  bool fetch = true;
  bool qualclosed = false, qualgiven = false, infoseen = false, maxseen = false;
  Token tk;

  // Element list.
  int stcount = 0;  // elements of the statement, at places NELEM+1 on
  bool elread = false, rangepending = false, commaseen = false;
  int dashpos = 0;        // position of the last "-"
  FixedStr<12> prevname;  // the previous element
  int prevlen = 0;        // its length as written
  // Intertemporal elements.
  bool firstel = false, coefseen = false, intseen = false, leadminus = false;
  int sign = 1;
  FixedStr<6> stem1, stem2;
  // Sets from other sets.
  int first = 0, second = 0;
  bool disjoint = false, down = false;
  LocPart part;

  void check();
  bool step();    // one token; true when the check is over
  void refuse();  // the syntax-error exit of the state
  bool end_of_statement();
  // set_elements.cpp
  bool element_name();   // state 4
  bool after_element();  // state 5
  void expand_range();
  void duplicates();
  bool intertemporal();  // states 31 to 35
  void end_of_specification();
  // set_operations.cpp
  bool operation();  // states 41 to 46
  void equality();
  void second_operand();
  void ranking_name();
  void add_relations(std::initializer_list<std::pair<int, int>> rel);

  // Places left in the element store for the statement's elements.
  long long room() const;
  // A number token of at most 9 digits: its value; else a semantic error at
  // the token and false.
  bool small_number(int& value);
  bool noerr() const;
};

}  // namespace kv
