// Reading the counts of the Auxiliary Statement file and peeking at its
// SET and SUBSET summary records.
#include "modules/aux_statement.hpp"

#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_payload.hpp"
#include "hafile/hafile.hpp"

namespace kv {
namespace {

// One whole record; a record shorter than its fields is a read error.
// Returns 0, -1 at end of file, or a positive status.
int read_whole(Run& run, int unit, std::vector<unsigned char>& buf) {
  return rl_read(run, unit, buf);
}

// Reads the next count record of QGRAXS into in; on failure reports as
// the routine does and returns false.
bool count_record(Run& run, Trace& tr, int unit, std::vector<unsigned char>& buf, PayloadIn& in,
                  Status& st) {
  const int ios = read_whole(run, unit, buf);
  if (ios == -1) {
    KVEOFE(run, unit, st);
    tr.fail();
    return false;
  }
  if (ios != 0) {
    KVRERR(run, unit, ios, st);
    tr.fail();
    return false;
  }
  in = PayloadIn(buf);
  in.take(4);  // blanks, not tested
  return true;
}

// A record shorter than its fields is the routine's read error.
bool decoded(Run& run, Trace& tr, int unit, const PayloadIn& in, Status& st) {
  if (in.ok()) return true;
  KVRERR(run, unit, kIosRecordShort, st);
  tr.fail();
  return false;
}

// Positions the file after header; false after an error.
bool position(Run& run, int unit, Text header, Status& st) {
  char buf[4];
  POSFIL(run, unit, header, buf, 4, st);
  return !st.error();
}

// The end-of-file and read-error reports of the two peeking routines.
void peek_failure(Run& run, Trace& tr, int unit, int ios, Status& st) {
  Status ms;
  if (ios == -1) {
    KVTO2(run, "\\n  **STOP since end of file reached during",
          "\\n    a read statement from unit number %i.", " ", " ", unit, 0, ms);
    st.set("E--END OF FILE DURING READ");
  } else {
    KVTO2(run, "\\n  **STOP since error during read from unit number %i.",
          "\\n     (IOSTAT value is %i.) ", " ", " ", unit, ios, ms);
    st.set("E--READ ERROR");
  }
  tr.fail();
}

}  // namespace

void QGRAXS(Run& run, int unit, int version, AxsCounts& c, bool& complement, Status& st) {
  Trace tr(run, "QGRAXS", st);
  std::vector<unsigned char> buf;
  PayloadIn in;

  // The version record.
  bool found = false;
  char hb[4];
  PSFILS(run, unit, "XSVN", hb, 4, found, st);
  if (st.error()) return;
  bool compatible = false;
  if (found) {
    if (!count_record(run, tr, unit, buf, in, st)) return;
    const int32_t v = in.int4();
    if (!decoded(run, tr, unit, in, st)) return;
    compatible = v == version;
  }
  // Incompatible files: nothing else is read.
  if (!compatible) {
    Status ms;
    KVTO2(run, "\\n \\%\\% This AXS/RVS file must have been written by %s.",
          "\\n   It is not compatible with the program you are %s.", "a different version of QORDA",
          "running", 0, 0, ms);
    if (ms.ok()) KVTO(run, "\\n You need to rerun the current version of QORDA first.", ms);
    if (ms.error()) {
      st = ms;
      return;
    }
    return tr.fail("E-Incompatible Auxiliary files");
  }

  // The count records.
  if (!position(run, unit, "BENF", st)) return;
  if (!count_record(run, tr, unit, buf, in, st)) return;
  c.NUMCVC = in.int4();
  c.NCVCSN = in.int4();
  c.NUMBVC = in.int4();
  c.NBVCSN = in.int4();
  if (!decoded(run, tr, unit, in, st)) return;
  if (!count_record(run, tr, unit, buf, in, st)) return;
  c.NUMIG = in.int4();
  c.NCSRIG = in.int4();
  c.NCSMVC = in.int4();
  if (!decoded(run, tr, unit, in, st)) return;

  if (!position(run, unit, "RVEN", st)) return;
  if (!count_record(run, tr, unit, buf, in, st)) return;
  for (int32_t& v : c.RVEN) v = in.int4();
  if (!decoded(run, tr, unit, in, st)) return;

  if (!position(run, unit, "BPNF", st)) return;
  if (!count_record(run, tr, unit, buf, in, st)) return;
  for (int32_t& v : c.PGFLAG) v = in.int4();
  if (!decoded(run, tr, unit, in, st)) return;
  if (!count_record(run, tr, unit, buf, in, st)) return;
  int32_t* const counts[15] = {&c.NUMCS,  &c.NUMVC,  &c.NUMEQ, &c.NUMFL, &c.NUMST,
                               &c.NUMSS,  &c.NUMRD,  &c.NUMWR, &c.NUMDS, &c.NVCSTN,
                               &c.NEQSTN, &c.NCSSTN, &c.NUMAS, &c.NUMTR, &c.NUMCP};
  for (int32_t* p : counts) *p = in.int4();
  if (!decoded(run, tr, unit, in, st)) return;
  if (!count_record(run, tr, unit, buf, in, st)) return;
  for (int32_t& v : c.BPNF3) v = in.int4();
  if (!decoded(run, tr, unit, in, st)) return;
  if (!count_record(run, tr, unit, buf, in, st)) return;
  in.text(c.INFFIL, 512);
  if (!decoded(run, tr, unit, in, st)) return;
  if (!count_record(run, tr, unit, buf, in, st)) return;
  in.text(c.AXSDAT, 40);
  if (!decoded(run, tr, unit, in, st)) return;

  // Every table is created with these counts: a count no model can have
  // (or a negative one) marks a damaged file.
  struct Limit {
    const int32_t* v;
    int32_t max;
  };
  const Limit limits[] = {
      {&c.NUMCVC, kMaxAuxEntries}, {&c.NCVCSN, kMaxAuxPacked}, {&c.NUMBVC, kMaxAuxEntries},
      {&c.NBVCSN, kMaxAuxPacked},  {&c.NUMIG, kMaxAuxEntries}, {&c.NCSRIG, kMaxAuxPacked},
      {&c.NCSMVC, kMaxAuxPacked},  {&c.NUMCS, kMaxAuxEntries}, {&c.NUMVC, kMaxAuxEntries},
      {&c.NUMEQ, kMaxAuxEntries},  {&c.NUMFL, kMaxAuxFiles},   {&c.NUMST, kMaxAuxEntries},
      {&c.NUMSS, kMaxAuxEntries},  {&c.NUMRD, kMaxAuxEntries}, {&c.NUMWR, kMaxAuxEntries},
      {&c.NUMDS, kMaxAuxEntries},  {&c.NVCSTN, kMaxAuxPacked}, {&c.NEQSTN, kMaxAuxPacked},
      {&c.NCSSTN, kMaxAuxPacked},  {&c.NUMAS, kMaxAuxEntries}, {&c.NUMTR, kMaxAuxEntries},
      {&c.NUMCP, kMaxAuxEntries},
  };
  for (const Limit& l : limits) {
    if (*l.v >= 0 && *l.v <= l.max) continue;
    Status ms;
    KVTO2(run, "\\n \\%\\% The Auxiliary Statement file gives the count %i,",
          "\\n    which must lie between 0 and %i.", " ", " ", *l.v, l.max, ms);
    return tr.fail("E-Auxiliary file count out of range");
  }

  // No complementarity count clears the complementarity flag; the main
  // program keeps second copies of some counts and flags in cells of their own.
  if (c.NUMCP == 0) complement = false;
  c.NUMWR0 = c.NUMWR;
  c.NUMTR0 = c.NUMTR;
  c.NUMIG0 = c.NUMIG;
  c.NUMFL0 = c.NUMFL;
  c.NUMDS0 = c.NUMDS;
  c.NUMAS0 = c.NUMAS;
  c.NUMAS1 = c.NUMAS;
  c.PGF1 = c.PGFLAG[0];
  c.PGF8 = c.PGFLAG[7];
  c.PGF16 = c.PGFLAG[15];
}

void QGRSTI(Run& run, Text caller, int unit, int& setno, int& szcn, int& iscn, int& iecn,
            Status& st) {
  Trace tr(run, "QGRSTI", st);
  const bool qg = eq_fixed(caller, "qg");
  std::vector<unsigned char> buf;
  int back = 0;
  if (qg) {
    const int ios = read_whole(run, unit, buf);
    if (ios != 0) return peek_failure(run, tr, unit, ios, st);
    ++back;
    PayloadIn in(buf);
    in.take(4);
    FixedStr<2> kind;
    in.text(kind, 2);
    if (!in.ok()) return peek_failure(run, tr, unit, kIosRecordShort, st);
    if (!(kind == "st")) return tr.internal("E-Expected ST");
  }
  const int ios = read_whole(run, unit, buf);
  if (ios != 0) return peek_failure(run, tr, unit, ios, st);
  ++back;
  PayloadIn in(buf);
  in.take(4);
  setno = in.int4();
  in.take(12);  // name
  in.int4();    // SZUB0
  in.take(3);   // TYPE, SZST, ELST
  in.int4();    // file
  in.take(4);   // header
  in.int4();    // ISIN
  in.int4();    // IEIN
  szcn = in.int4();
  iscn = in.int4();
  iecn = in.int4();
  if (!in.ok()) return peek_failure(run, tr, unit, kIosRecordShort, st);
  for (int k = 0; k < back; ++k) {
    const int b = rl_backspace(run, unit);
    if (b != 0) return peek_failure(run, tr, unit, b, st);
  }
}

void QGRSSI(Run& run, int unit, bool backspace, int& i1, FixedStr<1>& c1, int& i2, FixedStr<1>& c2,
            Status& st) {
  Trace tr(run, "QGRSSI", st);
  std::vector<unsigned char> buf;
  const int ios = read_whole(run, unit, buf);
  if (ios != 0) return peek_failure(run, tr, unit, ios, st);
  PayloadIn in(buf);
  in.take(4);
  i1 = in.int4();
  in.text(c1, 1);
  i2 = in.int4();
  in.text(c2, 1);
  if (!in.ok()) return peek_failure(run, tr, unit, kIosRecordShort, st);
  if (backspace) {
    const int b = rl_backspace(run, unit);
    if (b != 0) return peek_failure(run, tr, unit, b, st);
  }
}

}  // namespace kv
