// TRANSFER statements: arrays copied unchanged from an old header-array
// data file to a new file the run writes or to the source's updated
// version, one named header or all the headers the model does not read
// ("unread") or does not write to the destination ("unwritten").
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// What the pass allows.
struct TransferPass {
  bool fstpas = false;                  // the first pass: the only one that copies
  bool postsim3 = false;                // the third post-simulation pass (post-simulation part)
  bool dowr = false;                    // WRITE statements are carried out
  bool doud = false;                    // updated data are written
  bool echo1 = false;                   // echo of statement activity
  bool approx_before_accurate = false;  // approximate run that an accurate run follows
};

// One TRANSFER statement from unit: caller "qg" reads the tag record "tr"
// first. The data files open on the read and write units are those of the
// main program's open-file state; the record is read on every pass.
void QGTRHD(Run& run, Text caller, int unit, const TransferPass& p, Status& st);

}  // namespace kv
