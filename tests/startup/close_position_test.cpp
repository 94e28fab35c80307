// Closing, rewinding, backspacing, ending and appending-position of files.
#include "startup/close_position.hpp"

#include <gtest/gtest.h>

#include "core/record_layer.hpp"
#include "tests/startup/files_fixture.hpp"

namespace {

using kv::FlAccess;
using kv::FlForm;
using kv::FlStatus;

class ClosePosition : public filestest::StartedFiles {
 protected:
  // Hands out a unit number without opening a file on it. The number stays reserved after the file
  // on it is closed, so a test can open several files in turn on one unit.
  int take_unit() {
    kv::Status st;
    int u = 0;
    kv::KVUNIT(run, "new", u, st);
    EXPECT_TRUE(st.blank());
    return u;
  }
  // Asks whether the unit is marked as a temporary copy: 'y' or 'n'. FixedStr counts characters
  // from 1, so a[1] is the only one. The call works on a copy of the unit number.
  char mark(int unit) {
    kv::Status st;
    kv::FixedStr<1> a;
    int u = unit;
    kv::KVUNI2(run, "tempc?", u, a, st);
    return a[1];
  }
  // Marks the unit as holding a temporary copy. Nothing is read back from d; it only fills the
  // text argument that KVUNI2 takes.
  void set_mark(int unit) {
    kv::Status st;
    kv::FixedStr<6> d;
    int u = unit;
    kv::KVUNI2(run, "tempcopy", u, d, st);
  }
};

TEST_F(ClosePosition, KeepAndDelete) {
  const int u = take_unit();
  ASSERT_EQ(open(u, "k", FlStatus::New, FlForm::Formatted), 0);
  kv::Status st;
  kv::CLFILE(run, u, "keep", st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(kv::fl_connected(run, u));
  EXPECT_TRUE(exists("k"));
  // Opening with status Old works only because "keep" left the file on disk. CLSEQ then takes the
  // same closing words as CLFILE.
  ASSERT_EQ(open(u, "k", FlStatus::Old, FlForm::Formatted), 0);
  kv::CLSEQ(run, u, "delete", st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(exists("k"));
  // The unit stays handed out.
  EXPECT_NE(take_unit(), u);
}

TEST_F(ClosePosition, TemporaryCopyIsDeletedEvenWhenKept) {
  const int u = take_unit();
  ASSERT_EQ(open(u, "copy", FlStatus::New, FlForm::Unformatted), 0);
  // The mark overrides the "keep" passed to CLFILE. It is cleared once the file has been deleted,
  // so the next file on this unit is treated normally.
  set_mark(u);
  kv::Status st;
  kv::CLFILE(run, u, "keep", st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(exists("copy"));
  EXPECT_EQ(mark(u), 'n');
}

// Closing words must be in lower case. With a blank status the bad word is refused and the file
// stays connected, which the second half relies on: with an error held, the same call closes and
// keeps the file.
TEST_F(ClosePosition, UnknownClosingStatus) {
  const int u = take_unit();
  ASSERT_EQ(open(u, "f", FlStatus::New, FlForm::Formatted), 0);
  kv::Status st;
  kv::CLFILE(run, u, "KEEP", st);
  EXPECT_EQ(st.trim(), "E-Unexpected status");
  EXPECT_TRUE(kv::fl_connected(run, u));
  // With an error already held the file is kept, with a note.
  kv::Status held("E-earlier");
  take();
  kv::CLFILE(run, u, "KEEP", held);
  EXPECT_EQ(held.trim(), "E-earlier");
  EXPECT_FALSE(kv::fl_connected(run, u));
  EXPECT_TRUE(exists("f"));
  EXPECT_NE(take().find("status set to 'keep' for file in fatal error situation.)"),
            std::string::npos);
}

TEST_F(ClosePosition, FailedCloseIsAnErrorUnlessOneIsHeld) {
  const int u = take_unit();
  ASSERT_EQ(open(u, "gone", FlStatus::New, FlForm::Formatted), 0);
  // The mark turns "keep" into a deletion, and that fails because the file has already been
  // removed from disk. The held error is left as it was.
  set_mark(u);
  std::filesystem::remove(path("gone"));
  kv::Status held("E-earlier");
  kv::CLFILE(run, u, "keep", held);
  EXPECT_EQ(held.trim(), "E-earlier");
  // A failed deletion leaves the mark set, unlike the successful one in
  // TemporaryCopyIsDeletedEvenWhenKept.
  EXPECT_EQ(mark(u), 'y');
  ASSERT_EQ(open(u, "gone", FlStatus::New, FlForm::Formatted), 0);
  std::filesystem::remove(path("gone"));
  // The same failure with a blank status must now be reported, both as a status and as a message
  // with the unit and the IOSTAT value.
  kv::Status st;
  take();
  kv::CLFILE(run, u, "delete", st);
  EXPECT_EQ(st.trim(), "E-Error closing unit");
  const std::string o = take();
  EXPECT_NE(o.find("   ** ERROR closing file attached to unit number     51."), std::string::npos);
  EXPECT_NE(o.find("(IOSTAT value is     13.)"), std::string::npos);
}

TEST_F(ClosePosition, EndseqPositionsForAppending) {
  const int u = take_unit();
  kv::Status st;
  int pos = 0;
  // Empty file: no records, positioned.
  put_text("e", "");
  ASSERT_EQ(open(u, "e", FlStatus::Old, FlForm::Formatted), 0);
  kv::ENDSEQ(run, u, "formatted", pos, st);
  EXPECT_EQ(pos, 1);
  kv::fl_close(run, u);
  // The five bytes here plus "c" and its newline make the 7 checked below, so appending neither
  // cuts the old text nor changes its carriage return.
  put_text("t", "a\nb\r\n");
  ASSERT_EQ(open(u, "t", FlStatus::Old, FlForm::Formatted), 0);
  kv::ENDSEQ(run, u, "Formatted", pos, st);
  ASSERT_EQ(pos, 1);
  kv::fl_write_line(run, u, "c");
  kv::fl_close(run, u);
  EXPECT_EQ(bytes("t").size(), 7u);
  ASSERT_EQ(open(u, "h", FlStatus::New, FlForm::Unformatted), 0);
  kv::rl_write(run, u, "ABCD", 4, true);
  kv::rl_write(run, u, "EF", 2, true);
  // ENDSEQ has to leave the unit after "EF", so that "G" becomes the third record and does not
  // replace an earlier one.
  kv::ENDSEQ(run, u, "Header", pos, st);
  ASSERT_EQ(pos, 1);
  kv::rl_write(run, u, "G", 1, true);
  // From the end, two records back is just before "EF". Reading it leaves the unit before "G", and
  // a count of 0 must not move it.
  kv::KVBSP(run, u, 2, st);
  std::vector<unsigned char> got;
  ASSERT_EQ(kv::rl_read(run, u, got), 0);
  EXPECT_EQ(got, std::vector<unsigned char>({'E', 'F'}));
  kv::KVBSP(run, u, 0, st);
  ASSERT_EQ(kv::rl_read(run, u, got), 0);
  EXPECT_EQ(got, std::vector<unsigned char>({'G'}));
  EXPECT_TRUE(st.blank());
  // With a trailing blank the type is not recognised. pos was 1 from the call before, so the 0
  // shows that ENDSEQ resets it on failure.
  kv::ENDSEQ(run, u, "header ", pos, st);
  EXPECT_EQ(st.trim(), "E-UNEXPECTED FILE TYPE");
  EXPECT_EQ(pos, 0);
}

TEST_F(ClosePosition, EndseqReadError) {
  const int u = take_unit();
  // The file opens without complaint. The error comes only when ENDSEQ reads through it to find
  // the end.
  put("bad", {0xFD, 0x10, 'A', 'B'});
  ASSERT_EQ(open(u, "bad", FlStatus::Old, FlForm::Unformatted), 0);
  kv::Status st;
  int pos = 0;
  kv::ENDSEQ(run, u, "unformatted", pos, st);
  EXPECT_EQ(st.trim(), "E-Read error");
  EXPECT_EQ(pos, 0);
  EXPECT_NE(out.str().find("**STOP since error during read from unit number 51."),
            std::string::npos);
}

TEST_F(ClosePosition, RewindEndfileAndTheirErrors) {
  const int u = take_unit();
  ASSERT_EQ(open(u, "r", FlStatus::New, FlForm::Formatted), 0);
  kv::fl_write_line(run, u, "one");
  kv::fl_write_line(run, u, "two");
  kv::Status st;
  kv::KVREW(run, u, st);
  // Reading one line after the rewind puts the unit between "one" and "two". KVWNDF ends the file
  // there, which leaves the 4 bytes of "one" and its newline.
  std::string l;
  kv::fl_read_line(run, u, l);
  kv::KVWNDF(run, u, st);
  EXPECT_TRUE(st.blank());
  kv::fl_close(run, u);
  EXPECT_EQ(bytes("r").size(), 4u);
  // Nothing connected: rewind fails, but stays silent when an error is held.
  kv::KVREW(run, u, st);
  EXPECT_EQ(st.trim(), "E-ERROR REWINDING FILE");
  kv::Status held("E-earlier");
  take();
  kv::KVREW(run, u, held);
  EXPECT_EQ(held.trim(), "E-earlier");
  EXPECT_EQ(take(), "");
  // Each call gets its own Status, since an error already held would be kept and hide the one
  // expected here.
  kv::Status bs;
  kv::KVBSP(run, u, 1, bs);
  EXPECT_EQ(bs.trim(), "E-ERROR backspacing file");
  kv::Status ef;
  kv::KVWNDF(run, u, ef);
  EXPECT_EQ(ef.trim(), "E-ENDFILE error");
}

}  // namespace
