// The suffix table of file kinds and the names of temporary files.
//
//   KVSUF(run, "log", suffix, len, st)      suffix ".log" (len always 4)
//   KVTMPN(run, ".bcv", name, st)           "kvxx1.bcv" ... a name not in use
//   KVTMN2(run, ".log", avoid, name, st)    as KVTMPN, skipping avoid
//
// The temporary names are tested for existence only; the caller's exclusive
// creation decides whether the name can be used.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

void KVSUF(Run& run, Text codeword, MutText suffix, int& suflen, Status& st);
void KVTMPN(Run& run, Text suffix, MutText name, Status& st);
void KVTMN2(Run& run, Text suffix, Text avoid, MutText name, Status& st);

}  // namespace kv
