// Unit table: handing out and returning units, widths, descriptions, the
// temporary-copy mark and the refused actions.
#include <gtest/gtest.h>

#include "frame/messages.hpp"
#include "frame/unit_table.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kv::Status;
using kvtest::FrameRun;

// Exercises the table of unit numbers through action words given to KVUNIT and KVUNI2. "new" hands
// out the lowest free number from 51 to 290 and "end" gives one back for reuse. The unit argument
// is both input and output, as "width" replaces the unit number in it with the width, so the tests
// pass copies where they still need the number. KVUNI2 adds a text argument that carries a
// description in, or a description or mark out.
TEST(UnitTable, HandsOutLowestFreeUnitFirst) {
  FrameRun f;
  Status st;
  for (int expect = 51; expect <= 290; ++expect) {
    int u = 0;
    kv::KVUNIT(f.run, "new", u, st);
    ASSERT_EQ(u, expect);
  }
  // With all 240 units taken, the 7 shows that a failed request leaves the caller's variable
  // alone.
  int u = 7;
  kv::KVUNIT(f.run, "new", u, st);
  EXPECT_EQ(st.trim(), "E - No unit numbers left");
  EXPECT_EQ(u, 7);
  Status st2;
  int back = 60;
  kv::KVUNIT(f.run, "end", back, st2);
  kv::KVUNIT(f.run, "end", back, st2);  // already free: fine
  int again = 0;
  kv::KVUNIT(f.run, "new", again, st2);
  // Unit 60 is the only free one, and returning it twice has not disturbed the table.
  EXPECT_EQ(again, 60);
  EXPECT_TRUE(st2.blank());
}

TEST(UnitTable, Widths) {
  struct Case {
    const char* action;
    int width;
  };
  // Widths above 999 are cut to 999, a bare w gives 0, and blanks after the digits are ignored.
  const Case cases[] = {{"w512", 512}, {"w1000", 999}, {"w123456", 999}, {"w", 0}, {"w7  ", 7}};
  for (const Case& c : cases) {
    FrameRun f;
    Status st;
    int u = 0;
    kv::KVUNIT(f.run, "new", u, st);
    int w = u;
    kv::KVUNIT(f.run, "width", w, st);
    EXPECT_EQ(w, 80);
    int v = u;
    kv::KVUNIT(f.run, c.action, v, st);
    // Reloaded with the unit number, 51, which is none of the expected widths, so the check fails
    // if KVWIDE stores nothing.
    w = u;
    kv::KVWIDE(f.run, u, w, st);
    EXPECT_EQ(w, c.width) << c.action;
    EXPECT_TRUE(st.blank()) << c.action;
  }
  FrameRun f;
  Status st;
  int u = 51;
  // A letter among the digits makes the whole action an error; the 5 before it is not used as a
  // width.
  kv::KVUNIT(f.run, "w5x1", u, st);
  EXPECT_TRUE(st.error());
  EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: KVUNI2)"), std::string::npos);
}

TEST(UnitTable, DescriptionAndTemporaryCopyMark) {
  FrameRun f;
  Status st;
  int u = 0;
  kv::KVUNI2(f.run, "new", u, "AXSUN", st);
  int v = 0;
  kv::KVUNI2(f.run, "new", v, "LONGDESCRIPTION", st);
  kv::FixedStr<8> d;
  kv::KVUNI2(f.run, "desc", u, d, st);
  EXPECT_EQ(d.str(), "AXSUN   ");
  kv::KVUNI2(f.run, "desc", v, d, st);
  // Only six characters of a description are kept, then padded with blanks to the eight of the
  // receiving string.
  EXPECT_EQ(d.str(), "LONGDE  ");
  kv::FixedStr<1> m;
  kv::KVUNI2(f.run, "tempc?", u, m, st);
  EXPECT_EQ(m, "n");
  kv::KVUNI2(f.run, "tempcopy", u, m, st);
  kv::KVUNI2(f.run, "tempc?", u, m, st);
  EXPECT_EQ(m, "y");
  EXPECT_TRUE(st.blank());
  // Giving the unit back turns its mark into "?", so asking for the mark is now an error. The
  // description stays, which is why the message can still name AXSUN.
  kv::KVUNIT(f.run, "end", u, st);
  // Clears the earlier output, since the last check wants the message at the very start of the
  // text.
  f.take();
  kv::KVUNI2(f.run, "tempc?", u, m, st);
  EXPECT_EQ(st.trim(), "E-Unexpected value \"?\" in IsTempCopyOpen array");
  EXPECT_EQ(f.take().rfind("  \n KVUNI2. ACTION=tempc?. UNIT=    51. UNDESC=AXSUN\n", 0), 0u);
}

TEST(UnitTable, RefusedActions) {
  struct Case {
    const char* action;
    int unit;
    bool via_kvunit;
    const char* status;
  };
  // Units 50 and 291 lie just outside the range at either end. Action words must match in case, so
  // NEW is refused, and KVUNIT turns away "desc" and "tempc?", whose replies need the text
  // argument of KVUNI2.
  const Case cases[] = {
      {"end", 50, true, "E - LUNIT does not exist"},
      {"end", 291, true, "E - LUNIT does not exist"},
      {"width", 291, true, "E - LUNIT does not exist"},
      {"NEW", 0, true, "E - Unexpected Action - NEW"},
      {"Begin", 0, false, "E - Unexpected Action - Begin"},
      {"w?", 51, false, "E - bad KVUNIT action (w?)"},
      {"desc", 51, true, "E-Unexpected ACTION:desc"},
      {"tempc?", 51, true, "E-Unexpected ACTION:tempc?"},
  };
  for (const Case& c : cases) {
    FrameRun f;
    Status st;
    int u = c.unit;
    if (c.via_kvunit) {
      kv::KVUNIT(f.run, c.action, u, st);
    } else {
      kv::KVUNI2(f.run, c.action, u, "      ", st);
    }
    EXPECT_EQ(st.trim(), c.status) << c.action;
  }
}

TEST(UnitTable, ConnectionCheck) {
  {
    FrameRun f;
    Status st;
    int connected = 9;
    // With 0 as the third argument a missing file is merely reported through connected; the 1 used
    // in the blocks below makes it a complaint.
    kv::KVFLATUN(f.run, 51, 0, "internal", connected, st);
    EXPECT_EQ(connected, 0);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(f.take(), "");
  }
  {
    // Kind "fatal": no banner.
    FrameRun f;
    Status st;
    int connected = 9;
    kv::KVFLATUN(f.run, 51, 1, "fatal", connected, st);
    EXPECT_EQ(st.trim(), "E-No file connected to unit");
    EXPECT_EQ(f.take(),
              "  \n  [ %% There is no file connected to unit     51]\n"
              "  \n   (ERROR RETURN FROM ROUTINE: KVFLATUN)\n   (E-No file connected to unit)\n");
  }
  {
    // While stopping: one line and no error.
    FrameRun f;
    Status st;
    int connected = 9;
    kv::KVSSTP(f.run, true);
    kv::KVFLATUN(f.run, 51, 1, "internal", connected, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(f.take(), "  [KVFLATUN. %% There is no file connected to unit     51]\n");
  }
}

}  // namespace
