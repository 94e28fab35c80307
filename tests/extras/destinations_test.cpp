// The file, header and long-name part of statements, the clash check of
// destinations, and the TRANSFER checker.
#include <gtest/gtest.h>

#include "extras/checker_state.hpp"
#include "extras/statement_checkers.hpp"
#include "extras/statement_parts.hpp"
#include "extras/statement_reader.hpp"
#include "extras_fixture.hpp"

namespace {

using kv::LocKind;
using xtest::Extras;

// Drives the file part of a statement token by token, so that a test sees both what the part
// collected and at which token it stopped. The LocKind and hafile arguments choose the rules: a
// read expects FROM, a write TO.
class FilePart : public Extras {
 protected:
  // Feeds the tokens after the first word to the part until it is done or
  // refuses one; left is the text of the token the part left unused.
  kv::LocPart feed(LocKind kind, int hafile, const std::string& text, std::string* left = nullptr) {
    statement("xwrite " + text);
    // One LocPart carries the progress from token to token, so it must live outside the loop, and
    // each feed needs a new one.
    kv::LocPart p;
    kv::Token tk;
    // The bound ends the loop if the part sets neither error nor done. The longest good text below
    // has eight tokens with its ";", so 20 leaves ample room.
    for (int guard = 0; guard < 20; ++guard) {
      kv::QBSNT2(run, 1, tk, st);
      kv::QBSLOC(run, kind, p, tk, hafile, numfl, st);
      EXPECT_TRUE(st.ok());
      // A semantic fault leaves error at 0, so feeding goes on after its message; a wrong word
      // sets error and ends the part at once.
      if (p.error || p.done) break;
    }
    // After the loop tk is still the last token fed. When the part did not use it, the caller has
    // to handle it before reading another, or the token is lost.
    if (left) *left = p.used ? "" : std::string(tk.t().sv());
    return p;
  }
};

// File numbers are places in the fixture's list of logical files, such as 1 for BASE, 2 for OUT
// and 3 for TXT, with -1 for the terminal. Names and keywords match in either case.
TEST_F(FilePart, GoodParts) {
  std::string left;
  kv::LocPart p =
      feed(LocKind::Write, 0, "to file OUT header \"ABCD\" longname \"Long name\";", &left);
  EXPECT_EQ(p.file, 2);
  EXPECT_EQ(p.header.str(), "ABCD");
  EXPECT_EQ(p.longname.trim(), "Long name");
  EXPECT_EQ(left, "");
  p = feed(LocKind::Write, 0, "TO FILE out HEADER \"ab\";", &left);
  EXPECT_EQ(p.done, 1);
  // A long name may follow a header, so the part must look at one more token to learn that there
  // is none. That token, the ";", is left for the caller.
  EXPECT_EQ(left, ";");
  EXPECT_TRUE(p.longname.is_blank());
  p = feed(LocKind::Write, 0, "to terminal;", &left);
  EXPECT_EQ(p.file, -1);
  EXPECT_EQ(left, "");
  p = feed(LocKind::Write, 0, "to file out header \"h\" longname \"\";");
  EXPECT_EQ(p.longname.trim(), " % Blank long name %");
  p = feed(LocKind::Read, 1, "from file base header \"BAS2\" ;", &left);
  EXPECT_EQ(p.file, 1);
  EXPECT_EQ(p.header.trim(), "BAS2");
  EXPECT_EQ(left, "");
  p = feed(LocKind::AllSets, 1, "to file out header \"SETS\";", &left);
  EXPECT_EQ(p.file, 2);
  // With AllSets the part is complete after the file name, so the word "header" is not taken even
  // though OUT is a Header Array file.
  EXPECT_EQ(left, "header");
  p = feed(LocKind::Write, 0, "to file TXT ;", &left);
  EXPECT_EQ(p.file, 3);
  EXPECT_EQ(left, ";");
  // Checked once after all the feeds, so a message from an earlier one would show here too.
  EXPECT_EQ(outcome().msgs, "");
  EXPECT_TRUE(noerr());
}

// Both kinds of fault must report and clear the no-error flag; they differ in error. It is 1 where
// the wrong word stands and the part cannot go on, and 0 where the words fit but the file, header
// or long name is unsuitable.
TEST_F(FilePart, Faults) {
  struct Case {
    LocKind kind;
    int hafile;
    std::string text;
    int error;
    std::string msgs;
  };
  const std::string l71(71, 'l');
  // In the row with longname but no header, OUT needs a header, so the gap is reported while error
  // stays 0 and the rest is still read. The rows "xxab" and "XX" show that the reserved prefix is
  // matched in either case.
  const std::vector<Case> cases = {
      {LocKind::Read, 1, "from terminal;", 1,
       " Header Array file required here.\n Expecting 'FILE' or 'TERMINAL'.\n"},
      {LocKind::Read, 1, "from file out header \"a\";", 0, " Wrong file type to read from.\n"},
      {LocKind::Write, 0, "to file base header \"a\";", 0, " Wrong file type to write to.\n"},
      {LocKind::Read, 1, "from file oldt;", 0, " Header Array file expected.\n"},
      {LocKind::Write, 0, "to file nosuch header \"a\";", 0, " Unknown logical file.\n"},
      {LocKind::Write, 0, "to file out longname \"x\";", 0,
       " Header not specified but file is Header Array file.\n"},
      {LocKind::Write, 0, "to file txt header \"a\";", 0,
       " Header specified but file is not Header Array file.\n"},
      {LocKind::Write, 0, "to file out header \"xxab\";", 0,
       " Headers beginning with XX are reserved for system use.\n"},
      {LocKind::Write, 0, "to file out header \"XX\";", 0,
       " Headers beginning with XX are reserved for system use.\n"},
      {LocKind::Write, 0, "to file out header \"abcde\";", 0,
       " Headers must not have more than 4 characters.\n"},
      {LocKind::Write, 0, "to file out header \"  \";", 0,
       " Headers must contain an nonblank character.\n"},
      {LocKind::Write, 0, "to file out header \"\";", 0,
       " Headers must contain an nonblank character.\n"},
      {LocKind::Write, 0, "to file out header \"a\" longname \"" + l71 + "\";", 0,
       " Long names must not have more than 70 characters.\n"},
      {LocKind::Write, 0, "into file out;", 1, " Expecting 'TO'.\n"},
      {LocKind::Write, 0, "to disk;", 1, " Expecting 'FILE' or 'TERMINAL'.\n"},
      {LocKind::Write, 0, "to file \"out\";", 1, " Expecting a logical file name.\n"},
      {LocKind::Write, 0, "to file out header abcd;", 1, " Expecting a header.\n"},
      {LocKind::Write, 0, "to file out header \"a\" longname x;", 1, " Expecting a long name.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A report can clear this flag, so it is set again for each case and one fault does not carry
    // over into the next.
    run.mod<kv::QBSFLG>().TKWRIT = 1;
    kv::LocPart p = feed(c.kind, c.hafile, c.text);
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(outcome().msgs, c.msgs);
    EXPECT_FALSE(noerr());
  }
  // A long name of 71 characters keeps its first 70.
  kv::LocPart p = feed(LocKind::Write, 0, "to file out header \"a\" longname \"" + l71 + "\";");
  EXPECT_EQ(p.longname.str(), std::string(70, 'l'));
}

// Puts earlier WRITE and TRANSFER statements straight into their tables, so the clash check can be
// tried against a chosen history without running the checkers that normally record them.
class Clash : public Extras {
 protected:
  void write(int file, const std::string& hd) {
    auto& t = r5();
    // The tables count from 1: the count is raised first and then names the new row. The same
    // holds for transfers.
    ++t.NUMWR;
    t.WRFLN(t.NUMWR) = file;
    t.WRHD(t.NUMWR) = hd;
  }
  void transfer(const std::string& hd, int from, int to) {
    auto& t = r5();
    ++t.NUMTR;
    t.TRHD(t.NUMTR) = hd;
    // For a transfer to the updated file, to is -1 and from alone tells which file is updated.
    t.TRFLN1(t.NUMTR) = from;
    t.TRFLN2(t.NUMTR) = to;
  }
  // The clash check for a destination, the new transfer's source at NUMTR+1.
  std::string check(int file, const std::string& hd, char kind, int source = 0) {
    statement("xtransfer x;");
    // The row after the last recorded transfer holds the new one's source while it is being
    // checked. NUMTR is not raised, so the row stays provisional and the next check or transfer
    // overwrites it.
    r5().TRFLN1(r5().NUMTR + 1) = source;
    // Starting from -1, which is neither answer, shows that the check sets clash itself, also when
    // nothing clashes.
    int clash = -1;
    kv::QBSWTR(run, file, kv::FixedStr<4>(hd), kind, at(11), clash, st);
    EXPECT_TRUE(st.ok());
    const std::string m = outcome().msgs;
    // The flag and the report must agree: clash is 1 exactly when a message was written.
    EXPECT_EQ(clash, m.empty() ? 0 : 1);
    return m;
  }
};

TEST_F(Clash, WritesTransfersAndReads) {
  EXPECT_EQ(check(2, "abcd", 'w'), "");
  write(2, "ABCD");
  EXPECT_EQ(
      check(2, "abcd", 'w'),
      " A previous WRITE statement writes to the\n  same header \"abcd\" on this file 'OUT'.\n");
  // The same header on another file is no clash; file and header must both match.
  EXPECT_EQ(check(6, "abcd", 'w'), "");
  transfer("TR1", 1, 6);
  EXPECT_EQ(check(6, "tr1", 'w'),
            " A previous TRANSFER statement writes to the\n  same header \"tr1\" on this file "
            "'OUT2'.\n");
  // A READ of a header from an old file writes it onto the updated file.
  EXPECT_EQ(check(1, "bas1", 'u'),
            " A previous READ statement means is a write to the\n  same header \"bas1\" on "
            "updated file 'BASE'.\n");
  // The destination is stored as -1, so the clash on file 1 below can only be found through the
  // transfer's source.
  transfer("UPD", 1, -1);
  EXPECT_EQ(check(1, "upd", 'u'),
            " A previous TRANSFER statement writes to the\n  same header \"upd\" on updated file "
            "'BASE'.\n");
  EXPECT_EQ(check(0, "abcd", 'w'), "");
  // The file part gives -1 for the terminal. The check accepts it without an error status and
  // still sets clash to 0.
  EXPECT_EQ(check(-1, "abcd", 'w'), "");
}

// A transfer of all unread or all unwritten headers is recorded under " % r" or " % w" in place of
// a header. Such transfers clash when both source and destination agree: the same kind again is a
// repeat, the other kind would duplicate headers.
TEST_F(Clash, AllHeaderTransfers) {
  transfer(" % w", 1, 2);
  EXPECT_EQ(check(2, " % r", 'w', 1),
            " This transfers all unread from file \"BASE\" to file \"OUT\".\n A previous TRANSFER "
            "statement transfers all unwritten\n  between the same files.\n Together these will "
            "produce duplicate headers on the new file.\n");
  EXPECT_EQ(check(2, " % w", 'w', 1), " A previous TRANSFER statement already does this.\n");
  EXPECT_EQ(check(2, " % r", 'w', 5), "");  // another source
  // Setting the count to 0 is enough to forget the recorded transfers, since the next one is put
  // in row 1 again.
  r5().NUMTR = 0;
  transfer(" % r", 1, 2);
  EXPECT_EQ(check(2, " % w", 'w', 1),
            " This transfers all unwritten from file \"BASE\" to file \"OUT\".\n A previous "
            "TRANSFER statement transfers all unread\n  between the same files.\n Together these "
            "will produce duplicate headers on the new file.\n");
  transfer(" % r", 1, -1);
  // The source is left at 0 here, yet the repeat is found: for an updated file, the file number
  // passed in is itself the source.
  EXPECT_EQ(check(1, " % r", 'u'), " A previous TRANSFER statement already does this.\n");
}

TEST_F(Clash, InternalErrors) {
  statement("xtransfer x;");
  int clash = 0;
  kv::QBSWTR(run, 2, "    ", 'w', at(11), clash, st);
  EXPECT_EQ(st.trim(), "E-Unexpected WRFLNO/WRHEAD");
  // Without this the first error would still be in st when the second call starts.
  st.clear();
  // The file and header are acceptable here, so only the kind 'x' can cause the error.
  kv::QBSWTR(run, 2, "ab", 'x', at(11), clash, st);
  EXPECT_EQ(st.trim(), "E-Unexpected WRFLTP");
}

using TransferChecker = Clash;

// The rows build up over the cases, because a new statement does not empty the transfer table. The
// last part relies on this to find the third case's row, unwritten from 1 to 6.
TEST_F(TransferChecker, Recorded) {
  struct Case {
    std::string text;
    std::string hd;
    int from, to;
  };
  const std::vector<Case> cases = {
      {"xtransfer \"abcd\" from file base to file out;", "abcd", 1, 2},
      {"xtransfer unread FROM FILE BASE TO UPDATED FILE;", " % r", 1, -1},
      {"xtransfer Unwritten from file base to file out2;", " % w", 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    statement(c.text);
    kv::TransferResult res;
    kv::QBSTR(run, numfl, res, st);
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(outcome().msgs, "");
    const auto& t = r5();
    // newtr is the number of the row just recorded, and 0 when the statement was refused.
    ASSERT_EQ(res.newtr, t.NUMTR);
    EXPECT_EQ(t.TRHD(t.NUMTR).str(), c.hd);
    EXPECT_EQ(t.TRFLN1(t.NUMTR), c.from);
    EXPECT_EQ(t.TRFLN2(t.NUMTR), c.to);
  }
  // The same unwritten transfer again clashes with the recorded one.
  statement("xtransfer unwritten from file base to file out2;");
  kv::TransferResult res;
  kv::QBSTR(run, numfl, res, st);
  EXPECT_EQ(res.newtr, 0);
  EXPECT_EQ(r5().NUMTR, 3);
  EXPECT_EQ(outcome().msgs, " A previous TRANSFER statement already does this.\n");
}

TEST_F(TransferChecker, Faults) {
  struct Case {
    std::string text;
    // Characters of the statement the reports point to, in order. In the OLDT to TXT case they are
    // 25 and 38, because a wrong type of source file does not stop the check of the destination.
    std::vector<int> at;
    std::string msgs;
  };
  // The last case is reported at character 48, its ";": the clash check comes only once the whole
  // statement has been read. The unwritten transfer to the updated file is refused earlier, at the
  // word "updated" in 39.
  const std::vector<Case> cases = {
      {"xtransfer unwritten from file base to updated file;",
       {39},
       " \"Transfer Unwritten from File xx to Updated File\" is not allowed.\n"
       "  Use \"Transfer Unread (etc)\" instead.\n"},
      {"xtransfer \"abcde\" from file base to file out;",
       {11},
       " Headers are limited to 4 characters.\n"},
      {"xtransfer \"\" from file base to file out;",
       {11},
       " Headers must contain an nonblank character.\n"},
      {"xtransfer \"h\" from file out to file out2;", {25}, " Old file required here.\n"},
      {"xtransfer \"h\" from file base to file base;", {38}, " New file required here.\n"},
      {"xtransfer \"h\" from file oldt to file txt;",
       {25, 38},
       " Transfer statements only apply to Header Array files.\n"
       "  Logical file \"OLDT\" is not a Header Array file.\n"
       " Transfer statements only apply to Header Array files.\n"
       "  Logical file \"TXT\" is not a Header Array file.\n"},
      {"xtransfer \"h\" from file nosuch to file out;", {25}, " Unknown logical file.\n"},
      {"xtransfer \"h\" file base to file out;", {15}, " Expecting 'FROM'.\n"},
      {"xtransfer \"h\" from file base to disk out;", {33}, " Expecting 'FILE' or 'UPDATED'.\n"},
      {"xtransfer header from file base to file out;",
       {11},
       " Expecting header or \"UNREAD\" or \"UNWRITTEN\".\n"},
      {"xtransfer \"h\" from file \"base\" to file out;",
       {25},
       " Expecting logical name of file original data is on.\n"},
      {"xtransfer \"h\" from file base to file ;",
       {38},
       " Expecting logical name of file data is to be transferred to.\n"},
      {"xtransfer \"h\" from file base to file out out2;", {42}, " Expecting ';'.\n"},
      {"xtransfer \"h\" from file base to updated out;", {41}, " Expecting 'FILE'.\n"},
      {"xtransfer \"bas1\" from file base to updated file;",
       {48},
       " A previous READ statement means is a write to the\n  same header \"bas1\" on updated "
       "file 'BASE'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    statement(c.text);
    kv::TransferResult res;
    kv::QBSTR(run, numfl, res, st);
    ASSERT_TRUE(st.ok());
    const Outcome o = outcome();
    EXPECT_EQ(o.at, c.at);
    EXPECT_EQ(o.msgs, c.msgs);
    EXPECT_EQ(res.newtr, 0);
    // A refused statement must leave no row behind, or later clash checks would find a transfer
    // that never takes place.
    EXPECT_EQ(r5().NUMTR, 0);
  }
  // The statement has no ";", so the tokens run out after FROM. The missing word is reported as
  // usual, and eof tells the caller that the end was reached.
  statement("xtransfer \"h\" from");
  kv::TransferResult res;
  kv::QBSTR(run, numfl, res, st);
  EXPECT_EQ(res.eof, 1);
  EXPECT_EQ(outcome().msgs, " Expecting 'FILE'.\n");
}

}  // namespace
