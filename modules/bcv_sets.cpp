// Reading the set part of a BCV file. Every count taken from the file is
// checked against the table it fills before anything is stored.
#include "modules/bcv_sets.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/ha_payload.hpp"
#include "hafile/hafile.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/set_tables.hpp"

namespace kv {
namespace {

const Text kBlanks4("    ", 4);

// An item count of the file as an int; false (internal error) when it
// cannot be one.
bool count_of(Run& run, int unit, Text header, Trace& tr, int& n, Status& st) {
  // Read as 64 bits so that the range can be tested before narrowing. In a file of 1000 bytes a
  // count of 250 passes and 251 fails, as 251 * 4 is 1004. A negative file size is treated as 0,
  // which leaves 0 as the only count accepted. The limit just below the int maximum lets n + 1
  // still be an int.
  int64_t c = 0;
  HAHMD1(run, unit, header, c, st);
  if (st.error()) return false;
  // The reader takes c integers of 4 bytes from this array: a count the
  // file cannot hold marks a damaged file before tables are made for it.
  if (c < 0 || c > std::numeric_limits<int32_t>::max() - 1 ||
      c * 4 > std::max<int64_t>(fl_size(run, unit), 0)) {
    tr.internal("E-Unexpected count on the BCV file");
    return false;
  }
  n = static_cast<int>(c);
  return true;
}

int cap_of(const IArray& a) { return a.allocated() ? static_cast<int>(a.extent(1)) : 0; }

// Sets echo from the caller's flag; QGRTB1 and QGRTB2 do not look up what the setting was before
// they turned it off.
void echo_by(Run& run, bool echo1, Status& st) { KVSEHA(run, echo1 ? "on" : "off", st); }

}  // namespace

// Takes the numbers of sets, subset map entries and subsets from the item counts of three arrays,
// without reading their contents. All three are handed back even when the file is then refused.
// QGRTB1 is later given nstf and nssmp.
void QGNTB1(Run& run, int unit, int numst, int numss, int& nstf, int& nssf, int& nssmp,
            Status& st) {
  Trace tr(run, "QGNTB1", st);
  if (!count_of(run, unit, "SSZ ", tr, nstf, st) || !count_of(run, unit, "SSMP", tr, nssmp, st) ||
      !count_of(run, unit, "SSIO", tr, nssf, st))
    return;
  // The file may hold more sets or subsets than the model but not fewer: for a model with 10 sets,
  // a file with 12 passes and one with 8 is refused.
  if (numst <= nstf && numss <= nssf) return;
  Status ms;
  KVTO1(run, "\\n The BCV file you are reading is not compatible %s.", "the model Auxiliary files",
        0, ms);
  // Each line is written only while ms is good. When both counts are too small, both lines appear.
  if (ms.ok() && nstf < numst)
    KVTO2(run, " The BCV file has %i sets but the model has %i.", "\\x", " ", " ", nstf, numst, ms);
  if (ms.ok() && nssf < numss)
    KVTO2(run, " The BCV file has %i subsets but the model has %i.", "\\x", " ", " ", nssf, numss,
          ms);
  if (ms.ok())
    KVTO1(run, "\\n Rerun this, creating the Equations and BCV %s.\\n", "files from scratch", 0,
          ms);
  if (ms.error()) {
    st = ms;
    return;
  }
  tr.fail("E-Incompatible BCV file");
}

// Fills the set tables, subset tables and maps, and counts in nel the element names that go with
// them. The names themselves are read afterwards by RDSTE2. The tables must exist before the call,
// and nel stays 0 unless the whole part was read.
void QGRTB1(Run& run, int unit, int nstf, int nssmp, bool echo1, int& nel, Status& st) {
  Trace tr(run, "QGRTB1", st);
  auto& t = run.mod<RVINC5>();
  auto& sm = run.mod<RVINC6>();
  nel = 0;
  KVSEHA(run, "off", st);
  if (st.error()) return;

  // Version of the set part.
  char hb[4];
  bool found = false;
  PSFILS(run, unit, "VRNO", hb, 4, found, st);
  if (st.error()) return;
  // Stays 0 when the header is absent, so a file without "VRNO" is refused in the same way as one
  // with another number. write_bcv_sets writes 2, and the two places must change together.
  int32_t vrno = 0;
  FixedStr<70> ln;
  if (found) {
    GETIMC(run, unit, "VRNO", &vrno, 1, 1, 1, 1, ln, st);
    if (st.error()) return;
  }
  if (vrno != 2) {
    Status ms;
    KVTO1(run, "\\n \\%\\% This BCV file cannot be used. It must have been\\n%s",
          "  written by a different release of KELVARO.", 0, ms);
    if (ms.ok()) KVTO(run, " Rerun this program and create new Equations/BCV files.\\n", ms);
    if (ms.error()) {
      st = ms;
      return;
    }
    return tr.fail("E-Not current BCV file");
  }

  // The counts must be those QGNTB1 found.
  int nsz = 0, nsio = 0;
  if (!count_of(run, unit, "SSZ ", tr, nsz, st) || !count_of(run, unit, "SSIO", tr, nsio, st))
    return;
  // By this call NUMSS must hold the number of subsets in the file, which may be larger than the
  // model's own.
  if (nsz != nstf || nsio != t.NUMSS) return tr.internal("E-NMSTF/NUMSSF problem");

  // Set and subset tables, subset maps.
  const int mmnst = t.MMNST;
  const int mmnss = t.MMNSS;
  // The local dummy gives the reader a valid address when a table is not allocated.
  auto ints = [&](Text h, IArray& a, int cap, int n) {
    int32_t dummy = 0;
    GETIMC(run, unit, h, a.allocated() ? a.data() : &dummy, cap, 1, n, 1, ln, st);
    return st.ok();
  };
  if (nstf > 0) {
    if (!ints("SZUB", t.ELAD, mmnst, nstf) || !ints("SSZ ", t.SSZ, mmnst, nstf) ||
        !ints("SIST", t.STIST, mmnst, nstf))
      return;
    GETCVC(run, unit, "STNM", Strs(t.STNM.data()), mmnst, 1, nstf, 12, ln, st);
    if (st.error()) return;
    GETCVC(run, unit, "STTP", Strs(t.STTP.data(), 1), mmnst, 1, nstf, 1, ln, st);
    if (st.error()) return;
  }
  const int nss = t.NUMSS;
  // "SSMS" has one entry more than there are subsets, so its room is taken from the array itself
  // and not from MMNSS.
  if (!ints("SSMP", sm.SSMP, sm.DSSMP, nssmp) || !ints("SSIO", t.SSIOS, mmnss, nss) ||
      !ints("SSMS", t.SSMPST, cap_of(t.SSMPST), nss + 1) || !ints("SSLS", t.SSLTSN, mmnss, nss) ||
      !ints("SSBS", t.SSBGSN, mmnss, nss))
    return;

  // Element status, in counted records.
  int64_t ne = 0;
  RHMD1H(run, unit, "ELST", ne, st);
  if (st.error()) return;
  // The number of sets is checked twice: here from the header's count, before the table is filled,
  // and again after reading, from the number of entries the records delivered.
  if (ne != nstf) return tr.internal("E-N1/NUMSTF problem");
  PS4BFS(run, unit, "ELST", found, st);
  if (st.error()) return;
  if (!found) return tr.internal("E-STELST info not available");
  int nread = 0;
  char dummy = ' ';
  R1C1BD(run, unit, mmnst, "?MMNST", Strs(t.STELST.allocated() ? t.STELST.data() : &dummy, 1), 1,
         nread, kBlanks4, st);
  if (st.error()) return;
  if (nread != nstf) return tr.internal("E-N1/NUMSTF problem");

  // Names of the sets whose names are known.
  int64_t total = 0;
  // Only sets with status 'k' have names to store. Sizes 3, 0, 5 with statuses k, k, u give a
  // total of 3.
  for (int s = 1; s <= nstf; ++s)
    if (t.STELST(s) == 'k' && t.SSZ(s) > 0) total += t.SSZ(s);
  // Every name takes 12 bytes of the file: more than it can hold marks a
  // damaged file before a store is made for them.
  if (total > std::numeric_limits<int32_t>::max() - 1 ||
      total * 12 > std::max<int64_t>(fl_size(run, unit), 0))
    return tr.internal("E-Unexpected count on the BCV file");
  nel = static_cast<int>(total);
  echo_by(run, echo1, st);
}

// RDSTE2 finds out the form of the file itself here, as have_wtype is false and the blank wtype
// goes unused. It reports absent names through namesfound with st still good, and this routine
// turns that into an error.
void QGRTB2(Run& run, int unit, bool echo1, Status& st) {
  Trace tr(run, "QGRTB2", st);
  KVSEHA(run, "off", st);
  if (st.error()) return;
  bool eladfound = false, namesfound = false;
  int nnames = 0;
  RDSTE2(run, unit, false, "  ", eladfound, namesfound, nnames, st);
  if (st.error()) return;
  if (!namesfound) {
    return tr.fail("E-RDSTE2:Elements not on BCV file");
  }
  echo_by(run, echo1, st);
}

// Works in three steps that build on each other: the status of the sets, the start of each set's
// names, then the names. SSZ must already be filled, because the later steps use it. A return with
// st good and namesfound false means that a part was not found on the file.
void RDSTE2(Run& run, int unit, bool have_wtype, Text wtype, bool& eladfound, bool& namesfound,
            int& nnames, Status& st) {
  Trace tr(run, "RDSTE2", st);
  auto& t = run.mod<RVINC5>();
  auto& el = run.mod<RVINC3>();
  FixedStr<2> wt;
  if (have_wtype) {
    wt = wtype;
  } else {
    KVFLWT(run, "rd", unit, wt, st);
    if (st.error()) return;
  }
  eladfound = false;
  namesfound = false;
  nnames = 0;
  const int mmnst = t.MMNST;
  const int mmel = el.MMEL;
  FixedStr<70> ln;
  bool found = false;
  char cdummy = ' ';
  FixedStr<12> tdummy;
  Strs stelst(t.STELST.allocated() ? t.STELST.data() : &cdummy, 1);
  Strs stel(el.STEL.allocated() ? el.STEL.data()->c : tdummy.c, 12);

  // Status of the sets.
  if (wt == "4b") {
    PS4BFS(run, unit, "ELST", found, st);
    if (st.error()) return;
    if (!found) return;
    int nread = 0;
    R1C1BD(run, unit, mmnst, "MMNST", stelst, 1, nread, kBlanks4, st);
    if (st.error()) return;
    // In this form NUMST must be set beforehand, and the file has to agree with it.
    TSTEQI(run, nread, t.NUMST, "E 1 110", st);
    if (st.error()) return tr.fail();
  } else {
    // Here the file decides: the count found replaces NUMST. Each status is a single character, so
    // any other string length is refused.
    int nstr = 0, slen = 0;
    GETCVN(run, unit, "ELST", stelst, mmnst, 1, nstr, slen, ln, st);
    if (st.error()) return;
    if (slen != 1) return tr.internal("E-NCRead problem");
    t.NUMST = nstr;
  }
  const int numst = t.NUMST;

  // Starts of each set's names.
  PS4BFS(run, unit, "ELAD", found, st);
  if (st.error()) return;
  if (found) {
    GETIMC(run, unit, "ELAD", t.ELAD.data(), mmnst, 1, numst, 1, ln, st);
    if (st.error()) return;
    eladfound = true;
  } else {
    // Without "ELAD" the starts are worked out by laying the names end to end. Sizes 3, 2, 4 with
    // statuses k, u, k give the starts 1, 0, 4: a set of status 'u' gets 0 and takes no room.
    int64_t p = 1;
    for (int s = 1; s <= numst; ++s) {
      if (t.SSZ(s) < 0) return tr.internal("E-Expect STSZ at least zero");
      const char k = t.STELST(s);
      if (k == 'k') {
        if (p > std::numeric_limits<int32_t>::max())
          return tr.internal("E-Unexpected count on the BCV file");
        t.ELAD(s) = static_cast<int32_t>(p);
        p += t.SSZ(s);
      } else if (k == 'u') {
        t.ELAD(s) = 0;
      } else {
        return tr.internal("E-Unexpected STELST:" + std::string(1, k));
      }
    }
  }

  // Where the names are.
  bool stelhdr = true;
  // Only the "4b" form is searched for "STEL"; for other forms the header is taken to be there.
  if (wt == "4b") {
    PS4BFS(run, unit, "STEL", stelhdr, st);
    if (st.error()) return;
  }
  if (!stelhdr) {
    // One header per set: E001, E002, ...
    for (int s = 1; s <= numst; ++s) {
      if (t.SSZ(s) < 0 || t.STELST(s) != 'k') continue;
      // The header is four characters, an E and three digits: set 7 gives E007, while set 1000
      // would need a fifth. Sets passed over by the test above do not run into this limit.
      if (s > 999) {
        Status ms;
        KVTO1(run, "Unable to write header Eddd for set %i", " ", s, ms);
        return tr.internal("E - too many sets ");
      }
      char h[12];
      std::snprintf(h, sizeof h, "E%03d", s);
      PS4BFS(run, unit, Text(h, 4), found, st);
      if (st.error()) return;
      // namesfound stays false here, although names of earlier sets may already be stored and
      // counted in nnames.
      if (!found) return;
      // A start of 4 and a size of 3 end at position 6, so mmel must be at least 6. ELAD may come
      // straight from the file, so both ends are tested before any name is stored.
      const int64_t last = int64_t{t.ELAD(s)} + t.SSZ(s) - 1;
      if (t.ELAD(s) < 1 || last > mmel) {
        INCPAR(run, static_cast<int>(std::min<int64_t>(last, std::numeric_limits<int32_t>::max())),
               mmel, "MMEL", st);
        // Makes sure this return carries an error even when INCPAR leaves st good.
        if (st.ok()) st.set("E-Parameter value problem");
        return;
      }
      int nread = 0;
      R1C1BD(run, unit, mmel, "MMEL", stel, t.ELAD(s), nread, kBlanks4, st);
      if (st.error()) return;
      TSTEQI(run, nread, t.SSZ(s), "E 1 210", st);
      if (st.error()) return tr.fail();
      nnames += t.SSZ(s);
    }
    namesfound = true;
    return;
  }

  // All names at "STEL".
  int n = 0;
  if (!count_of(run, unit, "STEL", tr, n, st)) return;
  int64_t expect = 0;
  for (int s = 1; s <= numst; ++s)
    if (t.SSZ(s) >= 0 && t.STELST(s) == 'k') expect += t.SSZ(s);
  // More names than the sets need are accepted. All n are then read and counted in nnames, which
  // is why n, and not expect, is compared with the room in the store.
  if (n < expect) {
    Status ms;
    KVTO2(run, "NEltExpect=%i, NEltFound=%i", "\\x", " ", " ",
          static_cast<int>(std::min<int64_t>(expect, std::numeric_limits<int32_t>::max())), n, ms);
    return tr.internal("E-NEltExpect too large");
  }
  if (n > mmel) {
    Status ms;
    KVTO2(run, "MMEL=%i, NEltFound=%i", "\\x", " ", " ", mmel, n, ms);
    return tr.internal("E-MMEL not large enough");
  }
  GETCVC(run, unit, "STEL", stel, mmel, 1, n, 12, ln, st);
  if (st.error()) return;
  nnames = n;
  namesfound = true;
}

// Writes what QGRTB1 and RDSTE2 read back, so headers, string widths and entry counts must stay in
// step with them. The number of subset map entries comes from TPSSMP of QGPASS.
void write_bcv_sets(Run& run, int unit, Status& st) {
  Trace tr(run, "write_bcv_sets", st);
  const RVINC5& t = run.get<RVINC5>();
  const RVINC6& sm = run.get<RVINC6>();
  const RVINC3& e = run.get<RVINC3>();
  const int nst = t.NUMST, nss = t.NUMSS, nssmp = run.get<QGPASS>().TPSSMP;
  FixedStr<5> echo;
  KVEHA(run, echo, st);
  if (st.error()) return;
  KVSEHA(run, "off", st);
  if (st.error()) return;
  const int32_t version = 2, none = 0;
  // Does nothing once st holds an error, so a run of these calls needs only one test after it.
  // With n zero the array is not touched: the call gets the address of none and a declared size of
  // 1.
  auto ints = [&](Text h, const IArray& a, int n, Text longname) {
    if (st.ok())
      PUTIV(run, unit, h, n > 0 ? a.data() : &none, std::max(n, 1), 1, n, 1, longname, st);
  };
  PUTIV(run, unit, "VRNO", &version, 1, 1, 1, 1, "Version of the set part", st);
  ints("SSZ ", t.SSZ, nst, "Set sizes");
  ints("SSIO", t.SSIOS, nss, "Subset offsets");
  ints("SSMP", sm.SSMP, nssmp, "Subset maps");
  ints("SZUB", t.SZUB, nst, "Upper bounds of the set sizes");
  ints("SIST", t.STIST, nst, "Intertemporal start positions");
  if (st.ok())
    PUTCV(run, unit, "STNM", CStrs(t.STNM.data()), std::max(t.MMNST, 1), 1, nst, 12, "Set names",
          st);
  if (st.ok())
    PUTCV(run, unit, "STTP", CStrs(t.STTP.data(), 1), std::max(t.MMNST, 1), 1, nst, 1, "Set types",
          st);
  ints("SSMS", t.SSMPST, nss + 1, "Start of each subset map");
  ints("SSLS", t.SSLTSN, nss, "Subset numbers");
  ints("SSBS", t.SSBGSN, nss, "Numbers of the sets containing the subsets");
  if (st.error()) return;
  // The element status, in counted records after its header record.
  PayloadOut h;
  // "ELST" is put together by hand: its header record must come first, then the counted records
  // from WR1C1B, which the readers take in with R1C1BD after positioning at the header.
  h.text("ELST", 4);
  if (!ha::put(run, unit, h, true, tr, st)) return;
  WR1C1B(run, unit, std::max(t.MMNST, 1), CStrs(t.STELST.data(), 1), 1, nst, 30000, kBlanks4, st);
  if (st.error()) return;
  // The element names of the sets whose names are known, where ELAD has
  // them in the store.
  int nel = 0;
  // nel becomes the highest name position in use: starts 1 and 6 with sizes 3 and 2 end at 3 and
  // 7, so nel is 7. Names 1 to nel are written as they lie in the store, so the positions in
  // "ELAD" hold for the file too.
  for (int s = 1; s <= nst; ++s)
    if (t.STELST(s) == 'k' && t.SSZ(s) > 0) nel = std::max(nel, t.ELAD(s) + t.SSZ(s) - 1);
  ints("ELAD", t.ELAD, nst, "Position of each set's first element name");
  // When no set has names, no "STEL" array is written.
  if (st.ok() && nel > 0)
    PUTCV(run, unit, "STEL", CStrs(e.STEL.data()), std::max(e.MMEL, 1), 1, nel, 12, "Element names",
          st);
  if (st.error()) return;
  KVSEHA(run, echo.trim(), st);
}

}  // namespace kv
