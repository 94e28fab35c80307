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

enum class Step { Begin, AfterBegin, Whole, Quantified, Closing, File, Header, LongName, End };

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
  char mapform = 'i';
  bool varvals = false;  // a WRITE of variable values
  bool vardisp = false;  // a DISPLAY of a variable
  std::vector<Active> active;
  int open = 0;  // quantifiers not yet closed
  int nargs = 0;
  char kind[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
  int num[7] = {};
  int elset[7] = {};
  int file = 0;
  char fileform = ' ';
  FixedStr<4> header;
  FixedStr<70> longname;
  int lnlen = 1;
};

const Active* find_active(const Shape& s, int index) {
  for (const Active& a : s.active)
    if (a.index == index) return &a;
  return nullptr;
}

}  // namespace

void QBCD3T(Run& run, const WriteRecordCall& c, TokenStore& ts, Status& st) {
  Trace tr(run, "QBCD3T", st);
  const RVINC1& m1 = run.mod<RVINC1>();
  const RVINC5& t = run.mod<RVINC5>();
  const bool write = c.action == WdAction::Write;
  Shape s;

  // The kind of write and the mapping form, which a WRITE gives as
  // operators before its object; false when the operator is neither.
  auto write_operator = [&](const TokenItem& it, bool& consumed) {
    consumed = false;
    if (!write || it.TKTP != Tk::Op) return true;
    const std::string_view op = trimmed(it.OPNAM);
    if (!s.typeseen) {
      if (op == "vv") {
        s.varvals = true;
      } else if (op != "rv" && op != "st" && op != "as") {
        tr.internal("E-Unexpected TKOP for type of write: " + std::string(op));
        return false;
      }
      s.typeseen = true;
      consumed = true;
    } else if (!s.mapseen) {
      if (op == "el") {
        s.mapform = 'c';
      } else if (op != "in") {
        tr.internal("E-Unexpected TKOP for WRMAPC: " + std::string(op));
        return false;
      }
      s.mapseen = true;
      consumed = true;
    }
    return true;
  };
  auto take_arguments = [&](const TokenItem& it) {
    s.nargs = std::clamp(it.NARG, 0, 7);
    for (int i = 0; i < s.nargs; ++i) {
      s.kind[i] = it.ARGKND[i];
      s.num[i] = it.IEINT[i];
      s.elset[i] = it.ELSTN[i];
    }
  };
  auto quantified_end = [&] { return write ? Step::File : Step::End; };

  // The token walk.
  Step step = Step::Begin;
  int pos = c.first;
  TokenItem it;
  for (bool done = false; !done;) {
    int next = pos;
    QBNXT2(run, ts, pos, c.last, next, it, st);
    if (st.error()) return;
    const bool op = it.TKTP == Tk::Op;
    const std::string_view opn = trimmed(it.OPNAM);
    bool consumed = true;
    switch (step) {
      case Step::Begin:
        if (!op || opn != (write ? "BWRIT" : "BDISP"))
          return tr.internal("E-Expected begin operator");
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
            return tr.internal("E-Unexpected XIGTP/WRTYPEREC");
          s.form = 'c';
          consumed = false;
          step = Step::Quantified;
        } else if (write && op && !(s.typeseen && s.mapseen)) {
          if (!write_operator(it, consumed)) return;
        } else {
          KVTO1(run, "TKTP=\"%t\"", tk_code(it.TKTP), 0, st);
          if (st.error()) return;
          return tr.fail("E-Expected AR, CS or ALL");
        }
        break;
      case Step::Whole: {
        if (it.TKTP != Tk::Object) return tr.fail("E-Expecting an array name");
        s.object = it.TKINT;
        if (!write && s.object < 0) {
          s.object = -s.object;
          s.vardisp = true;
        }
        if (s.object > 0) {
          const int n = s.vardisp || s.varvals ? (s.object <= m1.NUMVC ? m1.VCNIND(s.object) : 0)
                                               : (s.object <= m1.NUMCS ? m1.CSNIND(s.object) : 0);
          s.nargs = std::clamp(n, 0, 7);
          for (int i = 0; i < s.nargs; ++i) {
            s.kind[i] = 'i';
            s.num[i] = 0;
          }
        }
        step = write ? Step::File : Step::End;
        break;
      }
      case Step::Quantified:
        if (op && opn == "ALL") {
          if (find_active(s, it.QINDEX)) return tr.fail("E-Index is already active");
          if (static_cast<int>(s.active.size()) >= 7) return tr.internal("E-TPINSK too large");
          s.active.push_back({it.QINDEX, it.QSET});
          ++s.open;
        } else if (write && op && !(s.typeseen && s.mapseen)) {
          if (!write_operator(it, consumed)) return;
        } else if (it.TKTP == Tk::Coef || (it.TKTP == Tk::Var && (s.varvals || !write))) {
          if (it.TKTP == Tk::Var && !write) s.vardisp = true;
          if (write && !(s.typeseen && s.mapseen))
            return tr.internal("E-Expect WRTYPEREC and WRMPACREC true for complicated write");
          if (it.TKINT < 1) return tr.internal("E-Expect CSNO > 0");
          s.object = it.TKINT;
          take_arguments(it);
          step = s.open > 0 ? Step::Closing : quantified_end();
        }
        break;
      case Step::Closing:
        if (s.open == 0) return tr.fail("E-No operators on the stack");
        if (--s.open == 0) step = quantified_end();
        break;
      case Step::File:
        if (it.TKTP != Tk::File) return tr.internal("E-Expecting a logical file name");
        s.file = it.TKINT;
        if (s.file >= 1 && s.file <= t.MMNFL && t.FLFM(s.file) == 'h') {
          s.fileform = 'h';
          step = Step::Header;
        } else {
          s.fileform = s.file < 1 ? 't' : (s.file <= t.MMNFL ? t.FLFM(s.file) : ' ');
          step = Step::End;
        }
        break;
      case Step::Header:
        if (it.TKTP != Tk::Header) return tr.internal("E-Expecting a header");
        s.header = Text(it.TKCHA.c, std::clamp(it.LTKCHA, 0, 80));
        step = Step::LongName;
        break;
      case Step::LongName:
        if (it.TKTP != Tk::LongName) return tr.internal("E-Expecting long name");
        s.longname = Text(it.TKCHA.c, std::clamp(it.LTKCHA, 0, 70));
        s.lnlen = QBSLL(s.longname);
        step = Step::End;
        break;
      case Step::End:
        if (!op || opn != (write ? "EWRIT" : "EDISP"))
          return tr.internal("E-Expected end operator");
        done = true;
        break;
    }
    if (consumed) pos = next;
  }

  // The object.
  const bool isvar = write ? s.varvals : s.vardisp;
  const bool isset = write && s.object < 0;
  const bool allsets = isset && s.object == -1 && !s.typeseen;
  int argfirst = 0;  // argument sets from CSSTN/VCSTN(argfirst)
  if (s.object > 0) {
    if (isvar ? s.object > m1.NUMVC : s.object > m1.NUMCS)
      return tr.internal("E-Unexpected object number");
    const int n = isvar ? m1.VCNIND(s.object) : m1.CSNIND(s.object);
    if (n > 7) return tr.internal("E-Cannot handle more than 7 arguments");
    if (n != s.nargs) return tr.internal("E-Unexpected number of arguments");
    argfirst = isvar ? m1.VCSTNP(s.object) : m1.CSSTNP(s.object);
    const int cap = isvar ? m1.VCSTN.size() : m1.CSSTN.size();
    if (n > 0 && (argfirst < 1 || argfirst + n - 1 > cap))
      return tr.internal("E-Unexpected argument sets");
  } else if (isset && !allsets && -s.object > t.NUMST) {
    return tr.internal("E-Unexpected set number");
  } else if (s.object == 0) {
    return tr.internal("E-Unexpected object number");
  }
  auto argset = [&](int i) {  // i from 0
    return isvar ? m1.VCSTN(argfirst + i) : m1.CSSTN(argfirst + i);
  };
  auto known_set = [&](int k) { return k >= 1 && k <= t.NUMST; };

  if (s.form == 'c' && s.object > 0) {
    // Element constants of another set: a one-element subset of the
    // argument set, taken as an index over it.
    for (int i = 0; i < s.nargs; ++i) {
      if (s.kind[i] != 'e') continue;
      const int E = s.elset[i], A = argset(i);
      if (E == A) continue;
      if (!known_set(E) || t.STELST(E) != 'f' || t.SZUB(E) != 1 || s.num[i] != 1)
        return tr.internal("E - QBSCEN check failed");
      SubsetPath path(100, "MSSDEC declared locally in QBCD3T");
      int found = 0, level = 0;
      QBSMIS(run, E, A, c.post == 'n' ? 1 : 0, c.sslimit, found, level, path, st);
      if (st.error()) return;
      if (!found) return tr.internal("E - QBSCEN check - not a subset");
      int top = 0;
      for (const Active& a : s.active) top = std::max(top, a.index);
      if (static_cast<int>(s.active.size()) >= 7) return tr.internal("E-TPINSK too large");
      s.active.push_back({top + 1, E});
      s.kind[i] = 'i';
      s.num[i] = top + 1;
    }
    for (int i = 0; i < s.nargs; ++i) {
      if (s.kind[i] == 'e') continue;
      if (s.kind[i] != 'i') return tr.internal("E-Unexpected value of INEL(I)");
      const Active* a = find_active(s, s.num[i]);
      if (!a) return tr.internal("E-Index not active");
      if (a->set != argset(i)) s.form = 'S';
    }
  }
  // Form "S": each index's range set and the chain of subsets from it up
  // to the argument set.
  int range[7] = {}, nmap[7] = {};
  std::vector<int> chains;
  if (s.form == 'S') {
    SubsetPath path(60, "MXSSDN");
    for (int i = 0; i < s.nargs; ++i) {
      const int A = argset(i);
      if (s.kind[i] == 'e') {
        range[i] = A;
        continue;
      }
      const int Q = find_active(s, s.num[i])->set;
      range[i] = Q;
      path.OFFSET = static_cast<int>(chains.size());
      int found = 0, level = 0;
      QBSMIS(run, Q, A, c.post == 'n' ? 1 : 0, c.sslimit, found, level, path, st);
      if (st.error()) return;
      if (!found) return tr.internal("E-Expect subset");
      if (!known_set(Q)) return tr.internal("E-Unexpected set number");
      const char tp = t.STTP(Q);
      if (tp != 'i' && tp != 'n') return tr.internal("E-Unexpected STTP");
      nmap[i] = tp == 'i' ? -level : level;
      for (int k = 1; k <= level; ++k)
        chains.push_back(path.path[static_cast<size_t>(path.OFFSET + k)]);
    }
  }
  if (write && !isvar && s.object > 0 && m1.CSTP(s.object) == 'i' && s.nargs >= 3 &&
      (s.form == 'c' || s.form == 'S'))
    return tr.internal("E-Only simple write of int coeff of dim 3 plus allowed");

  // The records.
  const int unit = c.unit;
  if (!exs_tag(run, unit, "3t", tr, st)) return;
  const bool mapping = write && !isvar && s.object > 0 && m1.CSMPDM(s.object) > 0;
  if (write && !(s.header == "xXaS") && !(s.typeseen && s.mapseen))
    return tr.internal("E-Expect WRTYPEREC,WRMAPCREC for write");
  {
    PayloadOut p = exs_payload();
    p.text(mapping ? "wm" : write ? "wr" : "ds", 2);
    p.int4(c.ignum);
    if (!mapping && s.mapform == 'c') return tr.internal("E-WRMAP problem");
    if (!exs_write(run, unit, p, tr, st)) return;
  }
  if (mapping) {
    PayloadOut p = exs_payload();
    p.text(Text(&s.mapform, 1), 1);
    p.int4(s.object);
    p.text(m1.CSNAM(s.object), 12);
    p.int4(m1.CSMPDM(s.object));
    p.int4(m1.CSMPCD(s.object));
    p.int4(s.lnlen);
    if (!exs_write(run, unit, p, tr, st)) return;
  }
  {
    const int numfl = c.numfl;
    const bool known_file = s.file >= 1 && s.file <= t.MMNFL;
    char type = ' ';
    int owner = 0;
    FixedStr<15> name;
    if (isset) {
      type = allsets ? 'S' : 's';
      if (!allsets) name = t.STNM(-s.object);
    } else if (isvar) {
      type = 'r';
      name = m1.VCNAM(s.object);
    } else {
      type = m1.CSTP(s.object);
      owner = m1.CSOW(s.object);
      name = m1.CSNAM(s.object);
    }
    PayloadOut p = exs_payload();
    p.text(Text(&s.form, 1), 1);
    p.int4(isvar && !write ? -s.object : s.object);
    p.int4(s.nargs);
    for (int i = 0; i < s.nargs; ++i) p.int4(argset(i));
    p.int4(write ? s.file : 0);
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
    p.text(!isset && known_file ? t.FLTOO(s.file).text() : Text("???"), 3);
    const char sep = !isset && known_file ? t.FLSPSP(s.file) : ' ';
    p.text(Text(&sep, 1), 1);
    p.int4(0);
    p.text(isset ? "n" : " ", 1);
    p.text(isset ? FixedStr<80>() : write ? c.wlabel : c.dlabel, 80);
    p.text(Text(&c.post, 1), 1);
    p.int4(write && s.varvals ? 1 : 0);
    p.text(Text(&c.hdexists, 1), 1);
    if (!exs_write(run, unit, p, tr, st)) return;
  }
  if (write) {
    PayloadOut p = exs_payload();
    p.text(s.longname, s.lnlen);
    if (!exs_write(run, unit, p, tr, st)) return;
  }
  if (s.form == 'c' || s.form == 'S') {
    PayloadOut p = exs_payload();
    for (int i = 0; i < s.nargs; ++i) p.int4(s.kind[i] == 'e' ? s.num[i] : 0);
    if (s.form == 'S') {
      for (int i = 0; i < s.nargs; ++i) p.int4(range[i]);
      for (int i = 0; i < s.nargs; ++i) p.int4(nmap[i]);
      p.int4(static_cast<int>(chains.size()));
      for (int k : chains) p.int4(k);
    }
    p.int4(0);
    exs_write(run, unit, p, tr, st);
  }
}

}  // namespace kv
