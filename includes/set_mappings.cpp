// Projection mappings, mapping checks and the set-mapping value store.
#include "includes/set_mappings.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "includes/statement_input.hpp"
#include "modules/allocators.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/store_growth.hpp"

namespace kv {

// Fills projection mappings, checks the values of a mapping and appends mapping values to a shared
// store. QGPMP reads one statement, decides from the pass whether it is due, and computes the
// values straight into integer memory; for caller "qg" it then hands them to SSRITC. QGCHMR only
// reads the values it is given and reports through the status. SSRSMV works on the store in
// QGSMVL, whose top TPSMVL it moves forward. Element numbers and store positions count from 1, so
// pointers into the arrays are formed with one less.
void QGPMP(Run& run, Text caller, int unit, bool fstpas, Status& st) {
  Trace tr(run, "QGPMP ", st);
  auto& c = run.mod<RVINC1>();
  auto& t = run.mod<RVINC5>();
  const bool qg = eq_fixed(caller, "qg");
  if (qg) {
    if (!tag_record(run, unit, c.ACTP, ReadReport::Standard, tr, st)) return;
    if (!(c.ACTP == "pm")) return tr.internal("E-Unexpected ACTP: " + c.ACTP.str());
  } else if (!eq_fixed(caller, "rv")) {
    return tr.internal("E-Unexpected CALLER");
  }
  std::vector<unsigned char> buf;
  if (!statement_record(run, unit, buf, ReadReport::Standard, tr, st)) return;
  PayloadIn in(buf);
  in.take(4);
  const int cs = in.int4();
  const int p = in.int4();
  const int a = in.int4();
  const int b = in.int4();
  const int comp = in.int4();
  // One test serves all five numbers, so none of them may be used before it.
  if (!in.ok()) return record_too_short(run, unit, ReadReport::Standard, tr, st);

  // The record's numbers index the tables.
  if (cs < 1 || cs > c.NUMCS) return tr.internal("E - csno out of range");
  for (int s : {p, a, b, comp}) {
    if (s < 1 || s > t.NUMST) return tr.internal("E-Unexpected set number in mapping");
  }
  if (c.CSTP(cs) != 'i') return tr.internal("E-Expect CSTP=i for projection map");
  if (c.CSNIND(cs) != 1) return tr.internal("E-Expect CSNIND=1 for projection map");

  const PassState ps = pass_state(run);
  const char post = c.CSPOSTSIM(cs);
  bool due = false;
  if (post == 'n') {
    due = ps.prelim || fstpas;
  } else if (post == 'y') {
    due = ps.postsim2 || ps.postsim3;
  } else {
    return tr.internal("E-Unexpected CSPOSTSIM value: " + std::string(1, post));
  }
  // Leaving only here, after the statement's records have been read, keeps the unit at the next
  // statement on passes where nothing is computed.
  if (!due) return;

  KVTO2(run, "Projection mapping from \"%t\" to \"%t\"", "\\x", t.STNM(p), t.STNM(comp), 0, 0, st);
  if (st.error()) return;
  // With equal factor sets, comp would match both, and which factor to project on could not be
  // told.
  if (a == b) return tr.internal("E-PRODS problem");
  int which = 0;
  if (comp == a) {
    which = 1;
  } else if (comp == b) {
    which = 2;
  } else {
    return tr.internal("E-CODPOS problem");
  }
  const int na = t.SSZ(a);
  const int nb = t.SSZ(b);
  // The product is formed in 64 bits, since two valid int sizes can multiply past the int range.
  if (na < 0 || nb < 0 || int64_t{t.SSZ(p)} != int64_t{na} * nb) {
    return tr.internal("E-Set map problem");
  }
  int64_t size = 0;
  QGCVSIZ(run, "cs", cs, size, st);
  if (st.error()) return;
  // The fill loop below writes na * nb values with no bound of its own, so the coefficient's size
  // must agree exactly.
  if (size != int64_t{na} * nb) return tr.internal("E-Set map problem");

  auto& g = run.mod<RVINC4>();
  int32_t* dest = nullptr;
  if (qg) {
    ALLICM(run, '?', static_cast<int>(size), st);
    if (st.error()) return;
    dest = g.ICMEM.data();
  } else {
    // The interpreter's road: the values stay in the generic integer memory.
    auto& ps2 = run.mod<PSIMMOD2>();
    const bool postsim = post == 'y';
    // A start below 1 means that the coefficient has no place yet. It then gets the one after the
    // used count of the pass's memory: with 40 used and size 6 the start is 41, and room is asked
    // for up to 46. A start already set is kept.
    if (c.CSWKST(cs) < 1) {
      int used = 0;
      if (!postsim && ps.prelim) {
        used = run.get<QGPASS>().TPICM;
      } else if (postsim && ps.postsim2) {
        used = ps2.TPICMPS;
      } else {
        return tr.internal("E-Expect CSWKST > 0");
      }
      c.CSWKST(cs) = used + 1;
      if (postsim) {
        QGINCP(run, static_cast<int>(used + size), ps2.DICMEMPS, "DICMEMPS", st);
      } else {
        QGINCP(run, static_cast<int>(used + size), g.DICMEM, "DICMEM", st);
      }
      if (st.error()) return;
    }
    IArray& mem = postsim ? ps2.ICMEMPS : g.ICMEM;
    // Covers a start kept from before as well as a new one: the last value, at start - 1 + size,
    // must lie within the memory chosen.
    if (int64_t{c.CSWKST(cs)} - 1 + size > mem.size()) {
      return tr.internal("E-Expect CSWKST > 0");
    }
    // The address is taken after the request for room, as a pointer from before it could be left
    // dangling if the memory moved.
    dest = mem.data() + (c.CSWKST(cs) - 1);
  }
  // The first factor runs fastest. With na = 2 and nb = 3, projecting on a gives 1 2 1 2 1 2, and
  // projecting on b gives 1 1 2 2 3 3.
  int64_t k = 0;
  for (int j = 1; j <= nb; ++j) {
    for (int i = 1; i <= na; ++i) dest[k++] = which == 1 ? i : j;
  }
  if (qg) {
    SSRITC(run, cs, g.DRCMEM, g.RCMEM.data(), g.DICMEM, g.ICMEM.data(), st);
    if (st.error()) return;
  }
}

void QGCHMR(Run& run, bool check, Text mapname, int domain, int range, int dimval,
            const int32_t* values, int first, char ontoch, Text domname, Text rangename,
            int eloffset, Status& st) {
  Trace tr(run, "QGCHMR", st);
  if (!check) return;
  const auto& t = run.get<RVINC5>();
  if (domain < 1 || domain > t.NUMST || range < 1 || range > t.NUMST) {
    return tr.internal("E-Unexpected set number in mapping");
  }
  const int nd = t.SSZ(domain);
  const int nr = t.SSZ(range);
  // The last value looked at is number first - 1 + nd: with first = 11 and nd = 5, dimval must be
  // at least 15.
  if (nd < 0 || first < 1 || int64_t{first} - 1 + nd > dimval) {
    return tr.internal("E-Unexpected DIMVAL");
  }
  const int32_t* v = values + (first - 1);
  // The loop goes on after a bad value, so that each one is reported before the single failure at
  // the end.
  bool bad = false;
  for (int i = 1; i <= nd; ++i) {
    const int x = v[i - 1];
    if (x >= 1 && x <= nr) continue;
    bad = true;
    KVTOG(run, 't', 0, "\\n \\%\\% The value %i in position %i of set mapping '%t'",
          "\\n     is out of range.", "\\x", mapname, " ", " ", x, i, 0.0f, 0.0f, st);
    if (st.error()) return;
    KVTO1(run, " (This value should be between 1 and %i.)", " ", nr, st);
    if (st.error()) return;
  }
  if (bad) return tr.fail("E-Set mapping goes out of range");
  // "?" asks for the range check alone; any other letter but "o" is an internal error.
  if (ontoch == '?') return;
  if (ontoch != 'o') return tr.internal("E-Unexpected ONTOCH: " + std::string(1, ontoch));

  const auto& el = run.get<RVINC3>();
  // The names of the range set are read at eloffset + 1 to eloffset + nr, so the last must lie
  // within the element store.
  if (eloffset >= 0 && int64_t{eloffset} + nr > el.MMEL) {
    return tr.internal("E-Unexpected element offset of the range set");
  }
  // One place more than the range set has elements lets element numbers index directly; place 0 is
  // not used. The range check above has returned on any value outside 1 to nr, which makes the
  // indexing valid. For nr = 3 and values 1 3 3, place 2 stays 0 and element 2 is reported.
  std::vector<char> hit(static_cast<size_t>(nr) + 1, 0);
  for (int i = 0; i < nd; ++i) hit[static_cast<size_t>(v[i])] = 1;
  bool first_miss = true;
  for (int j = 1; j <= nr; ++j) {
    if (hit[static_cast<size_t>(j)]) continue;
    // The blank line comes once, before the first report. The flag also tells, after the loop,
    // whether any element was missed.
    if (first_miss) {
      KVTO(run, " ", st);
      if (st.error()) return;
      first_miss = false;
    }
    if (eloffset < 0) {
      KVTOG(run, 't', 0, " \\%\\% Set mapping \"%t\" is not onto since nothing from",
            "\\n  set \"%t\" maps onto element number %i of set \"%t\".", "\\x", mapname, domname,
            rangename, j, 0, 0.0f, 0.0f, st);
    } else {
      KVTO1(run, " \\%\\% Set mapping \"%t\" is not onto since nothing from", mapname, 0, st);
      if (st.error()) return;
      KVTOG(run, 't', 0, "  set \"%t\" maps onto element \"%t\" of set \"%t\".", "\\x", "\\x",
            domname, el.STEL(eloffset + j), rangename, 0, 0, 0.0f, 0.0f, st);
    }
    if (st.error()) return;
  }
  if (first_miss) return;
  FixedStr<12> name(mapname);
  return tr.fail("E-Mapping " + name.str() + " is not onto");
}

void SSRSMV(Run& run, int csno, int domain, Status& st) {
  Trace tr(run, "SSRSMV", st);
  auto& t = run.mod<RVINC5>();
  auto& sv = run.mod<QGSMVL>();
  auto& starts = run.mod<SMVLST0>().SMVLST;
  if (domain < 1 || domain > t.NUMST) return tr.internal("E-Unexpected set number in mapping");
  if (csno < 1 || csno > starts.size()) return tr.internal("E - csno out of range");
  const int n = std::max(0, t.SSZ(domain));
  // An empty domain still takes one place, so its start is not shared with the next mapping. With
  // TPSMVL = 20, five values get start 21 and move the top to 25; no values get start 21 and move
  // it to 21.
  const int m = std::max(n, 1);
  // Room has to be there before the address of the first free place is formed for SSCTRI.
  ALLSMV(run, 'd', sv.TPSMVL + m, st);
  if (st.error()) return;
  float dummy = 0.0f;
  SSCTRI(run, csno, 1, &dummy, n, sv.STMVAL.data() + sv.TPSMVL, st);
  if (st.error()) return;
  // The start and the top change only once the values are stored, so an error before this leaves
  // both as they were.
  starts(csno) = sv.TPSMVL + 1;
  sv.TPSMVL += m;
}

}  // namespace kv
