// Memory reports. Every figure is computed from counts in bytes (64-bit);
// a megabyte is 1048576 bytes.
#include "modules/memory_reports.hpp"

#include <algorithm>

#include "core/edit_format.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "modules/memory_sharing.hpp"

namespace kv {

namespace {

// Bytes per real and per integer (installation parameters "chprl", "chpi").
void unit_sizes(Run& run, int64_t& R, int64_t& I, Status& st) {
  // Both sizes stand at 4 bytes until the lookups replace them. The second lookup is skipped once
  // the first has failed, so callers test st before they use R and I.
  int r = 4, i = 4;
  KVBNF1(run, "chprl", r, st);
  if (st.ok()) KVBNF1(run, "chpi", i, st);
  R = r;
  I = i;
}

// The factor is a power of two and exact in a float, so rounding comes from converting the byte
// count.
float megabytes(int64_t bytes) { return static_cast<float>(bytes) * (1.0f / 1048576.0f); }

// Trailing blanks are dropped before the comparison, so a blank-padded method name still matches;
// letter case counts.
bool is_gragg(const std::string& m) {
  std::string t = m;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t == "gragg" || t == "midpt";
}

// Reports the error itself, so a caller only has to return on false. The two accepted values
// matter later: "qg" counts the variables twice, "rv" once.
bool caller_ok(const std::string& caller, Trace& tr) {
  if (caller == "qg" || caller == "rv") return true;
  tr.internal("E-Unexpected CALLER");
  return false;
}

// One bracketed detail line with two integer items; false after an error.
bool line2(Run& run, Text fmt, int64_t a, int64_t b, Status& st) {
  KVTOG(run, 't', 0, fmt, "\\x", "\\x", " ", " ", " ", static_cast<int>(a), static_cast<int>(b),
        0.0f, 0.0f, st);
  return !st.error();
}

}  // namespace

// Below 10 the text has two decimals and a closing blank, so 3.14159 gives " 3.14 ", six places
// like the one-decimal form used for 123.4. From 9999.99 on the field is ten wide.
std::string megabyte_text(float x) {
  if (x < 10.0f) return edit_f(x, 5, 2) + " ";
  if (x < 9999.99f) return edit_f(x, 6, 1);
  return edit_f(x, 10, 1);
}

// Adds up counts of reals, integers and single bytes under the flags of in, turns them into the
// total T, and prints it. It then leaves T and its parts in QGMEMWF, where QGTMEM picks them up,
// so this must run before QGTMEM. The named ...MEM figures are byte sizes of parts; they are kept
// beside the three counters and are not added to T again.
void QGMEM1(Run& run, const Mem1Input& in, Status& st) {
  Trace tr(run, "QGMEM1", st);
  if (!caller_ok(in.caller, tr)) return;
  int64_t R = 4, I = 4;
  unit_sizes(run, R, I, st);
  if (st.error()) return;
  const int64_t S1 = in.MMSBT + 1;
  int64_t reals = in.NR, integers = in.NI, bytes = 0;
  int64_t XMNROWMEM = 0, XMNCOLMEM = 0, MMLIST = 0, MMLISTMEM = 0, MCOMEM = 0;
  if (in.LUF) {
    bytes = in.NCOL * S1 + 5 * in.NCOL;
    reals += in.MCOMP + in.NROW * S1 + 4 * in.NCOL;
    integers += (4 * in.NCOL + 4) + 3 * in.MCOMP + 2 * in.NCOL + 1;
    // These byte figures serve the detail lines. MCOMEM is also subtracted from T at the end, so
    // it must match what MCOMP added to the counters above: one real and three integers each.
    XMNROWMEM = in.NROW * S1 * R + I;
    XMNCOLMEM = (in.MMSBT + 2 * I + 6 + 3 * R) * in.NCOL + 1;
    MMLIST = in.NCOL + 1;
    MMLISTMEM = I * (4 * in.NCOL + 4);
    MCOMEM = in.MCOMP * (R + 3 * I);
  }
  int64_t NSHK = 0, MMSHKMEM = 0, MSTSOLMEM = 0, XBNCOLMEM = 0, XBNCOLOLD = 0, VNFGAMEM = 0,
          DVNFGA = 0;
  int64_t DIMMVMEM = 0, DIMMV = 0, NLEV = 0, LEVRESMEM = 0, NSOL1 = 0, SOL1MEM = 0;
  if (in.SIM || in.XF) {
    // With NCOL 100, NROW 60 and MCOMP 5 this gives 46 reals.
    NSHK = in.NCOL - in.NROW + 1 + in.MCOMP;
    MMSHKMEM = NSHK * R;
    reals += NSHK;
    if (in.SIM) reals += in.UPD;
    // t carries the reals so far plus the variables, which "qg" holds twice.
    int64_t t = reals + in.RES;
    if (in.caller == "qg") t += in.RES;
    const int64_t NMST = S1 * in.COL * in.NSOL;
    MSTSOLMEM = NMST * R;
    XBNCOLMEM = 2 * in.COL * R;
    XBNCOLOLD = (2 * I + 28 + (4 * S1 + 13) * R) * in.COL;
    int64_t accR, accI, accB;
    // With fewer than two subintervals and no automatic accuracy, one place replaces COL places.
    // In both branches DIMMVMEM equals accR reals, accI integers and accB bytes, here 21 bytes
    // with 4-byte units. Keep them in step, because DIMMVMEM is later taken out of T.
    if (in.NSUB < 2 && !in.AUTOACC) {
      VNFGAMEM = 6;
      DVNFGA = 1;
      DIMMVMEM = I + 1 + 4 * R;
      DIMMV = 1;
      accR = 4;
      accI = 1;
      accB = 1;
    } else {
      VNFGAMEM = 6 * in.COL;
      DVNFGA = in.COL;
      DIMMVMEM = in.COL * (1 + 4 * R + I);
      DIMMV = in.COL;
      accR = 4 * in.COL;
      accI = in.COL;
      accB = in.COL;
    }
    integers += accI;
    bytes += VNFGAMEM + accB;
    NLEV = in.SIM ? in.COL : 1;
    LEVRESMEM = NLEV * R;
    // The two methods accepted by is_gragg need MMSBT + 3 reals per COL, the others 2. With MMSBT
    // 6 and COL 10 that is 90 against 20.
    NSOL1 = is_gragg(in.METHOD) ? in.COL * (in.MMSBT + 3) : in.COL * 2;
    SOL1MEM = NSOL1 * R;
    // This assigns rather than adds, because t already contains the earlier value of reals.
    reals = NSOL1 + NLEV + NMST + 2 * in.COL + t + in.NEWTERR_DIM + accR;
  }
  if (in.SIM && is_gragg(in.METHOD)) reals += in.BIG;
  int64_t XI, XR;
  if (in.SIM) {
    XI = 19 * in.NROW + 7;
    XR = (in.SCF ? 13 : 11) * in.NROW;
  } else {
    XI = 26;
    XR = 5;
  }
  const int64_t MMLVALMEM = 4 * in.TLVAL * R;
  const int64_t Sim1Mem = XR * R + XI * I;
  // A subtotal, not an addition: with LUF and SIM set, its parts are already among the counts that
  // make up T.
  const int64_t SIMWKMEM = MMLVALMEM + 2 * in.COL * R + (4 * R + 5 + I) * in.NCOL;
  const int64_t T = (reals + XR + 4 * in.TLVAL) * R + (integers + XI) * I + bytes;
  const float x = megabytes(T);

  const std::string mb = megabyte_text(x);
  KVTOG(run, 't', 0, "\\n Memory required for coefficient and sim-related",
        "\\n  arrays (QGMEM1 part) in this program is", "\\n   approximately %t MB (megabytes).",
        mb, " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (st.error()) return;
  const int64_t coeff = in.NR * R + in.NI * I;
  // The byte counts as texts: the coefficients of a large database pass
  // what an integer item holds.
  KVTOG(run, 't', 0,
        "  [This includes %t bytes for the Coefficients and\\n   %t bytes for the Updated "
        "Coefficients.]",
        "\\x", "\\x", edit_i(coeff, 0), edit_i(in.SIM ? in.UPD * R : 0, 0), " ", 0, 0, 0.0f, 0.0f,
        st);
  if (st.error()) return;
  if (in.SIM) {
    const int64_t v = in.caller == "qg" ? 2 * in.RES * R : in.RES * R;
    if (!line2(run, "  [It also includes %i bytes for the Variables.]", v, 0, st)) return;
  }
  if (in.EQF) {
    KVTO(run, "  [This does NOT include memory related to MMNZ,MMNZ1.]", st);
    if (st.error()) return;
  }

  // The fields are stored only after the messages above have succeeded; an earlier error return
  // leaves them as they were.
  auto& w = run.mod<QGMEMWF>();
  w.TMEM1 = T;
  w.COEFFMEM = coeff;
  w.UPDATEDCOEFFMEM = in.UPD * R;
  w.VARIABLESMEM = in.RES * R;
  w.MSTSOLMEM = MSTSOLMEM;
  w.SOL1MEM = SOL1MEM;
  w.VNFGAMEM = VNFGAMEM;
  w.DIMMVMEM = DIMMVMEM;
  // The sums from here on group the arrays that one stage of the work needs. QGTMEM takes the
  // largest group when memory is shared, so an array may appear in several groups.
  w.EXTRAPMEM = VNFGAMEM + DIMMVMEM + MSTSOLMEM;
  w.SUBMATRICESMEM = MCOMEM;
  w.FORMULASMEM = w.COEFFMEM + w.UPDATEDCOEFFMEM;
  w.UPDATEMEM = w.VARIABLESMEM + w.FORMULASMEM;
  w.BACKSOLVEMEM = w.COEFFMEM + w.VARIABLESMEM + DIMMVMEM + SOL1MEM + MSTSOLMEM;
  // The memory that depends on the MMNZ sizes is left out here; QGTMEM adds it once those sizes
  // are given.
  w.LUSOLVEMEMEXCMMNZ = MSTSOLMEM + Sim1Mem;
  const int64_t V = in.caller == "qg" ? w.VARIABLESMEM : 0;
  // What stays of T once the parts handled separately are removed. QGTMEM uses it as the base of
  // both its shared and its unshared total. For "qg" one copy of the variables is removed and the
  // second stays in the base.
  w.UNSHAREABLEQGMEM1 = w.TMEM1 - (w.UPDATEDCOEFFMEM + w.COEFFMEM + V) -
                        (SOL1MEM + VNFGAMEM + DIMMVMEM + MSTSOLMEM) - (SIMWKMEM + Sim1Mem) - MCOMEM;

  // The detail lines are optional, but the fields above are stored either way.
  if (run.get<QGDEBG>().DEBG[96] == 0) return;
  if (in.LUF) {
    if (!line2(run, "\\n  [XMNROWMEM=%i (MMNROW=%i).]", XMNROWMEM, in.NROW, st)) return;
    if (!line2(run, "  [XMNCOLMEM=%i (MMNCOL=%i).]", XMNCOLMEM, in.NCOL, st)) return;
    if (!line2(run, "  [MMLISTMEM=%i (MMLIST=%i).]", MMLISTMEM, MMLIST, st)) return;
    if (!line2(run, "  [MCOMEM=%i (MMCOMP=%i).]", MCOMEM, in.MCOMP, st)) return;
  }
  if (in.SIM || in.XF) {
    if (!line2(run, "  [XBNCOLMEM=%i (MBNCOL=%i).]", XBNCOLMEM, in.COL, st)) return;
    if (!line2(run, "  [XBNCOLMEM was %i for Release 8.0.]", XBNCOLOLD, 0, st)) return;
    if (!line2(run, "  [MMSHKMEM=%i (MMSHK=%i).]", MMSHKMEM, NSHK, st)) return;
    if (!line2(run, "  [DIMMVMEM=%i (DIMMV=%i).]", DIMMVMEM, DIMMV, st)) return;
    if (!line2(run, "  [VNFGAMEM=%i (DVNFGA=%i).]", VNFGAMEM, DVNFGA, st)) return;
    if (!line2(run, "  [LEVRESMEM is %i (DLEVRES=%i).]", LEVRESMEM, NLEV, st)) return;
    if (!line2(run, "  [SOL1MEM is %i (MBNCOL=%i).]", SOL1MEM, in.COL, st)) return;
    if (!line2(run, "  [MSTSOLMEM is %i (MBNCOL=%i).]", MSTSOLMEM, in.COL, st)) return;
    if (!line2(run, "  [MMLVALMEM is %i (TLVAL=%i).]", MMLVALMEM, in.TLVAL, st)) return;
    if (!line2(run, "  [SIMWKMEM is %i.]", SIMWKMEM, 0, st)) return;
  }
  if (!line2(run, "  [FormulasMem is %i, LUSolveMemExcMMNZ is %i.]", w.FORMULASMEM,
             w.LUSOLVEMEMEXCMMNZ, st))
    return;
  if (!line2(run, "  [BacksolveMem is %i, UpdateMem is %i.]", w.BACKSOLVEMEM, w.UPDATEMEM, st))
    return;
  if (!line2(run, "  [ExtrapMem is %i, UnShareableQGMem1 is %i.]", w.EXTRAPMEM, w.UNSHAREABLEQGMEM1,
             st))
    return;
  line2(run, "  [SubmatricesMem is %i, Sim1Mem is %i.]", w.SUBMATRICESMEM, Sim1Mem, st);
}

// Weights each table's entry count by its integers and bytes per entry, and returns the sum in
// TMEM2 and in QGMEMWF for QGTMEM. No table here adds reals, so nr stays 0.
void QGMEM2(Run& run, const Mem2Input& in, int64_t& TMEM2, Status& st) {
  Trace tr(run, "QGMEM2", st);
  if (!caller_ok(in.caller, tr)) return;
  int64_t R = 4, I = 4;
  unit_sizes(run, R, I, st);
  if (st.error()) return;
  int64_t ni = 0, nr = 0, nb = 0;
  const int64_t actions = in.NUMIG + in.NEXIG;
  const int64_t K5 = 2 * in.NEXST + in.A1 + in.NEXWR + in.NEXDS;
  const int64_t sets = in.NUMST + in.NEXST;
  const int64_t subsets = in.NUMSS + in.NEXSS;
  const int64_t writes = in.NUMWR + in.NEXWR;
  // Three files are counted beyond those given. With NUMFL 2 and NEXFL 0 there are 5, which take
  // 10 integers and 6155 bytes in the sums below.
  const int64_t files = in.NUMFL + in.NEXFL + 3;
  ni += in.A2 + actions + K5 + 8 * sets + 4 * subsets + 16 * in.NUMCS + in.NCSSTN + writes +
        10 * in.NUMRD + 2 * files;
  nb += 3 * actions + 104 * sets + 96 * in.NUMCS + 4 * writes + 72 * in.NUMRD + 1231 * files;
  if (in.EQF) {
    ni += 14 * in.NUMVC + in.NVCSTN + 4 * in.NUMEQ + in.NEQSTN + 7 * in.NUMCVC;
    nb += 114 * in.NUMVC + 102 * in.NUMEQ + 31 * in.NUMCVC;
  }
  if (in.SIM) {
    ni += 3 * in.NUMBVC + in.LCVCSTN + in.LBVCSTN;
    nb += 29 * in.NUMBVC;
  }
  // The interpreter's own code tables (caller "rv") are not counted: these
  // programs are generated ones.
  TMEM2 = ni * I + nr * R + nb;
  // Stored before the message, so the figure is kept even if printing fails.
  run.mod<QGMEMWF>().TMEM2 = TMEM2;
  KVTO2(run, "\\n Memory required for arrays whose size is \\n%s",
        "\\n  (the QGMEM2 part) in this program is %i bytes.",
        "   determined by the QORDA file and condensation", " ", static_cast<int>(TMEM2), 0, st);
  if (st.error()) return;
  if (in.EQF) {
    KVTO(run, "  [This does NOT include memory related to MMNZ,MMNZ1.]", st);
    if (st.error()) return;
  }
}

// Combines the figures QGMEM1 and QGMEM2 left in QGMEMWF with the MMNZ sizes, so both must have
// run first. It works out one total with sharing and one without, then prints the one that
// applies.
void QGTMEM(Run& run, const TMemInput& in, Status& st) {
  Trace tr(run, "QGTMEM", st);
  int64_t R = 4, I = 4;
  unit_sizes(run, R, I, st);
  if (st.error()) return;
  const auto& w = run.get<QGMEMWF>();
  // NZSHM selects which set of three sizes applies, and the figures below follow that choice.
  const int64_t A = w.NZSHM ? in.SMMNZ : in.MMNZ;
  const int64_t B = w.NZSHM ? in.SMMNZ1 : in.MMNZ1;
  const int64_t C = w.NZSHM ? in.SMMNZ2 : in.MMNZ2;
  const int64_t NoShare = B * R + (B + C) * I;
  int64_t IfShare = NoShare, MA48A = 0, MA48B = 0;
  // The two MA48 steps can use the same memory in turn, so sharing costs only the larger. With A
  // 100, B 300, C 100, LHSNZBIG 20 and 4-byte units, they need 1680 and 1200 bytes, so IfShare is
  // 1680 against 2800 for NoShare. Without MA48 the two figures are equal.
  if (in.MA48 == 1) {
    MA48A = A * R + (B + in.LHSNZBIG) * I;
    MA48B = C * R + 2 * C * I;
    IfShare = std::max(MA48A, MA48B);
  }
  const int64_t LUNo = w.LUSOLVEMEMEXCMMNZ + NoShare;
  const int64_t LUIf = w.LUSOLVEMEMEXCMMNZ + IfShare;
  const int64_t LUUse = w.NZSHM ? LUIf : LUNo;
  const int64_t NZUse = w.NZSHM ? IfShare : NoShare;
  // The shared total is reported only when every flag that applies to this run is set. A single
  // one missing gives the unshared total.
  bool sharing = w.CSSHM && w.NZSHM;
  if (in.SIM) sharing = sharing && w.USESOL1WK && w.USEMSTSOLWK;
  if (in.NSUB > 1 || in.AUTOACC) sharing = sharing && w.USEMVWK && w.USEFGAWK;
  int64_t TotNo, Q1Share;
  if (in.SIM) {
    TotNo = w.UNSHAREABLEQGMEM1 + w.TMEM2 + w.COEFFMEM + w.UPDATEDCOEFFMEM + w.VARIABLESMEM + LUNo +
            w.DIMMVMEM + w.VNFGAMEM + w.SOL1MEM + w.MSTSOLMEM;
    // The groups take turns in the same memory, so only the largest counts. Groups of 40, 10, 60,
    // 55 and 70 bytes add 70 to the unshareable part.
    Q1Share = std::max({w.FORMULASMEM, w.EXTRAPMEM, w.UPDATEMEM, w.BACKSOLVEMEM, LUIf}) +
              w.UNSHAREABLEQGMEM1;
  } else if (in.FB) {
    // This case leaves out the updated coefficients and the variables, and only two groups compete
    // for the shared memory.
    TotNo = w.UNSHAREABLEQGMEM1 + w.TMEM2 + w.COEFFMEM + LUNo + w.DIMMVMEM + w.VNFGAMEM +
            w.SOL1MEM + w.MSTSOLMEM;
    Q1Share = std::max(w.FORMULASMEM, LUIf) + w.UNSHAREABLEQGMEM1;
  } else {
    // Neither simulating nor post-simulation work: the parts that exist are
    // the two earlier estimates.
    TotNo = w.TMEM1 + w.TMEM2;
    // Sharing is switched off so that TotNo is printed; Q1Share still feeds the detail lines.
    Q1Share = w.TMEM1;
    sharing = false;
  }
  const int64_t TotShare = w.TMEM2 + Q1Share;
  const int64_t total = sharing ? TotShare : TotNo;
  KVTOG(run, 't', 0, "\\n Total memory used %s is approximately %t megabytes.", "\\x", "\\x",
        "so far for all arrays", megabyte_text(megabytes(total)), " ", 0, 0, 0.0f, 0.0f, st);
  if (st.error()) return;
  // KVTOG takes two integer items, so the third size, C, is passed as text.
  KVTOG(run, 't', 0, " [This includes %t to MMNZ=%i, MMNZ1=%i and MMNZ2=%t.]", "\\x", "\\x",
        "memory relating", std::to_string(C), " ", static_cast<int>(A), static_cast<int>(B), 0.0f,
        0.0f, st);
  if (st.error()) return;
  KVTO1(run, " [Add about %s for the memory used by the code.]", "5-10 megabytes", 0, st);
  if (st.error()) return;
  if (sharing) {
    KVTOG(run, 't', 0, " [If memory sharing was not %s %t megabytes.]", "\\x", "\\x",
          "being used, this would be approx", megabyte_text(megabytes(TotNo)), " ", 0, 0, 0.0f,
          0.0f, st);
    if (st.error()) return;
  }
  if (run.get<QGDEBG>().DEBG[96] == 0) return;
  if (!line2(run, " [FormulasMem=%i, LUSolveMemUse=%i.] ", w.FORMULASMEM, LUUse, st)) return;
  if (!line2(run, " [BacksolveMem=%i, UpdateMem=%i.]", w.BACKSOLVEMEM, w.UPDATEMEM, st)) return;
  if (!line2(run, " [ExtrapMem=%i, QGMem1UseIfShare=%i.]", w.EXTRAPMEM, Q1Share, st)) return;
  if (!line2(run, " [TmemUseIfShare=%i.]", TotShare, 0, st)) return;
  if (in.MA48 == 1) {
    if (!line2(run, " [LHSNZBIG=%i.]", in.LHSNZBIG, 0, st)) return;
    if (!line2(run, " [MA48AMMNZMemUseIfShare=%i, MA48BMMNZMemUseIfShare=%i.]", MA48A, MA48B, st))
      return;
    if (!line2(run, " [MMNZMemUseIfShare=%i, MMNZMemUseNoShare=%i.]", IfShare, NoShare, st)) return;
    if (!line2(run, " [LUSolveMemUseIfShare=%i, LUSolveMemUseNoShare=%i.]", LUIf, LUNo, st)) return;
  }
  if (sharing) {
    // NZUse follows the NZSHM choice made above. A tenth is added to the sum, so 10485760 bytes
    // are reported as 11.0 MB, and results of 0.1 MB or less are not reported.
    const int64_t W = w.DIMMVMEM + w.VNFGAMEM + w.SOL1MEM + w.MSTSOLMEM + w.COEFFMEM + NZUse;
    const float wm = megabytes(W) * 1.1f;
    if (wm > 0.1f) {
      KVTO2(run, " [Total size of work files used to share memory", " is about %t MB.]",
            edit_f(wm, 10, 1), " ", 0, 0, st);
      if (st.error()) return;
    }
  }
}

}  // namespace kv
