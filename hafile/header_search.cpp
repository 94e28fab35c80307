// Header search and positioning: wrap-around searches from the current
// position, the header and long-name check made before every write, and
// the type and sizes of an array found without reading its data.
#include <cstring>
#include <string>
#include <vector>

#include "core/record_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/warning_counter.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {
namespace {

// Outcome of one search: found, not found (file rewound unless noted), or
// a failed read (reported, status set).
enum class Search { Found, Absent, Failed };

// Compares the first n bytes of each record with match(); pass 1 from the
// current position, pass 2 from the start. rewind_at_end: rewind after
// pass 2. before_report: called before a read error is reported. key: for
// n 4, the header, which every match equals apart from letter case; the
// record layer's index then finds the records of that header without
// reading, and the records are read one by one only where the index
// cannot tell or a read fails.
template <class Match, class Before>
Search wrap_search(Run& run, int unit, int n, unsigned char* buf, Match match, bool rewind_at_end,
                   Trace& tr, Before before, Status& st, const char* key) {
  const ha::Seeking seeking(run, unit, Text(key, n));
  // Pass 2 runs to the end of the file, not just to the starting point, so a search for an absent
  // header covers the records after that point twice.
  for (int pass = 1; pass <= 2; ++pass) {
    RlFind f = RlFind::Unknown;
    if (n == 4 && key != nullptr) {
      // The callback is a lambda without captures, so the match object travels as a void pointer
      // and is cast back inside. match() looks at buf, which is why the index search is given the
      // same buffer.
      f = rl_find4(
          run, unit, key, buf, [](void* m) { return (*static_cast<Match*>(m))(); }, &match);
    }
    if (f == RlFind::Found) {
      ha::note_found(run, unit, buf);
      return Search::Found;
    }
    // f does not change inside the loop: End skips the reading altogether, and any other value
    // reads records until a match, the end of the file or an error.
    for (; f != RlFind::End;) {
      const int ios = ha::read_prefix(run, unit, buf, n);
      if (ios == -1) break;
      if (ios != 0) {
        // Called first so that the caller's own line, such as the header text from search_exact,
        // comes out ahead of the read report.
        before();
        ha::read_report(run, unit, ios, 'k', tr, st);
        return Search::Failed;
      }
      if (match()) {
        // note_found receives the buffer without a length, so it is called only when at least four
        // bytes were asked for.
        if (n >= 4) ha::note_found(run, unit, buf);
        return Search::Found;
      }
    }
    // The rewind after pass 1 is needed in every case, since pass 2 must begin at the first
    // record. A rewind that fails ends the search as Failed, not Absent.
    if (pass == 1 || rewind_at_end) {
      ha::rewind(run, unit, st);
      if (st.error()) return Search::Failed;
    }
  }
  return Search::Absent;
}

}  // namespace

// Letter case is ignored. An absent header is not an error: found is false and the file is
// rewound. A failed read also gives found false, so callers must look at st first.
void PS4BFS(Run& run, int unit, Text header, bool& found, Status& st) {
  Trace tr(run, "PS4BFS", st);
  found = false;
  if (header.len != 4) return tr.fail("E-HEADER HAS WRONG LENGTH");
  // Data records can themselves begin with four blanks, as in the blanks form read by RHMD1, so a
  // blank header could match data.
  if (ha::all_blank(header)) return tr.fail("E-INVALID HEADER: ALL BLANKS");
  unsigned char b[4];
  const Search r = wrap_search(
      run, unit, 4, b, [&] { return ha::eq_nocase(Text(reinterpret_cast<char*>(b), 4), header); },
      true, tr, [] {}, st, header.p);
  found = r == Search::Found;
}

// Leaves the file before the header record instead of after it, so the next read returns the
// header itself.
void PS4BFSBS(Run& run, int unit, Text header, bool& found, Status& st) {
  Trace tr(run, "PS4BFSBS", st);
  PS4BFS(run, unit, header, found, st);
  if (st.error()) return;
  if (found) {
    ha::backspace(run, unit, 1, st);
  }
}

namespace {
// Compares bytes exactly, including letter case. buf is overwritten by each record compared, so it
// holds the wanted header only when found is true.
void search_exact(Run& run, int unit, Text header, char* buf, int buflen, bool& found,
                  bool rewind_at_end, Trace& tr, Status& st) {
  found = false;
  if (header.len != buflen) {
    TSTEQI(run, header.len, buflen, "E 1 110", st);
    return tr.fail();
  }
  // At least one element is allocated, so data() points to real storage even for a zero length.
  std::vector<unsigned char> b(static_cast<size_t>(buflen > 0 ? buflen : 1));
  auto before = [&] {
    std::string line = "Header is: " + header.str();
    if (line.size() > 80) line.resize(80);
    KVTOWE(run, 't', 0, 'x', line);
  };
  const Search r = wrap_search(
      run, unit, buflen, b.data(),
      [&] {
        if (buflen > 0) std::memcpy(buf, b.data(), static_cast<size_t>(buflen));
        return std::memcmp(buf, header.p, static_cast<size_t>(buflen)) == 0;
      },
      rewind_at_end, tr, before, st, header.p);
  found = r == Search::Found;
}
}  // namespace

// Here an absent header is an error, and the file is not rewound after the second pass, unlike in
// PSFILS and PSFIL2.
void POSFIL(Run& run, int unit, Text header, char* buf, int buflen, Status& st) {
  Trace tr(run, "POSFIL", st);
  bool found = false;
  search_exact(run, unit, header, buf, buflen, found, false, tr, st);
  if (st.error() || found) return;
  Status ms;
  KVTO2(run, " ?? while searching unit number %i,", "\\n  unable to find header '%s'.", header, " ",
        unit, 0, ms);
  KVTUN(run, unit);
  st.set("E--TYPE: 5");
  tr.fail();
}

void PSFILS(Run& run, int unit, Text header, char* buf, int buflen, bool& found, Status& st) {
  Trace tr(run, "PSFILS", st);
  search_exact(run, unit, header, buf, buflen, found, true, tr, st);
}

// asfound receives the header as spelled on the file: with ignorecase, a search for abcd can
// return ABCD. It is cleared first, so no earlier result remains when nothing is found.
void PSFIL2(Run& run, int unit, Text header, char* buf, int buflen, bool ignorecase, bool mustfind,
            bool& found, char* asfound, int asfoundlen, Status& st) {
  Trace tr(run, "PSFIL2", st);
  found = false;
  assign_fixed(asfound, asfoundlen, Text());
  if (header.len != buflen) return tr.internal("E-LENCH problem");
  // Must come before the copy below, since up holds 256 characters.
  if (buflen > 256) return tr.internal("E-LENCH too large");
  char up[256];
  for (int i = 0; i < buflen; ++i) up[i] = upper_ascii(header.p[i]);
  std::vector<unsigned char> b(static_cast<size_t>(buflen > 0 ? buflen : 1));
  const Search r = wrap_search(
      run, unit, buflen, b.data(),
      [&] {
        if (buflen > 0) std::memcpy(buf, b.data(), static_cast<size_t>(buflen));
        // buf keeps the bytes as read; upper case is used for the comparison only, against the
        // copy in up made once before the search.
        if (!ignorecase) return std::memcmp(buf, header.p, static_cast<size_t>(buflen)) == 0;
        for (int i = 0; i < buflen; ++i)
          if (upper_ascii(buf[i]) != up[i]) return false;
        return true;
      },
      true, tr, [] {}, st, header.p);
  if (r == Search::Failed) return;
  if (r == Search::Found) {
    found = true;
    assign_fixed(asfound, asfoundlen, Text(buf, buflen));
    return;
  }
  // Without mustfind, an absent header returns with found false and no error.
  if (mustfind) {
    Status ms;
    const std::string q = "\"" + header.str() + "\"";
    KVTO2(run, "\\n \\%\\% while searching unit number %i,", " unable to find header %s.\\n", q,
          " ", unit, 0, ms);
    st.set("E-header " + q + " not found");
    tr.fail();
  }
}

// A bad header or a wrong output length is an error and leaves lnout unwritten. A long name over
// 70 characters is only a warning: the name is cut, so one of 75 loses its last five characters,
// and the caller can go on with lnout.
void CKHLN(Run& run, Text header, Text longname, char* lnout, int lnoutlen, Status& st) {
  Trace tr(run, "CKHLN", st);
  Status ms;
  if (header.len != 4) {
    KVTO2(run, "\\n Headers on Header Array files must have exactly %i%s", "\\x", " characters,",
          " ", 4, 0, ms);
    KVTO2(run, "  but, in one call to subroutine '%t', the", "\\n   header '%t' has %i characters.",
          "CKHLN", header, header.len, 0, ms);
    return tr.fail("E-UNEXPECTED HEADER LENGTH");
  }
  if (ha::all_blank(header)) {
    KVTO1(run, "  ** ERROR in subroutine '%t'.", "CKHLN", 0, ms);
    KVTO1(run, "   When called in that subroutine, the variable HEADER%s\\n",
          "    contained only blank characters.", 0, ms);
    KVTO(run, "   This is not a valid header.", ms);
    return tr.fail("E-INVALID HEADER");
  }
  if (lnoutlen != 70) {
    KVTO2(run, "\\n Long names on Header Array files must have exactly %i%s", "\\x", " characters,",
          " ", 70, 0, ms);
    KVTO2(run, "  but, in one call to subroutine '%t', the",
          "\\n   long name NDNAME has %i characters.", "CKHLN", " ", lnoutlen, 0, ms);
    return tr.fail("E-UNEXPECTED LONG NAME LENGTH");
  }
  assign_fixed(lnout, 70, longname);
  if (longname.len > 70) {
    KVTO(run, "\\n  \\%\\%WARNING **", ms);
    KVTO2(run, "\\n Long names on Header Array files must have exactly %i%s", "\\x", " characters,",
          " ", 70, 0, ms);
    KVTO2(run, "  but, in one call to subroutine '%t', the", "\\n   long name has %i characters.",
          "CKHLN", " ", longname.len, 0, ms);
    KVTO1(run, " It has been truncated to:\\n   '%t'.", Text(lnout, 70), 0, ms);
    KVTO(run, "  ** END OF WARNING **", ms);
    KVWRN(run, "in", 1);
    // An error already in st is kept, not replaced by this warning.
    if (!st.error()) st.set("W-Long name truncated");
  }
}

// The type and sizes may be used only when found is true and st holds no error: found stays true
// if the header exists but its type, storage or sizes are refused.
void FNDARR(Run& run, int unit, Text header, FixedStr<2>& type, int& size1, int& size2,
            FixedStr<70>& longname, bool& found, Status& st) {
  Trace tr(run, "FNDARR", st);
  found = false;
  if (header.len != 4) return tr.fail("E-UNEXPECTED HEADER LENGTH");
  if (ha::all_blank(header)) return tr.fail("E-HEADER CANNOT BE ALL BLANKS");
  PS4BFS(run, unit, header, found, st);
  if (st.error()) return;
  if (!found) return;
  FixedStr<4> stor;
  int ndim = 0;
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
  RDR2HA(run, unit, type, stor, 7, ndim, sizes, longname, st);
  if (st.error()) return;
  const bool known = type == "2I" || type == "2R" || type == "1C";
  if (!known) return tr.fail("E-UNEXPECTED DATA TYPE");
  if (!(stor == "FULL")) return tr.fail("E-UNEXPECTED STORAGE METHOD");
  size1 = sizes[0];
  size2 = sizes[1];
  // For 1C the second size must be at least 1; the 2I and 2R types may have zero in either size.
  if (size1 < 0 || size2 < (type == "1C" ? 1 : 0)) return tr.fail("E-UNEXPECTED SIZE OF DATA");
  // Only a successful call returns to before the header, from where the array can be read in full.
  ha::backspace(run, unit, 2, st);
}

}  // namespace kv
