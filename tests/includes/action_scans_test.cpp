// Action-list scans and the set-size bounds after a BCV file's sets.
#include "includes/action_scans.hpp"

#include <gtest/gtest.h>

#include "model_fixture.hpp"

namespace {

class Actions : public modeltest::Model {
 protected:
  // IGTP counts from 1 and the vector from 0. A later call in the same test replaces the list and
  // its length.
  void actions(const std::vector<const char*>& types) {
    kv::Status st;
    kv::ALLIG(run(), 10, st);
    auto& t = sets();
    t.NUMIG = static_cast<int>(types.size());
    for (int i = 1; i <= t.NUMIG; ++i) t.IGTP(i) = types[i - 1];
  }
};

TEST_F(Actions, LastSetOrSubset) {
  struct {
    std::vector<const char*> types;
    int start;
    const char* last;
    int count, noneafter;
  } cases[] = {
      {{"rd", "fm"}, 1, "1", 0, 1},
      {{"st", "ss", "st", "fm"}, 1, "st", 2, 0},
      {{"st", "ss", "ss", "rd"}, 4, "ss", 2, 1},
  };
  // The count is how many actions have the type found: two st in the second case, two ss in the
  // third. noneafter is 1 in the third case because the scan starts at action 4, past the last ss.
  for (const auto& c : cases) {
    actions(c.types);
    kv::FixedStr<2> last;
    int count = -1, none = -1;
    kv::Status st;
    kv::QGLSS(run(), c.start, last, count, none, st);
    EXPECT_EQ(last, kv::FixedStr<2>(c.last));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(none, c.noneafter);
  }
}

TEST_F(Actions, LastWriteToANewTextFile) {
  kv::Status st;
  kv::ALLFL(run(), 2, st);
  kv::ALLWR(run(), 3, st);
  auto& t = sets();
  t.FLTYP(1) = "new";
  t.FLFM(1) = 'h';
  t.FLTYP(2) = "new";
  t.FLFM(2) = 't';
  t.NUMWR = 2;
  // The writes pair up with the wr actions in order, so action 3 goes to the text file and action
  // 5 to the header-array file.
  t.WRFLN(1) = 2;  // the first write: a new text file
  t.WRFLN(2) = 1;  // the second: a header-array file
  actions({"ss", "rd", "wr", "fm", "wr", "rd"});
  kv::FixedStr<2> last;
  int count = 0, none = 0;
  kv::QGLSSW(run(), 1, false, last, count, none, st);
  EXPECT_EQ(last, kv::FixedStr<2>("wr"));
  // Here the number is a place in the list, not a tally: 3 is the first wr, and 6 below is the
  // final rd.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(none, 0);
  kv::QGLSSW(run(), 1, true, last, count, none, st);
  EXPECT_EQ(last, kv::FixedStr<2>("rd"));
  EXPECT_EQ(count, 6);
}

TEST_F(Actions, SizeBoundsFollowTheFileSets) {
  auto& t = sets();
  for (int s : {sized("A", 2), sized("B", 3), sized("C", 4)}) t.SZUB(s) = 9;
  // Sets 4 and 5 are not counted in NUMST yet. With 'o' their bounds come from these sizes, 5 and
  // 6, not from the 7 and 8 in bounds.
  t.SSZ(4) = 5;
  t.SSZ(5) = 6;
  const int32_t bounds[] = {9, 9, 9, 7, 8};
  kv::Status st;
  kv::QGSZUB(run(), 'o', 5, bounds, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ((std::vector<int>{t.SZUB(1), t.SZUB(2), t.SZUB(3), t.SZUB(4), t.SZUB(5)}),
            (std::vector<int>{9, 9, 9, 5, 6}));
  EXPECT_EQ(t.NUMST, 5);
  kv::Status bad;
  // NUMST is 5 by now, so a count of 3 no longer fits.
  kv::QGSZUB(run(), 'e', 3, bounds, bad);
  EXPECT_EQ(bad.trim(), "E-NUMST,NUMSTF problem");
  kv::QGSZUB(run(), 'x', 5, bounds, bad);
  EXPECT_EQ(bad.trim(), "E-Unexpected ACTION x");
  // The refused calls left the bound at 5.
  EXPECT_EQ(t.SZUB(4), 5);
}

}  // namespace
