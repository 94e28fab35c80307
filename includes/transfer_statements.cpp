// TRANSFER statements.
#include "includes/transfer_statements.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "includes/statement_input.hpp"
#include "modelfiles/data_files.hpp"
#include "modules/header_transfer.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "startup/close_position.hpp"
#include "startup/open_sequential.hpp"

namespace kv {

namespace {

// Letter case does not count, so "abcd" and "ABCD" are the same header in each of the searches
// below.
bool is_header(Text a, Text b) { return eq_fixed_nocase(a, b); }

// The source file provides header h to the model: a READ reads it, or a
// set's names or a subset's element numbers come from it.
bool read_from(Run& run, const FixedStr<4>& h, int fln) {
  const auto& c = run.get<RVINC1>();
  const auto& t = run.get<RVINC5>();
  for (int k = 1; k <= c.NUMRD; ++k) {
    if (c.RDFLN(k) == fln && is_header(c.RDHD(k), h)) return true;
  }
  // A blank STELHD or SSENHD is passed over before comparing, so that an entry without a header
  // cannot match a blank one in the file.
  for (int k = 1; k <= t.NUMST; ++k) {
    if (!t.STELHD(k).is_blank() && t.STELFN(k) == fln && is_header(t.STELHD(k), h)) return true;
  }
  for (int k = 1; k <= t.NUMSS; ++k) {
    if (!t.SSENHD(k).is_blank() && t.SSENFN(k) == fln && is_header(t.SSENHD(k), h)) return true;
  }
  return false;
}

// Matches the destination's number as well as the header: a WRITE of the same header to another
// file does not hold back a copy.
bool written_to(Run& run, const FixedStr<4>& h, int fln) {
  const auto& t = run.get<RVINC5>();
  for (int k = 1; k <= t.NUMWR; ++k) {
    if (t.WRFLN(k) == fln && is_header(t.WRHD(k), h)) return true;
  }
  return false;
}

// Scans the whole table of transfers, whatever their place or source file, so a list transfer
// leaves a header to the statement that names it. For an updated file dest is the negated source
// number, as in the records.
bool transferred_by_name(Run& run, const FixedStr<4>& h, int dest) {
  const auto& t = run.get<RVINC5>();
  for (int k = 1; k <= t.NUMTR; ++k) {
    if (t.TRFLN2(k) == dest && is_header(t.TRHD(k), h)) return true;
  }
  return false;
}

}  // namespace

void QGTRHD(Run& run, Text caller, int unit, const TransferPass& p, Status& st) {
  Trace tr(run, "QGTRHD", st);
  if (eq_fixed(caller, "qg")) {
    FixedStr<2> kind;
    if (!tag_record(run, unit, kind, ReadReport::Standard, tr, st)) return;
    if (!(kind == "tr")) return tr.internal("E-Expected TR");
  }
  std::vector<unsigned char> buf;
  if (!statement_record(run, unit, buf, ReadReport::Standard, tr, st)) return;
  PayloadIn in(buf);
  // The first four bytes are skipped; the header and the two file numbers must then be taken in
  // this order. One test of in.ok() after the last of them covers all the reads.
  in.take(4);
  FixedStr<4> header;
  in.text(header, 4);
  const int fln1 = in.int4();
  const int fln2 = in.int4();
  if (!in.ok()) return record_too_short(run, unit, ReadReport::Standard, tr, st);
  // An extra TRANSFER records whether it stands in the post-simulation part.
  char post = 'n';
  // The flag is optional: if the record ends before it, post stays 'n' and the transfer belongs to
  // the first pass.
  if (!eq_fixed(caller, "qg") && in.left() >= 1) {
    FixedStr<1> f;
    in.text(f, 1);
    post = f[1];
  }

  auto& t = run.mod<RVINC5>();
  if (fln1 < 1 || fln1 > t.MMNFL) return tr.internal("E-FLN1 problem");
  // The negated source number stands for the source's own updated version: with fln1 = 3, fln2 =
  // -3 is accepted, while -2 is refused below.
  const bool updated = fln2 == -fln1;
  if ((fln2 < 1 && !updated) || fln2 > t.MMNFL) return tr.internal("E-FLN2 problem");
  // Post-simulation transfers are carried out on the third post-simulation
  // pass only, the others on the first pass.
  const bool pass = post == 'y' ? p.postsim3 : p.fstpas;
  // This return comes only after the record has been read and its file numbers checked, so the
  // unit stands at the next record even on passes that copy nothing.
  if (!pass || !(updated ? p.doud : p.dowr) || p.approx_before_accurate) return;
  if (t.FLFM(fln1) != 'h') return tr.internal("E-FLFM(FLN1) problem");
  if (!updated) {
    if (t.FLFM(fln2) != 'h') return tr.internal("E-FLFM(FLN2) problem");
    if (!(t.FLTYP(fln2) == "new")) return tr.internal("E-FLTYP(FLN2) problem");
  }
  if (!(t.FLTYP(fln1) == "old")) return tr.internal("E-FLTYP(FLN1) problem");

  // Two reserved values of the header field ask for a list of arrays instead of one. The second
  // counts only with a separate destination.
  const bool unread = header == " % r";
  const bool unwritten = !updated && header == " % w";
  const bool all = unread || unwritten;
  if (p.echo1) {
    if (updated) {
      if (unread) {
        KVTO1(run, "Transferring unread from file '%t' to updated file", t.FLLNAM(fln1), 0, st);
      } else {
        KVTO2(run, "Transferring \"%t\" from file '%t' to updated file", "\\x", header,
              t.FLLNAM(fln1), 0, 0, st);
      }
    } else if (all) {
      KVTO2(run,
            unread ? "Transferring unread from file '%t' to file '%t'"
                   : "Transferring unwritten from file '%t' to file '%t'",
            "\\x", t.FLLNAM(fln1), t.FLLNAM(fln2), 0, 0, st);
    } else if (header.is_blank()) {
      return tr.internal("E-TRHEAD is blank");
    } else {
      KVTOG(run, 't', 0, "Transferring \"%t\" from file '%t' to file '%t'", "\\x", "\\x", header,
            t.FLLNAM(fln1), t.FLLNAM(fln2), 0, 0, 0.0f, 0.0f, st);
    }
    if (st.error()) return;
  }

  // Source on the read unit; destination on the write unit, or the
  // source's updated version on a unit of its own.
  QGLFST& fs = run.mod<QGLFST>();
  reopen_data_file(run, fln1, fs.RDFSNO, DataUse::Read, t.FLFM(fln1), 0, st);
  if (st.error()) return;
  int out = 0;
  if (!updated) {
    reopen_data_file(run, fln2, fs.WRFSNO, DataUse::Write, t.FLFM(fln2), 0, st);
    if (st.error()) return;
    out = fs.WRUN;
  } else {
    KVUNIT(run, "new", out, st);
    if (st.error()) return;
    int opened = 0;
    OPFLPN(run, out, t.AFN(fln1, 2), "WRO", "HEADER", opened, st);
    if (st.error()) return;
    int reached = 0;
    // The updated file is opened at its start and must be moved to its end before the first copy,
    // since the arrays are to follow what it already holds.
    ENDSEQ(run, out, "header", reached, st);
    if (st.error()) return;
    if (!reached) return tr.fail("E-ENDSEQ failed");
  }

  // FLNTRU counts only the copies that succeeded into an updated file; a failed copy leaves the
  // count alone and ends the statement.
  auto copy = [&](const FixedStr<4>& h) {
    KVTRHD(run, h, fs.RDUN, out, st);
    if (!st.error() && updated) ++t.FLNTRU(fln1);
    return !st.error();
  };
  if (!all) {
    if (!copy(header)) return;
  } else {
    std::vector<FixedStr<4>> list;
    // The full list is held in memory before any copy, so the loop does not depend on where a copy
    // leaves the read unit.
    LSTHD2(run, fs.RDUN, list, st);
    if (st.error()) return;
    const int count = static_cast<int>(list.size());
    const int dest = updated ? -fln1 : fln2;
    for (int k = 0; k < count; ++k) {
      const FixedStr<4>& h = list[static_cast<size_t>(k)];
      // Headers starting with XX, in either case, are left out of list transfers; a transfer that
      // names one does not come through this test.
      if (upper_ascii(h[1]) == 'X' && upper_ascii(h[2]) == 'X') continue;
      if (unread && read_from(run, h, fln1)) continue;
      // This applies to both kinds of list, because the model's own WRITE supplies that header in
      // the new file. For example, a header that a READ uses is skipped by "unread", but
      // "unwritten" copies it unless a WRITE sends it to fln2.
      if (!updated && written_to(run, h, fln2)) continue;
      if (transferred_by_name(run, h, dest)) continue;
      if (!copy(h)) return;
    }
  }

  if (!updated) {
    // Closed with its header listing, then open again at its end, so that
    // later WRITE statements append after the copied arrays.
    CLNWHF(run, fs.WRUN, "keep", st);
    if (st.error()) return;
    // The version slot comes from LFVSWR when that lies in 1 to 9, otherwise from WRFSNO. It must
    // be worked out before LFVSWR is cleared below.
    t.AFS(fln2, fs.LFVSWR >= 1 && fs.LFVSWR <= 9 ? fs.LFVSWR : fs.WRFSNO) = 'k';
    // Cleared between closing and reopening, as the shared state would otherwise still name fln2
    // as the file open on the write unit.
    fs.LFNOWR = 0;
    fs.LFVSWR = 0;
    reopen_data_file(run, fln2, fs.WRFSNO, DataUse::Write, t.FLFM(fln2), 0, st);
    return;
  }
  CLNWHF(run, out, "keep", st);
  if (st.error()) return;
  // The unit was obtained for this statement alone, so it is given back once the file on it is
  // closed.
  KVUNIT(run, "end", out, st);
}

}  // namespace kv
