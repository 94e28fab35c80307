// Set elements and set mappings on header-array, text and GAMS files.
#include "output/set_writes.hpp"

#include <string>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "output/gams_files.hpp"
#include "output/whole_lines.hpp"

namespace kv {

namespace {

// Writes set element names and set mappings to a unit, taking names, sizes and positions from the
// shared SetTables. QGWSE picks the writer by file form: PUTCV for header arrays, TXWCAR for text
// and QGWSEG for GAMS. QGWASE walks through the sets itself, settles a header that clashes with no
// set's own, and hands the elements to PUTCV. WRMPTX writes a count line and a quoted long name
// before the values of a mapping. The element names sit in one common store, where a set is a
// first position and a size; without an allocated store an empty CStrs takes its place.
CStrs element_store(const SetTables& sets) {
  return sets.STEL != nullptr && sets.STEL->allocated() ? CStrs(sets.STEL->data()) : CStrs();
}

// Gives the long name in quotes and the " ;" that closes the heading; WRMPTX calls it straight
// after its count line in both of its forms.
void quoted_line(Run& run, int unit, Text text, Status& st) {
  KVTOG(run, 'u', unit, " \"%t\" ;", "\\x", "\\x", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
}

}  // namespace

void QGWSE(Run& run, char flform, int unit, int setno, const SetTables& sets, Text header,
           Text lname, Status& st) {
  Trace tr(run, "QGWSE ", st);
  // Only status 'k' gets past this test, so the writers below are not called for a set of another
  // status.
  const char s = sets.status(setno);
  if (s != 'k') return tr.internal(std::string("E-Unexpected STELST ") + s);
  // An empty set may have no place in the element store: nothing is read.
  const int n = sets.size(setno);
  // TXWCAR refuses a start below 1, so an empty set without a place is given position 1. With size
  // 0 and first 0 it gets start 1 and count 0, its last position is 1 + 0 - 1 = 0, and only the
  // count line is written. A set that has elements keeps its own first position, whatever it is.
  const int first = n == 0 && sets.first(setno) < 1 ? 1 : sets.first(setno);
  if (flform == 'h') {
    PUTCV(run, unit, header, element_store(sets), sets.MMEL, first, n, 12, lname, st);
  } else if (flform == 't') {
    TXWCAR(run, unit, element_store(sets).p, 12, sets.MMEL, first, n, 12, st);
  } else if (flform == 'g') {
    QGWSEG(run, unit, setno, sets, st);
  } else {
    return tr.internal("E-Unexpected FLFORM");
  }
}

void TXWCAR(Run& run, int unit, const char* carray, int elen, int mxc, int istart, int nstr,
            int strlen, Status& st) {
  Trace tr(run, "TXWCAR", st);
  // Summed in 64 bits, since start 2147483647 with two strings would end at 2147483648, more than
  // an int holds.
  const long long last = static_cast<long long>(istart) + nstr - 1;
  // The checks form a chain in which a later one runs only while st is clear, so the first failure
  // is the one reported. Nothing is written until all of them have passed.
  TSTLEI(run, 1, strlen, "E 1 110", st);
  if (!st.error()) TSTLEI(run, strlen, elen, "E 1 120", st);
  if (!st.error()) TSTLEI(run, strlen, 2048, "E 1 130", st);
  if (!st.error()) TSTLEI(run, 1, istart, "E 1 140", st);
  if (!st.error()) TSTLEI(run, 0, nstr, "E 1 150", st);
  if (!st.error())
    TSTLEI(run, last > 2147483647LL ? 2147483647 : static_cast<int>(last), mxc, "E 1 160", st);
  if (st.error()) return tr.fail();
  KVTOG(run, 'u', unit, " %i strings length %i ;", "\\x", "\\x", " ", " ", " ", nstr, strlen, 0.0f,
        0.0f, st);
  if (st.error()) return;
  // Each string in full, its trailing blanks included: on a file written
  // directly, as the message engine drops trailing blanks. On the terminal
  // each is a message line like any other, so that the LOG has it too.
  for (int i = 1; i <= nstr; ++i) {
    // The offset counts entries from 0: with istart 3, elen 12 and i 1 it is 24, where the third
    // entry starts. When strlen is less than elen, only the front of the entry is taken.
    const std::string s(carray + static_cast<long long>(istart + i - 2) * elen,
                        static_cast<size_t>(strlen));
    if (unit == 0) {
      KVTOG(run, 'u', 0, "%s", "\\x", "\\x", s, " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (st.error()) return;
      continue;
    }
    // The result is a plain status code, not an entry in st, so a failure has to be reported
    // through KVWERR and then passed on with tr.fail. Lines written before it stay in the file.
    const int ios = fl_write_line(run, unit, s);
    if (ios != 0) {
      KVWERR(run, unit, ios, st);
      return tr.fail();
    }
  }
}

void QGWASE(Run& run, char flform, int unit, int fstpas, int postsim_pass3, const SetTables& sets,
            Status& st) {
  Trace tr(run, "QGWASE", st);
  if (fstpas == 0 && postsim_pass3 == 0)
    return tr.internal("E-Expect FSTPAS or PostsimPass3 to be true here");
  KVTO(run, "\\n (Writing all sets with known elements.)", st);
  if (st.error()) return;
  if (flform != 'h') return tr.internal("E-Unexpected FLFORM");
  // A set number outside the header table yields a blank header, which the loop below treats as a
  // set that needs a numbered one.
  auto elhd = [&](int j) -> Text {
    return sets.STELHD != nullptr && j >= 1 && j <= sets.STELHD->size()
               ? sets.STELHD->flat(j - 1).text()
               : Text("    ");
  };
  auto postsim = [&](int j) {
    return sets.STPOSTSIM != nullptr && j >= 1 && j <= sets.STPOSTSIM->size()
               ? sets.STPOSTSIM->flat(j - 1)
               : ' ';
  };
  const int numst = sets.NUMST;
  for (int is = 1; is <= numst; ++is) {
    if (sets.status(is) != 'k') continue;
    // A nonzero fstpas selects the sets marked 'n', even when postsim_pass3 is set too; otherwise
    // those marked 'y' are taken. A set without a mark reads as ' ' and is left out in both cases.
    if (postsim(is) != (fstpas != 0 ? 'n' : 'y')) continue;
    int n = is;
    int owner = 0;
    FixedStr<4> header;
    auto number_header = [&]() -> bool {
      // The limit keeps the number within the four places of a header; a longer one would make 4 -
      // d.size() wrap round. Number 7 becomes "0007".
      if (n > 9999) {
        KVIWER(run, 1, st);
        tr.fail();
        return false;
      }
      const std::string d = edit_i(n, 0);
      header = std::string(4 - d.size(), '0') + d;
      // A made-up header belongs to no set, so from here on it is compared with the current set's
      // own header as well.
      owner = 0;
      return true;
    };
    if (!trimmed(elhd(is)).empty()) {
      // The set's own header is tried first, and owner keeps its own table entry from counting as
      // a clash.
      header = elhd(is);
      owner = is;
    } else if (!number_header()) {
      return;
    }
    for (int j = 1; j <= numst; ++j) {
      if (j == owner) continue;
      int equal = 0;
      ICCHEQ(header, elhd(j), equal, st);
      if (equal == 1) {
        // Made-up headers are not recorded in STELHD, so the step of numst is what keeps them
        // apart. With 50 sets, set 7 tries 0007, 0057, 0107 and so on, numbers that no other set
        // can reach.
        n += numst;
        if (!number_header()) return;
        j = 0;  // the new header is tried against every set again
      }
    }
    FixedStr<70> lname("Set " + sets.set_name(is).str() + " " +
                       (sets.STLB != nullptr && is <= sets.STLB->size()
                            ? sets.STLB->flat(is - 1).str()
                            : std::string()));
    KVTO1(run, " (Set '%t')", sets.set_name(is), 0, st);
    if (st.error()) return;
    const FixedStr<4> hcopy = header;
    PUTCV(run, unit, hcopy, element_store(sets), sets.MMEL, sets.first(is), sets.size(is), 12,
          lname, st);
    if (st.error()) return;
  }
}

void WRMPTX(Run& run, char wrtp, int unit, Text mpname, int mxv, const int* mpval, int domset,
            int codset, const SetTables& sets, Status& st) {
  Trace tr(run, "WRMPTX", st);
  (void)mxv;
  const int n1 = sets.size(domset), n2 = sets.size(codset);
  // A first position of 1 or more is taken to mean that element names can be read; otherwise the
  // comments fall back on element numbers.
  const bool domnames = sets.first(domset) >= 1;
  const bool codnames = sets.first(codset) >= 1;
  const std::string mp(trimmed(mpname));
  const std::string dom(trimmed(sets.set_name(domset)));
  const std::string cod(trimmed(sets.set_name(codset)));
  const std::string N1 = edit_i(n1, 0), N2 = edit_i(n2, 0);
  FixedStr<70> lname("Mapping " + mp + " from " + dom + "(" + N1 + ") to " + cod + "(" + N2 + ")");
  auto src = [&](int i) { return std::string(trimmed(sets.element(domset, i))); };
  if (wrtp == 'i') {
    KVTOG(run, 'u', unit, "%t", "\\x", "\\x", " " + N1 + " integer longname", " ", " ", 0, 0, 0.0f,
          0.0f, st);
    if (!st.error()) quoted_line(run, unit, lname, st);
    if (st.error()) return;
    for (int i = 1; i <= n1; ++i) {
      const int v = mpval[i - 1];
      FixedStr<20> vt;
      int lv = 0;
      KVPITC(run, v, vt, lv, st);
      if (st.error()) return;
      std::string line(vt.c, static_cast<size_t>(lv));
      // Padding to 10 places lines up the "!" comments: a one-digit value is followed by nine
      // blanks.
      line.resize(10, ' ');
      // This test comes first so that no element beyond the target set is looked up. In this form
      // a bad value is still written, with a warning as its comment, whereas form 'c' stops.
      if (v < 1 || v > n2) {
        line += "! %% Value not in the required range 1 to " + N2;
      } else if (domnames && codnames) {
        line += "! " + src(i) + " maps to " + std::string(trimmed(sets.element(codset, v)));
      } else if (codnames) {
        line += "! Element number " + edit_i(i, 0) + " of set " + dom + " maps to " +
                std::string(trimmed(sets.element(codset, v)));
      } else if (domnames) {
        line += "! " + sets.element(domset, i).str() + " maps to element number " + edit_i(v, 0) +
                " of set " + cod;
      } else {
        line += "! Element number " + edit_i(i, 0) + " of set " + dom + " maps to element number " +
                edit_i(v, 0) + " of set " + cod;
      }
      put_whole_line(run, unit, line, st);
      if (st.error()) return;
    }
  } else if (wrtp == 'c') {
    if (!codnames) return tr.internal("E-Unexpected CODESK for WRTP c");
    // Every value must name an element of the target set.
    for (int i = 1; i <= n1; ++i) {
      const int v = mpval[i - 1];
      // The whole mapping is checked before the heading goes out, so a bad value leaves no partial
      // output. With a target set of 5 elements, both 0 and 6 are refused.
      if (v >= 1 && v <= n2) continue;
      KVTOG(run, 't', 0, "\\n \\%\\% Mapping '%t' takes element %i of set '%t'",
            " to %i, which is not in the required range 1 to %t.", "\\x", mp, dom, N2, i, v, 0.0f,
            0.0f, st);
      if (st.error()) return;
      return tr.fail("E-Mapping value out of range");
    }
    KVTOG(run, 'u', unit, "%t", "\\x", "\\x", " " + N1 + " strings length 12 longname", " ", " ", 0,
          0, 0.0f, 0.0f, st);
    if (!st.error()) quoted_line(run, unit, lname, st);
    if (st.error()) return;
    for (int i = 1; i <= n1; ++i) {
      // The lookup relies on the range check above. The target name is used untrimmed here, unlike
      // the source name from src.
      const std::string t = sets.element(codset, mpval[i - 1]).str();
      std::string line = t + "   ";
      line += domnames ? "! " + src(i) + " maps to " + t
                       : "! Element number " + edit_i(i, 0) + " of set " + dom + " maps to " + t;
      put_whole_line(run, unit, line, st);
      if (st.error()) return;
    }
  } else {
    return tr.internal("E-Unexpected WRTP");
  }
}

}  // namespace kv
