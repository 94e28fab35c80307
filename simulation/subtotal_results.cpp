// Subtotal results between subintervals.
#include "simulation/subtotal_results.hpp"

#include <algorithm>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {

namespace {

// Writes the head record that opens a block. Readers rely on the order: 4 blanks, subtotal number,
// subinterval number.
bool put_head(Run& run, int unit, int subtotal, int subint, Trace& tr, Status& st) {
  PayloadOut o;
  o.blanks(4);
  o.int4(subtotal);
  o.int4(subint);
  return ha::put(run, unit, o, true, tr, st);
}

}  // namespace

void QGCEPS(Run& run, int mbncol, float* pndsol, const SubtotalFiles& f, int qbcol, int nsubto,
            bool autoacc, bool copyalways, int subint, Status& st) {
  Trace tr(run, "QGCEPS", st);
  if (!f.enopen || !f.pnopen) return tr.fail("E - ENSUN,PNSUN not open");
  const int mmrlr = ha_mmrlr(run);
  const int blocks = nsubto + 1;
  // The total comes last and is numbered 0: with nsubto=2 the blocks run 1, 2, 0.
  auto subtotal_no = [&](int b) { return b == blocks ? 0 : b; };

  // There are no earlier results yet, so PN gets zero blocks marked with subinterval 0, and EN is
  // not read.
  if (subint == 1 && !copyalways) {
    // The clamp keeps the fill inside the transfer vector.
    std::fill(pndsol, pndsol + std::clamp(qbcol, 0, mbncol), 0.0f);
    ha::rewind(run, f.pnunit, st);
    if (st.error()) return;
    for (int b = 1; b <= blocks; ++b) {
      if (!put_head(run, f.pnunit, subtotal_no(b), 0, tr, st)) return;
      WR1R1B(run, f.pnunit, mbncol, pndsol, 1, qbcol, mmrlr, ha::kBlanks4, st);
      if (st.error()) return;
    }
    return;
  }
  if (autoacc && !copyalways) return;

  ha::rewind(run, f.enunit, st);
  if (st.error()) return;
  ha::rewind(run, f.pnunit, st);
  if (st.error()) return;
  // With autoacc the results belong to the current subinterval, otherwise to the one before:
  // subint=4 gives a mark of 3.
  const int mark = autoacc ? subint : subint - 1;
  for (int b = 1; b <= blocks; ++b) {
    std::vector<unsigned char> rec;
    int ios = ha::read_record(run, f.enunit, rec);
    PayloadIn in(rec);
    in.take(4);
    const int got = in.int4();
    // A record that reads well but is too short to hold the number is treated as a read error.
    if (ios == 0 && !in.ok()) ios = ha::short_record_ios();
    if (ios != 0) {
      if (ios == kIosEof)
        KVEOFE(run, f.enunit, st);
      else
        KVRERR(run, f.enunit, ios, st);
      return tr.fail();
    }
    // Blocks must come in the order they are written to PN, since the number read is only
    // compared, never used to find a place.
    if (got != subtotal_no(b)) return tr.internal("E-Unexepcted SubtNoRead (ENSUN)");
    int nread = 0;
    R1R1BD(run, f.enunit, mbncol, "MBNCOL", pndsol, 1, nread, ha::kBlanks4, st);
    if (st.error()) return;
    if (nread != qbcol) return tr.internal("E-Expect QBCOL values on ENSUN");
    if (!put_head(run, f.pnunit, subtotal_no(b), mark, tr, st)) return;
    WR1R1B(run, f.pnunit, mbncol, pndsol, 1, qbcol, mmrlr, ha::kBlanks4, st);
    if (st.error()) return;
  }
}

}  // namespace kv
