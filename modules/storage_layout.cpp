// Storage layout: coefficients and variables laid out in table order, one
// after another, without gaps.
#include "modules/storage_layout.hpp"

#include <algorithm>
#include <cstdlib>

#include "frame/consistency_checks.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/command_store.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

bool condensed_or_backsolved(char s) { return s == 'c' || s == 'b' || s == 'B'; }

}  // namespace

int64_t coefficient_chunks(Run& run, int cs, int mmrdr) {
  auto& c = run.mod<RVINC1>();
  auto& t = run.mod<RVINC5>();
  const int64_t limit = std::max(1, mmrdr - 20);
  const int n = std::clamp(c.CSNIND(cs), 0, 7);
  std::vector<int64_t> d;
  for (int j = 1; j <= n; ++j) {
    const int64_t p = int64_t{c.CSSTNP(cs)} + j - 1;
    const int s = (p >= 1 && p <= c.CSSTN.size()) ? c.CSSTN(p) : 0;
    d.push_back((s >= 1 && s <= t.MMNST) ? std::max(0, t.SSZ(s)) : 0);
  }
  int64_t prod = 1;
  for (size_t k = 0; k < d.size(); ++k) {
    if (prod * d[k] <= limit) {
      prod *= d[k];
      continue;
    }
    // The first dimension that does not fit: its slices that fit together.
    const int64_t fit = std::max<int64_t>(1, limit / std::max<int64_t>(1, prod));
    int64_t chunks = (d[k] - 1) / fit + 1;
    for (size_t l = k + 1; l < d.size(); ++l) chunks *= d[l];
    return chunks + 1;
  }
  return 2;
}

void QGAPR3(Run& run, const LayoutInput& in, LayoutFigures& out, Status& st) {
  Trace tr(run, "QGAPR3", st);
  out = LayoutFigures{};
  if (!in.SIMF) return;
  auto& c = run.mod<RVINC1>();
  auto& t = run.mod<RVINC5>();
  int64_t RC = 0, IC = 0, UPD = 0;
  for (int i = 1; i <= c.NUMCS; ++i) {
    if (c.CSPOSTSIM(i) == 'y') continue;
    int64_t n = 0;
    QGCVSIZ(run, "cs", i, n, st);
    if (st.error()) return;
    if (c.CSWKST(i) > 0) {
      if (c.CSTP(i) == 'r') {
        RC += n;
      } else if (c.CSTP(i) == 'i') {
        IC += n;
      } else {
        return tr.internal("E-Unexpected CSTP");
      }
    }
    if (c.CSIUFM(i) == 'y') {
      if (in.UCSHM) return tr.internal("E-Expect UCSHM to be false");
      UPD += n;
    }
  }
  int64_t RES = 0;
  for (int j = 1; j <= c.NUMVC; ++j) {
    if (!condensed_or_backsolved(c.VCSTAT(j))) continue;
    int64_t n = 0;
    QGCVSIZ(run, "vc", j, n, st);
    if (st.error()) return;
    RES += n;
  }
  const int64_t TMEM = RC + IC + UPD + RES;
  out.UPD = UPD;
  out.RES = RES;
  if (run.get<QGDEBG>().DEBG[97] != 0) {
    KVTOG(run, 't', 0, " DRCMEM=%i, DICMEM=%i", "\\x", "\\x", " ", " ", " ", static_cast<int>(RC),
          static_cast<int>(IC), 0.0f, 0.0f, st);
    if (st.ok())
      KVTOG(run, 't', 0, " DUCMEM=%i, DSMRES=%i", "\\x", "\\x", " ", " ", " ",
            static_cast<int>(UPD), static_cast<int>(RES), 0.0f, 0.0f, st);
    if (st.ok()) KVTO1(run, " TMEM=%i ", " ", static_cast<int>(TMEM), st);
    if (st.error()) return;
  }
  bool rpt = false;
  int ru = 0;
  KVRPT(run, rpt, ru, st);
  if (st.error()) return;
  if (rpt) {
    const char* names[] = {"TPRCM = %i", "TPICM = %i", "TPUCM = %i", "XSMRES = %i", "TMEM = %i"};
    const int64_t vals[] = {RC, IC, UPD, RES, TMEM};
    for (int k = 0; k < 5; ++k) {
      KVTOG(run, 'u', ru, names[k], "\\x", "\\x", " ", " ", " ", static_cast<int>(vals[k]), 0, 0.0f,
            0.0f, st);
      if (st.error()) return;
    }
  }
  // The program kind must fit the caller code.
  {
    const FixedStr<8> prname(run.get<QGPROGM>().PGKIND.text());
    const char* want = in.caller == "rv" ? "RUNVEK" : "QGPROG";
    if (!(prname == want)) return tr.internal(std::string("E-Unexpected PRNAME ") + prname.str());
  }
  if (in.caller == "qg" && !in.LAYOUT) return;
  if (!in.DIDPRE) return tr.internal("E-Expect DIDPRE to be true here");

  if (in.caller == "rv") {
    int64_t p = 1;
    for (int i = 1; i <= c.NUMCS; ++i) {
      if (c.CSIUFM(i) == 'y') {
        int64_t n = 0;
        QGCVSIZ(run, "cs", i, n, st);
        if (st.error()) return;
        c.UCWKST(i) = static_cast<int32_t>(p);
        p += n;
      } else {
        c.UCWKST(i) = 0;
      }
    }
    c.UCWKST(c.NUMCS + 1) = static_cast<int32_t>(p - 1);
  }
  int64_t q = 0;
  for (int j = 1; j <= c.NUMVC; ++j) {
    if (condensed_or_backsolved(c.VCSTAT(j))) {
      int64_t n = 0;
      QGCVSIZ(run, "vc", j, n, st);
      if (st.error()) return;
      c.VCWKST(j) = static_cast<int32_t>(q + 1);
      q += n;
    } else {
      c.VCWKST(j) = 0;
    }
  }
  TSTEQI(run, static_cast<int>(q), static_cast<int>(RES), "E 1 100", st);
  if (st.error()) return tr.fail();
  c.VCWKST(c.NUMVC + 1) = static_cast<int32_t>(q + 1);

  int mmrdr = 200;
  KVBNF1(run, "mmrdr", mmrdr, st);
  if (st.error()) return;
  int64_t r = 1, tt = 0, BIG = 0;
  for (int i = 1; i <= c.NUMCS; ++i) {
    if (c.CSIUFM(i) == 'y') {
      int64_t n = 0;
      QGCVSIZ(run, "cs", i, n, st);
      if (st.error()) return;
      c.DWKPOS(i) = static_cast<int32_t>(r);
      r += coefficient_chunks(run, i, mmrdr);
      tt += n;
      BIG = std::max(BIG, n);
    } else {
      c.DWKPOS(i) = 0;
    }
  }
  TSTEQI(run, static_cast<int>(tt), static_cast<int>(UPD), "E 1 110", st);
  if (st.error()) return tr.fail();
  out.BIG = BIG;

  const int64_t R0 = out.RES;
  int64_t COL = 0, RES2 = 0, ROWX = in.NROWS;
  for (int j = 1; j <= c.NUMVC; ++j) {
    const char s = c.VCSTAT(j);
    if (!condensed_or_backsolved(s)) continue;
    int64_t n = 1;
    for (int k = 1; k <= std::clamp(c.VCNIND(j), 0, 7); ++k) {
      const int64_t p = int64_t{c.VCSTNP(j)} + k - 1;
      const int set = (p >= 1 && p <= c.VCSTN.size()) ? c.VCSTN(p) : 0;
      n *= (set >= 1 && set <= t.MMNST) ? t.SSZ(set) : 0;
    }
    if (s == 'c') {
      COL += n;
      RES2 += n;
    } else if (s == 'b') {
      COL += n;
      RES2 += n;
      ROWX += n;
    } else {
      RES2 += n;
    }
  }
  out.COL = COL;
  out.RES = RES2;
  out.ROWX = ROWX;
  if (in.caller == "rv" && RES2 != R0) return tr.internal("E-XXSMRS problem");
}

void settle_start_sizes(Run& run, Text caller, int MA48, bool ma48_original, StartSizes& s,
                        Status& st) {
  Trace tr(run, "QGSNZ ", st);
  const bool vo = trimmed(caller) == "vo";
  const bool given2 = s.MMNZ2 != -1;
  if (s.MMNZ == -1 && s.MMNZ1 == -1 && s.MMNZ2 == -1) return;
  if (s.MMNZ != -1) s.MMNZ1 = std::max(s.MMNZ, s.MMNZ1);
  if (!given2) s.MMNZ2 = MA48 == 1 ? s.MMNZ : s.MMNZ1;
  if (ma48_original) {
    if (given2) {
      KVTO1(run, "\\n(Ignoring \"start with mmnz2\" statement since %t.)",
            "are using original MA48 routines", 0, st);
      if (st.error()) return;
    }
    s.MMNZ2 = std::max(s.MMNZ, s.MMNZ1);
  }
  if (MA48 != 1) {
    s.MMNZ1 = s.MMNZ2 = std::max(s.MMNZ1, s.MMNZ2);
  } else {
    s.MMNZ = s.MMNZ1 = std::max(s.MMNZ, s.MMNZ1);
  }
  if (vo) {
    KVTOG(run, 't', 0, "\\n (Starting with MMNZ=%i, MMNZ1=%i.)", "\\x", "\\x", " ", " ", " ",
          static_cast<int>(s.MMNZ), static_cast<int>(s.MMNZ1), 0.0f, 0.0f, st);
  } else {
    if (s.MMNZ2 < 0) return tr.fail("E-Negative integer not allowed here");
    const bool shared = run.get<QGMEMWF>().NZSHM;
    KVTOG(run, 't', 0,
          shared ? "\\n (Will start with MMNZ=%i, MMNZ1=%i, MMNZ2=%t.)"
                 : "\\n (Starting with MMNZ=%i, MMNZ1=%i, MMNZ2=%t.)",
          "\\x", "\\x", std::to_string(s.MMNZ2), " ", " ", static_cast<int>(s.MMNZ),
          static_cast<int>(s.MMNZ1), 0.0f, 0.0f, st);
  }
}

}  // namespace kv
