// Taking back what a faulty statement added to the tables before its end.
#include "extras/checker_state.hpp"
#include "extras/lookups.hpp"
#include "extras/statement_parts.hpp"
#include "modules/set_tables.hpp"

namespace kv {

TableRollback::TableRollback(Run& run, int& nelem) : run_(run), nelem_(nelem) {
  const RVINC5& t = run.get<RVINC5>();
  numst_ = t.NUMST;
  numss_ = t.NUMSS;
  numig_ = t.NUMIG;
  elem_ = nelem;
}

TableRollback::~TableRollback() {
  if (run_.get<QBSFLG>().NOERR != 0) return;
  RVINC5& t = run_.mod<RVINC5>();
  t.NUMST = numst_;
  t.NUMSS = numss_;
  t.NUMIG = numig_;
  nelem_ = elem_;
  forget_name_index(run_);
}

}  // namespace kv
