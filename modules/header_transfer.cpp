// Copy of one array, found by its header, from an input header-array file
// to the current position of an output file, through the work arrays.
#include "modules/header_transfer.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_memory.hpp"

namespace kv {

// Finds the array by its header, reads its type and sizes, and branches on the type. Each branch
// reads the whole array into one work array, writes it to outunit with its long name, and then
// releases the work array. RDR2HA must come before the value reads, since the checks, allocations
// and section bounds below come from its sizes.
void KVTRHD(Run& run, Text header, int inunit, int outunit, Status& st) {
  Trace tr(run, "KVTRHD", st);
  char buf[4];
  bool found = false;
  FixedStr<4> hdr;
  PSFIL2(run, inunit, header, buf, 4, true, true, found, hdr.c, 4, st);
  if (st.error()) return;
  FixedStr<2> type;
  FixedStr<4> stor;
  FixedStr<70> ln;
  int ndim = 0;
  int sz[7] = {1, 1, 1, 1, 1, 1, 1};
  RDR2HA(run, inunit, type, stor, 7, ndim, sz, ln, st);
  if (st.error()) return;
  // The values must be on the file: its size bounds what is allocated.
  const int64_t fsize = std::max<int64_t>(fl_size(run, inunit), 0);
  // The two real types use up to seven sizes, the other types only the first two.
  const bool seven = type == "RE" || type == "RL";
  const int64_t prod = ha::size_product(sz, seven ? 7 : 2);
  // Text takes one byte per character and the other types four per value, so a 2R array of 10 by 5
  // needs 200 bytes of file.
  const int64_t bytes = type == "1C" ? ha::size_product(sz, 2) : prod * 4;
  // The product must stay below INT32_MAX because n + 1 is computed as an int below.
  if (bytes > fsize || prod >= INT32_MAX)
    return ha::read_report(run, inunit, ha::short_record_ios(), 's', tr, st);
  const int n = static_cast<int>(prod);
  if (type == "2I") {
    // The extra place keeps the request at one or more when a size is 0.
    KVAIW(run, n + 1, st);
    if (st.error()) return;
    auto& iw = run.mod<KVIWK>().IWORK;
    int r = 0, c = 0;
    XR2I1B(run, inunit, n + 1, iw.data(), 1, r, c, ha::kBlanks4, st);
    if (st.error()) return;
    // The sizes returned by the read must equal those of the size record, because the write below
    // uses sz for its extent.
    if (!ha::check_eq(run, r, sz[0], "E 3 110", tr, st) ||
        !ha::check_eq(run, c, sz[1], "E 3 120", tr, st))
      return;
    PUTIV(run, outunit, hdr, iw.data(), n + 1, 1, sz[0], sz[1], ln, st);
    if (st.error()) return;
    KVDIW(run, st);
  } else if (type == "2R") {
    KVARW(run, n + 1, st);
    if (st.error()) return;
    auto& rw = run.mod<KVRWK>().RWORK;
    int r = 0, c = 0;
    XR2R1B(run, inunit, n + 1, rw.data(), 1, r, c, ha::kBlanks4, st);
    if (st.error()) return;
    if (!ha::check_eq(run, r, sz[0], "E 3 310", tr, st) ||
        !ha::check_eq(run, c, sz[1], "E 3 320", tr, st))
      return;
    PUTRV(run, outunit, hdr, rw.data(), n + 1, 1, sz[0], sz[1], ln, st);
    if (st.error()) return;
    KVDRW(run, st);
  } else if (type == "1C") {
    // An element of CWORK holds 1024 characters, so a longer string has no place to go.
    if (sz[1] > 1024) {
      // The message gets its own status, which leaves st for the failure reported by tr.fail.
      Status ms;
      KVTO2(run, "\\n \\%\\% This routine cannot handle strings of length %i.",
            "\\n  [Maximum length is %i at present.]", " ", " ", sz[1], 1024, ms);
      return tr.fail("E-Cannot handle strings of length " + std::to_string(sz[1]));
    }
    KVACW(run, sz[0] + 1, st);
    if (st.error()) return;
    auto& cw = run.mod<KVCWK>().CWORK;
    int got = 0;
    XMRCBD(run, inunit, sz[0] + 1, "DCWORK", Strs(cw.data()->c, 1024), 1, sz[1], got, ha::kBlanks4,
           st);
    if (st.error()) return;
    if (!ha::check_eq(run, got, sz[0], "E 3 520", tr, st)) return;
    PUTCV(run, outunit, hdr, CStrs(cw.data()->c, 1024), sz[0] + 1, 1, sz[0], sz[1], ln, st);
    if (st.error()) return;
    KVDCW(run, st);
  } else if (seven) {
    const bool re = type == "RE";
    KVARW(run, n + 1, st);
    if (st.error()) return;
    auto& rw = run.mod<KVRWK>().RWORK;
    HaSetInfo si;
    HaSetWork w;
    std::vector<FixedStr<12>> el(1);
    if (re) {
      // RDHSET comes first because its count of element names, w.tpstel, sizes the store that
      // RDHSEB fills.
      RDHSET(run, inunit, sz, 1, si, w, 7, st);
      if (st.error()) return;
      // Every element name takes 12 bytes of the file (a size 0 elsewhere
      // lets the sizes alone pass the check above).
      if (w.tpstel < 0 || int64_t(w.tpstel) * 12 > fsize)
        return ha::read_report(run, inunit, ha::short_record_ios(), 's', tr, st);
      el.assign(static_cast<size_t>(std::max(w.tpstel, 0)) + 1, FixedStr<12>());
      RDHSEB(run, inunit, sz, 1, si, w, 7, NameStore{Strs(el), static_cast<int>(el.size()), "MMEL"},
             st);
      if (st.error()) return;
    }
    int got[7];
    RD7RB1(run, inunit, ha::kBlanks4, n + 1, rw.data(), 1, got, st);
    if (st.error()) return;
    // The section is the whole array: starts of 1 and extents sz. Declared sizes are raised to at
    // least 1, so sizes 3, 0, 1 are declared as 3, 1, 1.
    int d[7], s[7] = {1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 7; ++i) d[i] = std::max(sz[i], 1);
    const int echo = ha::is_xx(hdr) ? 0 : 1;
    const int cap = ha_mmrlr(run);
    if (re)
      PUT7RE(run, outunit, hdr, rw.data(), Section7{d, s, sz}, 1, si, static_cast<int>(el.size()),
             CStrs(el), ln, cap, echo, st);
    else
      PUT7R(run, outunit, header, rw.data(), Section7{d, s, sz}, ln, cap, echo, st);
    if (st.error()) return;
    KVDRW(run, st);
  } else {
    return tr.internal("E-unexpectedDTYPE");
  }
}

}  // namespace kv
