// The "start with" statements of the Command file: the starting sizes of
// the nonzero arrays.
#include "cmdfile/start_sizes.hpp"

#include <cstdlib>
#include <string>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/statement_words.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "modules/command_store.hpp"
#include "modules/storage_layout.hpp"

namespace kv {

// Collects the starting sizes from the stored Command file. The known statements are looked up
// first, each lookup marking its statement taken; the values are then settled together and copied
// out. A "start with" statement still untaken after that is refused, so the general search has to
// come last.
void QGSNZ(Run& run, Text caller, int MA48, bool ORIGMA48, int64_t& MMNZ, int64_t& MMNZ1,
           int64_t& MMNZ2, Status& st) {
  Trace tr(run, "QGSNZ ", st);
  const std::string_view c = trimmed(caller);
  if (c != "qg" && c != "rv" && c != "vo")
    return tr.internal(std::string("E-Unexpected CALLER: ") + std::string(c));
  // Set before the Command-file test, so a run without one returns -1 in all three.
  MMNZ = MMNZ1 = MMNZ2 = -1;
  bool cmf = false;
  KVCMDF(run, cmf, st);
  if (st.error()) return;
  if (!cmf) return;
  auto& cm = run.mod<KVCM>();
  StartSizes s;
  auto value = [&](Text keyword, int64_t& out) {
    int found = 0, ival = -1;
    std::string word;
    float rval = 0.0f;
    // The value is word 5, as in "start with mmnz = 500 ;".
    CMPSC(run, keyword, 'i', 5, found, word, ival, rval, cm, st);
    if (st.error()) return false;
    if (found) out = ival;
    return true;
  };
  // For "vo" an mmnz2 statement is not looked up, so it stays untaken and is caught by the general
  // search below.
  if (c != "vo" && !value("start with mmnz2 =", s.MMNZ2)) return;
  if (!value("start with mmnz1 =", s.MMNZ1)) return;
  if (!value("start with mmnz =", s.MMNZ)) return;
  settle_start_sizes(run, caller, MA48, ORIGMA48, s, st);
  if (st.error()) return tr.traced();  // traced there, under this routine's name
  MMNZ = s.MMNZ;
  MMNZ1 = s.MMNZ1;
  MMNZ2 = s.MMNZ2;
  // Any other "start with" statement is not one of these.
  int stmt = 0;
  CMGNCK(run, "start with", stmt, cm, st);
  if (st.error()) return;
  if (stmt != 0) {
    CMSEP(run, "sm", stmt, std::abs(cm.CMST(stmt)), cm, st);
    if (st.error()) return;
    KVTO(run, "\\n Unexpected statement.", st);
    if (st.error()) return;
    return tr.fail("E-Unexpected \"start with\" statement");
  }
}

}  // namespace kv
