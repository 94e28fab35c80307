// Header search and positioning: wrap-around searches from the current
// position, the header and long-name check made before every write, and
// the type and sizes of an array found without reading its data.
#include <cstring>
#include <string>
#include <vector>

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
// pass 2. before_report: called before a read error is reported.
template <class Match, class Before>
Search wrap_search(Run& run, int unit, int n, unsigned char* buf, Match match, bool rewind_at_end,
                   Text name, Before before, Status& st) {
  for (int pass = 1; pass <= 2; ++pass) {
    for (;;) {
      const int ios = ha::read_prefix(run, unit, buf, n);
      if (ios == -1) break;
      if (ios != 0) {
        before();
        KVRERR(run, unit, ios, st);
        PERETM(run, name, st.text());
        return Search::Failed;
      }
      if (match()) return Search::Found;
    }
    if (pass == 1 || rewind_at_end) {
      ha::rewind(run, unit, st);
      if (st.error()) {
        PERET(run, name);
        return Search::Failed;
      }
    }
  }
  return Search::Absent;
}

}  // namespace

void PS4BFS(Run& run, int unit, Text header, bool& found, Status& st) {
  const Text name = "PS4BFS";
  found = false;
  if (header.len != 4) return ha::fail(run, name, "E-HEADER HAS WRONG LENGTH", st);
  if (ha::all_blank(header)) return ha::fail(run, name, "E-INVALID HEADER: ALL BLANKS", st);
  unsigned char b[4];
  const Search r = wrap_search(
      run, unit, 4, b, [&] { return ha::eq_nocase(Text(reinterpret_cast<char*>(b), 4), header); },
      true, name, [] {}, st);
  found = r == Search::Found;
}

void PS4BFSBS(Run& run, int unit, Text header, bool& found, Status& st) {
  PS4BFS(run, unit, header, found, st);
  if (st.error()) return PERET(run, "PS4BFSBS");
  if (found) {
    ha::backspace(run, unit, 1, st);
    if (st.error()) PERET(run, "PS4BFSBS");
  }
}

namespace {
void search_exact(Run& run, int unit, Text header, char* buf, int buflen, bool& found,
                  bool rewind_at_end, Text name, Status& st) {
  found = false;
  if (header.len != buflen) {
    TSTEQI(run, header.len, buflen, "E 1 110", st);
    return PERETM(run, name, st.text());
  }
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
      rewind_at_end, name, before, st);
  found = r == Search::Found;
}
}  // namespace

void POSFIL(Run& run, int unit, Text header, char* buf, int buflen, Status& st) {
  const Text name = "POSFIL";
  bool found = false;
  search_exact(run, unit, header, buf, buflen, found, false, name, st);
  if (st.error() || found) return;
  Status ms;
  KVTO2(run, " ?? while searching unit number %i,", "\\n  unable to find header '%s'.", header, " ",
        unit, 0, ms);
  KVTUN(run, unit);
  st.set("E--TYPE: 5");
  PERETM(run, name, st.text());
}

void PSFILS(Run& run, int unit, Text header, char* buf, int buflen, bool& found, Status& st) {
  search_exact(run, unit, header, buf, buflen, found, true, "PSFILS", st);
}

void PSFIL2(Run& run, int unit, Text header, char* buf, int buflen, bool ignorecase, bool mustfind,
            bool& found, char* asfound, int asfoundlen, Status& st) {
  const Text name = "PSFIL2";
  found = false;
  assign_fixed(asfound, asfoundlen, Text());
  if (header.len != buflen) return ha::internal(run, name, "E-LENCH problem", st);
  if (buflen > 256) return ha::internal(run, name, "E-LENCH too large", st);
  char up[256];
  for (int i = 0; i < buflen; ++i) up[i] = upper_ascii(header.p[i]);
  std::vector<unsigned char> b(static_cast<size_t>(buflen > 0 ? buflen : 1));
  const Search r = wrap_search(
      run, unit, buflen, b.data(),
      [&] {
        if (buflen > 0) std::memcpy(buf, b.data(), static_cast<size_t>(buflen));
        if (!ignorecase) return std::memcmp(buf, header.p, static_cast<size_t>(buflen)) == 0;
        for (int i = 0; i < buflen; ++i)
          if (upper_ascii(buf[i]) != up[i]) return false;
        return true;
      },
      true, name, [] {}, st);
  if (r == Search::Failed) return;
  if (r == Search::Found) {
    found = true;
    assign_fixed(asfound, asfoundlen, Text(buf, buflen));
    return;
  }
  if (mustfind) {
    Status ms;
    const std::string q = "\"" + header.str() + "\"";
    KVTO2(run, "\\n \\%\\% while searching unit number %i,", " unable to find header %s.\\n", q,
          " ", unit, 0, ms);
    st.set("E-header " + q + " not found");
    PERETM(run, name, st.text());
  }
}

void CKHLN(Run& run, Text header, Text longname, char* lnout, int lnoutlen, Status& st) {
  const Text name = "CKHLN";
  Status ms;
  if (header.len != 4) {
    KVTO2(run, "\\n Headers on Header Array files must have exactly %i%s", "\\x", " characters,",
          " ", 4, 0, ms);
    KVTO2(run, "  but, in one call to subroutine '%t', the", "\\n   header '%t' has %i characters.",
          "CKHLN", header, header.len, 0, ms);
    return ha::fail(run, name, "E-UNEXPECTED HEADER LENGTH", st);
  }
  if (ha::all_blank(header)) {
    KVTO1(run, "  ** ERROR in subroutine '%t'.", "CKHLN", 0, ms);
    KVTO1(run, "   When called in that subroutine, the variable HEADER%s\\n",
          "    contained only blank characters.", 0, ms);
    KVTO(run, "   This is not a valid header.", ms);
    return ha::fail(run, name, "E-INVALID HEADER", st);
  }
  if (lnoutlen != 70) {
    KVTO2(run, "\\n Long names on Header Array files must have exactly %i%s", "\\x", " characters,",
          " ", 70, 0, ms);
    KVTO2(run, "  but, in one call to subroutine '%t', the",
          "\\n   long name NDNAME has %i characters.", "CKHLN", " ", lnoutlen, 0, ms);
    return ha::fail(run, name, "E-UNEXPECTED LONG NAME LENGTH", st);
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
    if (!st.error()) st.set("W-Long name truncated");
  }
}

void FNDARR(Run& run, int unit, Text header, FixedStr<2>& type, int& size1, int& size2,
            FixedStr<70>& longname, bool& found, Status& st) {
  const Text name = "FNDARR";
  found = false;
  if (header.len != 4) return ha::fail(run, name, "E-UNEXPECTED HEADER LENGTH", st);
  if (ha::all_blank(header)) return ha::fail(run, name, "E-HEADER CANNOT BE ALL BLANKS", st);
  PS4BFS(run, unit, header, found, st);
  if (st.error()) return PERET(run, name);
  if (!found) return;
  FixedStr<4> stor;
  int ndim = 0;
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
  RDR2HA(run, unit, type, stor, 7, ndim, sizes, longname, st);
  if (st.error()) return PERET(run, name);
  const bool known = type == "2I" || type == "2R" || type == "1C";
  if (!known) return ha::fail(run, name, "E-UNEXPECTED DATA TYPE", st);
  if (!(stor == "FULL")) return ha::fail(run, name, "E-UNEXPECTED STORAGE METHOD", st);
  size1 = sizes[0];
  size2 = sizes[1];
  if (size1 < 0 || size2 < (type == "1C" ? 1 : 0))
    return ha::fail(run, name, "E-UNEXPECTED SIZE OF DATA", st);
  ha::backspace(run, unit, 2, st);
  if (st.error()) PERET(run, name);
}

}  // namespace kv
