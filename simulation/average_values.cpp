// The AVC file of average values.
#include "simulation/average_values.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/arithmetic_checks.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "startup/close_position.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"

namespace kv {

namespace {

// The SLC and UDC files read here: closed (kept) and their units given
// back on every way out.
struct ReadFiles {
  // A unit number other than 0 marks a unit still to be given back, and open marks a file still to
  // be closed. They are kept apart because a unit is reserved before its file is opened, and the
  // open may fail.
  Run& run;
  int unit[2] = {0, 0};
  bool open[2] = {false, false};
  ~ReadFiles() {
    for (int i = 0; i < 2; ++i) {
      // A fresh Status for each file leaves the caller's error untouched and lets the second file
      // be handled even when the first one fails.
      Status own;
      if (open[i]) CLSEQ(run, unit[i], "keep", own);
      if (unit[i]) KVUNIT(run, "end", unit[i], own);
    }
  }
  // The ordinary way out, where closing errors do reach the caller. The flags are cleared along
  // the way, so the destructor does not repeat what was done here but still handles whatever an
  // early return leaves.
  void close(Status& st) {
    for (int i = 0; i < 2; ++i) {
      if (open[i]) CLSEQ(run, unit[i], "keep", st);
      open[i] = false;
      if (st.error()) return;
      KVUNIT(run, "end", unit[i], st);
      unit[i] = 0;
      if (st.error()) return;
    }
  }
};

}  // namespace

void QGWAVC(Run& run, Text udcname, int avcunit, Text slcname, int ncoef, Status& st) {
  Trace tr(run, "QGWAVC", st);
  // Holds the echo setting found on entry; it is given back to KVSEHA once the files are closed.
  FixedStr<5> echo;
  KVEHA(run, echo, st);
  if (st.error()) return;
  KVSEHA(run, "off", st);
  if (st.error()) return;
  KVAPRW(run, "before calling subroutine QGWAVC", " ", st);
  if (st.error()) return;
  const int mmrlr = ha_mmrlr(run);
  ReadFiles files{run};
  const char* desc[2] = {"TMPUN1", "TMPUN2"};
  for (int i = 0; i < 2; ++i) {
    KVUNI2(run, "new", files.unit[i], desc[i], st);
    if (st.error()) return;
  }
  KVTO1(run, "\\n (Writing Average values of all %t.)\\n", "Coefficients to AVC file", 0, st);
  if (st.error()) return;
  // Index 0 is the SLC file and index 1 the UDC file. The integer branch below relies on this
  // order when it reads unit[0].
  const Text names[2] = {slcname, udcname};
  const char* refusal[2] = {"E-Unable to reopen SLC file", "E-Unable to reopen UDC file"};
  for (int i = 0; i < 2; ++i) {
    int opened = 0;
    OPFLPN(run, files.unit[i], names[i], "old", "unformatted", opened, st);
    if (st.error()) return;
    if (!opened) return tr.fail(refusal[i]);
    files.open[i] = true;
  }

  const RVINC1& c = run.get<RVINC1>();
  const RVINC5& s = run.get<RVINC5>();
  const RVINC3& e = run.get<RVINC3>();
  bool fatal = false;
  int64_t at = 1;  // the next coefficient's place in CSSTN
  for (int k = 1; k <= ncoef; ++k) {
    const int nind = c.CSNIND(k);
    const int64_t first = at;
    // Moves on before the skip test, because skipped coefficients occupy places in CSSTN too. With
    // CSNIND 2, 0, 1 the values of first are 1, 3, 3.
    at += nind;
    if (c.CSOW(k) != 0 || c.CSPOSTSIM(k) == 'y') continue;
    if (nind < 0 || nind > 7 || first + nind - 1 > c.CSSTN.size())
      return tr.internal("E-Unexpected CSNIND");
    // Argument sets, their declared and used sizes.
    int sets[7] = {}, used[7] = {1, 1, 1, 1, 1, 1, 1};
    // The declared product sizes the buffer and the product in use tells how much is filled. Sets
    // declared 10 and 5 with 8 and 5 in use give 50 and 40.
    int64_t declared = 1, inuse = 1;
    for (int j = 0; j < nind; ++j) {
      sets[j] = c.CSSTN(first + j);
      if (sets[j] < 1 || sets[j] > s.NUMST) return tr.internal("E-Unexpected CSSTN");
      used[j] = s.SSZ(sets[j]);
      declared *= std::max(s.SZUB(sets[j]), 0);
      inuse *= std::max(used[j], 0);
    }
    // Keeps one element in the buffer when a set is declared with size 0.
    declared = std::max<int64_t>(declared, 1);
    if (inuse > declared || declared > INT32_MAX / 2) return tr.internal("E-RDSZ() and N() differ");
    const int n = static_cast<int>(declared);
    char hd[16];
    std::snprintf(hd, sizeof hd, "%04d", k);
    const Text header(hd, 4);
    const std::string ln = std::string(c.CSNAM(k).text().sv()) + "  (Average values)";
    const char tp = c.CSTP(k);
    if (tp == 'r') {
      // Both halves start as zeros: places beyond the sizes in use hold
      // nothing read from a file.
      std::vector<float> work(2 * static_cast<size_t>(n), 0.0f);
      for (int half = 0; half < 2; ++half) {
        int got[7] = {1, 1, 1, 1, 1, 1, 1};
        FixedStr<70> rln;
        GTRVAD(run, files.unit[half], header,
               RealStore{work.data(), 2 * int64_t(n), "DTEMP declared locally in QGWAVC",
                         1 + int64_t(half) * n},
               got, 7, rln, 0, st);
        if (st.error()) return;
        // The averaging below pairs elements by position, so both files must give the same shape
        // in all seven dimensions; unused dimensions are 1 on either side.
        for (int j = 0; j < 7; ++j)
          if (got[j] != used[j]) return tr.internal("E-RDSZ() and N() differ");
      }
      // The average replaces the SLC half in place, for example 3 and 5 become 4. Places past the
      // sizes in use stay 0.
      for (int j = 0; j < n; ++j) work[j] = (work[j] + work[n + j]) * 0.5f;
      HaSetInfo si;
      si.dimsmatch = 1;
      si.nargs = nind;
      si.coeff = c.CSNAM(k).text();
      si.setknown = 1;
      for (int j = 0; j < nind; ++j) {
        si.sets[j] = s.STNM(sets[j]);
        si.status[j] = s.STELST(sets[j]);
        si.elpos[j] = s.ELAD(sets[j]);
      }
      // The values read lie one after another in the sizes in use.
      int d[7];
      // A dimension in use may be 0, but the extents describing the storage are kept at 1 or more;
      // the true sizes go along in used.
      for (int j = 0; j < 7; ++j) d[j] = std::max(used[j], 1);
      static const int ones[7] = {1, 1, 1, 1, 1, 1, 1};
      PUT7RE(run, avcunit, header, work.data(), Section7{d, ones, used}, 1, si, e.MMEL,
             CStrs(e.STEL.data()), ln, mmrlr, 0, st);
      if (st.error()) return;
    } else if (tp == 'i') {
      std::vector<int32_t> work(static_cast<size_t>(n), 0);
      // An integer array is handled as a matrix: the first argument gives the rows and the others
      // are multiplied into columns, so sizes 3, 4, 2 become 3 by 8.
      int rows = used[0], cols = 1;
      for (int j = 1; j < 7; ++j) cols *= used[j];
      FixedStr<70> rln;
      GETISC(run, files.unit[0], header, work.data(), std::max(rows, 1), std::max(cols, 1), 1, 1,
             rows, cols, rln, st);
      if (st.error()) return;
      PUTIM(run, avcunit, header, work.data(), std::max(rows, 1), std::max(cols, 1), rows, cols, ln,
            st);
      if (st.error()) return;
    } else {
      return tr.internal("E-Unexpected CSTP: " + std::string(1, tp));
    }
    bool bad = false;
    KVAPW2(run, " The problem occurred while extrapolating",
           "\\n  to find updated values of coefficient \"" +
               std::string(trimmed(c.CSNAM(k).text())) + "\".",
           false, bad, st);
    if (st.error()) return;
    // An arithmetic problem is remembered rather than returned at once, so the remaining
    // coefficients are still handled.
    fatal = fatal || bad;
  }

  KVFNRP(run, "AVC file", avcunit, st);
  if (st.error()) return;
  CLNWHF(run, avcunit, "keep", st);
  if (st.error()) return;
  files.close(st);
  if (st.error()) return;
  KVSEHA(run, echo.trim(), st);
  if (st.error()) return;
  // Raised after the AVC file is closed and the echo is restored, so the finished file is kept
  // even though the routine fails.
  if (fatal) return tr.fail("E-Arithmetic problem encountered during routine QGWAVC");
  KVAPRW(run, "while updating coefficients in subroutine QGWAVC", " ", st);
}

}  // namespace kv
