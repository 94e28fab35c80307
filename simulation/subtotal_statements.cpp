// Counting the subtotal statements.
#include "simulation/subtotal_statements.hpp"

#include <string>

#include "cmdfile/statement_words.hpp"
#include "core/fixed_text.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"

namespace kv {

void QGCSBT(Run& run, bool cmf, bool pgdsim, const KVCM& cm, int& nsubto, Status& st) {
  Trace tr(run, "QGCSBT", st);
  // Set before the early return, so a run without a Command file or simulation reports 0.
  nsubto = 0;
  if (!cmf || !pgdsim) return;
  for (int i = 1; i <= cm.NCM; ++i) {
    if (cm.CMST(i) < 0) continue;  // taken by an earlier reader
    std::string word;
    int next = 0;
    CMGNWC(run, word, i, 1, next, 0, cm, st);
    if (st.error()) return;
    // The comparison is exact, so "Subtotal" or an abbreviation is not counted. A failed word
    // lookup returns at once, leaving a partial count in nsubto.
    if (trimmed(Text(word)) == "subtotal") ++nsubto;
  }
  if (run.get<QGDEBG>().DEBG[81] != 0) KVTO1(run, " NSUBTO=%i", " ", nsubto, st);
}

}  // namespace kv
