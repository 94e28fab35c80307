// SET statements: record, pass selection, size, place in the element store,
// names by the set's kind, and the final checks of the store.
#include "includes/set_statements.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "includes/set_elements.hpp"
#include "includes/set_records.hpp"
#include "includes/statement_input.hpp"
#include "modules/allocators.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/aux_statement.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/store_growth.hpp"

namespace kv {

namespace {

bool read_record(Run& run, int unit, SetRecord& r, Trace& tr, Status& st) {
  std::vector<unsigned char> buf;
  if (!statement_record(run, unit, buf, ReadReport::Standard, tr, st)) return false;
  PayloadIn in(buf);
  FixedStr<1> c;
  in.take(4);
  r.setno = in.int4();
  in.text(r.name, 12);
  r.szub0 = in.int4();
  in.text(c, 1);
  r.type = c[1];
  in.text(c, 1);
  r.szst = c[1];
  in.text(c, 1);
  r.elst = c[1];
  r.file = in.int4();
  in.text(r.header, 4);
  r.isin = in.int4();
  r.iein = in.int4();
  r.szcn = in.int4();
  r.iscn = in.int4();
  r.iecn = in.int4();
  in.text(r.istem, 6);
  in.text(c, 1);
  r.setcnd = c[1];
  r.op1 = in.int4();
  r.op2 = in.int4();
  r.iscomp = in.int4();
  in.text(c, 1);
  r.post = c[1];
  if (in.ok()) return true;
  record_too_short(run, unit, ReadReport::Standard, tr, st);
  return false;
}

// Stores nm at position pos of STEL after the position check of code.
bool store_name(Run& run, int pos, const FixedStr<12>& nm, Text code, Trace& tr, Status& st) {
  auto& el = run.mod<RVINC3>();
  TSTLEI(run, pos, el.MMEL, code, st);
  if (st.error()) {
    tr.internal();
    return false;
  }
  if (pos < 1) {
    tr.internal("E-SSZ(SETNO) problem");
    return false;
  }
  el.STEL(pos) = nm;
  return true;
}

// The element names of an intertemporal set: the stem, then the number in
// brackets or alone.
bool intertemporal_names(Run& run, const SetRecord& r, int setno, int first, int n, Trace& tr,
                         Status& st) {
  auto& t = run.mod<RVINC5>();
  const int L = QBSLL(r.istem);
  int64_t with_brackets = 1, without = 1;
  for (int k = 0; k < 10 - L; ++k) with_brackets *= 10;
  for (int k = 0; k < 12 - L; ++k) without *= 10;
  bool brackets;
  if (n <= with_brackets - 1) {
    brackets = true;
  } else if (n <= without - 1) {
    brackets = false;
  } else {
    tr.internal("E-ISTEM too long");
    return false;
  }
  QGINCP(run, t.ELAD(setno) + n - 1, run.get<RVINC3>().MMEL, "MMEL", st);
  if (st.error()) return false;
  const int made = run.get<QGPROGM>().SZWAIV ? n : std::min(n, r.szub0);
  const std::string stem(r.istem.text().sub(1, L).sv());
  for (int k = 0; k < made; ++k) {
    if (stop_in_loop(run, "QGST", st)) return false;
    std::string name = stem + (brackets ? "[" : "") + int_text(first + k) + (brackets ? "]" : "");
    if (!store_name(run, t.ELAD(setno) + k, FixedStr<12>(name), "E 1 101", tr, st)) return false;
  }
  return true;
}

// The names of an equality from an intertemporal set, without brackets:
// the first "[" and then the first "]" removed.
FixedStr<12> without_brackets(const FixedStr<12>& nm) {
  std::string s = nm.str();
  const size_t a = s.find('[');
  if (a != std::string::npos) s.erase(a, 1);
  const size_t b = s.find(']');
  if (b != std::string::npos) s.erase(b, 1);
  return FixedStr<12>(s);
}

// The place of a set whose names are formed now: at the end of the names in
// use, or before the first later set that has its place, whose names and
// those of every later placed set move up by the new size.
bool place_set(Run& run, int setno, int size, Trace& tr, Status& st) {
  auto& t = run.mod<RVINC5>();
  auto& el = run.mod<RVINC3>();
  auto& m = run.mod<QGPROGM>();
  t.ELAD(setno) = m.TPSTEL + 1;
  if (size < 0 || int64_t{m.TPSTEL} + size > INT32_MAX) {
    tr.internal("E-SSZ(SETNO) problem");
    return false;
  }
  m.TPSTEL += size;
  QGINCP(run, m.TPSTEL, el.MMEL, "MMEL", st);
  if (st.error()) return false;
  int k = 0;
  for (int j = setno + 1; j <= t.NUMST && k == 0; ++j) {
    if (t.ELAD(j) > 0) k = j;
  }
  if (k == 0) return true;
  t.ELAD(setno) = t.ELAD(k);
  for (int j = t.NUMST; j >= k; --j) {
    if (t.ELAD(j) <= 0) continue;
    const int n = std::max(0, t.SZUB(j));
    if (int64_t{t.ELAD(j)} - 1 + n + size > el.MMEL) {
      tr.internal("E-ELAD,SSZ,STELST not consistent");
      return false;
    }
    for (int i = n; i >= 1; --i) el.STEL(t.ELAD(j) + i - 1 + size) = el.STEL(t.ELAD(j) + i - 1);
    t.ELAD(j) += size;
  }
  return true;
}

// What the last walk over the sets found, by set (from 1; [0] is before
// the first): a set statement changes its own set and those after it
// only, so that the next walk starts at the set it made and ends at the
// first set after it that is as it was with the same names before it.
struct QGPACKM {
  std::vector<int64_t> through = {0};  // the names of the sets up to this one
  std::vector<int64_t> place = {0};    // ELAD of a set counted, else -1
  std::vector<int64_t> names = {0};    // the names of a set counted, else -1
};

// The walk over the sets from `from` on (to NUMST when whole); the first
// set that breaks the packing, 0 when none.
int unpacked_set(const RVINC5& t, int from, bool whole, QGPACKM& k) {
  const size_t n = static_cast<size_t>(std::max(t.NUMST, 0));
  const size_t known = std::min(k.through.size(), n + 1);
  k.through.resize(n + 1);
  k.place.resize(n + 1);
  k.names.resize(n + 1);
  int64_t total = k.through[static_cast<size_t>(from) - 1];
  int64_t before = total;  // what the last walk found before set s
  for (size_t s = static_cast<size_t>(from); s <= n; ++s) {
    const int i = static_cast<int>(s);
    const bool counted = t.STELST(i) == 'k' && !(t.SSZ(i) < 0 && t.ELAD(i) <= 0);
    const int64_t place = counted ? t.ELAD(i) : -1;
    const int64_t names = counted ? (t.SSZ(i) >= 0 ? t.SSZ(i) : t.SZUB(i)) : -1;
    if (!whole && s > static_cast<size_t>(from) && s < known && before == total &&
        k.place[s] == place && k.names[s] == names)
      return 0;
    before = s < known ? k.through[s] : -1;
    k.place[s] = place;
    k.names[s] = names;
    if (counted) {
      if (place != total + 1) return i;
      total += names;
    }
    k.through[s] = total;
  }
  return 0;
}

// The names of sets with known names lie in set-number order, each block
// right after the previous one: checked from set setno on, and over the
// whole store before a fault is reported.
void check_packing(Run& run, Trace& tr, int setno) {
  const auto& t = run.get<RVINC5>();
  QGPACKM& k = run.mod<QGPACKM>();
  const int from = std::clamp(setno, 1, static_cast<int>(k.through.size()));
  if (unpacked_set(t, from, false, k) == 0) return;
  const int s = unpacked_set(t, 1, true, k);
  if (s == 0) return;
  Status ms;
  KVTOG(run, 't', 0, "\\n \\%\\% For set number %i, ELAD is %i but it should be %r.", "\\x", "\\x",
        " ", " ", " ", s, t.ELAD(s), static_cast<float>(k.through[static_cast<size_t>(s) - 1] + 1),
        0.0f, ms);
  k = QGPACKM{};
  tr.internal("E-ELAD,SSZ,STELST not consistent");
}

// The condition set's size from the marks in its subset's map slot, the
// slot then rewritten as the new set's map.
bool condition_size(Run& run, const SetRecord& r, int& size, Trace& tr) {
  auto& t = run.mod<RVINC5>();
  auto& mp = run.mod<RVINC6>();
  const int n1 = t.SSZ(r.op1);
  if (r.op2 < 1 || r.op2 > t.NUMSS || t.SSMPST(r.op2) < 1 ||
      int64_t{t.SSMPST(r.op2)} - 1 + n1 > mp.DSSMP) {
    tr.internal("E-Unexpected subset map of the condition");
    return false;
  }
  const int s0 = t.SSMPST(r.op2) - 1;
  int count = 0;
  for (int i = 1; i <= n1; ++i) {
    if (mp.SSMP(s0 + i) == 1) ++count;
  }
  int written = 0;
  for (int i = 1; i <= n1; ++i) {
    if (mp.SSMP(s0 + i) == 1) mp.SSMP(s0 + ++written) = i;
  }
  if (written != count) {
    tr.internal("E-ELPOS problem");
    return false;
  }
  for (int i = count + 1; i <= n1; ++i) mp.SSMP(s0 + i) = 0;
  size = count;
  return true;
}

// One SET statement in the making: the run, its tables and the record.
struct SetStmt : TracedSteps {
  Run& run;
  RVINC5& t;
  RVINC3& el;
  RVINC4& g;
  QGPROGM& m;
  PassState ps;
  bool qg;
  SetRecord r;
  int setno = 0;
};

// The statement's records; for the model's own statements the set number
// must be the one the caller reads.
bool read_statement(SetStmt& x, int unit) {
  Run& run = x.run;
  SetRecord& r = x.r;
  if (x.qg) {
    int szcn = 0, iscn = 0, iecn = 0;
    QGRSTI(run, "qg", unit, x.setno, szcn, iscn, iecn, x.st);
    if (!x.ok()) return false;
    FixedStr<2> kind;
    if (!tag_record(run, unit, kind, ReadReport::Standard, x.tr, x.st)) return false;
    if (!(kind == "st")) return x.internal("E-Expected ST");
  }
  if (!read_record(run, unit, r, x.tr, x.st)) return false;
  if ((r.setcnd != ' ' || r.iscomp != 0) && r.type != 'n' && r.setcnd != '=') {
    return x.internal("E-Unexpected ISCOMP/SETCND,TYPE");
  }
  if (x.qg) {
    if (r.setno != x.setno) return x.internal("E-Unexpected N1");
  } else {
    x.setno = r.setno;
  }
  if (x.setno < 1 || x.setno > x.t.NUMST) return x.internal("E-Unexpected N1");
  return true;
}

// Values of the coefficients giving the size and the intertemporal range.
// The model's own statements copy the values through the model's copy
// procedure into the first places of the memory. An extra statement takes
// a value where the memory holds it, or else in the same way as the
// model's own statements (the checker has made sure that a READ of the
// preliminary pass gives it).
bool size_values(SetStmt& x, int value[3]) {
  Run& run = x.run;
  Status& st = x.st;
  const SetRecord& r = x.r;
  RVINC4& g = x.g;
  const int coef[3] = {r.szcn, r.iscn, r.iecn};
  const bool on = r.post == 'y' ? x.ps.postsim2 : x.ps.prelim;
  auto copied = [&](int k) {
    if (on) {
      ALLICM(run, '?', 3, st);
      if (st.error()) return;
      float dummy = 0.0f;
      SSCTRI(run, coef[k], 1, &dummy, 1, g.ICMEM.data() + k, st);
      if (st.error()) return;
    }
    value[k] = k < g.ICMEM.size() ? g.ICMEM(k + 1) : 0;
  };
  if (x.qg) {
    if (on) {
      ALLICM(run, '?', 3, st);
      if (st.error()) return false;
    }
    for (int k = 0; k < 3; ++k) {
      if (coef[k] > 0) copied(k);
      if (st.error()) return false;
      value[k] = k < g.ICMEM.size() ? g.ICMEM(k + 1) : 0;
    }
    return true;
  }
  const auto& c = run.get<RVINC1>();
  const auto& psm = run.get<PSIMMOD2>();
  static const char* const bad[3] = {"E-Unexpected CSWKST(SZCN)", "E-Unexpected CSWKST(ISCN)",
                                     "E-Unexpected CSWKST(IECN)"};
  for (int k = 0; k < 3; ++k) {
    if (coef[k] <= 0) continue;
    if (coef[k] > c.NUMCS) return x.internal(bad[k]);
    const bool own = c.CSPOSTSIM(coef[k]) == 'n';
    const int pos = coef[k] <= c.CSPOS.size() ? c.CSPOS(coef[k]) : 0;
    const int cap = own ? g.DICMEM : psm.DICMEMPS;
    if (pos >= 1 && pos <= cap) {
      value[k] = own ? g.ICMEM(pos) : psm.ICMEMPS(pos);
    } else if (run.get<SSCOPY>().to_memory != nullptr) {
      copied(k);
      if (st.error()) return false;
    } else {
      return x.internal(bad[k]);
    }
  }
  return true;
}

// Operands: sets of the tables; those whose names are compared must have
// names in the store.
bool check_operands(SetStmt& x) {
  const SetRecord& r = x.r;
  const RVINC5& t = x.t;
  const bool op_set = r.setcnd == 'c' || r.setcnd == 'u' || r.setcnd == 'i' || r.setcnd == '=' ||
                      r.setcnd == 'p' || r.iscomp != 0;
  if (op_set && (r.op1 < 1 || r.op1 > t.NUMST || t.SSZ(r.op1) < 0)) {
    return x.internal("E-Unexpected operand set");
  }
  const bool two = r.setcnd == 'c' || r.setcnd == 'u' || r.setcnd == 'i' || r.setcnd == 'p';
  if (two && (r.op2 < 1 || r.op2 > t.NUMST || t.SSZ(r.op2) < 0)) {
    return x.internal("E-Unexpected operand set");
  }
  const bool named = r.elst == 'C' || r.elst == 'U' || r.elst == 'I' || r.elst == 'p' ||
                     r.elst == 'F' || r.elst == '=' || r.setcnd == 'u' || r.setcnd == 'i';
  if (named && (!names_in_store(x.run, r.op1) || (two && !names_in_store(x.run, r.op2)))) {
    return x.internal("E-Operand set without element names");
  }
  return true;
}

// Size, first part: from the operation, the condition, the record or the
// coefficients; first and last: the intertemporal range; count: the names
// at the header of a set read from a file.
bool first_size(SetStmt& x, const int value[3], int rdun, int& lfnord, int rdfsno, int64_t& size,
                int& first, int& last, int& count) {
  const SetRecord& r = x.r;
  const RVINC5& t = x.t;
  size = t.SSZ(x.setno);
  if (r.setcnd == 'c') {
    size = int64_t{t.SSZ(r.op1)} - t.SSZ(r.op2);
  } else if (r.setcnd == 'r') {
    if (r.isin < 1 || r.isin > t.NUMST || t.SSZ(r.isin) < 0 || !names_in_store(x.run, r.isin)) {
      return x.internal("E-Unexpected set ranked");
    }
    size = t.SSZ(r.isin);
  } else if (r.setcnd == 'p') {
    size = int64_t{t.SSZ(r.op2)} * t.SSZ(r.op1);
  } else if (r.setcnd == ' ') {
    if (r.iscomp != 0) {
      int n = 0;
      if (!condition_size(x.run, r, n, x.tr)) return false;
      size = n;
      auto& pp = x.run.mod<QGPASS>();
      pp.TPSSMP += (x.m.RTMPSZ && (x.ps.prelim || x.ps.postsim2)) ? n : r.szub0;
    } else if (r.type == 'n' && r.szst == 'f') {
      size = r.szub0;
    } else if (r.type == 'n' && r.szst == 'c') {
      if (r.szcn < 1) return x.internal("E-Unexpected SZCN");
      size = value[0];
    } else if (r.type == 'i' && r.elst == 'f') {
      size = r.szub0;
    } else if (r.type == 'i' && r.elst == 'i') {
      first = r.isin + (r.iscn > 0 ? value[1] : 0);
      last = r.iein + (r.iecn > 0 ? value[2] : 0);
      size = std::max<int64_t>(0, int64_t{last} - first + 1);
      if (r.szst == 'f' && size != r.szub0) {
        return x.internal("E-Size and Max size expected equal");
      }
    } else if (r.type == 'n' && r.szst == 'e') {
      // From the names at the header, below.
    } else {
      return x.internal("E-Unexpected TYPE, SZST and/or ELST");
    }
  }
  if (r.type == 'n' && r.elst == 'r') {
    set_names_count(x.run, r, rdun, lfnord, rdfsno, count, x.tr, x.st);
    if (!x.ok()) return false;
    if (r.szst == 'e') size = t.SSZ(x.setno);
  }
  return true;
}

// Size, second part: unions, intersections and equalities.
bool second_size(SetStmt& x, int64_t& size) {
  Run& run = x.run;
  Status& st = x.st;
  const SetRecord& r = x.r;
  const RVINC5& t = x.t;
  const RVINC3& el = x.el;
  if (r.setcnd == 'u') {
    size = t.SSZ(r.op1);
    const SetNameIndex in_op1(run, r.op1);
    for (int i = 1; i <= t.SSZ(r.op2); ++i) {
      if (stop_in_loop(run, "QGST", st)) return false;
      const FixedStr<12>& nm = el.STEL(t.ELAD(r.op2) + i - 1);
      if (in_op1.position(nm) > 0) {
        if (r.iscn == -112) {
          KVTOG(run, 't', 0, "\\n \\%\\% Union is not disjoint since element \"%t\"",
                "\\n   is in both of the sets whose union is %t.", "\\x", nm, "being formed", " ",
                0, 0, 0.0f, 0.0f, st);
          if (st.error()) return false;
          return x.fail("E-Sets not disjoint");
        }
        continue;
      }
      ++size;
    }
  } else if (r.setcnd == 'i') {
    size = 0;
    const SetNameIndex in_op2(run, r.op2);
    for (int i = 1; i <= t.SSZ(r.op1); ++i) {
      if (stop_in_loop(run, "QGST", st)) return false;
      if (in_op2.position(el.STEL(t.ELAD(r.op1) + i - 1)) > 0) ++size;
    }
  } else if (r.setcnd == '=') {
    size = t.SSZ(r.op1);
    const char to = t.STTP(x.setno), from = t.STTP(r.op1);
    if (to != from) {
      Status ms;
      if (to == 'i' && from == 'n') {
        KVTO(run, "  [Converting non-intertemporal set to intertemporal]", ms);
      } else if (to == 'n' && from == 'i') {
        KVTO(run, "  [Converting intertemporal set to non-intertemporal]", ms);
      } else {
        return x.internal("E-Unexpected STTP combination in Set Equality case");
      }
      if (ms.error()) return x.internal("E-Unexpected STTP combination in Set Equality case");
    }
  }
  return true;
}

// A size from a coefficient below zero, and one that no element position
// can hold.
bool check_size(SetStmt& x, int64_t size, bool formed) {
  Run& run = x.run;
  Status& st = x.st;
  if (size < 0 && !formed) {
    KVTO1(run, "\\n Error in specifying size of set '%t'.", x.r.name, 0, st);
    if (st.error()) return false;
    KVTO1(run, " Specified size %i is negative.", " ",
          static_cast<int>(std::max<int64_t>(size, INT32_MIN)), st);
    if (st.error()) return false;
    return x.fail("E-Unexpected set size");
  }
  if (size > INT32_MAX - int64_t{x.m.TPSTEL} || size < INT32_MIN) {
    KVTO1(run, "\\n Error in specifying size of set '%t'.", x.r.name, 0, st);
    if (st.error()) return false;
    KVTO2(run, " Specified size %i exceeds maximum size %i.", "\\x", " ", " ",
          static_cast<int>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX)), INT32_MAX - x.m.TPSTEL,
          st);
    if (st.error()) return false;
    return x.fail("E-Unexpected set size");
  }
  return true;
}

// The most characters the element names of a product's two sets may have
// together for its names to join them whole ("_" between, 12 in all).
constexpr int kWholeProductNames = 11;

// The names of a set product, made from the names of its two operands.
bool product_names(SetStmt& x, int at) {
  const SetRecord& r = x.r;
  const RVINC5& t = x.t;
  bool ok = false;
  FixedStr<12> n1, n2;
  int i1 = 0, i2 = 0;
  QGELPR(x.run, 0, t.STNM(r.op1), t.STNM(r.op2), t.ELAD(r.op1), t.ELAD(r.op2), at, t.SSZ(r.op1),
         t.SSZ(r.op2), ok, n1, n2, i1, i2, x.st);
  if (!x.ok()) return false;
  if (!ok) {
    KVTOG(x.run, 't', 0, " Unable to allocate names for elements of Set product.",
          "\\n [Problem occurs with element \"%t\" (number %i) of first",
          "\\n   set, and element \"%t\" (number %i) of second set.]", n1, n2, " ", i1, i2, 0.0f,
          0.0f, x.st);
    if (!x.ok()) return false;
    return x.fail("E-Product not set up");
  }
  // Names too long to be joined whole are cut and numbered within their own
  // set, so that two products of one set name their common elements
  // differently (and a subset of one product is not found in the other).
  auto longest = [&](int set) {
    int L = 0;
    for (int i = 0; i < t.SSZ(set); ++i) L = std::max(L, QBSLL(x.el.STEL(t.ELAD(set) + i)));
    return L;
  };
  const int l1 = longest(r.op1), l2 = longest(r.op2);
  if (l1 + l2 > kWholeProductNames) {
    KVTOG(x.run, 't', 0, " (The element names of sets '%t' and '%t' are too long",
          "\\n  for the product set '%t': the longest have %i and %i characters,",
          "\\n  more than the 11 a product's names may have together; they are cut.)",
          t.STNM(r.op1), t.STNM(r.op2), t.STNM(x.setno), l1, l2, 0.0f, 0.0f, x.st);
    if (!x.ok()) return false;
  }
  return true;
}

// The names of a condition set: those of op1 that the marks in the map
// slot of op2 select.
bool condition_names(SetStmt& x, int at, int n) {
  const SetRecord& r = x.r;
  const RVINC5& t = x.t;
  if (r.iscomp == 0) return x.internal("E-Expect SETCND");
  const int s0 = t.SSMPST(r.op2) - 1;
  const auto& mp = x.run.get<RVINC6>();
  int next = 0;
  for (int i = 1; i <= t.SSZ(r.op1); ++i) {
    if (stop_in_loop(x.run, "QGST", x.st)) return false;
    const int p = mp.SSMP(s0 + i);
    if (p <= 0) continue;
    if (p > t.SSZ(r.op1) || next >= n) return x.internal("E-ELPOS problem");
    QGINCP(x.run, at + next, x.el.MMEL, "MMEL", x.st);
    if (!x.ok()) return false;
    if (!store_name(x.run, at + next, x.el.STEL(t.ELAD(r.op1) + p - 1), "E 1 105", x.tr, x.st))
      return false;
    ++next;
  }
  return true;
}

// The names of a ranked set: those of the set ranked, in the order of the
// values of a coefficient or a variable ("u" up, "d" down).
bool ranked_names(SetStmt& x, int at, int n) {
  Run& run = x.run;
  Status& st = x.st;
  const SetRecord& r = x.r;
  const RVINC5& t = x.t;
  RVINC4& g = x.g;
  QGINCP(run, at + n, x.el.MMEL, "MMEL", st);
  if (st.error()) return false;
  if (r.iein == 0) return x.internal("E-Unexpected IEIN value for ranked set");
  const float* values = nullptr;
  const auto& c = run.get<RVINC1>();
  if (r.iein > 0) {
    if (r.iein > c.NUMCS) return x.internal("E - csno out of range");
    if (x.qg) {
      ALLRCM(run, '?', std::max(n, 1), st);
      if (st.error()) return false;
      SSCTRI(run, r.iein, g.DRCMEM, g.RCMEM.data(), g.DICMEM, g.ICMEM.data(), st);
      if (st.error()) return false;
      values = g.RCMEM.data();
    } else {
      const int pos = c.CSPOS(r.iein);
      const RArray* mem = x.ps.prelim     ? &g.RCMEM
                          : x.ps.postsim2 ? &run.get<PSIMMOD2>().RCMEMPS
                                          : nullptr;
      if (mem != nullptr) {
        if (pos < 1 || int64_t{pos} - 1 + n > mem->size()) {
          return x.internal("E-Unexpected CSPOS of ranked values");
        }
        values = mem->data() + (pos - 1);
      }
    }
  } else {
    const int v = -r.iein;
    const auto& res = run.get<SIMRES0>().SIMRES;
    if (v > c.NUMVC || c.VCWKST(v) < 1 || int64_t{c.VCWKST(v)} - 1 + n > res.size()) {
      return x.internal("E-Unexpected VCWKST of ranked values");
    }
    values = res.data() + (c.VCWKST(v) - 1);
  }
  int decreasing = 0;
  if (r.istem == "d") {
    decreasing = 1;
  } else if (!(r.istem == "u")) {
    return x.internal("E-Unexpected ISTEM value for Set Ranked:" + r.istem.str());
  }
  if (values != nullptr) {
    QGSTRNK(run, n, decreasing, t.ELAD(r.isin), at, values, st);
    if (st.error()) return false;
  }
  return true;
}

// Names by the kind of the set, into its block from at; n the set's size.
bool names_by_kind(SetStmt& x, int rdun, int count, bool strict, int n, int at) {
  Run& run = x.run;
  Status& st = x.st;
  Trace& tr = x.tr;
  const SetRecord& r = x.r;
  const RVINC5& t = x.t;
  RVINC3& el = x.el;
  const int setno = x.setno;
  auto room = [&]() {
    QGINCP(run, at + n - 1, el.MMEL, "MMEL", st);
    return !st.error();
  };
  // Stores the names of op1 for which keep(name) holds and counts them;
  // never beyond the set's own block.
  auto select = [&](int from, auto keep, int stored_before, Text code, int& stored) {
    stored = stored_before;
    for (int i = 1; i <= t.SSZ(from); ++i) {
      if (stop_in_loop(run, "QGST", st)) return false;
      const FixedStr<12> nm = el.STEL(t.ELAD(from) + i - 1);
      if (!keep(nm)) continue;
      if (stored < n && !store_name(run, at + stored, nm, code, tr, st)) return false;
      ++stored;
    }
    return true;
  };
  auto all = [](const FixedStr<12>&) { return true; };
  // The operands' names by name, made as a kind first needs them (before
  // this set's names are stored).
  std::optional<SetNameIndex> op1_names, op2_names;
  auto names_of = [&](int s) -> const SetNameIndex& {
    std::optional<SetNameIndex>& names = s == r.op1 ? op1_names : op2_names;
    if (!names) names.emplace(run, s);
    return *names;
  };
  auto in_op2 = [&](const FixedStr<12>& nm) { return names_of(r.op2).position(nm) > 0; };
  auto not_in = [&](int s) {
    const SetNameIndex& names = names_of(s);
    return [&names](const FixedStr<12>& nm) { return names.position(nm) == 0; };
  };
  auto count_check = [&](int stored, Text code) {
    TSTEQI(run, stored, n, code, st);
    if (st.error()) {
      tr.fail();
      return false;
    }
    return true;
  };
  int stored = 0;
  switch (r.elst) {
    case 'r':
      set_names_read(run, r, rdun, count, strict, tr, st);
      return !st.error();
    case 'C':
      if (r.setcnd != 'c') return x.internal("E-Expect ISCOMP true");
      if (!room() || !select(r.op1, not_in(r.op2), 0, "E 1 101", stored)) return false;
      return count_check(stored, "E 1 240");
    case 'U':
      if (!room() || !select(r.op1, all, 0, "E 1 102", stored)) return false;
      if (!select(r.op2, not_in(r.op1), stored, "E 1 103", stored)) return false;
      return count_check(stored, "E 1 340");
    case 'I':
      if (!room() || !select(r.op1, in_op2, 0, "E 1 104", stored)) return false;
      return count_check(stored, "E 1 440");
    case '=': {
      const bool strip = t.STTP(setno) == 'n' && t.STTP(r.op1) == 'i' && t.SSZ(r.op1) > 0 &&
                         el.STEL(t.ELAD(r.op1)).str().find('[') != std::string::npos;
      if (!strip) return room() && select(r.op1, all, 0, "E 1 106", stored);
      if (int64_t{at} - 1 + n > el.MMEL || at < 1) return x.internal("E-SSZ(SETNO) problem");
      for (int i = 1; i <= n; ++i) {
        if (stop_in_loop(run, "QGST", st)) return false;
        el.STEL(at + i - 1) = without_brackets(el.STEL(t.ELAD(r.op1) + i - 1));
      }
      return true;
    }
    case 'p':
      return room() && product_names(x, at);
    case 'F':
      return condition_names(x, at, n);
    case 'R':
      return ranked_names(x, at, n);
    default:
      return true;
  }
}

// Final checks: the size within the statement's maximum, the names packed.
void final_checks(SetStmt& x, int n, int at) {
  Run& run = x.run;
  Status& st = x.st;
  RVINC5& t = x.t;
  if (x.m.SZWAIV || n <= x.r.szub0) {
    if (at > 0) {
      QGINCP(run, at, x.el.MMEL, "MMEL", st);
      if (st.error()) return;
    }
    KVTO1(run, "  [Set has size %i.]", " ", n, st);
    if (st.error()) return;
    check_packing(run, x.tr, x.setno);
    if (st.error()) return;
    t.SZUB(x.setno) = n;
    return;
  }
  KVTO1(run, "\\n Error in specifying size of set '%t'.", x.r.name, 0, st);
  if (st.error()) return;
  KVTO2(run, " Specified size %i exceeds maximum size %i.", "\\x", " ", " ", n, x.r.szub0, st);
  if (st.error()) return;
  x.tr.fail("E-Unexpected set size");
}

}  // namespace

void QGST(Run& run, Text caller, int unit, int& setno, int rdun, int& lfnord, int rdfsno,
          bool fstpas, bool strict, Status& st) {
  Trace tr(run, "QGST  ", st);
  SetStmt x{{tr, st},
            run,
            run.mod<RVINC5>(),
            run.mod<RVINC3>(),
            run.mod<RVINC4>(),
            run.mod<QGPROGM>(),
            pass_state(run),
            eq_fixed(caller, "qg"),
            {},
            setno};
  const bool read = read_statement(x, unit);
  setno = x.setno;
  if (!read) return;
  int value[3] = {0, 0, 0};
  if (!size_values(x, value)) return;
  RVINC5& t = x.t;
  const SetRecord& r = x.r;
  const PassState& ps = x.ps;
  const int oldsize = t.SSZ(setno);

  // Pass selection.
  if (r.post == 'n') {
    if (!fstpas && !ps.prelim) return;
  } else if (r.post == 'y') {
    if (!ps.postsim2) return;
  }
  if (fstpas && ps.argsizes) return;
  if (r.szub0 != t.SZUB(setno)) {
    Status ms;
    KVTO2(run, "SZUB0=%i, SZUB(SETNO)=%i", "\\x", " ", " ", r.szub0, t.SZUB(setno), ms);
    return tr.internal("E-SZUB0 problem");
  }
  KVTO1(run, "Set '%t'", r.name, 0, st);
  if (st.error()) return;
  if (!check_operands(x)) return;

  int64_t size = 0;
  int first = 0, last = 0;
  int count = 0;
  if (!first_size(x, value, rdun, lfnord, rdfsno, size, first, last, count)) return;
  if (!second_size(x, size)) return;
  const bool formed = std::string_view("riCUIpF=R").find(r.elst) != std::string_view::npos;
  if (!check_size(x, size, formed)) return;
  t.SSZ(setno) = static_cast<int>(size);
  const int n = t.SSZ(setno);

  // Place of the names in the element store.
  const QGPROGM& m = x.m;
  if ((ps.prelim || ps.postsim2) && m.RTELPL && (ps.prelim || (oldsize == -1 && ps.postsim2)) &&
      formed) {
    if (!place_set(run, setno, n, tr, st)) return;
  }

  // Intertemporal names.
  if (r.type == 'i' && r.elst == 'i') {
    if (!intertemporal_names(run, r, setno, first, n, tr, st)) return;
  }
  t.STIST(setno) = (r.type == 'i' && r.elst == 'i') ? first : 0;

  // Names by the kind of the set, then the final checks.
  const int at = t.ELAD(setno);
  if (!names_by_kind(x, rdun, count, strict, n, at)) return;
  final_checks(x, n, at);
}

void check_fixed_set_size(Run& run, int set, int fixed, Text routine, Status& st) {
  Trace tr(run, routine, st);
  const auto& t = run.get<RVINC5>();
  if (set < 1 || set > t.NUMST) return tr.internal("E-Unexpected set number");
  if (t.SSZ(set) == fixed) return;
  KVTOG(run, 't', 0, "\\n \\%\\% Set '%t' has size %i,",
        "\\n    but this model fixes its size at %i.", "\\x", t.STNM(set), " ", " ", t.SSZ(set),
        fixed, 0.0f, 0.0f, st);
  if (st.error()) return;
  tr.fail("E-Set size not the size the model fixes");
}

}  // namespace kv
