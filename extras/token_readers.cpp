// Reading token files back, token by token and item by item.
#include "extras/token_readers.hpp"

#include <string>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// Record n of the token file; false when n lies outside the record array.
bool get_record(Run& run, TokenStore& ts, int n, FixedStr<4>& rec, Status& st) {
  // The range test applies to the in-memory array only. For a file the result is true and a
  // failure shows in st, which is why callers test both.
  if (ts.IUNIT == 0) {
    if (n < 1 || n > ts.MMREC) return false;
    rec = ts.rec(n);
    return true;
  }
  QBGTRC(run, ts.IUNIT, n, MutText(rec), st);
  return true;
}

// The integer of a field of the given characters, blanks ignored.
bool field_value(Text f, int& value) {
  // Blanks are skipped wherever they stand, and a minus sign counts only once and before the first
  // digit: " -1 2" gives -12, "1-2" is refused, and a field of blanks gives 0.
  long long v = 0;
  bool neg = false, digits = false;
  for (int i = 1; i <= f.len; ++i) {
    const char c = f.at(i);
    if (c == ' ') continue;
    if (c == '-' && !digits && !neg) {
      neg = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      v = v * 10 + (c - '0');
    } else {
      return false;
    }
  }
  value = static_cast<int>(neg ? -v : v);
  return true;
}

// The long operator words, restored from their first three letters.
const char* long_word(Text three) {
  // The first three letters must identify a word uniquely, as "BCO" does for BCOND. A word added
  // here needs a beginning that differs from all the others.
  static const char* const words[] = {"RSUM",  "VSUM",  "ESUM",  "EALL",  "BREAD", "EREAD", "BWRIT",
                                      "EWRIT", "BDISP", "EDISP", "BFARG", "EFARG", "BCOND", "ECOND",
                                      "RPROD", "EPROD", "MAXS",  "EMAXS", "MINS",  "EMINS"};
  for (const char* w : words)
    if (Text(w, 3).sv() == three.sv()) return w;
  return nullptr;
}

// The names arrive padded with blanks, so they are trimmed before the comparison.
bool is_one_of(Text word, std::initializer_list<const char*> list) {
  for (const char* w : list)
    if (trimmed(word) == w) return true;
  return false;
}

}  // namespace

// Reads the integer of the record at POS, whose first character is the type letter. NREC tells the
// caller how many records to step over.
void QBNXTI(Run& run, TokenStore& ts, int POS, int MAXPOS, Text REC1, int& TKINT, int& NREC,
            Status& st) {
  Trace tr(run, "QBNXTI", st);
  if (POS > MAXPOS) return tr.internal("E-MAXPOS too small");
  std::string field;
  // A "*" in character 4 announces a second record, all four characters of which belong to the
  // number: "I12*" followed by "3456" gives 123456 with NREC 2. Without it the number is in
  // characters 2 to 4.
  if (REC1.at(4) == '*') {
    FixedStr<4> second;
    if (POS + 1 > MAXPOS || !get_record(run, ts, POS + 1, second, st))
      return tr.internal("E-MAXPOS too small");
    if (st.error()) return;
    field = REC1.sub(2, 3).str() + second.str();
    NREC = 2;
  } else {
    field = REC1.sub(2, 4).str();
    NREC = 1;
  }
  if (!field_value(Text(field), TKINT)) return tr.internal("E-Integer expected in token record");
}

// Joins the text of a token from characters 2 to 4 of its records. Here, unlike for integers, the
// continuation mark is a "*" in character 1 of the following record. "Habc" and "*de " give
// "abcde", with LCHAR 6 and NREC 2: LCHAR counts three per record, padding included. REC1 is
// overwritten by the records read ahead.
void QBNXTC(Run& run, TokenStore& ts, int POS, int MAXPOS, FixedStr<4>& REC1, MutText CHAR,
            int& LCHAR, int& NREC, Status& st) {
  Trace tr(run, "QBNXTC", st);
  if (POS > MAXPOS) return tr.internal("E-MAXPOS too small");
  CHAR.assign(" ");
  LCHAR = 0;
  NREC = 1;
  for (;;) {
    for (int k = 2; k <= 4; ++k) {
      // Characters beyond the end of CHAR are not stored; the length test after the loop turns
      // such an overflow into an internal error.
      if (LCHAR + k - 1 <= CHAR.len) CHAR.p[LCHAR + k - 2] = REC1[k];
    }
    LCHAR += 3;
    // The last token of a range has no record after it, so reaching MAXPOS ends the text normally.
    if (POS + NREC > MAXPOS) break;
    if (!get_record(run, ts, POS + NREC, REC1, st)) break;
    if (st.error()) return;
    if (REC1[1] != '*') break;
    // Stops when CHAR is already full and more follows. An 80-character CHAR has 78 places filled
    // after 26 records; a 27th brings LCHAR to 81 and fails at the end instead.
    if (LCHAR >= CHAR.len) return tr.internal("E-No room for continuation");
    ++NREC;
  }
  if (LCHAR > CHAR.len) return tr.internal("E-CHAR not long enough");
}

// The letter of the first record selects the type and also how the rest is read: as an integer, as
// an integer with an offset record, or as text. NXTPOS becomes the position just after all records
// used.
void QBNXPT(Run& run, TokenStore& ts, int POS, int MAXPOS, int& NXTPOS, Tk& TKTP, int& TKINT,
            MutText OPNAM, int& TKOFF, MutText TKCHA, int& LTKCHA, Status& st) {
  Trace tr(run, "QBNXPT", st);
  FixedStr<4> rec;
  if (POS > MAXPOS || !get_record(run, ts, POS, rec, st)) return tr.internal("E-MAXPOS too small");
  if (st.error()) return;
  const char letter = rec[1];
  int used = 0;
  bool offset = false, integer = true;
  switch (letter) {
    case 'I':
      TKTP = Tk::Index;
      break;
    // The letters J, j and n have the same types as I, i and m, but an offset record must follow.
    // "J  5" and "o  2" give index 5 with TKOFF 2, and NXTPOS is POS + 2.
    case 'J':
      TKTP = Tk::Index, offset = true;
      break;
    case 'i':
      TKTP = Tk::IndexPtr;
      break;
    case 'j':
      TKTP = Tk::IndexPtr, offset = true;
      break;
    case 'E':
      TKTP = Tk::Element;
      break;
    case 'S':
      TKTP = Tk::Set;
      break;
    case 'V':
      TKTP = Tk::Var;
      break;
    case 'A':
      TKTP = Tk::Object;
      break;
    case 'C':
      TKTP = Tk::Coef;
      break;
    case 'F':
      TKTP = Tk::File;
      break;
    case 'e':
      TKTP = Tk::Ex;
      break;
    case 'd':
      TKTP = Tk::Df;
      break;
    case 'm':
      TKTP = Tk::Map;
      break;
    case 'n':
      TKTP = Tk::Map, offset = true;
      break;
    // Both letters are operators; X marks one of the long words, of which the record holds just
    // three letters.
    case 'O':
    case 'X':
      TKTP = Tk::Op, integer = false;
      break;
    case 'R':
      TKTP = Tk::Rc, integer = false;
      break;
    case 'f':
      TKTP = Tk::Fn, integer = false;
      break;
    case 'H':
      TKTP = Tk::Header, integer = false;
      break;
    case 'L':
      TKTP = Tk::LongName, integer = false;
      break;
    case 'p':
      TKTP = Tk::Pos, integer = false;
      break;
    default:
      return tr.internal("E-Unexpected next token");
  }
  // Integer tokens leave TKCHA as the caller passed it, while text tokens set TKINT and TKOFF to
  // zero. Among text tokens only operators set OPNAM.
  if (integer) {
    QBNXTI(run, ts, POS, MAXPOS, rec, TKINT, used, st);
    if (st.error()) return;
    LTKCHA = 1;
    OPNAM.assign(" ");
    TKOFF = 0;
    if (offset) {
      FixedStr<4> orec;
      const int at = POS + used;
      if (at > MAXPOS || !get_record(run, ts, at, orec, st))
        return tr.internal("E-Expected offset");
      if (st.error()) return;
      if (orec[1] != 'o') return tr.internal("E-Expected offset");
      int n = 0;
      QBNXTI(run, ts, at, MAXPOS, orec, TKOFF, n, st);
      if (st.error()) return;
      used += n;
    }
  } else {
    // A copy is passed because QBNXTC changes its record while looking ahead.
    FixedStr<4> r = rec;
    QBNXTC(run, ts, POS, MAXPOS, r, TKCHA, LTKCHA, used, st);
    if (st.error()) return;
    TKINT = 0;
    TKOFF = 0;
  }
  NXTPOS = POS + used;
  if (TKTP == Tk::Op) {
    OPNAM.assign(Text(TKCHA.p, std::min(LTKCHA, TKCHA.len)));
    if (letter == 'X') {
      // TKCHA keeps the three stored letters; the full word is put in OPNAM only, so callers
      // should compare OPNAM.
      const char* w = long_word(Text(TKCHA.p, 3));
      if (!w) return tr.internal("E-Unexpected operator");
      OPNAM.assign(FixedStr<5>(w));
    }
  }
}

// Reads a whole item, which may take several tokens: a quantifier with its index and set, or a
// coefficient, variable, $POS or index expression with its arguments. Other tokens are returned as
// QBNXPT gives them. NXTPOS moves along with each token used.
void QBNXT2(Run& run, TokenStore& ts, int POS, int MAXPOS, int& NXTPOS, TokenItem& it, Status& st) {
  Trace tr(run, "QBNXT2", st);
  const RVINC1& c = run.get<RVINC1>();
  const RVINC5& t = run.get<RVINC5>();
  int off = 0;
  // The token at pos into type/value/offset, advancing pos.
  auto next = [&](int& pos, Tk& type, int& value, int& offset) {
    int np = pos, lch = 0;
    FixedStr<6> op;
    FixedStr<80> ch;
    QBNXPT(run, ts, pos, MAXPOS, np, type, value, op, offset, ch, lch, st);
    pos = np;
  };
  QBNXPT(run, ts, POS, MAXPOS, NXTPOS, it.TKTP, it.TKINT, it.OPNAM, off, it.TKCHA, it.LTKCHA, st);
  if (st.error()) return;
  // An index, element or mapping at the start of an item has no head token of its own. NXTPOS goes
  // back to POS so that the argument loop reads this token again as the single argument of an
  // index expression.
  if (it.TKTP == Tk::Index || it.TKTP == Tk::Element || it.TKTP == Tk::Map) {
    it.TKTP = Tk::IndexExpr;
    NXTPOS = POS;
  }
  switch (it.TKTP) {
    case Tk::Op: {
      if (is_one_of(it.OPNAM, {"ALL", "VSUM", "RSUM", "RPROD", "MAXS", "MINS"})) {
        Tk type = Tk::Op;
        int value = 0, offset = 0;
        next(NXTPOS, type, value, offset);
        if (st.error()) return;
        if (type != Tk::Index && type != Tk::IndexPtr) return tr.internal("E-Index expected");
        // A pointer is stored with a negative sign to keep it apart from an index number: pointer
        // 3 becomes -3.
        it.QINDEX = type == Tk::IndexPtr ? -value : value;
        next(NXTPOS, type, value, offset);
        if (st.error()) return;
        if (type != Tk::Set) return tr.internal("E-Set expected");
        it.QSET = value;
      }
      // BCE takes no index or set but can have a condition, so it appears in this list and not in
      // the one above.
      if (is_one_of(it.OPNAM, {"ALL", "VSUM", "RSUM", "BCE", "RPROD", "MAXS", "MINS"})) {
        it.QCOND = 0;
        if (NXTPOS <= MAXPOS) {
          // The look ahead uses its own position and leaves NXTPOS alone, so BCOND is still
          // delivered as the next item. The test against MAXPOS is needed because QBNXPT treats
          // reading beyond it as an internal error.
          int peek = NXTPOS, value = 0, offset = 0, lch = 0;
          Tk type = Tk::Op;
          FixedStr<6> op;
          FixedStr<80> ch;
          QBNXPT(run, ts, NXTPOS, MAXPOS, peek, type, value, op, offset, ch, lch, st);
          if (st.error()) return;
          if (type == Tk::Op && trimmed(op) == "BCOND") it.QCOND = 1;
        }
      }
      return;
    }
    case Tk::Coef:
    case Tk::Var:
    case Tk::Pos:
    case Tk::IndexExpr:
      break;
    case Tk::IndexPtr:
      return tr.internal("E-Index pointers not expected here");
    default:
      return;
  }
  // An argument item.
  if (it.TKTP == Tk::Coef) {
    if (it.TKINT > c.MMNCS) return tr.internal("E-Unexpected coefficient number");
    // A number below 1 has no entry in the tables and carries the argument count itself: -2 means
    // two arguments, 0 means none.
    it.NARG = it.TKINT >= 1 ? c.CSNIND(it.TKINT) : -it.TKINT;
  } else if (it.TKTP == Tk::Var) {
    if (it.TKINT < 1 || it.TKINT > c.MMNVC) return tr.internal("E-Unexpected variable number");
    it.NARG = c.VCNIND(it.TKINT);
  } else {
    it.NARG = 1;
  }
  // Checked before the loop, since NARG bounds the index into the argument arrays.
  if (it.NARG < 0 || it.NARG > 7) return tr.internal("E-Unexpected number of arguments");
  it.NMAP = 0;
  // Each argument is any number of mappings followed by an index, an index pointer, or an element
  // with its set. The inner loop runs until one of these ends the argument.
  for (int I = 1; I <= it.NARG; ++I) {
    const int a = I - 1;
    it.ARGNMP[a] = 0;
    for (;;) {
      Tk type = Tk::Op;
      int value = 0, offset = 0;
      next(NXTPOS, type, value, offset);
      if (st.error()) return;
      it.ARGKND[a] = ' ';
      // Stored before the type is examined. After a mapping the next pass overwrites these values;
      // for an element they must be saved now, because reading its set reuses value and offset.
      it.IEINT[a] = value;
      it.IEOFF[a] = offset;
      if (type == Tk::Map) {
        // The mappings of all arguments share one list, and ARGNMP tells how many belong to each.
        // With two for the first argument and one for the second, entries 1 and 2 are the first's
        // and entry 3 the second's.
        ++it.ARGNMP[a];
        ++it.NMAP;
        INCPAR(run, it.NMAP, it.MXMAP, it.MAPNAM, st);
        if (st.error()) return;
        if (static_cast<int>(it.MAPNUM.size()) < it.NMAP) {
          it.MAPNUM.resize(static_cast<size_t>(it.NMAP));
          it.MAPOFF.resize(static_cast<size_t>(it.NMAP));
        }
        it.MAPNUM[static_cast<size_t>(it.NMAP - 1)] = value;
        it.MAPOFF[static_cast<size_t>(it.NMAP - 1)] = offset;
        continue;
      }
      if (type == Tk::Index || type == Tk::IndexPtr) {
        it.ARGKND[a] = type == Tk::Index ? 'i' : '*';
        it.ELSTN[a] = 0;
        break;
      }
      if (type != Tk::Element)
        return tr.internal(std::string("E-Unexpected TKTP1: ") + tk_code(type));
      it.ARGKND[a] = 'e';
      next(NXTPOS, type, value, offset);
      if (st.error()) return;
      if (type != Tk::Set) return tr.internal("E-Expect set following element");
      it.ELSTN[a] = value;
      const int s = value;
      // The set number is checked first because the tests below use it to index the set tables.
      if (s < 1 || s > t.NUMST) {
        KVTO2(run, "\\n ELSTN(%i)=%i is out of range.", "\\x", " ", " ", I, s, st);
        if (st.error()) return;
        return tr.internal("E-ELSTN out of range");
      }
      if (t.STELST(s) != 'f') {
        KVTO1(run, "\\n Set '%t' does not have fixed elements.", t.STNM(s), 0, st);
        if (st.error()) return;
        return tr.internal("E-STELST not fixed");
      }
      // IEINT is the element's position within the set, so it must lie between 1 and the set's
      // size; with SZUB 5, position 6 is refused.
      if (it.IEINT[a] < 1 || it.IEINT[a] > t.SZUB(s)) {
        KVTO1(run, "\\n Element number %i is out of range for set '%t'.", t.STNM(s), it.IEINT[a],
              st);
        if (st.error()) return;
        return tr.internal("E-IEINT(INDREC) out of range");
      }
      break;
    }
  }
  // $POS has a set record after its argument, and it must be consumed here so that NXTPOS reaches
  // the next item.
  if (it.TKTP == Tk::Pos) {
    Tk type = Tk::Op;
    int value = 0, offset = 0;
    next(NXTPOS, type, value, offset);
    if (st.error()) return;
    if (type != Tk::Set) return tr.internal("E-Expect set for $POS");
    it.QSET = value;
  }
}

}  // namespace kv
