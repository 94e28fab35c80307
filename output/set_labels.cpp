// Element tuples of array positions, and the set-table view.
#include "output/set_labels.hpp"

#include <string>

#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// Gives guarded, 1-based access to the set and element tables and builds bracketed element tuples
// from them. SetTables only points at its tables, and model_set_tables aims it at those held by
// the run. KVSES2 takes names and statuses through these lookups, so a number outside a table
// yields blanks, not a failed read.
const char kBlank12[] = "            ";

// A default-built view has null pointers, so the pointer and the allocation are tested before the
// size is asked for.
template <class A>
bool in_table(const A* a, int i) {
  return a != nullptr && a->allocated() && i >= 1 && i <= a->size();
}

}  // namespace

Text SetTables::set_name(int s) const {
  return in_table(STNM, s) ? STNM->flat(s - 1).text() : Text(kBlank12, 12);
}
char SetTables::status(int s) const { return in_table(STELST, s) ? STELST->flat(s - 1) : ' '; }
int SetTables::first(int s) const { return in_table(ELAD, s) ? ELAD->flat(s - 1) : 0; }
int SetTables::size(int s) const { return in_table(SSZ, s) ? SSZ->flat(s - 1) : 0; }
Text SetTables::stel(int pos) const {
  return in_table(STEL, pos) ? STEL->flat(pos - 1).text() : Text(kBlank12, 12);
}
Text SetTables::element(int s, int e) const {
  // Summed in 64 bits so that a large e cannot overflow before the range test. A set whose names
  // start at 11 has element 3 at position 13.
  const long long pos = static_cast<long long>(first(s)) + e - 1;
  if (pos < 1 || pos > 2147483647LL) return Text(kBlank12, 12);
  return stel(static_cast<int>(pos));
}

SetTables model_set_tables(Run& run) {
  const RVINC5& r5 = run.get<RVINC5>();
  const RVINC3& r3 = run.get<RVINC3>();
  SetTables t;
  t.MMNST = r5.MMNST;
  // The tables are pointed to, not copied, so the view must not outlive the run's tables; the
  // counts are copied as they stand now.
  t.STNM = &r5.STNM;
  t.STELST = &r5.STELST;
  t.ELAD = &r5.ELAD;
  t.MMEL = r3.MMEL;
  t.STEL = &r3.STEL;
  t.SSZ = &r5.SSZ;
  t.STLB = &r5.STLB;
  t.STELHD = &r5.STELHD;
  t.STPOSTSIM = &r5.STPOSTSIM;
  t.NUMST = r5.NUMST;
  return t;
}

void KVSES2(Run& run, int narg, Text sepch, const int setno[7], const int eltno[7],
            const SetTables& sets, MutText sech, int& lsech, Status& st) {
  Trace tr(run, "KVSES2", st);
  const int n = sech.len;
  sech.assign("(");
  lsech = 1;
  int k = 0;
  bool overflow = false;
  const char sep = sepch.len >= 1 ? sepch.at(1) : ' ';
  for (int i = 1; i <= narg && i <= 7; ++i) {
    // The item goes just after the text so far, over the rest of SECH.
    MutText rest(sech.p + lsech, n - lsech);
    const int e = eltno[i - 1];
    int L = 0;
    if (e == 0) {
      const Text nm = sets.set_name(setno[i - 1]);
      L = QBSLL(nm);
      rest.assign(nm.sub(1, L));
    } else if (e > 0 && sets.status(setno[i - 1]) == 'k') {
      FixedStr<50> work(sets.element(setno[i - 1], e));
      const int m = QBSLL(work);
      rest.assign("\"" + std::string(work.c, static_cast<size_t>(m)) + "\"");
      // The two quotes count towards the length.
      L = m + 2;
    } else if (e > 0) {
      KVPITC(run, e, rest, L, st);
      if (st.error()) return;
    } else {
      ++k;
      rest.assign("%");
      MutText digits(rest.p + (rest.len > 0 ? 1 : 0), rest.len > 0 ? rest.len - 1 : 0);
      KVPITC(run, k, digits, L, st);
      if (st.error()) return;
      // KVPITC measures the digits alone; the percent sign adds one.
      L += 1;
    }
    // Strictly less, to keep room for the separator or closing bracket. For REG, "r2" and %1,
    // lsech goes 1, 5, 10, 13.
    if (lsech + L < n) {
      lsech += L + 1;
      sech.p[lsech - 1] = i < narg ? sep : ')';
    } else {
      // The item is not counted, so the next one is laid over it; the error is raised after the
      // loop.
      overflow = true;
    }
  }
  if (overflow) return tr.internal("E-SECH too small");
}

void KVSESZ(Run& run, int narg, const int setno[7], const int eltno[7], const SetTables& sets,
            MutText sech, int& lsech, Status& st) {
  Trace tr(run, "KVSESZ", st);
  KVSES2(run, narg, ",", setno, eltno, sets, sech, lsech, st);
}

}  // namespace kv
