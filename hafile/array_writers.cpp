// Array writers: one complete array (header record, array-definition record,
// set and element information for "RE", data records) at the file's
// current position.
#include <algorithm>
#include <vector>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {
namespace {

// Sends a record holding just the four-character header and returns what ha::put returns. Callers
// stop on false and rely on ha::put having dealt with tr and st, since they add no error of their
// own.
bool write_header(Run& run, int unit, Text header, Trace& tr, Status& st) {
  PayloadOut o;
  o.text(header, 4);
  return ha::put(run, unit, o, true, tr, st);
}

// Fills in the first ndim sizes only; the others keep the ArrayDef defaults. The storage word is
// "FULL" for every array written here, whatever its values.
bool write_def(Run& run, int unit, Text type, Text longname, int ndim, const int* sizes, Trace& tr,
               Status& st) {
  ArrayDef d;
  d.type = type;
  d.storage = "FULL";
  d.longname = longname;
  d.ndim = ndim;
  for (int i = 0; i < ndim; ++i) d.sizes[i] = sizes[i];
  PayloadOut o;
  encode_array_def(o, d);
  return ha::put(run, unit, o, true, tr, st);
}

// The echo line; a failed message is the routine's error.
void echo2(Run& run, Text header, Text first, int a, int b, Status& st) {
  if (ha::is_xx(header)) return;
  if (!ha::echo_on(run)) return;
  // The message runs on a copy of st, and the copy is taken over only when it holds an error, so
  // any lesser change made by the message does not reach the caller.
  Status ms = st;
  KVTO2(run, first, " written. Header '%s')", header, " ", a, b, ms);
  if (ms.error()) st = ms;
}

// Header check, header record and array-definition record of a
// two-dimensional array.
bool begin_2d(Run& run, int unit, Text header, Text type, Text longname, int n1, int n2, Trace& tr,
              Status& st) {
  FixedStr<70> ln;
  // The check comes before the first record, so a refused header or long name leaves nothing
  // written. The definition record gets the long name from ln, the checked copy, not from
  // longname.
  CKHLN(run, header, longname, ln.c, 70, st);
  if (st.error()) return false;
  if (!write_header(run, unit, header, tr, st)) return false;
  const int sz[2] = {n1, n2};
  return write_def(run, unit, type, ln, 2, sz, tr, st);
}

// A two-dimensional array: header and definition records, the data
// records by write(capacity), then the echo line.
template <class Write>
void put_2d(Run& run, int unit, Text header, bool real, Text longname, int n1, int n2, Text name,
            Write write, Status& st) {
  Trace tr(run, name, st);
  const int cap = real ? ha_mmrlr(run) : ha_mmrli(run);
  if (!begin_2d(run, unit, header, real ? "2R" : "2I", longname, n1, n2, tr, st)) return;
  // The callers' lambdas capture the same st by reference, which is why it can be tested right
  // after this call and why the echo line appears only once the data records have succeeded.
  write(cap);
  if (st.error()) return;
  // The parenthesis opened here is closed by the second half of the message in echo2, so the two
  // texts must be changed together.
  const Text what = real ? "  (Real matrix with %i rows and %i columns"
                         : "  (Integer matrix with %i rows and %i columns";
  echo2(run, header, what, n1, n2, st);
}

}  // namespace

void PUTCV(Run& run, int unit, Text header, CStrs strs, int dcount, int first, int n, int used,
           Text longname, Status& st) {
  Trace tr(run, "PUTCV", st);
  const int cap = ha_mmrlch(run);
  FixedStr<70> ln;
  CKHLN(run, header, longname, ln.c, 70, st);
  if (st.error()) return;
  // The test has already failed at this point; TSTLEI is called to report the two values under its
  // label, and the same holds for the upper bound below.
  if (used < 1) {
    TSTLEI(run, 1, used, "E 1 110", st);
    return tr.fail();
  }
  if (used > strs.elen) {
    TSTLEI(run, used, strs.elen, "E 1 120", st);
    return tr.fail();
  }
  if (!write_header(run, unit, header, tr, st)) return;
  // The array is recorded as n strings by used characters, so used may be shorter than the table's
  // own string length but not longer.
  const int sz[2] = {n, used};
  if (!write_def(run, unit, "1C", ln, 2, sz, tr, st)) return;
  XMPWCB(run, unit, dcount, strs, first, n, used, cap, ha::kBlanks4, st);
  if (st.error()) return;
  echo2(run, header, "  (%i character strings, each of length %i", n, used, st);
}

void PUTIV(Run& run, int unit, Text header, const int32_t* store, int dsize, int first, int n1,
           int n2, Text longname, Status& st) {
  put_2d(
      run, unit, header, false, longname, n1, n2, "PUTIV",
      [&](int cap) { XW1I2B(run, unit, dsize, store, first, n1, n2, cap, ha::kBlanks4, st); }, st);
}

void PUTRV(Run& run, int unit, Text header, const float* store, int dsize, int first, int n1,
           int n2, Text longname, Status& st) {
  put_2d(
      run, unit, header, true, longname, n1, n2, "PUTRV",
      [&](int cap) { XW1R2B(run, unit, dsize, store, first, n1, n2, cap, ha::kBlanks4, st); }, st);
}

void PUTIS(Run& run, int unit, Text header, const int32_t* store, int d1, int d2, int i0, int j0,
           int n1, int n2, Text longname, Status& st) {
  put_2d(
      run, unit, header, false, longname, n1, n2, "PUTIS",
      [&](int cap) { XW2I2B(run, unit, d1, d2, store, i0, j0, n1, n2, cap, ha::kBlanks4, st); },
      st);
}

void PUTRS(Run& run, int unit, Text header, const float* store, int d1, int d2, int i0, int j0,
           int n1, int n2, Text longname, Status& st) {
  put_2d(
      run, unit, header, true, longname, n1, n2, "PUTRS",
      [&](int cap) { XW2R2B(run, unit, d1, d2, store, i0, j0, n1, n2, cap, ha::kBlanks4, st); },
      st);
}

void PUTIM(Run& run, int unit, Text header, const int32_t* store, int d1, int d2, int n1, int n2,
           Text longname, Status& st) {
  Trace tr(run, "PUTIM", st);
  PUTIS(run, unit, header, store, d1, d2, 1, 1, n1, n2, longname, st);
}

void PUTRM(Run& run, int unit, Text header, const float* store, int d1, int d2, int n1, int n2,
           Text longname, Status& st) {
  Trace tr(run, "PUTRM", st);
  PUTRS(run, unit, header, store, d1, d2, 1, 1, n1, n2, longname, st);
}

void PUTCSHA(Run& run, Text longtext, int unit, Text header, Text longname, int piece, Status& st) {
  Trace tr(run, "PUTCSHA", st);
  const int l = QBSLL(longtext);
  if (piece < 1) return tr.internal("E-Unexpected piece length");
  // Rounds up to whole pieces: l = 25 with piece = 10 gives 24 / 10 + 1 = 3, covering characters
  // 1-10, 11-20 and 21-25. With l = 0 and the same piece, n is still 1.
  const int n = (l - 1) / piece + 1;
  // The limit matches the ten slots allocated below and the table size of 10 given to PUTCV; all
  // three must change together.
  if (n > 10) return tr.internal("E-LocalMaxNumStrings is too small");
  if (piece > 1024 && l > 1024) return tr.internal("E-LocalMaxLen is too small");
  std::vector<FixedStr<1024>> slots(10);
  for (int i = 1; i <= n; ++i) {
    const int a = (i - 1) * piece + 1;
    const int b = std::min(i * piece, l);
    slots[i - 1] = longtext.sub(a, b);
  }
  PUTCV(run, unit, header, CStrs(slots), 10, 1, n, piece, longname, st);
}

// With setinfo zero the type is "RL" and the data records follow the definition directly.
// Otherwise it is "RE", and the set and element record and then the element names come between
// them.
void PUT7RE(Run& run, int unit, Text header, const float* store, Section7 sec, int setinfo,
            const HaSetInfo& si, int eltabsize, CStrs eltab, Text longname, int reccap, int echo,
            Status& st) {
  Trace tr(run, "PUT7RE", st);
  const int* const n = sec.n;
  FixedStr<70> ln;
  CKHLN(run, header, longname, ln.c, 70, st);
  if (st.error()) return;
  if (!write_header(run, unit, header, tr, st)) return;
  const bool re = setinfo != 0;
  if (!write_def(run, unit, re ? "RE" : "RL", ln, 7, n, tr, st)) return;
  if (re) {
    const int a = si.nargs;
    if (a < 0 || a > 7) return tr.internal("E-Unexpected ACDIM");
    // Dimensions beyond the arguments must then have size 1 or less: with two arguments, sizes 3,
    // 2, 1, 1, 1, 1, 1 pass, while a third size of 4 is refused.
    if (si.dimsmatch) {
      for (int i = a; i < 7; ++i)
        if (n[i] > 1) return tr.internal("E-ACDIM,ARDIM problem");
    }
    SetElementRec r;
    r.dimsmatch = si.dimsmatch != 0;
    r.nargs = a;
    r.coeff = si.coeff;
    r.setknown = si.setknown != 0;
    // Marks the arguments whose element names get an array of their own. The count has to be
    // settled in this first pass because it goes into the record written ahead of those arrays.
    bool own[7] = {};
    if (si.setknown) {
      for (int i = 0; i < a; ++i) {
        const char c = si.status[i];
        if (c == 'k') {
          own[i] = true;
          // A known set used twice has its names written once, for its first known argument: COM,
          // REG, REG gives true, true, false and two arrays.
          for (int j = 0; j < i; ++j)
            if (si.status[j] == 'k' && eq_fixed_nocase(si.sets[j], si.sets[i])) own[i] = false;
          if (own[i]) ++r.nelarrays;
        } else if (c == 'e') {
          // A single element needs no array; its name goes into the set and element record itself.
          // The position counts from 1.
          const int q = si.elpos[i];
          if (q < 1 || q > eltabsize) return tr.internal("E-Unexpected ELAD");
          r.elnames[r.nelnames++] = Text(eltab.at(q), eltab.elen);
        } else if (c != 'u') {
          FixedStr<70> m("E-Unexpected STELST ");
          // Positions count from 1, so this puts the status letter just after the twenty
          // characters of the message.
          m[21] = c;
          return tr.internal(m);
        }
      }
    }
    for (int i = 0; i < a; ++i) {
      r.sets[i] = si.sets[i];
      r.status[i] = si.status[i];
      r.argpos[i] = si.argpos[i];
    }
    PayloadOut o;
    encode_set_element(o, r);
    if (!ha::put(run, unit, o, false, tr, st)) return;
    const int cap = ha_mmrlch(run);
    int written = 0;
    for (int i = 0; i < a && si.setknown; ++i) {
      if (!own[i]) continue;
      const int q = si.elpos[i];
      const int ni = n[i];
      // The sum is widened so that it cannot overflow an int. With eltabsize 5 and q 3, three
      // names end at 5 and pass, while four would end at 6 and fail.
      if (ni > 0 && (q < 1 || int64_t(q) + ni - 1 > eltabsize))
        return tr.internal("E-Unexpected ELAD");
      if (ni > 0 && eltab.elen == 12) {
        // The names as they lie in the table.
        XMPWCB(run, unit, eltabsize, eltab, q, ni, 12, cap, ha::kBlanks4, st);
      } else {
        // Names of another length are first copied into 12-character slots. An empty set also
        // comes this way, and the minimum of one slot keeps the table from being empty.
        std::vector<FixedStr<12>> names(static_cast<size_t>(std::max(ni, 1)));
        for (int e = 0; e < ni; ++e)
          names[static_cast<size_t>(e)] = Text(eltab.at(q + e), eltab.elen);
        XMPWCB(run, unit, std::max(ni, 1), CStrs(names), 1, ni, 12, cap, ha::kBlanks4, st);
      }
      if (st.error()) return;
      ++written;
    }
    // Both passes must agree, since a reader is told nelarrays before it meets the arrays.
    if (written != r.nelarrays) {
      TSTEQI(run, written, r.nelarrays, "E 1 160", st);
      return tr.fail();
    }
  }
  WR7RM(run, unit, "seq", ha::kBlanks4, 0, store, sec, reccap, st);
  if (st.error()) return;
  if (echo != 0) {
    Status es = st;
    RPRWHS(run, "w", "r", 7, n, true, header, 78, es);
    if (es.error()) st = es;
  }
}

void PUT7R(Run& run, int unit, Text header, const float* store, Section7 sec, Text longname,
           int reccap, int echo, Status& st) {
  Trace tr(run, "PUT7R", st);
  // Only a placeholder: PUT7RE does not look at the set information or the element table when
  // setinfo is 0.
  HaSetInfo none;
  PUT7RE(run, unit, header, store, sec, 0, none, 0, CStrs(), longname, reccap, echo, st);
}

}  // namespace kv
