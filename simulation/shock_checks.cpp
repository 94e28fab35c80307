// Shock checks and the partition of shocks over subintervals.
#include "simulation/shock_checks.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "includes/component_text.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/work_file_swaps.hpp"
#include "simulation/choice_views.hpp"
#include "simulation/pointer_lists.hpp"
#include "startup/close_position.hpp"

namespace kv {

namespace {

// Scales shocks to a part of the simulation and checks that the computed results reproduce them.
// The values are a flat sequence without names, so everything rests on consuming them in one
// order: condensed variables in turn, then components. QGCPSI reads the full shocks and rescales
// them in place by variable type. QGCSHS obtains the exogenous and shocked lists, picks the
// matching shock values, compares them with MSTSOL or ENDSOL and records disagreements in QGSHCK;
// at the end of the run it then puts the shocks themselves into ENDSOL.
constexpr Text kBlanks("    ", 4);

// The shock values at the header of the SWK file.
void read_shocks(Run& run, int unit, Text header, int mmshk, float* shocks, int& n, Status& st) {
  // Rewinding first makes the search for the header independent of where an earlier read left the
  // file.
  KVREW(run, unit, st);
  if (st.error()) return;
  char buf[4];
  POSFIL(run, unit, header, buf, 4, st);
  if (st.error()) return;
  R1R1BD(run, unit, mmshk, "MMSHK", shocks, 1, n, kBlanks, st);
}

std::string digits(Run& run, int v) {
  FixedStr<12> t;
  int len = 0;
  // A status of its own keeps a failed conversion, which affects message text alone, from
  // disturbing the caller's.
  Status own;
  KVPITC(run, v, t, len, own);
  return std::string(t.text().sub(1, len).sv());
}

// Where each variable's entries start in a pointer list over n variables
// with ncomp components each (0 for one with none or all listed).
std::vector<int> entry_starts(int n, const int32_t* ncomp, const PointerList& l) {
  // Indexed by variable number from 1; slot 0 is unused. With 4, 3 and 5 components and 2, 3 and 1
  // listed, the starts are 0, 0 and 2, as a fully listed variable stores no entries. A start of 0
  // is ambiguous by itself, so the count must be looked at first.
  std::vector<int> at(static_cast<size_t>(n) + 1, 0);
  int pos = 0;
  for (int v = 1; v <= n; ++v) {
    const int c = l.count(v);
    if (c > 0 && c < ncomp[v - 1]) {
      at[v] = pos;
      pos += c;
    }
  }
  return at;
}

// Component j of variable v is in the list.
bool listed(const PointerList& l, const std::vector<int>& at, int v, int size, int j) {
  const int c = l.count(v);
  if (c <= 0) return false;
  // A full count means that every component is in, and there are no entries to search.
  if (c >= size) return true;
  for (int k = 1; k <= c; ++k)
    if (l.entry(at[v] + k) == j) return true;
  return false;
}

// Calls f(k, coloff) for the k-th condensed variable in variable order,
// coloff being the columns of the condensed and backsolved variables
// before it; stops when f returns false. false when the variable table
// holds more condensed variables than the condensed list.
template <class F>
bool each_condensed(const RVINC1& v, F f) {
  // If the first three variables are 'c' with 5 components, 'b' with 3 and 'c' again, f gets (1,
  // 0) and (2, 8). Variables of other statuses take up no columns. The result is also true when f
  // ends the walk, so callers keep a stop flag of their own.
  int64_t off = 0;
  int k = 0;
  for (int i = 1; i <= v.NUMVC; ++i) {
    const char stat = v.VCSTAT(i);
    if (stat != 'c' && stat != 'b') continue;
    const int64_t coloff = off;
    off += v.NCP(i);
    if (stat != 'c') continue;
    if (++k > v.NUMCVC) return false;
    if (!f(k, coloff)) return true;
  }
  return true;
}

}  // namespace

void QGCPSI(Run& run, int unit, int numcvc, const int32_t* shcount, const char* cvctp, int mmshk,
            int& nshock, float* shocks, double f0, double f1, Status& st) {
  Trace tr(run, "QGCPSI", st);
  read_shocks(run, unit, "SHOC", mmshk, shocks, nshock, st);
  if (st.error()) return;
  int used = 0;
  for (int k = 1; k <= numcvc; ++k) {
    // The second condition keeps the loop inside the values read if the counts ask for more; the
    // totals are compared after the loop, when the values have already been rescaled.
    for (int j = 1; j <= shcount[k - 1] && used < nshock; ++j) {
      float& x = shocks[used++];
      switch (cvctp[k - 1]) {
        case 'p': {
          // A percentage change has to be restated relative to the level reached before this part.
          // For x = 50 and f0 = f1 = 0.5 the level goes 100, 125, 150: denom is 125 and the result
          // 20, not 25. With f0 = 0 the formula reduces to f1 * x.
          const double denom = 100.0 + f0 * x;
          // Happens when the earlier part of the shock has brought the level to zero, as with x =
          // -200 and f0 = 0.5; no percentage change can be taken from there.
          if (denom == 0.0) {
            KVTO2(run, "\\n Error partitioning shock.",
                  "\\n Levels value is zero before this subinterval.", " ", " ", 0, 0, st);
            if (st.error()) return;
            return tr.fail("E-Partition shock error");
          }
          x = static_cast<float>(100.0 * f1 * x / denom);
          break;
        }
        case 'c':
          x = static_cast<float>(f1 * x);
          break;
        case 'n':
          break;
        default:
          return tr.fail("E-Cannot shock this type of variable");
      }
    }
  }
  int want = 0;
  for (int k = 1; k <= numcvc; ++k) want += shcount[k - 1];
  TSTEQI(run, want, nshock, "E 1 150", st);
  if (st.error()) return tr.fail();
}

void QGCSHS(Run& run, Text kind, int swkunit, int kmstsl, int subint, bool listsonfile,
            bool accurate, double before, double frac, Status& st) {
  Trace tr(run, "QGCSHS", st);
  QGSHCK& rec = run.mod<QGSHCK>();
  const auto& debg = run.get<QGDEBG>().DEBG;
  // The record adds up over calls; this start value lets the closing message count the new
  // breaches alone.
  const int count0 = rec.count;
  const bool fine = debg[198] != 0;
  const float abstol = fine ? 2.0E-11f : 2.0E-4f;
  const float lo = fine ? 1.0f - 1.0E-7f : 0.99f, hi = fine ? 1.0f + 1.0E-7f : 1.01f;
  // Shocks at least this large are judged by the ratio of result to shock, smaller ones by their
  // difference, which avoids dividing by values at or near zero.
  constexpr float kSwitch = 2.0E-4f;
  const std::string_view w = trimmed(kind);
  const bool atmstsl = w == "endmstsl", atint = w == "endint", atend = w == "end";
  if (!atmstsl && !atint && !atend) return tr.internal("E-Unexpected WhenCalled:" + std::string(w));

  RVINC1& v = run.mod<RVINC1>();
  RVINC5& s = run.mod<RVINC5>();
  const int ncv = v.NUMCVC;
  const int32_t* size = v.CVCNCP.data();
  // The closure lists used, and the shock values.
  PointerStore exo(ncv, s.MMLIST), shk(ncv, s.MMLIST);
  std::vector<float> shocks(static_cast<size_t>(std::max(s.MMSHK, 1)), 0.0f);
  const PointerList mexo{v.EXCMP.data(), s.EXLST.data(), &s.TEXLST, s.MMLIST, "MMLIST"};
  const PointerList mshk{v.SHCOMP.data(), s.SHLST.data(), &s.TSHLST, s.MMLIST, "MMLIST"};
  // In these cases the lists come from the SWK file, and a component must then also be in the
  // module's own list to be treated as exogenous or shocked in the check.
  const bool fromfile = (atend && listsonfile) || (atint && accurate);
  if (fromfile) {
    KVREW(run, swkunit, st);
    if (st.error()) return;
    // The present setting is saved here, switched off while the two lists are read, and put back
    // afterwards.
    FixedStr<5> echo;
    KVEHA(run, echo, st);
    if (st.error()) return;
    KVSEHA(run, "off", st);
    if (st.error()) return;
    RPTRD(run, swkunit, "OREX", 0, " ", ncv, size, exo.view(), st);
    if (st.error()) return;
    RPTRD(run, swkunit, "SHCK", 0, " ", ncv, size, shk.view(), st);
    if (st.error()) return;
    KVSEHA(run, echo.trim(), st);
    if (st.error()) return;
  } else {
    EQPTR(ncv, mexo, exo.view());
    EQPTR(ncv, mshk, shk.view());
  }
  int nshock = 0;
  // The values must cover the same stretch as the result being checked. A multi-step solution
  // covers this subinterval alone, hence f0 = before and f1 = frac; ENDSOL is cumulative, hence f0
  // = 0 and f1 = before + frac. For a 'p' shock of 40 with before = frac = 0.25 these give about
  // 9.09 and 20. The limit just under 1 allows for rounding in the summed fractions, so that the
  // last subinterval uses the full shocks.
  if (atmstsl && accurate) {
    read_shocks(run, swkunit, "SHCI", s.MMSHK, shocks.data(), nshock, st);
  } else if (atend || (atint && std::isgreaterequal(before + frac, 0.999995))) {
    read_shocks(run, swkunit, "SHOC", s.MMSHK, shocks.data(), nshock, st);
  } else if (atmstsl) {
    QGCPSI(run, swkunit, ncv, shk.counts.data(), v.CVCTP.data(), s.MMSHK, nshock, shocks.data(),
           before, frac, st);
  } else {
    QGCPSI(run, swkunit, ncv, shk.counts.data(), v.CVCTP.data(), s.MMSHK, nshock, shocks.data(),
           0.0, before + frac, st);
  }
  if (st.error()) return;
  int qbcol = s.QBCOL;
  if (atmstsl) {
    QGARMSTSOL(run, 1, qbcol, 0, st);
    if (st.error()) return;
  }

  const PointerList exol = exo.view(), shkl = shk.view();
  const std::vector<int> exat = entry_starts(ncv, size, exol), shat = entry_starts(ncv, size, shkl);
  const std::vector<int> mexat = entry_starts(ncv, size, mexo),
                         mshat = entry_starts(ncv, size, mshk);
  float maxerr = 0.0f;
  // Moves on by one for every component that is both exogenous and shocked, whether or not it is
  // compared; missing one would pair all later components with the wrong shock.
  int next = 0;  // shock values consumed
  bool stop = false;
  const bool fits = each_condensed(v, [&](int k, int64_t coloff) {
    if (exol.count(k) == 0 || v.EXCMP(k) == 0) return true;
    const bool newton = trimmed(v.CVCNAM(k).text()) == "$del_Newton";
    for (int j = 1; j <= size[k - 1]; ++j) {
      bool isexo = listed(exol, exat, k, size[k - 1], j);
      if (fromfile) isexo = isexo && listed(mexo, mexat, k, size[k - 1], j);
      if (!isexo) continue;
      bool isshk = listed(shkl, shat, k, size[k - 1], j);
      if (fromfile) isshk = isshk && listed(mshk, mshat, k, size[k - 1], j);
      const int64_t col = coloff + j;
      // Column and solution number are tested against the array's extents before the element is
      // read.
      const bool inside = atmstsl ? s.MSTSOL.allocated() && col <= s.MSTSOL.extent(1) &&
                                        kmstsl >= 1 && kmstsl <= s.MSTSOL.extent(3)
                                  : col <= s.ENDSOL.size();
      if (!inside) {
        tr.internal("E-Unexpected column number");
        // Sets stop and returns false in one expression, which ends the walk over the variables.
        return !(stop = true);
      }
      const float r = atmstsl ? s.MSTSOL(col, 1, kmstsl) : s.ENDSOL(col);
      bool breach = false, ratio = false;
      float err = 0.0f, sv = 0.0f;
      if (!isshk) {
        // Either sign of zero is zero.
        breach = r != 0.0f;
        err = std::fabs(r);
      } else {
        if (next >= nshock) {
          tr.internal("E-Unexpected number of shocks");
          return !(stop = true);
        }
        sv = shocks[next++];
        // The value for this variable has been consumed above, which keeps the sequence in step,
        // but the result is not compared with it.
        if (newton) continue;
        if (std::isgreaterequal(std::fabs(sv), kSwitch)) {
          ratio = true;
          err = std::fabs(1.0f - r / sv);
          // The bounds swap for a negative shock: at 1 per cent, a shock of 10 allows 9.9 to 10.1,
          // while -10 allows -10.1 to -9.9, where hi * sv is the lower end.
          breach = std::isgreater(sv, 0.0f)
                       ? (std::isless(r, lo * sv) || std::isgreater(r, hi * sv))
                       : (std::isless(r, hi * sv) || std::isgreater(r, lo * sv));
          // Ratio errors count towards the maximum even within tolerance; differences enter it
          // below, on a breach.
          if (std::isless(maxerr, err)) maxerr = err;
        } else {
          err = std::fabs(r - sv);
          breach = std::isgreater(err, abstol);
        }
      }
      if (!breach) continue;
      maxerr = std::max(maxerr, err);
      FixedStr<512> name;
      int len = 0;
      const int a[7] = {};
      QGCVAC(run, "vc", k, 1, j, a, ",", 0, name, len, st);
      if (st.error()) return !(stop = true);
      const std::string nm(name.text().sub(1, std::max(len, 1)).sv());
      // Normally the text and errsize describe the first breach recorded, while count goes on
      // rising; with this debug switch on, each new breach replaces them.
      if (rec.count == 0 || debg[197] != 0) {
        for (auto& l : rec.lines) l = Text();
        rec.lines[0] =
            std::string(" ") + "%% " + " There was a problem accumulating the results for";
        rec.lines[1] =
            " " + nm +
            (isshk ? " (which is a shocked component)." : " which is exogenous and not shocked.");
        rec.lines[2] =
            " This happened in subinterval number " + digits(run, subint) + (atmstsl ? "" : ".");
        int at = 3;
        if (atmstsl)
          rec.lines[at++] =
              "    at the end of multi-step solution number " + digits(run, kmstsl) + ".";
        rec.lines[at] =
            ratio ? " [Error reported is a ratio.]" : " [Error reported is a difference.]";
        rec.errsize = err;
      }
      ++rec.count;
      rec.problem = true;
      if (debg[197] != 0) {
        for (const auto& l : rec.lines)
          if (!l.is_blank())
            KVTOG(run, 't', 0, "%t", "\\x", "\\x", l.text(), " ", " ", 0, 0, 0, 0, st);
        KVTOG(run, 't', 0, " [Size of error is %r.]", "\\x", "\\x", " ", " ", " ", 0, 0, err, 0,
              st);
        if (isshk)
          KVTOG(run, 't', 0, "SHVAL=%r, SOLVAL=%r", "\\x", "\\x", " ", " ", " ", 0, 0, sv, r, st);
        else
          KVTOG(run, 't', 0, "SOLVAL=%r", "\\x", "\\x", " ", " ", " ", 0, 0, r, 0, st);
        if (st.error()) return !(stop = true);
      }
    }
    return true;
  });
  if (stop) return;
  if (!fits) return tr.internal("E-Unexpected NUMCVC");

  // At the end the shocked components take their shock values.
  if (atend) {
    // A second walk in the same order with a fresh counter. It must follow the comparison, which
    // would otherwise test the shocks against themselves. A result of 10.004 for a shock of 10
    // passes the check and is stored as 10.
    int used = 0;
    each_condensed(v, [&](int k, int64_t coloff) {
      for (int j = 1; j <= size[k - 1]; ++j) {
        if (!listed(shkl, shat, k, size[k - 1], j) || !listed(exol, exat, k, size[k - 1], j))
          continue;
        if (used >= nshock || coloff + j > s.ENDSOL.size()) {
          tr.internal("E-Unexpected number of shocks");
          return !(stop = true);
        }
        const float sv = shocks[used++];
        if (debg[199] != 0) {
          FixedStr<512> name;
          int len = 0;
          const int a[7] = {};
          QGCVAC(run, "vc", k, 1, j, a, ",", 0, name, len, st);
          if (!st.error())
            KVTOG(run, 't', 0, " [%t. Overwriting ENDSOL value=%r",
                  "\\n            with Shock value=%r.]", "\\x",
                  name.text().sub(1, std::max(len, 1)), " ", " ", 0, 0, s.ENDSOL(coloff + j), sv,
                  st);
          if (st.error()) return !(stop = true);
        }
        s.ENDSOL(coloff + j) = sv;
      }
      return true;
    });
    if (stop) return;
  }
  if (debg[192] != 0) {
    KVTOG(run, 't', 0, "[%t. Maximum error SOLVAL/SHVAL from 1 is %r.]", "\\x", "\\x", "QGCSHS",
          " ", " ", 0, 0, maxerr, 0, st);
    if (st.error()) return;
  }
  if (atmstsl) {
    QGWDMSTSOL(run, qbcol, 0, st);
    if (st.error()) return;
  }
  // Breaches do not put an error in the status; a caller learns of them from the problem flag and
  // count in QGSHCK.
  if (rec.count > count0) {
    KVTO2(run, " [Information only. Found %i new fatal errors in routine %t.",
          "   On this call, WhenCalled=%t, KMSTSL=%i.]", "QGCSHS", std::string(w),
          rec.count - count0, kmstsl, st);
  }
}

}  // namespace kv
