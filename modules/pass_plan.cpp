// The pass plan of reads, formulas, writes and displays. A backward sweep
// over the action list lets an action that needs a coefficient mark the
// earlier READ or formula producing it, which marks its own inputs in turn.
#include "modules/pass_plan.hpp"

#include <string>
#include <unordered_map>
#include <vector>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// An action's kind, its two letters as one number: kind_code('w', 'r')
// exactly when the kind is "wr" (a kind of one letter ends in a blank).
constexpr int kind_code(char a, char b) {
  // The casts keep a byte above 127 from turning negative and spilling over the first letter's
  // half. In ASCII "wr" gives 119 * 256 + 114 = 30578.
  return static_cast<unsigned char>(a) << 8 | static_cast<unsigned char>(b);
}
int kind_of(const FixedStr<2>& k) { return kind_code(k.c[0], k.c[1]); }
constexpr int kDs = kind_code('d', 's'), kWr = kind_code('w', 'r'), kZd = kind_code('z', 'd'),
              kSt = kind_code('s', 't'), kRd = kind_code('r', 'd'), kFm = kind_code('f', 'm');

}  // namespace

void QGRFTD(Run& run, const PassPlanInput& in, Status& st) {
  Trace tr(run, "QGRFTD", st);
  auto& c = run.mod<RVINC1>();
  auto& t = run.mod<RVINC5>();

  // The echo setting is kept here and handed back by the last call of the routine, so the work in
  // between runs with it off.
  FixedStr<5> echo;
  KVEHA(run, echo, st);
  if (st.error()) return;
  KVSEHA(run, "off", st);
  if (st.error()) return;

  if (in.DOALLI != 0 && in.PRELIM) return tr.internal("E-PRELIM/DOALLI problem");

  // Both plans start from "n" because the sweep turns READs, formulas and coefficients to "y" but
  // does not reset them; a "y" from the previous pass would otherwise survive.
  for (int i = 1; i <= t.NUMIG; ++i) t.DOIG(i) = 'n';
  for (int k = 1; k <= c.NUMCS; ++k) c.CSCALC(k) = 'n';

  const bool F1 = in.pass == 1 && in.step == 1 && in.subint == 1;
  const bool PS2 = in.POSTSIMPASS2, PS3 = in.POSTSIMPASS3;
  const bool postsim = in.P1 || PS2 || PS3;

  if (in.RTIV != 'n' && F1) {
    // The coefficients whose initial values are range-tested.
    FixedStr<70> ln;
    // This reads straight into CSCALC, so it has to come before the marks below, which it could
    // overwrite.
    GETCVC(run, in.AXTUN, "CSRC", Strs(c.CSCALC.data(), 1), c.MMNCS, 1, c.NUMCS, 1, ln, st);
    if (st.error()) return;
  }

  if (in.ALLREQ1 != 0 || in.ALLREQ2 != 0) {
    // Without ALLCSSW the request covers the first NUCS coefficients, cut to the table: NUCS 40
    // with NUMCS 55 gives 1 to 40. Coefficients kept on a work file are passed over.
    const int K = in.ALLCSSW != 0 ? c.NUMCS : std::min(in.NUCS, c.NUMCS);
    for (int k = 1; k <= K; ++k)
      if (c.CSOW(k) == 0) c.CSCALC(k) = 'y';
  }

  auto mark = [&](int k) {
    // The range check lets callers hand over raw CSRIG entries: zero and the negative special
    // numbers mark nothing.
    if (k >= 1 && k <= c.NUMCS) c.CSCALC(k) = 'y';
  };

  if (in.LEVRES != 0 && F1) {
    for (int v = 1; v <= c.NUMVC; ++v)
      if (c.VCLEV(v) > 0) mark(c.VCLEV(v));
  }

  if (in.PGDSIM || (in.PGDSIM0 && F1 && in.PGF2 != 0 && !in.OB && in.S2 == 0)) {
    if (!in.PRELIM && !postsim) {
      for (int k = 1; k <= c.NUMCS; ++k)
        if (c.CSNUD(k) == 'y') c.CSCALC(k) = 'y';
    }
  }

  if (!in.PRELIM && !postsim && in.PGF2 != 0) {
    // p counts the entries of the variables before v, so it must advance for variables that are
    // not needed as well. With NCSMVC 2 and 3, the second variable owns positions 3 to 5.
    int p = 0;
    for (int v = 1; v <= c.NUMVC; ++v) {
      if (c.SMND(v) == 'y') {
        for (int j = 1; j <= c.NCSMVC(v); ++j)
          if (p + j >= 1 && p + j <= c.DCSMVC) mark(c.CSMVC(p + j));
      }
      p += c.NCSMVC(v);
    }
  }

  // Start of each action's entries in CSRIG, and the number of each WRITE.
  std::vector<int> start(static_cast<size_t>(t.NUMIG) + 2, 0);
  // Holds the number of WRITEs up to and including action i, the index into the WRITE table: kinds
  // rd, wr, fm, wr give 0, 1, 1, 2.
  std::vector<int> wrno(static_cast<size_t>(t.NUMIG) + 2, 0);
  {
    int T = 0, w = 0;
    for (int i = 1; i <= t.NUMIG; ++i) {
      // The start is the sum of the counts before the action: counts 2, 1, 3 give starts 0, 2, 3,
      // so entry(3, 1) is CSRIG(4).
      start[static_cast<size_t>(i)] = T;
      if (t.NCSRIG(i) < 0) return tr.internal("E-NCSRIG/DCSRIG problem");
      T += t.NCSRIG(i);
      if (kind_of(t.IGTP(i)) == kWr) ++w;
      wrno[static_cast<size_t>(i)] = w;
    }
    if (T > t.DCSRIG) return tr.internal("E-NCSRIG/DCSRIG problem");
  }
  auto entry = [&](int i, int j) { return t.CSRIG(start[static_cast<size_t>(i)] + j); };
  auto fixed = [&](int k) {
    // Having both a domain and a codomain set makes the coefficient a set mapping. Its READ is
    // then chosen in the sweep by the kind of pass, not by whether a later action needs it.
    return k >= 1 && k <= c.NUMCS && c.CSMPDM(k) >= 1 && c.CSMPCD(k) >= 1;
  };
  auto calc = [&](int k) { return k >= 1 && k <= c.NUMCS && c.CSCALC(k) == 'y'; };

  // Backward sweep.
  for (int i = t.NUMIG; i >= 1; --i) {
    const char flag = t.IGPOSTSIM(i);
    // Post-simulation passes 2 and 3 plan the actions flagged "y"; the other passes,
    // post-simulation pass 1 included, plan those flagged "n".
    const bool considered = (PS2 || PS3) ? flag == 'y' : flag == 'n';
    if (!considered) continue;
    const int kind = kind_of(t.IGTP(i));
    const int n = t.NCSRIG(i);
    if (kind == kDs || kind == kWr) {
      TSTEQI(run, n, 1, "E 1 110", st);
      if (st.error()) return tr.fail();
      // DOIG stays "n" here on these passes. For WRITEs the readiness loop further down decides on
      // the preliminary pass and on pass 2.
      if (in.PRELIM || in.P1 || PS2) continue;
      const bool ds = kind == kDs;
      const int P = ds ? in.PD : in.PW;
      const int P0 = ds ? in.PD0 : in.PW0;
      const int A = ds ? in.AD : in.AW;
      bool doit;
      // Extra statements lie beyond N0 and answer to this pass's flag alone; the model's own
      // actions also need the flag as first read.
      if (i > in.N0) {
        doit = PS3 ? P != 0 : (P != 0 && (F1 || A != 0));
      } else {
        doit = PS3 ? (P != 0 && P0 != 0) : (P != 0 && P0 != 0 && (F1 || A != 0));
      }
      const int e1 = entry(i, 1);
      if (doit && e1 > 0) {
        if (ds) {
          mark(e1);
        } else {
          const int w = wrno[static_cast<size_t>(i)];
          // A number outside the table gives a blank, which ends in the internal error below
          // instead of a read outside WRVLTP. A "v" WRITE marks no coefficient.
          const char vt = (w >= 1 && w <= t.MMNWR) ? t.WRVLTP(w) : ' ';
          if (vt == 'c') {
            mark(e1);
          } else if (vt != 'v') {
            return tr.internal("E-Expect WRVLTP to be c or v");
          }
        }
      }
      t.DOIG(i) = doit ? 'y' : 'n';
    } else if (kind == kZd) {
      if (n > 0) {
        if (n != 1) return tr.internal("E-NCSIV/zd problem");
        mark(entry(i, 1));
      }
    } else if (kind == kSt) {
      if (n > 0 && ((in.PRELIM && flag == 'n') || (PS2 && flag == 'y'))) {
        for (int j = 1; j <= n; ++j) mark(entry(i, j));
      }
    } else if (kind == kRd) {
      const int k = n >= 1 ? entry(i, 1) : 0;
      bool doit;
      if (!fixed(k)) {
        // The backward order makes calc(k) meaningful here: a formula at action 7 that uses
        // coefficient 3 has marked it before the READ of 3 at action 2 is reached.
        doit = in.DOALLI != 0 || calc(k) || (in.P1 && flag == 'n') || (PS3 && flag == 'y') ||
               (in.PRELIM && n == 2 && entry(i, 2) == -1);
      } else {
        doit = ((F1 || in.PRELIM) && flag == 'n') || ((PS2 || PS3) && flag == 'y');
      }
      if (doit) {
        t.DOIG(i) = 'y';
        if (k > 0) mark(k);
      }
    } else if (kind == kFm) {
      const int L = n >= 1 ? entry(i, 1) : 0;
      bool doit;
      if (L == -1) {
        doit = (in.PRELIM && flag == 'n') || (PS2 && flag == 'y');
      } else if (L == -100) {
        // The preliminary pass and pass 2 are excluded because the readiness loop settles this
        // case there, once the marks are complete.
        doit = !in.PRELIM && !PS2 && in.P16 != 0;
      } else if (L < 1) {
        return tr.internal("E-Unexpected CSNO here");
      } else if (!fixed(L)) {
        doit = in.DOALLI != 0 || calc(L);
      } else {
        doit = ((F1 || in.PRELIM) && flag == 'n') || ((PS2 || PS3) && flag == 'y');
      }
      // This can only turn doit on, never off, so it widens the choice made above: on
      // post-simulation pass 1, for example, a formula for a coefficient up to NUCS runs even if
      // nothing needs it.
      if (L > 0 && ((PS3 && flag == 'y') || (in.P1 && flag == 'n' && L <= in.NUCS))) doit = true;
      if (doit) {
        t.DOIG(i) = 'y';
        // Entry 1 is the result, so the inputs start at 2. Marking them now lets the earlier
        // actions that produce them see the need.
        for (int j = 2; j <= n; ++j) {
          const int e = entry(i, j);
          if (e > 0) {
            mark(e);
          } else if (!PS2 && !PS3) {
            return tr.internal("E-Expect CSRIG positive except on PostSimPass3 or 2");
          }
        }
        // Marking the result as well brings in the earlier READs and formulas of the same
        // coefficient when it is not a set mapping.
        if (L > 0) mark(L);
      }
    }
  }

  // Paired READs: a READ carried out brings along every READ with the same
  // second entry, and its coefficient is then calculated like any other
  // READ's.
  if (F1 || in.PRELIM) {
    // The READs with two entries in action order, and those of each second
    // entry.
    std::vector<int> paired;
    // Each list is filled in rising action order, which the break in the loop below relies on.
    std::unordered_map<int, std::vector<int>> with_second;
    for (int i = 1; i <= t.NUMIG; ++i) {
      if (t.NCSRIG(i) != 2 || kind_of(t.IGTP(i)) != kRd) continue;
      paired.push_back(i);
      with_second[entry(i, 2)].push_back(i);
    }
    for (auto it = paired.rbegin(); it != paired.rend(); ++it) {
      const int i = *it;
      if (t.DOIG(i) != 'y') continue;
      // Outside the preliminary pass only earlier READs are brought along. If READs 3, 5 and 8
      // share a second entry and only 5 is carried out, 3 joins and 8 does not; on the preliminary
      // pass both join.
      const int last = in.PRELIM ? t.NUMIG : i - 1;
      for (const int j : with_second[entry(i, 2)]) {
        if (j > last) break;
        t.DOIG(j) = 'y';
        if (entry(j, 1) > 0) mark(entry(j, 1));
      }
    }
  }

  // Readiness of ASSERTIONs and WRITEs on the preliminary pass and
  // post-simulation pass 2.
  if (in.PRELIM || PS2) {
    // This loop must follow the sweep and the pairing, since it tests CSCALC and needs all marks
    // in place.
    for (int i = 1; i <= t.NUMIG; ++i) {
      const int kind = kind_of(t.IGTP(i));
      const char flag = t.IGPOSTSIM(i);
      const int n = t.NCSRIG(i);
      if (kind == kFm && n >= 1 && entry(i, 1) == -100) {
        bool ready;
        if (in.PRELIM) {
          ready = flag != 'y';
          for (int j = 2; ready && j <= n; ++j) {
            const int e = entry(i, j);
            if (e > 0 && !calc(e)) ready = false;
          }
        } else {
          ready = flag != 'n';
          for (int j = 2; ready && j <= n; ++j) {
            const int e = entry(i, j);
            // Only inputs of the post-simulation part can hold the action back here; other inputs
            // are passed over even when CSCALC is "n" for them.
            if (e > 0 && e <= c.NUMCS && c.CSPOSTSIM(e) == 'y' && c.CSCALC(e) == 'n') ready = false;
          }
        }
        t.DOIG(i) = ready ? 'y' : 'n';
      } else if (kind == kWr) {
        const bool fits = in.PRELIM ? flag != 'y' : flag != 'n';
        if (!fits) {
          t.DOIG(i) = 'n';
        } else if (n >= 1 && entry(i, 1) > 0) {
          // A WRITE that fits the pass but has no positive first entry keeps the DOIG it already
          // had.
          t.DOIG(i) = calc(entry(i, 1)) ? 'y' : 'n';
        }
      }
    }
  }

  if (run.get<QGDEBG>().DEBG[176] != 0) {
    KVTO(run, "DOIG values at end of QGRFTD:", st);
    if (st.error()) return;
    std::vector<std::string> lines;
    std::vector<Text> texts;
    lines.reserve(static_cast<size_t>(t.NUMIG));
    for (int i = 1; i <= t.NUMIG; ++i) lines.emplace_back(1, t.DOIG(i));
    for (const auto& s : lines) texts.emplace_back(s);
    if (!texts.empty()) {
      KVTOAC(run, 't', 0, t.NUMIG, texts.data(), 1, t.NUMIG, st);
      if (st.error()) return;
    }
  }

  KVSEHA(run, echo, st);
}

}  // namespace kv
