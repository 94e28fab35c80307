// Module KVCM: the Command-file store. Statement i occupies CMCH(|CMST(i)|)
// to CMCH(CMEN(i)); a statement already used by a later reader has its CMST
// entry negated. NCM statements are stored.
#pragma once

#include <cstdint>

#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/table_types.hpp"

namespace kv {

struct KVCM {
  int32_t MMCMCH = 0;  // character capacity
  CArray CMCH;         // the statements' text, one after another
  int32_t MMCM = 0;    // statement capacity
  IArray CMST;  // first position of each statement in CMCH (negative: already returned by CMGNCK)
  IArray CMEN;  // position of each statement's ";"
  int32_t NCM = 0;  // statements stored
};

// Creates ("p") or re-creates ("d") the store with room for nstat
// statements and nchar characters, in one request.
void KVALCM(Run& run, char action, int nstat, int nchar, Status& st);

}  // namespace kv
