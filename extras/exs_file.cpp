// Records of the EXS file: the tag records and the set, subset and transfer
// groups.
#include "extras/exs_file.hpp"

#include "core/record_layer.hpp"
#include "extras/lookups.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/io_reports.hpp"
#include "modules/set_tables.hpp"

namespace kv {

PayloadOut exs_payload() {
  PayloadOut p;
  p.blanks(4);
  return p;
}

bool exs_write(Run& run, int unit, const PayloadOut& rec, Trace& tr, Status& st) {
  const int ios = rl_write(run, unit, rec.data(), rec.size(), true);
  if (ios == 0) return true;
  KVWERR(run, unit, ios, st);
  tr.fail();
  return false;
}

bool exs_tag(Run& run, int unit, Text kind, Trace& tr, Status& st) {
  PayloadOut p = exs_payload();
  // With the four blanks this makes a six-byte record; carry_out_extras skips four bytes and reads
  // two to choose the executor.
  p.text(kind, 2);
  return exs_write(run, unit, p, tr, st);
}

namespace {

// What a set's two operation codes make of its record: the operation, the
// operands taken from the start and end fields, and the marker.
struct Operation {
  char op = ' ';
  bool operands = false;
  int marker = 0;
};
// Both codes must match the same row: -110 with -110 gives 'u' with operands. Coefficient numbers
// or zeros match none and give the default: blank operation, no operands, marker 0.
Operation operation_of(int iscn, int iecn) {
  struct Row {
    int a, b;
    Operation o;
  };
  static const Row rows[] = {
      {-100, -100, {'c', true, 0}}, {-110, -110, {'u', true, 0}},  {-112, -112, {'u', true, 0}},
      {-120, -120, {'i', true, 0}}, {-130, -130, {'=', true, 0}},  {-140, -140, {'p', true, 0}},
      {-200, -200, {' ', true, 1}}, {-210, -210, {'r', false, 0}},
  };
  for (const Row& r : rows) {
    if (iscn == r.a && iecn == r.b) return r.o;
  }
  return Operation{};
}

}  // namespace

void QBCDST(Run& run, int unit, int setno, char post, const SetRecordFields& f, Status& st) {
  Trace tr(run, "QBCDST", st);
  const RVINC5& t = run.get<RVINC5>();
  // Checked before the tag is written, so a bad number leaves no tag without its set record.
  if (setno < 1 || setno > t.NUMST) return tr.internal("E-Unexpected set number");
  if (!exs_tag(run, unit, "st", tr, st)) return;
  const Operation o = operation_of(f.iscn, f.iecn);
  // The order and widths below are the record's layout: 4 blanks, 11 integers of 4 bytes and 27
  // bytes of text make 75. A field added, dropped or moved here shifts what the executor reads.
  PayloadOut p = exs_payload();
  p.int4(setno);
  p.text(t.STNM(setno), 12);
  p.int4(t.SZUB(setno));
  p.text(Text(&t.STTP(setno), 1), 1);
  p.text(Text(&f.szst, 1), 1);
  p.text(Text(&t.STELST(setno), 1), 1);
  p.int4(f.elfile);
  p.text(f.elhead, 4);
  p.int4(f.isin);
  p.int4(f.iein);
  p.int4(f.szcn);
  p.int4(f.iscn);
  p.int4(f.iecn);
  p.text(f.stem, 6);
  p.text(Text(&o.op, 1), 1);
  // The start and end fields are repeated as operands when the codes name an operation that uses
  // them. With codes -110 and fields 4 and 7 this writes 4 and 7; for 'r', or with no operation,
  // it writes zeros.
  p.int4(o.operands ? f.isin : 0);
  p.int4(o.operands ? f.iein : 0);
  p.int4(o.marker);
  p.text(Text(&post, 1), 1);
  exs_write(run, unit, p, tr, st);
}

void QBCDSS(Run& run, int unit, int ssno, char post, char kind, int elfile, Text elhead,
            int sslimit, Status& st) {
  Trace tr(run, "QBCDSS", st);
  const RVINC5& t = run.get<RVINC5>();
  if (ssno < 1 || ssno > t.NUMSS) return tr.internal("E-Unexpected subset number");
  const int L = t.SSLTSN(ssno), B = t.SSBGSN(ssno);
  // Both numbers index the set tables below, so they are checked before anything is written.
  if (L < 1 || L > t.NUMST || B < 1 || B > t.NUMST) return tr.internal("E-Unexpected set number");
  if (!exs_tag(run, unit, "ss", tr, st)) return;
  {
    // The head record is read on its own by place_map, which needs the subset number and the small
    // set to reserve the map's room before the executor runs.
    PayloadOut p = exs_payload();
    p.int4(ssno);
    p.text(Text(&t.STTP(L), 1), 1);
    p.int4(L);
    p.text(Text(&kind, 1), 1);
    if (!exs_write(run, unit, p, tr, st)) return;
  }
  PayloadOut p = exs_payload();
  if (kind == 'C') {
    // The difference L = B - D lies in B; its record carries the chain of
    // subsets from D up to B.
    if (t.STISCN(L) != -100 || t.STIECN(L) != -100)
      return tr.internal("E-Unexpected STISECN values");
    // STISIN holds the first operand, which must be the big set of this subset; the second, D,
    // comes from STIEIN.
    TSTEQI(run, t.STISIN(L), B, "E 1 765", st);
    if (st.error()) return tr.fail();
    const int D = t.STIEIN(L);
    SubsetPath path(50, "MSSDEC declared locally in QBCDSS");
    int found = 0, level = 0;
    QBSMIS(run, D, B, post == 'n' ? 1 : 0, sslimit, found, level, path, st);
    if (st.error()) return;
    if (!found) return tr.internal("E-Not subset");
    p.int4(B);
    p.int4(D);
    p.int4(level);
    // The chain sits after OFFSET in the path, and level tells the reader how many numbers follow.
    // The record's length varies with it: a level of 2 gives 4 + 12 + 8 + 25 = 49 bytes.
    for (int k = 1; k <= level; ++k) p.int4(path.path[static_cast<size_t>(path.OFFSET + k)]);
    p.text(t.STNM(L), 12);
    p.text(t.STNM(B), 12);
    p.text(Text(&post, 1), 1);
  } else if (t.STTP(L) == 'n' && t.STTP(B) == 'n') {
    // Kind 'n' alone names a file and header. Other kinds write 0 and blanks in their place, which
    // keeps the record at 50 bytes.
    const bool numbers = kind == 'n';
    p.int4(ssno);
    p.int4(L);
    p.int4(B);
    p.text(Text(&kind, 1), 1);
    p.int4(numbers ? elfile : 0);
    p.text(numbers ? elhead : Text(" "), 4);
    p.text(t.STNM(L), 12);
    p.text(t.STNM(B), 12);
    p.text(Text(&post, 1), 1);
  } else if (t.STTP(L) == 'i' && t.STTP(B) == 'i') {
    // The record has room for one STELST, so it can speak for both sets just when they agree.
    if (t.STELST(L) != t.STELST(B)) return tr.internal("E-Expected ELST equal");
    p.int4(ssno);
    p.int4(L);
    p.int4(B);
    p.text(Text(&t.STELST(L), 1), 1);
    p.text(t.STNM(L), 12);
    p.text(t.STNM(B), 12);
    p.text(Text(&post, 1), 1);
  } else {
    return;  // sets of different types: the head record alone
  }
  exs_write(run, unit, p, tr, st);
}

void QBCDTR(Run& run, int unit, int trno, char post, Status& st) {
  Trace tr(run, "QBCDTR", st);
  const RVINC5& t = run.get<RVINC5>();
  if (trno < 1 || trno > t.NUMTR) return tr.internal("E-Unexpected transfer number");
  if (!exs_tag(run, unit, "tr", tr, st)) return;
  PayloadOut p = exs_payload();
  p.text(t.TRHD(trno), 4);
  p.int4(t.TRFLN1(trno));
  // Written with its sign: a value equal to minus TRFLN1 stands for the updated version of that
  // file, as QGPETR tests it.
  p.int4(t.TRFLN2(trno));
  p.text(Text(&post, 1), 1);
  exs_write(run, unit, p, tr, st);
}

}  // namespace kv
