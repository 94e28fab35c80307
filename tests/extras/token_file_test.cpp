// Token files: the records the writers lay out, their checks, and the
// readers that take tokens and items back.
#include <gtest/gtest.h>

#include "extras/token_readers.hpp"
#include "extras/token_records.hpp"
#include "extras/token_writers.hpp"
#include "extras_fixture.hpp"

namespace {

using kv::Tk;
using xtest::Extras;
using TokenFile = Extras;

// Checks how tokens are laid out in records of four characters and how they are read back. The
// writers put a code letter and up to three characters in the first record and carry longer values
// on into further ones. QBNXPT takes back one token at a time, while QBNXT2 gathers a token with
// its arguments, index or set into an item. Both return the record at which to go on, so a caller
// walks the store by passing that number back. Refusal tests check the status and the routine
// names printed, and one test covers the direct access file.
std::vector<std::string> records(kv::TokenStore& ts, int from, int to) {
  std::vector<std::string> v;
  // Records are numbered from 1 and both ends are included. str() keeps the trailing blanks, so
  // the padding is compared as well.
  for (int n = from; n <= to; ++n) v.push_back(ts.rec(n).str());
  return v;
}

TEST_F(TokenFile, RecordsOfEachToken) {
  struct Case {
    Tk type;
    int value;
    std::string text;
    std::vector<std::string> recs;
  };
  // A number of up to three characters fits beside its code. A longer one puts two characters and
  // '*' in the first record and the rest in a second: 12345 becomes "S12*" and "345 ", and a minus
  // sign counts as a character. Texts mark the continuation at the front instead, so ABCD becomes
  // "HABC" and "*D  ". An operator longer than three letters changes its code from O to X and
  // keeps only its first three.
  const std::vector<Case> cases = {
      {Tk::Set, 999, "", {"S999"}},
      {Tk::Set, 1000, "", {"S10*", "00  "}},
      {Tk::Set, 12345, "", {"S12*", "345 "}},
      {Tk::Index, 7, "", {"I7  "}},
      {Tk::Index, -5, "", {"I-5 "}},
      {Tk::Index, -1, "", {"I-1 "}},
      {Tk::Index, -12345, "", {"I-1*", "2345"}},
      {Tk::Coef, 999999, "", {"C99*", "9999"}},
      {Tk::Header, 0, "ABC", {"HABC"}},
      {Tk::Header, 0, "ABCD", {"HABC", "*D  "}},
      {Tk::Header, 0, "ABCDEFGHIJ", {"HABC", "*DEF", "*GHI", "*J  "}},
      {Tk::LongName, 0, "", {"L   "}},
      {Tk::Op, 0, "SUM", {"OSUM"}},
      {Tk::Op, 0, "SUM ", {"OSUM"}},
      {Tk::Op, 0, "EALL", {"XEAL"}},
      {Tk::Op, 0, "BREAD", {"XBRE"}},
      {Tk::Op, 0, "PROD", {"XPRO"}},
      {Tk::Op, 0, "st", {"Ost "}},
      {Tk::Pos, 0, "whatever", {"p   "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << kv::tk_code(c.type) << " " << c.value << " " << c.text);
    kv::TokenStore ts;
    int n = 0;
    kv::QBTTK1(run, ts, "MMREC", 1, c.type, c.value, c.text, n, st);
    ASSERT_TRUE(st.ok()) << st.str();
    // n is the number of records written, not the number of the last one; the next test starts at
    // 2 and shows the difference.
    EXPECT_EQ(n, static_cast<int>(c.recs.size()));
    EXPECT_EQ(records(ts, 1, n), c.recs);
  }
}

TEST_F(TokenFile, IndexWithAndWithoutOffset) {
  kv::TokenStore ts;
  int n = 0;
  kv::QBTIO(run, ts, "MMREC", 1, 0, 7, 0, n, st);
  EXPECT_EQ(n, 1);
  kv::QBTIO(run, ts, "MMREC", 2, 0, 7, 2, n, st);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(records(ts, 1, 3), (std::vector<std::string>{"I7  ", "J7  ", "o2  "}));
}

TEST_F(TokenFile, WriterRefusals) {
  struct Case {
    int start;
    int used;  // records already used, for the capacity case
    Tk type;
    int value;
    std::string text;
    std::string status;
  };
  // The array holds 50 records. Position 51, just past the end, is a possible start but leaves no
  // room, while 0 and 52 are refused outright. From 49 a header of seven letters needs three
  // records, up to 51. A number has at most 2 + 4 = 6 characters, so 1000000 and -100000, with
  // seven each, are too large although 999999 and -12345 can be written.
  const std::vector<Case> cases = {
      {0, 0, Tk::Set, 1, "", "E-Impossible starting position"},
      {52, 0, Tk::Set, 1, "", "E-Impossible starting position"},
      {51, 0, Tk::Set, 1, "", "E-Parameter value problem"},
      {49, 48, Tk::Header, 0, "ABCDEFG", "E-Parameter value problem"},
      {1, 0, Tk::Set, 1000000, "", "E-TKINT too large"},
      {1, 0, Tk::Set, -100000, "", "E-TKINT too large"},
      {1, 0, Tk::Header, 0, std::string(129, 'h'), "E-TKCHA2 too short"},
      {1, 0, Tk::IndexExpr, 1, "", "E-Unexpected TKTP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    kv::TokenStore ts;
    int n = 9;
    // The status of the case before would otherwise still stand when this one is judged.
    st.clear();
    kv::QBTTK1(run, ts, "MMREC", c.start, c.type, c.value, c.text, n, st);
    EXPECT_EQ(st.trim(), c.status);
    // A refused token leaves no part of itself in the first record.
    EXPECT_EQ(ts.rec(1).str(), "    ");
    const std::string o = take();
    // Both names must appear: QBTTK0 refuses, and QBTTK1 adds its own line as the error passes
    // through it.
    EXPECT_NE(o.find("(ERROR RETURN FROM ROUTINE: QBTTK0)"), std::string::npos) << o;
    EXPECT_NE(o.find("(ERROR RETURN FROM ROUTINE: QBTTK1)"), std::string::npos) << o;
    if (c.start == 49) {
      EXPECT_NE(o.find("(Current value is 50 but should be at least 51.)"), std::string::npos);
    }
  }
  // Two records from 49 fill the array exactly.
  kv::TokenStore ts;
  int n = 0;
  st.clear();
  kv::QBTTK1(run, ts, "MMREC", 49, Tk::Set, 1000, "", n, st);
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(records(ts, 49, 50), (std::vector<std::string>{"S10*", "00  "}));
  // Other record arrays belong to the model translator.
  kv::QBTTK(run, ts, "OTHER", 1, Tk::Set, 1, "", n, st);
  EXPECT_EQ(st.trim(), "E-Routine should not be called");
}

// Puts records into a store: first record at 1.
kv::TokenStore store_of(const std::vector<std::string>& recs) {
  kv::TokenStore ts;
  for (size_t i = 0; i < recs.size(); ++i) ts.rec(static_cast<int>(i) + 1) = recs[i];
  // The readers take the end of the data from used, which assigning records does not set here, so
  // it has to match their number.
  ts.used = static_cast<int>(recs.size());
  return ts;
}

TEST_F(TokenFile, ReadingSingleTokens) {
  struct Case {
    std::vector<std::string> recs;
    Tk type;
    int value, offset, next;
    std::string text, opnam;
  };
  // The reader turns the three letters after X back into the operator name, "BWR" into "BWRIT".
  // Types with an offset take the following 'o' record with them, so next is 3. A text yields
  // three characters per record with their blanks: four header records give the twelve characters
  // "ABCD  EF GH ".
  const std::vector<Case> cases = {
      {{"XBWR"}, Tk::Op, 0, 0, 2, "BWR", "BWRIT"},
      {{"XEAL"}, Tk::Op, 0, 0, 2, "EAL", "EALL"},
      {{"OALL"}, Tk::Op, 0, 0, 2, "ALL", "ALL"},
      {{"J7  ", "o2  "}, Tk::Index, 7, 2, 3, "", ""},
      {{"j7  ", "o-3 "}, Tk::IndexPtr, 7, -3, 3, "", ""},
      {{"n3  ", "o1  "}, Tk::Map, 3, 1, 3, "", ""},
      {{"S10*", "00  "}, Tk::Set, 1000, 0, 3, "", ""},
      {{"I-1*", "2345"}, Tk::Index, -12345, 0, 3, "", ""},
      {{"HABC", "*D  ", "*EF ", "*GH "}, Tk::Header, 0, 0, 5, "ABCD  EF GH ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recs[0]);
    kv::TokenStore ts = store_of(c.recs);
    // The odd starting values here and in op show that the reader sets these results itself, even
    // when they are 0 or blank.
    int next = 0, value = -9, offset = -9, lch = 0;
    Tk type = Tk::Df;
    kv::FixedStr<6> op("??????");
    kv::FixedStr<80> ch;
    kv::QBNXPT(run, ts, 1, ts.used, next, type, value, op, offset, ch, lch, st);
    ASSERT_TRUE(st.ok()) << st.str();
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(offset, c.offset);
    if (c.text.empty()) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(lch, 1);
      EXPECT_TRUE(op.is_blank());
    } else {
      // The length lch counts trailing blanks, so exactly that many characters are compared,
      // without trimming.
      EXPECT_EQ(std::string(ch.c, static_cast<size_t>(lch)), c.text);
      if (!c.opnam.empty()) {
        EXPECT_EQ(op.trim(), c.opnam);
      }
    }
  }
}

TEST_F(TokenFile, TextLengthLimitsOfTheReader) {
  struct Case {
    int records;
    std::string status;
  };
  // Three characters come from each record and the result holds 80. 26 records give 78 and fit; 27
  // would give 81. With 28 the refusal has a status of its own.
  for (const Case& c : std::vector<Case>{
           {26, ""}, {27, "E-CHAR not long enough"}, {28, "E-No room for continuation"}}) {
    SCOPED_TRACE(c.records);
    kv::TokenStore ts(60);
    ts.rec(1) = "Habc";
    for (int k = 2; k <= c.records; ++k) ts.rec(k) = "*def";
    int lch = 0, n = 0;
    kv::FixedStr<80> ch;
    kv::FixedStr<4> r1 = ts.rec(1);
    st.clear();
    kv::QBNXTC(run, ts, 1, c.records, r1, ch, lch, n, st);
    EXPECT_EQ(st.trim(), c.status);
    if (c.status.empty()) {
      EXPECT_EQ(lch, 78);
      EXPECT_EQ(n, 26);
    }
  }
}

TEST_F(TokenFile, ReaderRefusals) {
  struct Case {
    std::vector<std::string> recs;
    std::string status;
  };
  // A 'J' must be followed by its 'o' record, and neither a continuation nor an offset may begin a
  // token. "XPRO" is refused although the writer produces it for PROD. "S12*" announces a second
  // record that lies beyond the end of the data.
  const std::vector<Case> cases = {
      {{"J7  ", "S1  "}, "E-Expected offset"}, {{"*abc"}, "E-Unexpected next token"},
      {{"o1  "}, "E-Unexpected next token"},   {{"XZZZ"}, "E-Unexpected operator"},
      {{"XPRO"}, "E-Unexpected operator"},     {{"S12*"}, "E-MAXPOS too small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recs[0]);
    kv::TokenStore ts = store_of(c.recs);
    int next = 0, value = 0, offset = 0, lch = 0;
    Tk type = Tk::Df;
    kv::FixedStr<6> op;
    kv::FixedStr<80> ch;
    st.clear();
    kv::QBNXPT(run, ts, 1, ts.used, next, type, value, op, offset, ch, lch, st);
    EXPECT_EQ(st.trim(), c.status);
    EXPECT_NE(take().find("A fatal error has occurred"), std::string::npos);
  }
}

TEST_F(TokenFile, ReadingItems) {
  // W(i, "svc") written as coefficient 2 with an index and an element of COM.
  kv::TokenStore ts = store_of({"C2  ", "I1  ", "E3  ", "S1  ", "XEWR"});
  kv::TokenItem it;
  int next = 0;
  kv::QBNXT2(run, ts, 1, ts.used, next, it, st);
  ASSERT_TRUE(st.ok()) << st.str();
  EXPECT_EQ(it.TKTP, Tk::Coef);
  EXPECT_EQ(it.NARG, 2);
  EXPECT_EQ(std::string(it.ARGKND, 2), "ie");
  EXPECT_EQ(it.IEINT[0], 1);
  EXPECT_EQ(it.IEINT[1], 3);
  EXPECT_EQ(it.ELSTN[0], 0);
  EXPECT_EQ(it.ELSTN[1], 1);
  EXPECT_EQ(next, 5);

  // A coefficient number -2 takes two arguments whatever CSNIND holds.
  ts = store_of({"C-2 ", "I1  ", "I2  ", "XEWR"});
  kv::QBNXT2(run, ts, 1, ts.used, next, it, st);
  EXPECT_EQ(it.NARG, 2);
  EXPECT_EQ(next, 4);

  // A lone index is an index expression of one argument ending after it.
  ts = store_of({"I4  ", "XEWR"});
  kv::QBNXT2(run, ts, 1, ts.used, next, it, st);
  EXPECT_EQ(it.TKTP, Tk::IndexExpr);
  EXPECT_EQ(it.NARG, 1);
  EXPECT_EQ(it.IEINT[0], 4);
  EXPECT_EQ(next, 2);

  // A quantifier with its index, set and the condition that follows.
  for (const char* idx : {"I2  ", "i2  "}) {
    ts = store_of({"OALL", idx, "S5  ", "XBCO", "XECO"});
    it = kv::TokenItem();
    kv::QBNXT2(run, ts, 1, ts.used, next, it, st);
    ASSERT_TRUE(st.ok()) << st.str();
    // An index written with a small i, an index pointer, is told apart by the negative sign of its
    // number.
    EXPECT_EQ(it.QINDEX, idx[0] == 'I' ? 2 : -2);
    EXPECT_EQ(it.QSET, 5);
    // The condition is only noted. Reading goes on at record 4, "XBCO" itself, so the caller still
    // meets its opening token.
    EXPECT_EQ(it.QCOND, 1);
    EXPECT_EQ(next, 4);
  }

  // $POS with its argument and set.
  ts = store_of({"p   ", "I1  ", "S3  "});
  kv::QBNXT2(run, ts, 1, ts.used, next, it, st);
  EXPECT_EQ(it.TKTP, Tk::Pos);
  EXPECT_EQ(it.QSET, 3);
  EXPECT_EQ(next, 4);

  // A header is returned as it is.
  ts = store_of({"HABC", "*D  ", "L   "});
  kv::QBNXT2(run, ts, 1, ts.used, next, it, st);
  EXPECT_EQ(it.TKTP, Tk::Header);
  EXPECT_EQ(std::string(it.TKCHA.c, static_cast<size_t>(it.LTKCHA)), "ABCD  ");
  EXPECT_EQ(next, 3);
}

TEST_F(TokenFile, ItemRefusals) {
  struct Case {
    std::vector<std::string> recs;
    std::string status, message;
  };
  // An element must be followed by a set that exists, has fixed elements and has at least that
  // many of them; REG has fewer than three. Other cases put the wrong token after a quantifier or
  // $POS.
  const std::vector<Case> cases = {
      {{"C1  ", "E3  ", "S3  "},
       "E-IEINT(INDREC) out of range",
       "Element number 3 is out of range for set 'REG'."},
      {{"C1  ", "E1  ", "S4  "}, "E-STELST not fixed", "Set 'SEC' does not have fixed elements."},
      {{"C1  ", "E1  ", "S99 "}, "E-ELSTN out of range", "ELSTN(1)=99 is out of range."},
      {{"C1  ", "E1  ", "I1  "}, "E-Expect set following element", ""},
      {{"C1  ", "S1  "}, "E-Unexpected TKTP1: st", ""},
      {{"C1  ", "m1  ", "m2  ", "I1  "}, "E-Parameter value problem", "'MAPCAP'"},
      {{"i1  "}, "E-Index pointers not expected here", ""},
      {{"OALL", "S1  "}, "E-Index expected", ""},
      {{"OALL", "I1  ", "I2  "}, "E-Set expected", ""},
      {{"p   ", "I1  ", "I1  "}, "E-Expect set for $POS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    kv::TokenStore ts = store_of(c.recs);
    kv::TokenItem it;
    // The report on too many mappings quotes this name, so it must be filled in before the call.
    it.MAPNAM = "MAPCAP";
    int next = 0;
    st.clear();
    kv::QBNXT2(run, ts, 1, ts.used, next, it, st);
    EXPECT_EQ(st.trim(), c.status);
    const std::string o = take();
    if (!c.message.empty()) {
      EXPECT_NE(o.find(c.message), std::string::npos) << o;
    }
    EXPECT_NE(o.find("(ERROR RETURN FROM ROUTINE: QBNXT2)"), std::string::npos) << o;
  }
}

TEST_F(TokenFile, WrittenTokensReadBack) {
  kv::TokenStore ts;
  const std::vector<std::pair<Tk, int>> ints = {
      {Tk::Set, 999}, {Tk::Set, 1000}, {Tk::Index, -5}, {Tk::Index, -12345}, {Tk::File, -1}};
  // Appended one after another, these five numbers take 1, 2, 1, 2 and 1 records, so the header
  // starts at record 8.
  for (auto [t, v] : ints) kv::append_token(run, ts, t, v, " ", st);
  kv::append_token(run, ts, Tk::Header, 0, "hd", st);
  kv::append_token(run, ts, Tk::Op, 0, "EALL", st);
  ASSERT_TRUE(st.ok());
  int pos = 1;
  for (auto [t, v] : ints) {
    int next = 0, value = 0, off = 0, lch = 0;
    Tk type = Tk::Df;
    kv::FixedStr<6> op;
    kv::FixedStr<80> ch;
    kv::QBNXPT(run, ts, pos, ts.used, next, type, value, op, off, ch, lch, st);
    EXPECT_EQ(type, t);
    EXPECT_EQ(value, v);
    // The returned position must step over continuation records; one step too few would land on
    // "00  " or "2345".
    pos = next;
  }
  kv::TokenItem it;
  int next = 0;
  kv::QBNXT2(run, ts, pos, ts.used, next, it, st);
  // The text was written as "hd" but comes back with the blank that fills its record, three
  // characters in all.
  EXPECT_EQ(std::string(it.TKCHA.c, static_cast<size_t>(it.LTKCHA)), "hd ");
  kv::QBNXT2(run, ts, next, ts.used, next, it, st);
  EXPECT_EQ(it.OPNAM.str(), "EALL  ");
  // Nine records are used, so after the last token next is 10. A reader can take this as the end.
  EXPECT_EQ(next, ts.used + 1);
}

TEST_F(TokenFile, DirectAccessRecords) {
  open_element_file();
  kv::QBPTRC(run, kEl2Unit, 3, kv::FixedStr<12>("third"), st);
  kv::FixedStr<12> back;
  kv::QBGTRC(run, kEl2Unit, 3, back, st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(back.trim(), "third");
  // A unit without a file: the record number, then the unit's report.
  kv::QBGTRC(run, 99, 4, back, st);
  EXPECT_EQ(st.trim(), "E-Read error");
  std::string o = take();
  EXPECT_NE(o.find("[Attempting to read record number 4 of direct access file.]"),
            std::string::npos);
  EXPECT_NE(o.find("(ERROR RETURN FROM ROUTINE: QBGTRC)"), std::string::npos);
  st.clear();
  kv::QBPTRC(run, 99, 5, kv::FixedStr<4>("abcd"), st);
  EXPECT_EQ(st.trim(), "E-WRITE ERROR");
  o = take();
  // The record number has to be printed before the routine name, so the order of the two texts is
  // checked and not only their presence.
  EXPECT_LT(o.find("[Attempting to write record number 5 of direct access file.]"),
            o.find("(ERROR RETURN FROM ROUTINE: QBPTRC)"));
}

}  // namespace
