// The "3t" group of an extra WRITE or DISPLAY: a walk over the statement's
// tokens, the checks of its shape, then the records.
#include "extras/write_records.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "extras/exs_file.hpp"
#include "extras/lookups.hpp"
#include "extras/token_readers.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// Turns the token list of one statement into records on the EXS unit. QBCD3T builds a single Group
// and hands it by reference through walk_tokens, check_object, index_arguments, subset_chains and
// write_group, in that order. The walk fills the Shape, and the later stages rely on the bounds
// and active indices that the earlier ones proved. A false return ends the work, and no record
// goes out before write_group. The form settled on the way ('s', 'c' or 'S') decides which stages
// run and whether an argument record closes the group.
enum class Step { Begin, AfterBegin, Whole, Quantified, Closing, File, Header, LongName, End };

// Entries come from ALL tokens, and also from index_arguments when it rewrites an element
// constant. They stay in the list after their quantifier closes, so that arguments can still be
// looked up once the walk is over.
struct Active {
  int index = 0;  // index number
  int set = 0;    // the set its quantifier ranges over
};

// What the walk finds out about the statement.
struct Shape {
  char form = ' ';  // 's' whole object, 'c' quantified, 'S' with an index over a subset
  int object = 0;
  bool typeseen = false;  // the kind of write ("rv", "vv", "st", "as") was given
  bool mapseen = false;   // the mapping form ("el", "in") was given
  // Becomes 'c' on the operator "el"; write_group refuses 'c' unless the object is a set mapping.
  char mapform = 'i';
  bool varvals = false;  // a WRITE of variable values
  bool vardisp = false;  // a DISPLAY of a variable
  std::vector<Active> active;
  // Counts down as quantifiers close, unlike active, which keeps its entries.
  int open = 0;  // quantifiers not yet closed
  int nargs = 0;
  // 'i' for an index argument, 'e' for an element constant.
  char kind[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
  // The index number for kind 'i', the element's number in its set for kind 'e'.
  int num[7] = {};
  // Read only for kind 'e': the set that the element constant belongs to.
  int elset[7] = {};
  int file = 0;
  char fileform = ' ';
  FixedStr<4> header;
  FixedStr<70> longname;
  // Starts at 1, so a WRITE to a file that takes no long name still writes a long-name record one
  // character wide.
  int lnlen = 1;
};

// Returns null when the index has no quantifier. The pointer goes into the vector, so don't hold
// it across a push_back to active.
const Active* find_active(const Shape& s, int index) {
  for (const Active& a : s.active)
    if (a.index == index) return &a;
  return nullptr;
}

// The statement's group in the making: the call, the tables and the shape.
struct Group : TracedSteps {
  Run& run;
  const WriteRecordCall& c;
  const RVINC1& m1;
  const RVINC5& t;
  bool write;
  Shape s;
};

// The kind of write and the mapping form, which a WRITE gives as operators
// before its object; false when the operator is neither.
bool write_operator(Group& g, const TokenItem& it, bool& consumed) {
  Shape& s = g.s;
  // Callers come here only while the kind or the mapping form is still missing. With both already
  // given the operator would stay unconsumed, and the walk would read the same token forever.
  consumed = false;
  if (!g.write || it.TKTP != Tk::Op) return true;
  const std::string_view op = trimmed(it.OPNAM);
  // The order is fixed, kind first and mapping form second: "vv" then "el" sets varvals and
  // mapform 'c', while "el" in first place is an error.
  if (!s.typeseen) {
    if (op == "vv") {
      s.varvals = true;
    } else if (op != "rv" && op != "st" && op != "as") {
      return g.internal("E-Unexpected TKOP for type of write: " + std::string(op));
    }
    s.typeseen = true;
    consumed = true;
  } else if (!s.mapseen) {
    if (op == "el") {
      s.mapform = 'c';
    } else if (op != "in") {
      return g.internal("E-Unexpected TKOP for WRMAPC: " + std::string(op));
    }
    s.mapseen = true;
    consumed = true;
  }
  return true;
}

void take_arguments(Shape& s, const TokenItem& it) {
  // Kept within the seven slots of kind, num and elset; check_object later compares the count with
  // the model tables.
  s.nargs = std::clamp(it.NARG, 0, 7);
  for (int i = 0; i < s.nargs; ++i) {
    s.kind[i] = it.ARGKND[i];
    s.num[i] = it.IEINT[i];
    s.elset[i] = it.ELSTN[i];
  }
}

// The token walk: the statement's shape from its tokens, step by step.
bool walk_tokens(Group& g, TokenStore& ts) {
  Shape& s = g.s;
  const bool write = g.write;
  // After its object a WRITE still has a file to name, whereas a DISPLAY goes straight to its end
  // operator.
  const Step quantified_end = write ? Step::File : Step::End;
  Step step = Step::Begin;
  int pos = g.c.first;
  TokenItem it;
  for (bool done = false; !done;) {
    int next = pos;
    QBNXT2(g.run, ts, pos, g.c.last, next, it, g.st);
    if (g.st.error()) return false;
    const bool op = it.TKTP == Tk::Op;
    const std::string_view opn = trimmed(it.OPNAM);
    bool consumed = true;
    switch (step) {
      case Step::Begin:
        if (!op || opn != (write ? "BWRIT" : "BDISP"))
          return g.internal("E-Expected begin operator");
        step = Step::AfterBegin;
        break;
      case Step::AfterBegin:
        if (it.TKTP == Tk::Object) {
          s.form = 's';
          consumed = false;
          step = Step::Whole;
        } else if ((op && opn == "ALL") || it.TKTP == Tk::Coef || it.TKTP == Tk::Var) {
          // A variable here is the object of a WRITE of variable values or
          // of a DISPLAY of a variable.
          if (it.TKTP == Tk::Var && !(write ? s.typeseen : true))
            return g.internal("E-Unexpected XIGTP/WRTYPEREC");
          s.form = 'c';
          // The token is left for the Quantified step, which reads it again from the same position
          // and does the real work on it.
          consumed = false;
          step = Step::Quantified;
        } else if (write && op && !(s.typeseen && s.mapseen)) {
          if (!write_operator(g, it, consumed)) return false;
        } else {
          KVTO1(g.run, "TKTP=\"%t\"", tk_code(it.TKTP), 0, g.st);
          if (g.st.error()) return false;
          return g.fail("E-Expected AR, CS or ALL");
        }
        break;
      case Step::Whole: {
        if (it.TKTP != Tk::Object) return g.fail("E-Expecting an array name");
        s.object = it.TKINT;
        // A DISPLAY marks a variable by a negative number: -12 becomes variable 12 with vardisp
        // set. In a WRITE the sign is kept, since there a negative number means a set.
        if (!write && s.object < 0) {
          s.object = -s.object;
          s.vardisp = true;
        }
        if (s.object > 0) {
          const RVINC1& m1 = g.m1;
          const int n = s.vardisp || s.varvals ? (s.object <= m1.NUMVC ? m1.VCNIND(s.object) : 0)
                                               : (s.object <= m1.NUMCS ? m1.CSNIND(s.object) : 0);
          // A whole object has no argument tokens, so the count comes from the model. A count of 8
          // is cut to 7 here, but check_object reads the table again and rejects it.
          s.nargs = std::clamp(n, 0, 7);
          for (int i = 0; i < s.nargs; ++i) {
            s.kind[i] = 'i';
            s.num[i] = 0;
          }
        }
        step = write ? Step::File : Step::End;
        break;
      }
      // Quantifiers, the WRITE operators and the object itself are handled here; a token that fits
      // no branch is stepped over. ALL has to be tested before write_operator, which would reject
      // it as an unknown kind of write.
      case Step::Quantified:
        if (op && opn == "ALL") {
          // An index number must stand for one set, because find_active returns the first match.
          if (find_active(s, it.QINDEX)) return g.fail("E-Index is already active");
          if (static_cast<int>(s.active.size()) >= 7) return g.internal("E-TPINSK too large");
          s.active.push_back({it.QINDEX, it.QSET});
          ++s.open;
        } else if (write && op && !(s.typeseen && s.mapseen)) {
          if (!write_operator(g, it, consumed)) return false;
        } else if (it.TKTP == Tk::Coef || (it.TKTP == Tk::Var && (s.varvals || !write))) {
          if (it.TKTP == Tk::Var && !write) s.vardisp = true;
          if (write && !(s.typeseen && s.mapseen))
            return g.internal("E-Expect WRTYPEREC and WRMPACREC true for complicated write");
          if (it.TKINT < 1) return g.internal("E-Expect CSNO > 0");
          s.object = it.TKINT;
          take_arguments(s, it);
          // Without open quantifiers, as when each argument is an element constant, there is
          // nothing to close and the Closing step is skipped.
          step = s.open > 0 ? Step::Closing : quantified_end;
        }
        break;
      case Step::Closing:
        if (s.open == 0) return g.fail("E-No operators on the stack");
        // One token closes one quantifier: after two ALLs, open goes from 2 to 1 to 0, and only
        // then does the walk move on.
        if (--s.open == 0) step = quantified_end;
        break;
      case Step::File: {
        if (it.TKTP != Tk::File) return g.internal("E-Expecting a logical file name");
        const RVINC5& t = g.t;
        s.file = it.TKINT;
        // WriteCheck::destination appends a Header token under the same condition, a known file of
        // form 'h'. The two must agree, or the next token is taken for the wrong kind.
        if (s.file >= 1 && s.file <= t.MMNFL && t.FLFM(s.file) == 'h') {
          s.fileform = 'h';
          step = Step::Header;
        } else {
          // A file number below 1 gives 't', a known file its form from the table, and a number
          // above MMNFL a blank.
          s.fileform = s.file < 1 ? 't' : (s.file <= t.MMNFL ? t.FLFM(s.file) : ' ');
          step = Step::End;
        }
        break;
      }
      case Step::Header:
        if (it.TKTP != Tk::Header) return g.internal("E-Expecting a header");
        s.header = Text(it.TKCHA.c, std::clamp(it.LTKCHA, 0, 80));
        step = Step::LongName;
        break;
      case Step::LongName:
        if (it.TKTP != Tk::LongName) return g.internal("E-Expecting long name");
        s.longname = Text(it.TKCHA.c, std::clamp(it.LTKCHA, 0, 70));
        // This length goes into the data record and is also the width of the long-name record, so
        // both must use the same value.
        s.lnlen = QBSLL(s.longname);
        step = Step::End;
        break;
      case Step::End:
        if (!op || opn != (write ? "EWRIT" : "EDISP")) return g.internal("E-Expected end operator");
        done = true;
        break;
    }
    // The position moves only when the step used the token; otherwise the next round offers it to
    // the new step.
    if (consumed) pos = next;
  }
  return true;
}

// The object the statement writes or displays: a coefficient, a variable
// or a set (all sets when -1 and no kind of write was given).
struct Object {
  bool isvar = false;
  bool isset = false;
  bool allsets = false;
  int argfirst = 0;  // argument sets from CSSTN/VCSTN(argfirst)
  const RVINC1* m1 = nullptr;
  // Valid only for i below nargs and after check_object has set argfirst and checked its range.
  // Sets have no arguments, so they don't come here.
  int argset(int i) const {  // i from 0
    return isvar ? m1->VCSTN(argfirst + i) : m1->CSSTN(argfirst + i);
  }
};

bool check_object(Group& g, Object& o) {
  const Shape& s = g.s;
  const RVINC1& m1 = g.m1;
  o.m1 = &m1;
  o.isvar = g.write ? s.varvals : s.vardisp;
  o.isset = g.write && s.object < 0;
  // -1 has two meanings: without a kind of write it is all sets, with one it is set number 1.
  o.allsets = o.isset && s.object == -1 && !s.typeseen;
  if (s.object > 0) {
    if (o.isvar ? s.object > m1.NUMVC : s.object > m1.NUMCS)
      return g.internal("E-Unexpected object number");
    const int n = o.isvar ? m1.VCNIND(s.object) : m1.CSNIND(s.object);
    if (n > 7) return g.internal("E-Cannot handle more than 7 arguments");
    if (n != s.nargs) return g.internal("E-Unexpected number of arguments");
    o.argfirst = o.isvar ? m1.VCSTNP(s.object) : m1.CSSTNP(s.object);
    const int cap = o.isvar ? m1.VCSTN.size() : m1.CSSTN.size();
    // The whole run of argument sets must lie inside the table: three arguments starting at entry
    // 10 need entries 10 to 12.
    if (n > 0 && (o.argfirst < 1 || o.argfirst + n - 1 > cap))
      return g.internal("E-Unexpected argument sets");
  } else if (o.isset && !o.allsets && -s.object > g.t.NUMST) {
    return g.internal("E-Unexpected set number");
  } else if (s.object == 0) {
    return g.internal("E-Unexpected object number");
  }
  return true;
}

bool known_set(const RVINC5& t, int k) { return k >= 1 && k <= t.NUMST; }

// Element constants of another set become one-element subsets of the
// argument set, taken as indices over them; an index over a subset of its
// argument set makes the form "S".
bool index_arguments(Group& g, const Object& o) {
  Shape& s = g.s;
  const RVINC5& t = g.t;
  for (int i = 0; i < s.nargs; ++i) {
    if (s.kind[i] != 'e') continue;
    const int E = s.elset[i], A = o.argset(i);
    // A constant of the argument set itself stays 'e' and is later written by its element number.
    if (E == A) continue;
    // The constant's set must have exactly one element, so the only element number that can occur
    // is 1.
    if (!known_set(t, E) || t.STELST(E) != 'f' || t.SZUB(E) != 1 || s.num[i] != 1)
      return g.internal("E - QBSCEN check failed");
    SubsetPath path(100, "MSSDEC declared locally in QBCD3T");
    int found = 0, level = 0;
    QBSMIS(g.run, E, A, g.c.post == 'n' ? 1 : 0, g.c.sslimit, found, level, path, g.st);
    if (g.st.error()) return false;
    if (!found) return g.internal("E - QBSCEN check - not a subset");
    // The new index number is one above the highest in use, so it can't collide: with 1 and 3
    // active it is 4.
    int top = 0;
    for (const Active& a : s.active) top = std::max(top, a.index);
    if (static_cast<int>(s.active.size()) >= 7) return g.internal("E-TPINSK too large");
    s.active.push_back({top + 1, E});
    s.kind[i] = 'i';
    s.num[i] = top + 1;
  }
  for (int i = 0; i < s.nargs; ++i) {
    if (s.kind[i] == 'e') continue;
    if (s.kind[i] != 'i') return g.internal("E-Unexpected value of INEL(I)");
    const Active* a = find_active(s, s.num[i]);
    if (!a) return g.internal("E-Index not active");
    // A constant rewritten above always ends up here, since its set differs from the argument set.
    // A single such argument makes the whole statement form "S".
    if (a->set != o.argset(i)) s.form = 'S';
  }
  return true;
}

// Form "S": each index's range set and the chain of subsets from it up to
// the argument set.
struct Chains {
  int range[7] = {};
  int nmap[7] = {};
  std::vector<int> sets;
};

bool subset_chains(Group& g, const Object& o, Chains& ch) {
  const Shape& s = g.s;
  const RVINC5& t = g.t;
  SubsetPath path(60, "MXSSDN");
  for (int i = 0; i < s.nargs; ++i) {
    const int A = o.argset(i);
    if (s.kind[i] == 'e') {
      ch.range[i] = A;
      continue;
    }
    // The lookup can't return null: form 'S' gets this far only after index_arguments has found
    // each index active.
    const int Q = find_active(s, s.num[i])->set;
    ch.range[i] = Q;
    // Each search stores its chain behind those already collected, and the loop below reads it
    // back from OFFSET + 1.
    path.OFFSET = static_cast<int>(ch.sets.size());
    int found = 0, level = 0;
    QBSMIS(g.run, Q, A, g.c.post == 'n' ? 1 : 0, g.c.sslimit, found, level, path, g.st);
    if (g.st.error()) return false;
    if (!found) return g.internal("E-Expect subset");
    if (!known_set(t, Q)) return g.internal("E-Unexpected set number");
    const char tp = t.STTP(Q);
    if (tp != 'i' && tp != 'n') return g.internal("E-Unexpected STTP");
    // The sign carries the type of the range set: two levels give -2 for type 'i' and 2 for type
    // 'n'.
    ch.nmap[i] = tp == 'i' ? -level : level;
    for (int k = 1; k <= level; ++k)
      ch.sets.push_back(path.path[static_cast<size_t>(path.OFFSET + k)]);
  }
  return true;
}

// The data record: the object, its arguments, the file and the labels.
bool data_record(Group& g, const Object& o) {
  const Shape& s = g.s;
  const RVINC1& m1 = g.m1;
  const RVINC5& t = g.t;
  const WriteRecordCall& c = g.c;
  const bool write = g.write;
  const int numfl = c.numfl;
  const bool known_file = s.file >= 1 && s.file <= t.MMNFL;
  char type = ' ';
  int owner = 0;
  FixedStr<15> name;
  if (o.isset) {
    type = o.allsets ? 'S' : 's';
    if (!o.allsets) name = t.STNM(-s.object);
  } else if (o.isvar) {
    type = 'r';
    name = m1.VCNAM(s.object);
  } else {
    type = m1.CSTP(s.object);
    owner = m1.CSOW(s.object);
    name = m1.CSNAM(s.object);
  }
  PayloadOut p = exs_payload();
  p.text(Text(&s.form, 1), 1);
  // A displayed variable gets its negative number back; a written one stays positive and is marked
  // by the flag near the end of the record.
  p.int4(o.isvar && !write ? -s.object : s.object);
  p.int4(s.nargs);
  for (int i = 0; i < s.nargs; ++i) p.int4(o.argset(i));
  p.int4(write ? s.file : 0);
  // The extra data file is written as 0 here: with numfl 4, file 5 gives 0 and file 3 gives 3.
  p.int4(write && s.file != numfl + 1 ? s.file : 0);
  const char form = write ? s.fileform : ' ';
  p.text(Text(&form, 1), 1);
  const FixedStr<4> header = write && s.fileform == 'h' ? s.header : FixedStr<4>();
  p.text(header, 4);
  p.text(header, 4);
  p.int4(s.lnlen);
  p.text(Text(&type, 1), 1);
  p.int4(owner);
  p.text(name, 15);
  p.int4(0);
  p.text("y", 1);
  p.text(!o.isset && known_file ? t.FLTOO(s.file).text() : Text("???"), 3);
  const char sep = !o.isset && known_file ? t.FLSPSP(s.file) : ' ';
  p.text(Text(&sep, 1), 1);
  p.int4(0);
  p.text(o.isset ? "n" : " ", 1);
  p.text(o.isset ? FixedStr<80>() : write ? c.wlabel : c.dlabel, 80);
  p.text(Text(&c.post, 1), 1);
  p.int4(write && s.varvals ? 1 : 0);
  p.text(Text(&c.hdexists, 1), 1);
  return exs_write(g.run, c.unit, p, g.tr, g.st);
}

// The records of the group, in their order.
void write_group(Group& g, const Object& o, const Chains& ch) {
  const Shape& s = g.s;
  const RVINC1& m1 = g.m1;
  const bool write = g.write;
  const int unit = g.c.unit;
  Trace& tr = g.tr;
  Status& st = g.st;
  if (!exs_tag(g.run, unit, "3t", tr, st)) return;
  const bool mapping = write && !o.isvar && s.object > 0 && m1.CSMPDM(s.object) > 0;
  // A write of all sets carries no kind or mapping operators, so its special header, given by
  // WriteCheck::destination, exempts it.
  if (write && !(s.header == "xXaS") && !(s.typeseen && s.mapseen))
    return tr.internal("E-Expect WRTYPEREC,WRMAPCREC for write");
  {
    PayloadOut p = exs_payload();
    p.text(mapping ? "wm" : write ? "wr" : "ds", 2);
    p.int4(g.c.ignum);
    if (!mapping && s.mapform == 'c') return tr.internal("E-WRMAP problem");
    if (!exs_write(g.run, unit, p, tr, st)) return;
  }
  if (mapping) {
    PayloadOut p = exs_payload();
    p.text(Text(&s.mapform, 1), 1);
    p.int4(s.object);
    p.text(m1.CSNAM(s.object), 12);
    p.int4(m1.CSMPDM(s.object));
    p.int4(m1.CSMPCD(s.object));
    p.int4(s.lnlen);
    if (!exs_write(g.run, unit, p, tr, st)) return;
  }
  if (!data_record(g, o)) return;
  if (write) {
    PayloadOut p = exs_payload();
    p.text(s.longname, s.lnlen);
    if (!exs_write(g.run, unit, p, tr, st)) return;
  }
  if (s.form == 'c' || s.form == 'S') {
    PayloadOut p = exs_payload();
    // Elements go out by number and indices as 0: an index, element 3 and another index give 0, 3,
    // 0.
    for (int i = 0; i < s.nargs; ++i) p.int4(s.kind[i] == 'e' ? s.num[i] : 0);
    if (s.form == 'S') {
      // A reader needs this order: ranges, then the signed chain lengths, then the total, which
      // tells how many set numbers follow.
      for (int i = 0; i < s.nargs; ++i) p.int4(ch.range[i]);
      for (int i = 0; i < s.nargs; ++i) p.int4(ch.nmap[i]);
      p.int4(static_cast<int>(ch.sets.size()));
      for (int k : ch.sets) p.int4(k);
    }
    p.int4(0);
    exs_write(g.run, unit, p, tr, st);
  }
}

}  // namespace

void QBCD3T(Run& run, const WriteRecordCall& c, TokenStore& ts, Status& st) {
  Trace tr(run, "QBCD3T", st);
  Group g{{tr, st}, run, c, run.get<RVINC1>(), run.get<RVINC5>(), c.action == WdAction::Write, {}};
  if (!walk_tokens(g, ts)) return;
  Object o;
  if (!check_object(g, o)) return;
  // Whole objects are left out because they have arguments but no quantifiers, so the index lookup
  // would fail for them. This call may turn form 'c' into 'S', so it must come before the test for
  // subset_chains.
  if (g.s.form == 'c' && g.s.object > 0 && !index_arguments(g, o)) return;
  Chains ch;
  if (g.s.form == 'S' && !subset_chains(g, o, ch)) return;
  const Shape& s = g.s;
  // A coefficient of type 'i' with three or more arguments can be written only whole, in form 's';
  // the test waits until the form is final.
  if (g.write && !o.isvar && s.object > 0 && g.m1.CSTP(s.object) == 'i' && s.nargs >= 3 &&
      (s.form == 'c' || s.form == 'S'))
    return tr.internal("E-Only simple write of int coeff of dim 3 plus allowed");
  write_group(g, o, ch);
}

}  // namespace kv
