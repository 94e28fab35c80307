// Fronts of the model's coefficient procedures. The model's routine traces
// its own errors; the front adds a trace only when the model gave none.
#include "modules/model_procedures.hpp"

#include "frame/trace.hpp"

namespace kv {

namespace {
void no_procedures(Run& run, Text name, Status& st) {
  Trace tr(run, name, st);
  tr.internal("E-Model copy procedures not given");
}
}  // namespace

void SSCTRI(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  if (const auto f = run.mod<QGMODL>().SSCTRI)
    return f(run, csno, drcmem, rcmem, dicmem, icmem, st);
  no_procedures(run, "SSCTRI", st);
}

void SSRITC(Run& run, int csno, int drcmem, const float* rcmem, int dicmem, const int32_t* icmem,
            Status& st) {
  if (const auto f = run.mod<QGMODL>().SSRITC)
    return f(run, csno, drcmem, rcmem, dicmem, icmem, st);
  no_procedures(run, "SSRITC", st);
}

void SSCTU(Run& run, int csno, int ducmem, float* ucmem, Status& st) {
  if (const auto f = run.mod<QGMODL>().SSCTU) {
    int32_t unused = 0;
    f(run, csno, ducmem, ucmem, 1, &unused, st);
  }
}

}  // namespace kv
