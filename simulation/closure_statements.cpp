// Closure and shock statements of the Command file.
#include "simulation/closure_statements.hpp"

#include <cstdlib>
#include <vector>

#include "cmdfile/statement_words.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// The first statement not yet taken that begins with the keyword, given
// back at once; 0 when none.
int seek(Run& run, KVCM& cm, Text keyword, Status& st) {
  int stmt = 0;
  CMGNCK(run, keyword, stmt, cm, st);
  if (stmt > 0) cm.CMST(stmt) = std::abs(cm.CMST(stmt));
  return stmt;
}

// "rate" (letter case ignored) directly before a percent sign, from the
// statement's fifth character on.
bool has_rate_percent(const KVCM& cm, int stmt) {
  const int start = std::abs(cm.CMST(stmt)), end = cm.CMEN(stmt);
  for (int p = start + 4; p <= end; ++p) {
    if (cm.CMCH(p) != '%') continue;
    bool rate = true;
    for (int k = 0; k < 4 && rate; ++k) rate = lower_ascii(cm.CMCH(p - 4 + k)) == "rate"[k];
    if (rate) return true;
  }
  return false;
}

}  // namespace

void QGCLOS(Run& run, KVCM& cm, int& closure, int& shock, int& levels, Status& st) {
  Trace tr(run, "QGCLOS", st);
  levels = 0;
  int found = 0;
  for (const char* kw : {"exogenous", "endogenous", "modify", "rest", "swap", "use", "take"}) {
    found = seek(run, cm, kw, st);
    if (st.error()) return;
    if (found) break;
  }
  if (!found) {
    closure = shock = 0;
    return;
  }
  closure = 1;
  for (const char* kw : {"final_level", "change", "percent_change"}) {
    found = seek(run, cm, kw, st);
    if (st.error()) return;
    if (found) {
      levels = shock = 1;
      return;
    }
  }
  // The "shock" statements, each taken while it is scanned so that the
  // next search finds the next one; then exactly those are given back.
  std::vector<int> taken;
  while (!levels) {
    int stmt = 0;
    CMGNCK(run, "shock", stmt, cm, st);
    if (st.error()) break;
    if (!stmt) break;
    taken.push_back(stmt);
    if (has_rate_percent(cm, stmt)) levels = 1;
  }
  for (int s : taken) cm.CMST(s) = std::abs(cm.CMST(s));
  if (st.error()) return;
  found = seek(run, cm, "shock", st);
  if (!found && !st.error()) found = seek(run, cm, "ashock", st);
  if (st.error()) return;
  shock = found ? 1 : 0;
}

}  // namespace kv
