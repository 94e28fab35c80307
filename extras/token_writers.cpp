// Writing tokens into token files.
#include "extras/token_writers.hpp"

#include "extras/checker_state.hpp"
#include "extras/token_records.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/statement_stubs.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// Turns typed tokens into records of four characters and stores them in the caller's array (unit
// 0) or on a direct-access unit. type_info gives the code letter and tells integers from texts;
// QBTTK0 does the checking, splitting and storing, and the other writers lead to it. append_token
// alone moves ts.used forward here: the others write at the record they are given and leave the
// counting to the caller.
struct TypeInfo {
  char letter;
  bool integer;
};

TypeInfo type_info(Tk t) {
  switch (t) {
    case Tk::Coef:
      return {'C', true};
    case Tk::Object:
      return {'A', true};
    case Tk::Var:
      return {'V', true};
    case Tk::File:
      return {'F', true};
    case Tk::Set:
      return {'S', true};
    case Tk::Index:
      return {'I', true};
    case Tk::Element:
      return {'E', true};
    case Tk::IndexOff:
      return {'J', true};
    case Tk::Offset:
      return {'o', true};
    case Tk::IndexPtr:
      return {'i', true};
    case Tk::IndexPtrOff:
      return {'j', true};
    case Tk::Ex:
      return {'e', true};
    case Tk::Df:
      return {'d', true};
    case Tk::Map:
      return {'m', true};
    case Tk::MapOff:
      return {'n', true};
    case Tk::Op:
      return {'O', false};
    case Tk::Rc:
      return {'R', false};
    case Tk::Fn:
      return {'f', false};
    case Tk::Header:
      return {'H', false};
    case Tk::LongName:
      return {'L', false};
    case Tk::Pos:
      return {'p', false};
    // The blank letter returned below marks a type that cannot be written; QBTTK0 turns it into an
    // internal error.
    case Tk::IndexExpr:
      break;
  }
  return {' ', false};
}

// The record: letter followed by up to three characters, blank-padded.
FixedStr<4> record(char letter, Text three) {
  FixedStr<4> r;
  r.c[0] = letter;
  r.put(2, 4, three);
  return r;
}

}  // namespace

void QBTTK0(Run& run, TokenStore& ts, Text CAPNAM, int ISTART, Tk TKTP, int TKINT, Text TKCHA,
            int& NREC, Status& st) {
  Trace tr(run, "QBTTK0", st);
  NREC = 0;
  // ISTART = MMREC + 1 is let through because appending to a full array starts there; the capacity
  // check below then deals with it.
  if (ts.IUNIT == 0 && (ISTART < 1 || ISTART > ts.MMREC + 1))
    return tr.internal("E-Impossible starting position");
  const TypeInfo ti = type_info(TKTP);
  if (ti.letter == ' ') return tr.internal("E-Unexpected TKTP");
  FixedStr<20> num;
  std::string value;  // the value text
  if (ti.integer) {
    int len = 0;
    if (TKINT >= 0) {
      KVPITC(run, TKINT, num, len, st);
    } else {
      KVAITC(run, TKINT, num, len, st);
    }
    if (st.error()) return;
    value.assign(num.c, static_cast<size_t>(len));
  } else if (TKTP == Tk::Pos) {
    value = " ";
  } else {
    if (TKCHA.len > 128) return tr.internal("E-TKCHA2 too short");
    value = TKCHA.str();
  }
  const int L = static_cast<int>(value.size());
  // An operator is cut to one record. Otherwise three characters go in each record: L = 3 gives 1,
  // L = 4 gives 2, L = 7 gives 3, and an empty text still takes 1.
  const int count = TKTP == Tk::Op ? 1 : (L - 1) / 3 + 1;
  // The whole token is checked against the capacity before a record is stored, so an overflow
  // leaves the array as it was.
  if (ts.IUNIT == 0) {
    INCPAR(run, ISTART + count - 1, ts.MMREC, CAPNAM, st);
    if (st.error()) return;
  }
  if (ti.integer && L >= 7) return tr.internal("E-TKINT too large");

  std::vector<FixedStr<4>> recs;
  const Text v(value);
  if (ti.integer) {
    if (L <= 3) {
      recs.push_back(record(ti.letter, v));
    } else {
      // Only two characters fit before the "*" in column four, which tells the reader that a
      // second record follows: 12345 as a variable becomes "V12*" and "345".
      FixedStr<4> first = record(ti.letter, v.sub(1, 2));
      first.c[3] = '*';
      recs.push_back(first);
      FixedStr<4> second;
      second.put(1, 4, v.sub(3, 6));
      recs.push_back(second);
    }
  } else if (TKTP == Tk::Op) {
    // X marks a word of more than three characters.
    int blank = 0;
    for (int i = 1; i <= L; ++i) {
      if (v.at(i) == ' ') {
        blank = i;
        break;
      }
    }
    // Only the first word counts. "EALL" has no blank and four characters, so it is stored as
    // "XEAL"; "st" keeps the letter O, and so does a longer text whose first blank is in column
    // four or earlier.
    const bool lng = blank >= 5 || (blank == 0 && L >= 4);
    recs.push_back(record(lng ? 'X' : 'O', v.sub(1, 3)));
  } else {
    recs.push_back(record(ti.letter, v.sub(1, 3)));
    for (int k = 1; k < count; ++k) recs.push_back(record('*', v.sub(3 * k + 1, 3 * k + 3)));
  }
  for (size_t k = 0; k < recs.size(); ++k) {
    const int n = ISTART + static_cast<int>(k);
    if (ts.IUNIT == 0) {
      ts.rec(n) = recs[k];
    } else {
      QBPTRC(run, ts.IUNIT, n, recs[k], st);
      // A failure part way leaves the earlier records on the unit, with NREC still 0.
      if (st.error()) return;
    }
  }
  NREC = static_cast<int>(recs.size());
}

void QBTTK1(Run& run, TokenStore& ts, Text CAPNAM, int ISTART, Tk TKTP, int TKINT, Text TKCHA,
            int& NREC, Status& st) {
  Trace tr(run, "QBTTK1", st);
  QBTTK0(run, ts, CAPNAM, ISTART, TKTP, TKINT, TKCHA, NREC, st);
}

void QBTTK(Run& run, TokenStore& ts, Text CAPNAM, int ISTART, Tk TKTP, int TKINT, Text TKCHA,
           int& NREC, Status& st) {
  Trace tr(run, "QBTTK ", st);
  if (ts.IUNIT == 0 && trimmed(CAPNAM) != "MMREC") return QBTTK9(run, st);
  QBTTK0(run, ts, CAPNAM, ISTART, TKTP, TKINT, TKCHA, NREC, st);
}

void QBTIO(Run& run, TokenStore& ts, Text CAPNAM, int ISTART, int INDPTR, int INDNUM, int INDOFF,
           int& NREC, Status& st) {
  Trace tr(run, "QBTIO ", st);
  NREC = 0;
  if (INDOFF == 0) {
    QBTTK(run, ts, CAPNAM, ISTART, INDPTR != 0 ? Tk::IndexPtr : Tk::Index, INDNUM, " ", NREC, st);
    return;
  }
  // The offset goes right behind the index, so its place depends on n1: index 1234 takes two
  // records and puts the offset at ISTART + 2. NREC stays 0 if either token fails.
  int n1 = 0, n2 = 0;
  QBTTK(run, ts, CAPNAM, ISTART, INDPTR != 0 ? Tk::IndexPtrOff : Tk::IndexOff, INDNUM, " ", n1, st);
  if (st.error()) return;
  QBTTK(run, ts, CAPNAM, ISTART + n1, Tk::Offset, INDOFF, " ", n2, st);
  if (st.error()) return;
  NREC = n1 + n2;
}

void append_token(Run& run, TokenStore& ts, Tk type, int value, Text text, int& first, int& nrec,
                  Status& st) {
  first = 0;
  nrec = 0;
  if (run.get<QBSFLG>().TKWRIT == 0) return;
  QBTTK1(run, ts, "MMREC", ts.used + 1, type, value, text, nrec, st);
  if (st.error()) return;
  // With 7 records used and a token of two, first is 8 and used becomes 9. Taking first after the
  // addition would point past the token.
  first = ts.used + 1;
  ts.used += nrec;
}

void append_token(Run& run, TokenStore& ts, Tk type, int value, Text text, Status& st) {
  int first = 0, nrec = 0;
  append_token(run, ts, type, value, text, first, nrec, st);
}

}  // namespace kv
