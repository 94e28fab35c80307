// Set, element and subset headers of model files.
#include "simulation/set_headers.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_io.hpp"
#include "simulation/model_file_form.hpp"

namespace kv {

namespace {

// Writes the set, element and subset tables of a model to an open unit, in header-array form or as
// header records followed by counted values. Each WR routine starts in begin_writer, which settles
// the write type, the record capacities and, when objects may be left out, how many are kept. If
// none is flagged out, the caller's tables are written directly; otherwise the kept entries are
// first copied to local vectors and renumbered from 1. Headers go out in a fixed sequence, and a
// writer stops at the first error, so headers before it may already be on the file.
constexpr Text kBlanks = ha::kBlanks4;

// Record capacities of a "4b" file, fetched only for that write type.
struct Caps {
  // Both stay 0 unless the type is FourB; the Ha branches below do not read them.
  int mmrlch = 0, mmrli = 0;
};
Caps caps_for(Run& run, WriteType wt) {
  Caps c;
  if (wt == WriteType::FourB) {
    c.mmrlch = ha_mmrlch(run);
    c.mmrli = ha_mmrli(run);
  }
  return c;
}

// What the post-simulation flags say: how many objects are kept ("n") and
// whether any is left out ("y"). Another value is an internal error.
struct PostTest {
  // Both fields keep these defaults when the flags are not tested, so kept == 0 together with
  // anyout == false does not mean that there are no sets.
  int kept = 0;
  bool anyout = false;
};
// Flags "nyn" with n = 3 give kept = 2 and anyout = true; n = 0 passes with nothing kept. The
// flags are read without a bound check, so their declared size must be tested first. After a bad
// flag, t holds a partial count.
bool post_test(PostsimFlags f, int n, Text what, PostTest& t, Trace& tr) {
  t = PostTest{};
  for (int i = 0; i < n; ++i) {
    const char c = f.flag[i];
    if (c == 'n') {
      ++t.kept;
    } else if (c == 'y') {
      t.anyout = true;
    } else {
      tr.internal("E-Unexpected " + what.str() + " value:" + std::string(1, c));
      return false;
    }
  }
  return true;
}

// A null flag pointer is accepted when there are no sets, because then no flag is read.
bool set_flags_ok(PostsimFlags f, int numst, Trace& tr) {
  if (f.dsize < numst || (numst > 0 && !f.flag)) {
    tr.internal("E-DimSTPostsim error");
    return false;
  }
  return true;
}

// The start of each writer: the write type, the record capacities of a
// "4b" file and, when sets may be left out, what the flags say.
bool begin_writer(Run& run, Text wtype, bool leave, PostsimFlags stpost, int numst, WriteType& wt,
                  Caps& c, PostTest& t, Trace& tr) {
  if (!model_write_type(wtype, wt, tr)) return false;
  c = caps_for(run, wt);
  t = PostTest{};
  // The order matters: set_flags_ok proves that the array covers numst before post_test reads it.
  // Without leave the flags are not looked at, so they may be null or too short.
  return !leave ||
         (set_flags_ok(stpost, numst, tr) && post_test(stpost, numst, "STPostsim", t, tr));
}

// A 1C array: header-array form with strings of length used, or the header
// record and counted strings at the store's own length.
void put_strings(Run& run, int unit, WriteType wt, const Caps& c, Text header, CStrs s, int dcount,
                 int n, int used, Text longname, Trace& tr, Status& st) {
  // The arguments used and longname matter in this form alone; the counted form below ignores
  // them. Either way a failure is left in st, which callers test before writing the next header.
  if (wt == WriteType::Ha) {
    PUTCV(run, unit, header, s, dcount, 1, n, used, longname, st);
  } else {
    if (!header_record(run, unit, header, tr, st)) return;
    WR1C1B(run, unit, dcount, s, 1, n, c.mmrlch, kBlanks, st);
  }
}

// An integer vector: a 2I array of n x 1, or the header record and counted
// integers.
void put_ints(Run& run, int unit, WriteType wt, const Caps& c, Text header, const int32_t* v,
              int dcount, int n, Text longname, Trace& tr, Status& st) {
  if (wt == WriteType::Ha) {
    PUTIV(run, unit, header, v, dcount, 1, n, 1, longname, st);
  } else {
    if (!header_record(run, unit, header, tr, st)) return;
    WR1I1B(run, unit, dcount, v, 1, n, c.mmrli, kBlanks, st);
  }
}

// Names, sizes and labels share one declared length dcount, so all three arrays must have at least
// that extent. WRSTS calls this with its caller's tables or with its own shortened copies.
void write_sets(Run& run, int unit, WriteType wt, const Caps& c, int dcount, int n, CStrs names,
                const int32_t* sizes, CStrs labels, Trace& tr, Status& st) {
  put_strings(run, unit, wt, c, "STNM", names, dcount, n, 12, "STNAM(NUMST) - names of the sets",
              tr, st);
  if (st.error()) return;
  put_ints(run, unit, wt, c, wt == WriteType::Ha ? "SSZ " : "STSZ", sizes, dcount, n,
           "SSZ(NUMST) - sizes of the sets", tr, st);
  if (st.error()) return;
  put_strings(run, unit, wt, c, "STLB", labels, dcount, n, 80,
              "STLB(NUMST) - labelling information for the sets", tr, st);
}

}  // namespace

// Flags "nyn" give ord = 1, 0, 2. An unexpected flag stops the loop, leaving the entries from that
// set onwards as they were.
void QGORDS(Run& run, int dsize, int numst, const char* stpost, int32_t* ord, Status& st) {
  Trace tr(run, "QGORDS", st);
  if (!set_flags_ok(PostsimFlags{dsize, stpost}, numst, tr)) return;
  int k = 0;
  for (int i = 0; i < numst; ++i) {
    if (stpost[i] == 'y') {
      ord[i] = 0;
    } else if (stpost[i] == 'n') {
      ord[i] = ++k;
    } else {
      return tr.internal("E-Unexpected STPOSTSIM: " + std::string(1, stpost[i]));
    }
  }
}

void WRSTS(Run& run, int unit, Text wtype, int dsize, int numst, CStrs names, const int32_t* sizes,
           CStrs labels, bool known, bool leaveout, PostsimFlags stpost, Status& st) {
  Trace tr(run, "WRSTS ", st);
  WriteType wt;
  Caps c;
  PostTest t;
  if (!begin_writer(run, wtype, known && leaveout, stpost, numst, wt, c, t, tr)) return;
  // Past this line at least one set is flagged out, which also means that the flag array has been
  // checked and may be read freely.
  if (!t.anyout) return write_sets(run, unit, wt, c, dsize, numst, names, sizes, labels, tr, st);

  // At least one slot is kept, so the arrays passed on have a real element even when every set is
  // left out; the count n is then still 0.
  const size_t room = static_cast<size_t>(std::max(t.kept, 1));
  std::vector<FixedStr<12>> nm(room);
  std::vector<int32_t> sz(room, 0);
  std::vector<FixedStr<80>> lb(room);
  int n = 0;
  for (int i = 1; i <= numst; ++i) {
    if (stpost.flag[i - 1] != 'n') continue;
    // Guards the vectors against a count that disagrees with post_test; n still advances, so the
    // mismatch is reported after the loop and nothing is written.
    if (n < t.kept) {
      nm[n] = Text(names.at(i), names.elen);
      sz[n] = sizes[i - 1];
      lb[n] = Text(labels.at(i), labels.elen);
    }
    ++n;
  }
  if (n != t.kept) return tr.internal("E-NumOrdSets problem");
  write_sets(run, unit, wt, c, static_cast<int>(room), n, CStrs(nm), sz.data(), CStrs(lb), tr, st);
}

void WRSTEL(Run& run, int unit, Text wtype, int dsize, int numst, const int32_t* sizes,
            const char* stelst, int dstel, CStrs stel, bool known, bool leaveout,
            PostsimFlags stpost, bool eladsw, const int32_t* elad, Status& st) {
  Trace tr(run, "WRSTEL", st);
  WriteType wt;
  Caps c;
  PostTest t;
  if (!begin_writer(run, wtype, known && leaveout, stpost, numst, wt, c, t, tr)) return;
  const bool leave = t.anyout;
  // The flags are consulted only when some set is out, since otherwise the array may be null.
  auto kept = [&](int i) { return !leave || stpost.flag[i - 1] == 'n'; };
  // A set marked 'k' but with a negative size is treated as having no known names here.
  auto known_names = [&](int i) { return sizes[i - 1] >= 0 && stelst[i - 1] == 'k'; };

  // ELST: the element status of the sets written.
  std::vector<char> elst(static_cast<size_t>(std::max(numst, 1)), ' ');
  int nset = 0;
  for (int i = 1; i <= numst; ++i)
    if (kept(i)) elst[nset++] = stelst[i - 1];
  // Compared only when leaving sets out, because t.kept is 0 if the flags were not tested.
  if (leave && nset != t.kept) return tr.internal("E-NumOrdSets problem");
  put_strings(run, unit, wt, c, "ELST", CStrs(elst.data(), 1), static_cast<int>(elst.size()), nset,
              1, "STELST(NUMST) - whether sets have known elements (k means known)", tr, st);
  if (st.error()) return;

  // The names written, and on a "4b" file one header per set with known
  // names (numbered as in the full set table, whichever sets are written).
  int64_t nelt = 0;
  // Start of the current set's names in STEL, counting from 1. It advances over left-out sets too,
  // since stel holds the names of all known sets, while nelt adds up the kept ones alone. With
  // sizes 3, 2, 4 and set 2 left out, s runs 1, 4, 6 and nelt becomes 7.
  int64_t s = 1;
  for (int i = 1; i <= numst; ++i) {
    if (!known_names(i)) continue;
    if (kept(i)) nelt += sizes[i - 1];
    if (wt == WriteType::FourB) {
      // A header has four characters, "E" and three digits: set 7 gives "E007", and set 1000 would
      // no longer fit.
      if (i > 999) {
        Status ms;
        KVTO1(run, "Unable to write header Eddd for set %i", " ", i, ms);
        return tr.internal("E - too many sets ");
      }
      char h[16];
      std::snprintf(h, sizeof h, "E%03d", i);
      if (!header_record(run, unit, Text(h, 4), tr, st)) return;
      WR1C1B(run, unit, dstel, stel, static_cast<int>(s), sizes[i - 1], c.mmrlch, kBlanks, st);
      if (st.error()) return;
    }
    s += sizes[i - 1];
  }

  // The copying below takes exactly 12 characters per name, so another element length is refused
  // as soon as there is any element.
  if (dstel >= 1 && stel.elen != 12) return tr.internal("E-Unexpected size of STEL(1)");
  if (!leave) {
    PUTCV(run, unit, "STEL", stel, dstel, 1, static_cast<int>(nelt), 12, "STEL array", st);
    if (st.error()) return;
    if (eladsw) PUTIV(run, unit, "ELAD", elad, dsize, 1, numst, 1, "ELAD array", st);
    return;
  }

  // Leaving sets out: each kept set's names from its own place in STEL.
  std::vector<FixedStr<12>> names(static_cast<size_t>(std::max<int64_t>(nelt, 1)));
  int64_t n = 0;
  for (int i = 1; i <= numst; ++i) {
    // Sets are located by elad here, not by a running sum, so elad must be valid even when eladsw
    // is off and ELAD itself is not written.
    if (!kept(i) || stelst[i - 1] != 'k') continue;
    const int sz = sizes[i - 1];
    if (sz < 0) return tr.internal("E-STSZ should not be negative here");
    // The slice must lie inside STEL and the names must still fit in the vector: elad = 5 and sz =
    // 3 need dstel of at least 7. The 64-bit sum keeps a large elad from overflowing.
    if (elad[i - 1] < 1 || int64_t(elad[i - 1]) + sz - 1 > dstel || n + sz > nelt)
      return tr.internal("E-NumEltToWrite2 problem");
    for (int k = 0; k < sz; ++k) names[n++] = Text(stel.at(elad[i - 1] + k), 12);
  }
  if (n != nelt) return tr.internal("E-NumEltToWrite2 problem");
  PUTCV(run, unit, "STEL", CStrs(names), static_cast<int>(names.size()), 1, static_cast<int>(n), 12,
        "STEL array", st);
  if (st.error() || !eladsw) return;
  // New start positions within the shortened STEL. A kept set without known names gets the
  // position of the next name and takes no room: sizes 3, unknown, 2 give 1, 4, 4.
  std::vector<int32_t> pos(static_cast<size_t>(std::max(t.kept, 1)), 0);
  int m = 0;
  int64_t next = 1;
  for (int i = 1; i <= numst; ++i) {
    if (!kept(i)) continue;
    if (m < t.kept) pos[m] = static_cast<int32_t>(next);
    ++m;
    if (stelst[i - 1] == 'k') next += sizes[i - 1];
  }
  if (m != t.kept) return tr.internal("E-NumOrdSets3 problem");
  PUTIV(run, unit, "ELAD", pos.data(), static_cast<int>(pos.size()), 1, m, 1, "ELAD array", st);
}

void WRSSMP(Run& run, int unit, Text wtype, const SubsetTablesView& ss, int dst, int numst,
            const char* sttp, const int32_t* sizes, bool known, bool leaveout, PostsimFlags stpost,
            PostsimFlags sspost, Status& st) {
  Trace tr(run, "WRSSMP", st);
  WriteType wt;
  Caps c;
  PostTest ts, tss;
  if (!begin_writer(run, wtype, known && leaveout, stpost, numst, wt, c, ts, tr)) return;
  // The subset flags are separate from the set flags and get the same two tests: size first, then
  // contents.
  if (known && leaveout) {
    if (sspost.dsize < ss.numss || (ss.numss > 0 && !sspost.flag))
      return tr.internal("E-DimSSPostsim error");
    if (!post_test(sspost, ss.numss, "SSPostsim", tss, tr)) return;
  }

  // Set types.
  std::vector<char> types;
  if (ts.anyout) {
    types.assign(static_cast<size_t>(std::max(ts.kept, 1)), ' ');
    int n = 0;
    for (int i = 1; i <= numst; ++i)
      if (stpost.flag[i - 1] == 'n') types[n++] = sttp[i - 1];
    put_strings(run, unit, wt, c, "STTP", CStrs(types.data(), 1), static_cast<int>(types.size()), n,
                1, "STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal)", tr, st);
  } else {
    put_strings(run, unit, wt, c, "STTP", CStrs(sttp, 1), dst, numst, 1,
                "STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal)", tr, st);
  }
  if (st.error()) return;

  // The subsets: as the tables hold them, or the kept ones renumbered.
  const int32_t *small = ss.ssltsn, *big = ss.ssbgsn, *offs = ss.ssios, *start = ss.ssmpst,
                *vals = ss.ssmp;
  int dsub = ss.dss, nsub = ss.numss, dval = ss.dssmp, nval = ss.nssmp;
  std::vector<int32_t> w_small, w_big, w_offs, w_start, w_vals;
  // One set left out is enough to rebuild the tables even if every subset stays, because the set
  // numbers stored in them change. Reaching this block implies that known and leaveout were both
  // set, so both flag arrays have been checked.
  if (ts.anyout || tss.anyout) {
    std::vector<int32_t> ord(static_cast<size_t>(std::max(numst, 1)), 0);
    QGORDS(run, stpost.dsize, numst, stpost.flag, ord.data(), st);
    if (st.error()) return;
    // Gives 0 for a set that is left out and for a number outside 1 to numst.
    auto ordinal = [&](int s) { return s >= 1 && s <= numst ? ord[s - 1] : 0; };
    for (int j = 1; j <= ss.numss; ++j) {
      if (sspost.flag[j - 1] != 'n') continue;
      const int s = ss.ssltsn[j - 1];
      // A subset's map has one value per element of its small set, so its length comes from sizes;
      // an invalid set number or a non-positive size gives an empty map.
      const int64_t cnt = s >= 1 && s <= numst && sizes[s - 1] > 0 ? sizes[s - 1] : 0;
      const int64_t from = ss.ssmpst[j - 1];
      if (cnt > 0 && (from < 1 || from + cnt - 1 > ss.dssmp))
        return tr.internal("E-NumOrdSubsets2 problem");
      w_small.push_back(ordinal(s));
      w_big.push_back(ordinal(ss.ssbgsn[j - 1]));
      w_offs.push_back(ss.ssios[j - 1]);
      // Taken before the map is appended, so it is the position, from 1, of the map's first value:
      // maps of 3 and 2 values start at 1 and 4, and nval ends as 5.
      w_start.push_back(static_cast<int32_t>(w_vals.size() + 1));
      w_vals.insert(w_vals.end(), ss.ssmp + (from - 1), ss.ssmp + (from - 1 + cnt));
    }
    if (static_cast<int>(w_small.size()) != tss.kept)
      return tr.internal("E-NumOrdSubsets2 problem");
    // The counts are taken before the padding below, which gives each empty vector one element to
    // point at; the number of values written stays 0.
    nsub = static_cast<int>(w_small.size());
    nval = static_cast<int>(w_vals.size());
    for (auto* v : {&w_small, &w_big, &w_offs, &w_start, &w_vals})
      if (v->empty()) v->push_back(0);
    small = w_small.data();
    big = w_big.data();
    offs = w_offs.data();
    start = w_start.data();
    vals = w_vals.data();
    dsub = static_cast<int>(w_small.size());
    dval = static_cast<int>(w_vals.size());
  }

  if (wt == WriteType::FourB) {
    if (!header_record(run, unit, "SSI1", tr, st)) return;
    // Four vectors follow the single header SSI1 with nothing to tell them apart, so this order is
    // part of the file form.
    for (const int32_t* a : {small, big, offs, start}) {
      WR1I1B(run, unit, dsub, a, 1, nsub, c.mmrli, kBlanks, st);
      if (st.error()) return;
    }
    if (!header_record(run, unit, "SSMP", tr, st)) return;
    WR1I1B(run, unit, dval, vals, 1, nval, c.mmrli, kBlanks, st);
    return;
  }
  struct Row {
    const char* h;
    const int32_t* a;
    const char* ln;
  };
  const Row rows[] = {
      {"SSLS", small, "SSLTSN(NUMSS) - Subsets. Small set numbers"},
      {"SSBS", big, "SSBGSN(NUMSS) - Subsets. Big set numbers"},
      {"SSIO", offs, "SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal"},
      {"SSMS", start, "SSMPST(NUMSS) - Start position in SSMP of subset mappings"},
  };
  for (const Row& r : rows) {
    PUTIV(run, unit, r.h, r.a, dsub, 1, nsub, 1, r.ln, st);
    if (st.error()) return;
  }
  PUTIV(run, unit, "SSMP", vals, dval, 1, nval, 1,
        "SSMP(NSSMP) - Values of subset mappings - starts at header SSMS", st);
}

}  // namespace kv
