// Set and element information of an "RE" array: the set-and-element record
// (first half) and the element-name arrays after it (second half), read or
// skipped.
#include <cstring>
#include <string>
#include <vector>

#include "core/le_bytes.hpp"
#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {
namespace {

// Argument map, element positions and names stored (mode 'B') or counted
// (mode 'T'). Returns false after a reported failure.
bool common_pass(Run& run, int unit, const int sizes[7], char mode, HaSetInfo& si, HaSetWork& w,
                 NameStore el, int64_t& n, int& ecount, Trace& tr, Status& st) {
  // n is the number of names placed so far, so the next one goes to n + 1. Take three arguments: k
  // over a set of size 3, e, then k over the same set. Mode 'B' gives elpos 1, 4, 1 and argmap 1,
  // 2, 1, and ends with n = 4 and ecount = 1.
  n = 0;
  ecount = 0;
  const bool b = mode == 'B';
  for (int i = 0; i < si.nargs; ++i) {
    si.argmap[i] = i + 1;
    const char c = si.status[i];
    if (c == 'k') {
      int j = -1;
      // The search stops at the earliest match, so j is the argument whose names were read, not
      // itself a repeat.
      for (int q = 0; q < i; ++q)
        if (si.status[q] == 'k' && eq_fixed_nocase(si.sets[q], si.sets[i])) {
          j = q;
          break;
        }
      if (j < 0) {
        int64_t cnt = sizes[i];
        // Only mode 'B' reads the file and touches el. In mode 'T' cnt stays equal to sizes[i], so
        // the comparison below cannot fail there.
        if (b) {
          si.elpos[i] = static_cast<int>(n + 1);
          int got = 0;
          XMRCBD(run, unit, el.cap, el.capname, el.names, static_cast<int>(n + 1), 12, got,
                 ha::kBlanks4, st);
          if (st.error()) return false;
          cnt = got;
          if (w.nread < 7) w.counts[w.nread] = got;
          ++w.nread;
        }
        if (cnt != sizes[i])
          return ha::damaged(run, unit,
                             "argument " + std::to_string(i + 1) + " has " + std::to_string(cnt) +
                                 " element names where its size is " + std::to_string(sizes[i]) +
                                 ".",
                             "E-Size problem", tr);
        n += cnt;
      } else {
        // In mode 'T' a repeated set keeps its own number in argmap; the shared number and
        // position are entered only in mode 'B'.
        if (b) {
          si.argmap[i] = j + 1;
          si.elpos[i] = si.elpos[j];
        }
        // Compared in both modes, so a mismatch is reported in the first half, before any element
        // names are read.
        if (sizes[j] != sizes[i])
          return ha::damaged(run, unit,
                             "arguments " + std::to_string(j + 1) + " and " +
                                 std::to_string(i + 1) + " are over the set '" +
                                 std::string(trimmed(si.sets[i])) + "' but have the sizes " +
                                 std::to_string(sizes[j]) + " and " + std::to_string(sizes[i]) +
                                 ".",
                             "E-Size problem", tr);
      }
    } else if (c == 'e') {
      ++ecount;
      ++n;
      if (b) {
        if (!ha::room_for(run, unit, n, el.cap, el.capname, tr)) return false;
        if (ecount > 7) {
          tr.internal("E-NELTRD problem");
          return false;
        }
        // Single elements are taken from ellist in argument order: the second e argument gets
        // ellist[1].
        assign_fixed(el.names.at(n), el.names.elen, w.ellist[ecount - 1]);
        si.elpos[i] = static_cast<int>(n);
      }
    } else if (c == 'u') {
      // This argument takes no names, so n stays as it is; 0 cannot be mistaken for a position, as
      // those start at 1.
      if (b) si.elpos[i] = 0;
    } else {
      FixedStr<70> m("E-Unexpected RDELST ");
      m[21] = c;
      return ha::damaged(run, unit,
                         "argument " + std::to_string(i + 1) + " has the status letter '" +
                             std::string(1, c) + "' where k, e or u is due.",
                         m, tr);
    }
  }
  for (int i = si.nargs; i < 7; ++i) si.argmap[i] = 0;
  return true;
}

}  // namespace

// Runs in two steps on the same si and w. 'T' or 't' reads the set record and must come first,
// because 'B' or 'b' then works from what it left in w. 'B' needs a preceding 'T', which fills si
// and tpstel; 'b' needs only nelarrays, which both first steps set.
void RDHSE(Run& run, int unit, const int sizes[7], char mode, HaSetInfo& si, HaSetWork& w,
           int ddset, NameStore el, Status& st) {
  Trace tr(run, "RDHSE", st);
  if (mode == 't') {
    // The first 8 bytes are enough for a later skip: 4 that are passed over, then the number of
    // name arrays. si is left untouched.
    unsigned char b[8];
    const int ios = ha::read_prefix(run, unit, b, 8);
    if (ios != 0) return ha::read_report(run, unit, ios, 's', tr, st);
    w.nelarrays = get_int4(b + 4);
    return;
  }
  if (mode == 'b') {
    if (w.nelarrays >= 1) {
      SKARB(run, unit, w.nelarrays, ha::kBlanks4, st);
    }
    return;
  }
  if (mode != 'T' && mode != 'B') return tr.internal("E-Unexpected HMTORD");
  // The code below fills slots of si up to index 6 whatever the number of arguments, so a smaller
  // ddset is refused first.
  if (ddset < 7) return tr.internal("E-DDSET problem");
  if (mode == 'T') {
    std::vector<unsigned char> buf;
    int ios = ha::read_record(run, unit, buf);
    if (ios != 0) return ha::read_report(run, unit, ios, 's', tr, st);
    PayloadIn in(buf);
    // The fields are taken strictly in sequence, and the place of everything after the set names
    // depends on the argument count.
    in.take(4);
    w.nelarrays = in.int4();
    si.dimsmatch = in.logical() ? 1 : 0;
    const int a = in.int4();
    in.text(si.coeff, 12);
    si.setknown = in.logical() ? 1 : 0;
    // A count beyond 7 is refused below; read what the record holds of it.
    const int ar = a < 0 ? 0 : a;
    for (int i = 0; i < 7; ++i) si.sets[i].blank(), si.status[i] = ' ';
    // Entries past the seventh are still taken from the record but not stored, so that the fields
    // after them are read from the right place. Testing in.ok() ends the loop early when a huge
    // count outruns the record.
    for (int i = 0; i < ar && in.ok(); ++i) {
      FixedStr<12> t;
      in.text(t, 12);
      if (i < 7) si.sets[i] = t;
    }
    for (int i = 0; i < ar && in.ok(); ++i) {
      const unsigned char* c = in.take(1);
      if (c && i < 7) si.status[i] = static_cast<char>(*c);
    }
    for (int i = 0; i < ar && in.ok(); ++i) {
      const int v = in.int4();
      if (i < 7) si.argpos[i] = v;
    }
    const int e = in.int4();
    const int er = e < 0 ? 0 : e;
    for (int i = 0; i < 7; ++i) w.ellist[i].blank();
    for (int i = 0; i < er && in.ok(); ++i) {
      FixedStr<12> t;
      in.text(t, 12);
      if (i < 7) w.ellist[i] = t;
    }
    // Tested before the counts are judged: a count of 9 with all its entries present reaches the
    // range check below, while one that outruns the record is reported as a short record.
    if (!in.ok()) return ha::read_report(run, unit, ha::short_record_ios(), 's', tr, st);
    if (a > 7 || a < 0) {
      ha::damaged(
          run, unit,
          "its set information gives " + std::to_string(a) + " arguments (0 to 7 are allowed).",
          "E-ACDIM problem", tr);
      return;
    }
    // Arguments that match the dimensions leave none of size above 1.
    for (int i = a; i < 7 && si.dimsmatch; ++i)
      if (sizes[i] > 1) {
        ha::damaged(run, unit,
                    "its set information gives " + std::to_string(a) +
                        " arguments, yet dimension " + std::to_string(i + 1) + " has the size " +
                        std::to_string(sizes[i]) + ".",
                    "E-ACDIM problem", tr);
        return;
      }
    // Set only once a is known to be 0 to 7, since common_pass indexes its arrays up to nargs.
    si.nargs = a;
    for (int i = a; i < 7; ++i) {
      si.sets[i].blank();
      si.status[i] = ' ';
    }
    if (e > 7 || e < 0) {
      ha::damaged(run, unit,
                  "its set information gives " + std::to_string(e) +
                      " single elements (0 to 7 are allowed).",
                  "E-NELTRD problem", tr);
      return;
    }
    w.nelnames = e;
    // A trial pass without reading names: it checks the status letters and repeated sizes, and its
    // total becomes tpstel. The empty name store does no harm because mode 'T' never uses it.
    if (si.setknown) {
      for (int i = a; i < 7; ++i) si.argpos[i] = 0;
      int64_t n = 0;
      int ec = 0;
      if (!common_pass(run, unit, sizes, 'T', si, w, NameStore{Strs(), 1, "MMEL"}, n, ec, tr, st))
        return;
      w.tpstel = static_cast<int>(n);
    }
    return;
  }
  // Mode 'B'.
  w.nread = 0;
  if (si.setknown) {
    int64_t n = 0;
    int ec = 0;
    if (!common_pass(run, unit, sizes, 'B', si, w, el, n, ec, tr, st)) return;
    // Every name count read was held to its entry in sizes, so both passes reach the same total
    // unless si or sizes changed between the calls.
    if (n != w.tpstel) return tr.internal("E-TPSTEL problem");
    // The counts come from the file: where they disagree with what its
    // records hold, the file is damaged.
    if (w.nread != w.nelarrays) {
      ha::damaged(run, unit,
                  "its set information gives " + std::to_string(w.nelarrays) +
                      " arrays of element names, yet " + std::to_string(w.nread) + " follow.",
                  "E 1 160", tr);
      return;
    }
    // Counts e arguments only; the names of whole sets are covered by the check on arrays above.
    if (w.nelnames != ec) {
      ha::damaged(run, unit,
                  "its set information gives " + std::to_string(w.nelnames) +
                      " single elements, yet its arguments take " + std::to_string(ec) + ".",
                  "E 1 170", tr);
      return;
    }
  } else {
    // With unknown sets common_pass is not run and no name array is read, so the record must
    // announce neither arrays nor single elements.
    if (w.nelarrays != 0) {
      ha::damaged(run, unit,
                  "its set information gives " + std::to_string(w.nelarrays) +
                      " arrays of element names for sets it does not know.",
                  "E 1 160", tr);
      return;
    }
    if (w.nelnames != 0) {
      ha::damaged(run, unit,
                  "its set information gives " + std::to_string(w.nelnames) +
                      " single elements for sets it does not know.",
                  "E 1 170", tr);
      return;
    }
  }
}

void RDHSET(Run& run, int unit, const int sizes[7], int request, HaSetInfo& si, HaSetWork& w,
            int ddset, Status& st) {
  Trace tr(run, "RDHSET", st);
  // A zero request reads just the array count, leaving si unset; RDHSEB should then get a zero
  // request too.
  RDHSE(run, unit, sizes, request ? 'T' : 't', si, w, ddset, NameStore{Strs(), 1, "MMEL"}, st);
}

void RDHSEB(Run& run, int unit, const int sizes[7], int request, HaSetInfo& si, HaSetWork& w,
            int ddset, NameStore el, Status& st) {
  Trace tr(run, "RDHSEB", st);
  // A zero request moves past the name arrays without storing them, so el is not used.
  RDHSE(run, unit, sizes, request ? 'B' : 'b', si, w, ddset, el, st);
}

}  // namespace kv
