// Element tuples: set names, quoted element names, element numbers and
// placeholders, separators, and the room of the result.
#include <gtest/gtest.h>

#include "output/set_labels.hpp"
#include "tests/output/output_fixture.hpp"

namespace {

using kv::Status;
using outtest::Out;
using outtest::Sets;

// Builds element tuples with kv::KVSES2 and kv::KVSESZ from set and element numbers against a
// small Sets table. The first test compares the text both through the returned length and through
// the trimmed string, so the two must agree. The second finds the exact room a tuple needs and
// checks the failure one character below it.
TEST_F(Out, TuplesOfSetsElementsAndPlaceholders) {
  Sets s({{"REG", 'k', {"r1", "r2"}}, {"COM", 'n', {}}, {"SET2", 'k', {"x"}}, {"UP", 'K', {"a"}}});
  struct Case {
    int narg;
    const char* sep;
    int setno[7];
    int eltno[7];
    const char* want;
  };
  // Element 0 gives the set's name, and a negative one a placeholder numbered by appearance, so -5
  // and -1 become %1 and %2. Of the separator ":x" just the first character is used.
  const Case cases[] = {
      {1, ",", {1}, {0}, "(REG)"},
      {2, ",", {1, 2}, {2, 3}, "(\"r2\",3)"},
      {2, ":x", {1, 2}, {2, 3}, "(\"r2\":3)"},
      {3, ",", {1, 3, 1}, {-5, 0, -1}, "(%1,SET2,%2)"},
      {1, ",", {4}, {1}, "(1)"},  // status "K" is not "k": a number
      {0, ",", {}, {}, "("},
  };
  for (const Case& c : cases) {
    Status st;
    kv::FixedStr<128> t;
    int len = 0;
    kv::KVSES2(run, c.narg, c.sep, c.setno, c.eltno, s.view, t, len, st);
    EXPECT_TRUE(st.blank()) << c.want;
    EXPECT_EQ(std::string(t.c, static_cast<size_t>(len)), c.want);
    EXPECT_EQ(t.trim(), c.want);
  }
}

TEST_F(Out, TupleMustFitWithItsClosingBracket) {
  Sets s({{"REG", 'k', {"r1", "r2"}}});
  const int setno[7] = {1, 1};
  const int eltno[7] = {0, 0};
  Status st;
  kv::FixedStr<9> fits;  // (REG,REG) is 9 characters
  int len = 0;
  kv::KVSESZ(run, 2, setno, eltno, s.view, fits, len, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(len, 9);
  EXPECT_EQ(fits.str(), "(REG,REG)");
  kv::FixedStr<8> tight;
  kv::KVSESZ(run, 2, setno, eltno, s.view, tight, len, st);
  EXPECT_EQ(st.trim(), "E-SECH too small");
  const std::string shown = take();
  // Both names appear because the error passes from KVSES2 up through KVSESZ.
  EXPECT_TRUE(has(shown, "(ERROR RETURN FROM ROUTINE: KVSES2)"));
  EXPECT_TRUE(has(shown, "(ERROR RETURN FROM ROUTINE: KVSESZ)"));
}

}  // namespace
