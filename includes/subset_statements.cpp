// SUBSET statements and their maps.
#include "includes/subset_statements.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/record_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "includes/set_elements.hpp"
#include "includes/statement_input.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// The tag record of caller "qg"; nothing for "rv"; any other caller fails.
bool subset_start(Run& run, Text caller, int unit, Trace& tr, Status& st) {
  if (eq_fixed(caller, "qg")) {
    FixedStr<2> kind;
    if (!tag_record(run, unit, kind, ReadReport::Stop, tr, st)) return false;
    if (!(kind == "ss")) {
      tr.internal("E-Expected SS");
      return false;
    }
    return true;
  }
  if (eq_fixed(caller, "rv")) return true;
  tr.internal("E-Unexpected CALLER");
  return false;
}

// Whether a subset statement is carried out on this pass.
bool subset_due(Run& run, char post, bool fstpas) {
  const PassState ps = pass_state(run);
  // A post-simulation subset runs on the second post-simulation pass alone. For the others
  // PRELIMMODE chooses between the preliminary pass and the caller's fstpas, which is used here in
  // place of the fstpas in PassState.
  if (post == 'y') return ps.postsim2;
  return run.get<QGPROGM>().PRELIMMODE ? ps.prelim : fstpas;
}

// The range test comes first because SSZ is indexed by s. An empty set passes; a negative size
// does not.
bool set_number(const RVINC5& t, int s) { return s >= 1 && s <= t.NUMST && t.SSZ(s) >= 0; }

// The record of a subset statement: subset, small and big set, the kind
// of map (or the small set's element source), for a map by numbers the
// file and header, the two names and the post-simulation flag.
struct SubsetRecord {
  int ssno = 0, small = 0, big = 0;
  char kind = ' ';
  int file = 0;
  FixedStr<4> header;
  FixedStr<12> sname, bname;
  char post = ' ';
};

// The order of the reads is the layout of the record, and with_file tells whether the file number
// and header stand between the kind and the names. Items are checked for length once at the end,
// so r must not be used after a false return.
bool read_subset(Run& run, int unit, bool with_file, SubsetRecord& r, Trace& tr, Status& st) {
  std::vector<unsigned char> buf;
  if (!statement_record(run, unit, buf, ReadReport::Stop, tr, st)) return false;
  PayloadIn in(buf);
  FixedStr<1> c;
  in.take(4);
  r.ssno = in.int4();
  r.small = in.int4();
  r.big = in.int4();
  in.text(c, 1);
  r.kind = c[1];
  if (with_file) {
    r.file = in.int4();
    in.text(r.header, 4);
  }
  in.text(r.sname, 12);
  in.text(r.bname, 12);
  in.text(c, 1);
  r.post = c[1];
  if (!in.ok()) {
    record_too_short(run, unit, ReadReport::Stop, tr, st);
    return false;
  }
  if (r.post == 'n' || r.post == 'y') return true;
  tr.internal("E-Unexpected SSPOSTSIM value");
  return false;
}

void subset_message(Run& run, Text small, Text big, Status& st) {
  KVTO2(run, "'%t' as a subset of '%t'", "\\x", small, big, 0, 0, st);
}

}  // namespace

// Reads the statement, and if it is due on this pass fills the subset's stretch of SSMP, either by
// matching element names or from a header of numbers. Entry i of the stretch is the position in
// the big set of the small set's element i.
void QGNISS(Run& run, Text caller, int unit, int ssno, int rdun, int& lfnord, int rdfsno,
            bool fstpas, Status& st) {
  Trace tr(run, "QGNISS", st);
  if (!subset_start(run, caller, unit, tr, st)) return;
  SubsetRecord rec;
  if (!read_subset(run, unit, true, rec, tr, st)) return;
  // This return must come after both records have been read; otherwise a pass that skips the
  // statement would leave the file out of step.
  if (!subset_due(run, rec.post, fstpas)) return;
  subset_message(run, rec.sname, rec.bname, st);
  if (st.error()) return;
  const auto& t = run.get<RVINC5>();
  auto& mp = run.mod<RVINC6>();
  const int small = rec.small, big = rec.big;
  if (rec.ssno != ssno) return tr.internal("E-Unexpected N1");
  if (ssno < 1 || ssno > t.NUMSS || !set_number(t, small) || !set_number(t, big)) {
    return tr.internal("E-Unexpected set or subset number");
  }
  const int ns = t.SSZ(small);
  // The stretch starts at the 1-based SSMPST(ssno), so a start of 11 and 4 elements need DSSMP to
  // reach 14.
  INCPAR(run, t.SSMPST(ssno) - 1 + ns, mp.DSSMP, "DSSMP", st);
  if (st.error()) return;
  const char k = rec.kind;
  // Kind 'f' ends here with the room checked and the map left as it is.
  if (k == 'f') return;
  if (k != 'e' && k != 'n') return tr.internal("E-Unexpected SSTP");
  const int s = t.SSMPST(ssno);
  if (s < 1) return tr.internal("E-Expect SSMPST(SSNO) > 0");
  // The pointer is taken after INCPAR has accepted the size, and it turns the 1-based start into a
  // 0-based address.
  int32_t* map = mp.SSMP.data() + (s - 1);
  if (k == 'e') {
    QGSSEL(run, small, big, ns, map, st);
  } else {
    QGSSEN(run, rec.file, lfnord, rdfsno, rdun, rec.header, ns, t.SSZ(big), ns, map, st);
  }
}

// Finds each element of the small set by name in the big one and stores its 1-based position. For
// the small set b, d and the big set a, b, c, d the map becomes 2, 4. The first name not found
// ends the search with an error, and the entries stored before it remain.
void QGSSEL(Run& run, int small, int big, int dimmap, int32_t* map, Status& st) {
  Trace tr(run, "QGSSEL", st);
  const auto& t = run.get<RVINC5>();
  const auto& el = run.get<RVINC3>();
  const int ns = t.SSZ(small);
  if (dimmap < ns) return tr.fail("E-DIMMAP is too small");
  if (!names_in_store(run, small) || !names_in_store(run, big)) {
    return tr.internal("E-Set without element names");
  }
  // The index is built once for the big set, so the loop does not search all its names for each
  // element.
  const SetNameIndex in_big(run, big);
  for (int i = 1; i <= ns; ++i) {
    const FixedStr<12>& nm = el.STEL(t.ELAD(small) + i - 1);
    const int p = in_big.position(nm);
    if (p > 0) {
      map[i - 1] = p;
      continue;
    }
    KVTO1(run, "\\n Must stop because set '%t' is not", t.STNM(small), 0, st);
    if (!st.error()) KVTO1(run, "  a subset of the set '%t'. This is because", t.STNM(big), 0, st);
    if (!st.error())
      KVTO2(run, "   element '%t' of set '%t' is not", "\\x", nm, t.STNM(small), 0, 0, st);
    if (!st.error()) KVTO1(run, "    an element of set '%t'.", t.STNM(big), 0, st);
    if (st.error()) return;
    const std::string_view sn = t.STNM(small).trim();
    // This adds a hint for a one-element set whose name starts with S@ and goes on after it; the
    // statement fails with or without the hint.
    if (ns == 1 && sn.size() > 2 && eq_fixed_nocase(Text(sn.substr(0, 2)), "S@")) {
      KVTOG(run, 't', 0, " Please note that the set '%t' is probably a set",
            "\\n  introduced by QORDA to handle the quoted element",
            "\\n  \"%t\" in a statement in your QORDA Input file.\\n%t", t.STNM(small), nm,
            "  [See section 4.2.4 of KVD-2.]", 0, 0, 0.0f, 0.0f, st);
      if (st.error()) return;
    }
    return tr.fail("E-Subset declaration not satisfied");
  }
}

// GETIVN reads straight into map, and the numbers are checked there afterwards for shape, count,
// range and repeats. After an error the map may therefore already hold the numbers from the file.
void QGSSEN(Run& run, int fln, int& lfnord, int rdfsno, int rdun, Text header, int ns, int nb,
            int dimmap, int32_t* map, Status& st) {
  Trace tr(run, "QGSSEN", st);
  open_for_reading(run, fln, rdun, lfnord, rdfsno, st);
  if (st.error()) return;
  int d1 = 0, d2 = 0;
  FixedStr<70> longname;
  GETIVN(run, rdun, header, map, dimmap, 1, d1, d2, longname, st);
  if (st.error()) return;
  // A row or a column is accepted as a vector. With ns 5, sizes 5 by 1 and 1 by 5 pass, 5 by 5 is
  // refused here as a matrix, and 1 by 4 fails the count test below.
  if (d1 != 1 && d2 != 1) {
    KVTO2(run, "\\n  At header '%s' expected vector of %i integers but", "\\x", header, " ", ns, 0,
          st);
    if (!st.error()) KVTO2(run, "   found a matrix of size %i by %i.", "\\x", " ", " ", d1, d2, st);
    if (st.error()) return;
    return tr.fail("E-Matrix found when vector expected");
  }
  if (!((d1 == ns && d2 == 1) || (d2 == ns && d1 == 1))) {
    KVTOG(run, 't', 0, "\\n  At header '%s' expected %i integers but found %i.", "\\x", "\\x",
          header, " ", " ", ns, std::max(d1, d2), 0.0f, 0.0f, st);
    if (st.error()) return;
    return tr.fail("E-Size mismatch");
  }
  for (int i = 0; i < ns; ++i) {
    // This test has to precede the search for repeats, which uses the values as indices.
    if (map[i] >= 1 && map[i] <= nb) continue;
    KVTOG(run, 't', 0, "\\n  At header '%s' expected numbers between one and %i",
          "\\n    but one is equal to %i.", "\\x", header, " ", " ", nb, map[i], 0.0f, 0.0f, st);
    if (st.error()) return;
    return tr.fail("E-Value out of range");
  }
  bool increasing = true;
  // Strictly increasing numbers cannot repeat, so the usual case needs no table. An empty or
  // one-element map also counts as increasing.
  for (int i = 1; i < ns; ++i) increasing = increasing && map[i] > map[i - 1];
  if (increasing) return;
  // Values lie within 1 .. nb: the first repeated one in pair order is the
  // first value met again later, found by the last place of each value.
  std::vector<int> last(static_cast<size_t>(nb) + 1, -1);
  for (int i = 0; i < ns; ++i) last[static_cast<size_t>(map[i])] = i;
  for (int i = 0; i < ns; ++i) {
    // For 3, 5, 2, 5, 3 the last places are 4 for value 3 and 3 for value 5. The scan stops at
    // place 0, since 3 comes again at place 4, and reports 3 rather than 5.
    if (last[static_cast<size_t>(map[i])] == i) continue;
    KVTOG(run, 't', 0, "\\n  At header '%s' expected numbers to be distinct,but",
          "\\n   found two equal to %i.", "\\x", header, " ", " ", map[i], 0, 0.0f, 0.0f, st);
    if (st.error()) return;
    return tr.fail("E-Values not distinct");
  }
}

// Handles subsets that need only an offset and no map: element i of the small set is element i +
// SSIOS of the big one. The offset comes from the sets' start positions (kind 'i') or from looking
// up the first element's name (kinds 'f' and '=').
void QGISS(Run& run, Text caller, int unit, int ssno, bool fstpas, Status& st) {
  Trace tr(run, "QGISS ", st);
  if (!subset_start(run, caller, unit, tr, st)) return;
  SubsetRecord rec;
  if (!read_subset(run, unit, false, rec, tr, st)) return;
  if (!subset_due(run, rec.post, fstpas)) return;
  subset_message(run, rec.sname, rec.bname, st);
  if (st.error()) return;
  const int small = rec.small, big = rec.big;
  const FixedStr<12>&sname = rec.sname, &bname = rec.bname;
  if (rec.ssno != ssno) return tr.internal("E-N1 unexpected value");
  auto& t = run.mod<RVINC5>();
  if (ssno < 1 || ssno > t.NUMSS || !set_number(t, small) || !set_number(t, big)) {
    return tr.internal("E-Unexpected set or subset number");
  }
  // This is a reference into the set tables, so an assignment to ios changes SSIOS at once, also
  // when a later check fails.
  int& ios = t.SSIOS(ssno);
  const char k = rec.kind;
  if (k == 'i') {
    ios = t.STIST(small) - t.STIST(big);
    if (t.STIST(small) < t.STIST(big)) {
      // Starts 7 and 5 give offset 2. With 3 elements in the small set the big one needs at least
      // 5, so a size of 4 leads to the message about the last element. The sum is formed in 64
      // bits so that it cannot overflow.
      KVTO2(run, "\\n The first element of '%t' is not in '%t'.", "\\x", sname, bname, 0, 0, st);
    } else if (int64_t{t.SSZ(big)} < int64_t{t.SSZ(small)} + ios) {
      KVTO2(run, "\\n The last element of '%t' is not in '%t'.", "\\x", sname, bname, 0, 0, st);
    } else {
      return;
    }
    if (st.error()) return;
    return tr.fail("E-Not a subset");
  }
  if (k == 'f' || k == '=') {
    // The small set must have an element, because the name at its address is read next.
    if (!names_in_store(run, small) || !names_in_store(run, big) || t.SSZ(small) < 1) {
      return tr.internal("E-Element not found");
    }
    const int p = element_position(run, big, run.get<RVINC3>().STEL(t.ELAD(small)));
    if (p == 0) return tr.internal("E-Element not found");
    // Positions count from 1 and offsets from 0: a first element found at position 3 gives offset
    // 2.
    ios = p - 1;
    return;
  }
  tr.internal("E-Unexpected ELST:" + std::string(1, k));
}

namespace {

// The map of a complement subset, with the chain of subsets in IWORK.
void complement_map(Run& run, int a, int b, int n, int ssno, int smallno, Trace& tr, Status& st) {
  const auto& t = run.get<RVINC5>();
  auto& mp = run.mod<RVINC6>();
  const auto& w = run.get<KVIWK>();
  // The chain of n subset numbers must fit in IWORK before the loop below reads it.
  INCPAR(run, n, w.DIWORK, "DSSMAP", st);
  if (st.error()) return;
  if (ssno < 1 || ssno > t.NUMSS || !set_number(t, smallno) || !set_number(t, a) ||
      !set_number(t, b)) {
    return tr.internal("E-Unexpected set or subset number");
  }
  const int s = t.SSMPST(ssno);
  const int nsmall = t.SSZ(smallno);
  INCPAR(run, s - 1 + nsmall, mp.DSSMP, "DSSMP", st);
  if (st.error()) return;
  // A missing start is accepted only for an empty complement, which stores nothing.
  if (s < 1 && nsmall > 0) return tr.internal("E-Expect SSMPST(SSNO) > 0");
  // Carry each element of A up the chain to its position in B.
  const int nb = t.SSZ(b);
  // One flag for each element of B, with index 0 unused. If B has 5 elements and A maps to 2 and
  // 4, the flags left clear are 1, 3 and 5, and these become the complement's map.
  std::vector<char> covered(static_cast<size_t>(nb) + 1, 0);
  for (int j = 1; j <= t.SSZ(a); ++j) {
    // With n 0 the chain is empty and A's own positions are taken as positions in B.
    int64_t x = j;
    for (int k = 1; k <= n; ++k) {
      const int sk = w.IWORK(k);
      // The tests run in this order because each guards the next: sk must be valid before
      // SSMPST(sk) is read, and the entry must lie within DSSMP before SSMP is. Keeping x in 64
      // bits stops the sum from overflowing.
      if (x < 1 || sk < 1 || sk > t.NUMSS || t.SSMPST(sk) < 1 || t.SSMPST(sk) - 1 + x > mp.DSSMP) {
        return tr.internal("E-Unexpected subset chain");
      }
      x = mp.SSMP(t.SSMPST(sk) - 1 + x);
    }
    if (x < 1 || x > nb) return tr.internal("E-Unexpected subset chain");
    covered[static_cast<size_t>(x)] = 1;
  }
  int count = 0;
  for (int i = 1; i <= nb; ++i) {
    if (covered[static_cast<size_t>(i)]) continue;
    // Storing stops at nsmall, but counting goes on, so a surplus cannot run into the next stretch
    // and still shows up in the comparison below. The loop runs upwards, which leaves the map in
    // increasing order.
    if (count < nsmall) mp.SSMP(s + count) = i;
    ++count;
  }
  // The small set must have exactly as many elements as B has uncovered ones, whether the
  // difference is a surplus or a shortfall.
  TSTEQI(run, count, nsmall, "E 1 100", st);
  if (st.error()) tr.fail();
}

}  // namespace

// Builds the map of a complement subset: the elements of B that A does not reach. The record is
// read twice, first for the chain length n that sizes the work array, then for the chain itself
// and the names.
void QGSSC(Run& run, Text caller, int unit, bool fstpas, int ssno, int smallno, Status& st) {
  Trace tr(run, "QGSSC ", st);
  if (!subset_start(run, caller, unit, tr, st)) return;
  std::vector<unsigned char> buf;
  if (!statement_record(run, unit, buf, ReadReport::Stop, tr, st)) return;
  PayloadIn in(buf);
  in.take(4);
  // The big set B stands before A in the record.
  const int b = in.int4();
  const int a = in.int4();
  const int n = in.int4();
  // The chain must fit in the bytes that are left, four for each number, so n 3 needs 12. This
  // bounds n before it is used as an allocation size, and the 64-bit product cannot overflow.
  if (!in.ok() || n < 0 || int64_t{n} * 4 > static_cast<int64_t>(in.left())) {
    return record_too_short(run, unit, ReadReport::Stop, tr, st);
  }
  auto& w = run.mod<KVIWK>();
  KVAIW(run, n, st);
  if (st.error()) return;
  // The work array lives for this call only, whatever way it ends.
  auto body = [&] {
    // Stepping back one record makes the next read return the same record, and the file then
    // stands behind it, as it must also on a pass that skips the statement.
    if (rl_backspace(run, unit) != 0) return record_too_short(run, unit, ReadReport::Stop, tr, st);
    // The record again, now with the chain and the names.
    if (!statement_record(run, unit, buf, ReadReport::Stop, tr, st)) return;
    PayloadIn again(buf);
    // Sixteen bytes are the four leading characters and the three integers already known.
    again.take(16);
    // The limit keeps the stores inside IWORK even if its size is not n; that mismatch is reported
    // after the names.
    for (int k = 1; k <= std::min(n, w.DIWORK); ++k) w.IWORK(k) = again.int4();
    FixedStr<12> sname, bname;
    again.text(sname, 12);
    again.text(bname, 12);
    if (!again.ok()) return record_too_short(run, unit, ReadReport::Stop, tr, st);
    if (n != w.DIWORK) return tr.internal("E-NSSMAP problem");
    // The record carries no post-simulation flag, so the rule for ordinary subsets is applied.
    if (!subset_due(run, 'n', fstpas)) return;
    subset_message(run, sname, bname, st);
    if (st.error()) return;
    complement_map(run, a, b, n, ssno, smallno, tr, st);
  };
  body();
  if (st.error()) {
    // After a failure the array is released under a separate status, so that the first error stays
    // in st. On the normal path an error of the release itself is passed on.
    Status own;
    KVDIW(run, own);
  } else {
    KVDIW(run, st);
  }
}

}  // namespace kv
