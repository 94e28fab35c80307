// Installation parameters: the keys as written, cut texts and the refused
// keys.
#include <gtest/gtest.h>

#include <sstream>

#include "core/run.hpp"
#include "frame/install_params.hpp"
#include "frame/run_control.hpp"

namespace {

using kv::Status;

TEST(InstallParams, IntegerKeys) {
  struct Case {
    const char* key;
    int value;
  };
  // Blanks at the end of a key are ignored, as "ff   " shows.
  const Case cases[] = {{"page width", 80},
                        {"page length", 58},
                        {"ff   ", 12},
                        {"tab", 9},
                        {"ctrlz", 26},
                        {"dirsep", 47},
                        {"chprl", 4},
                        {"mxrecl", 32000},
                        {"max read length", 512},
                        {"case-sensitive file names", 1},
                        {"mmrdr", 200}};
  for (const Case& c : cases) {
    kv::Run run;
    Status st;
    // No key has the value -5, so a result left unset is noticed.
    int v = -5;
    kv::KVBNF1(run, c.key, v, st);
    EXPECT_EQ(v, c.value) << c.key;
    EXPECT_TRUE(st.blank()) << c.key;
  }
}

TEST(InstallParams, UnknownIntegerKeyIsInternalError) {
  // Near misses: a shortened key, one with a capital and one without its blank. Apart from
  // trailing blanks the match is exact.
  for (const char* key : {"page", "Page width", "pagewidth"}) {
    kv::Run run;
    std::ostringstream out, err;
    run.out = &out;
    run.err = &err;
    kv::kvrcon_defaults(run);
    Status st;
    // An unknown key must leave the caller's value alone, so 7 has to survive.
    int v = 7;
    kv::KVBNF1(run, key, v, st);
    EXPECT_EQ(st.trim(), "E-Unexpected key") << key;
    EXPECT_EQ(v, 7);
    // The two streams are joined because the test does not settle which of them gets the message.
    EXPECT_NE(out.str() + err.str(), "");  // the fatal banner and trace
  }
}

TEST(InstallParams, TextKeysCutOrPadded) {
  kv::Run run;
  Status st;
  kv::FixedStr<4> four;
  int len = 0;
  // The length returned is that of the full text, not of what fitted: four characters receive
  // "2147" but len is 10. A caller can compare it with the field to notice a cut. A longer field
  // is filled with blanks, and then len, here 11, tells where the text ends.
  kv::KVBNFC(run, "max int", four, len, st);
  EXPECT_EQ(four.str(), "2147");
  EXPECT_EQ(len, 10);
  kv::FixedStr<20> twenty;
  kv::KVBNFC(run, "min int", twenty, len, st);
  EXPECT_EQ(twenty.str(), "-2147483647         ");
  EXPECT_EQ(len, 11);
  kv::FixedStr<1> np;
  kv::KVBNFC(run, "npch", np, len, st);
  // Positions in a FixedStr count from 1, so this is its single character.
  EXPECT_EQ(np[1], '\x01');
  EXPECT_EQ(len, 1);
  EXPECT_TRUE(st.blank());
}

TEST(InstallParams, UnknownTextKeyNamesTheKey) {
  kv::Run run;
  std::ostringstream out;
  run.out = &out;
  kv::kvrcon_defaults(run);
  Status st;
  kv::FixedStr<10> v;
  int len = 0;
  // The right key is "max int", with a blank. Unlike an unknown integer key, this one is named in
  // the output, and no fatal banner is printed.
  kv::KVBNFC(run, "maxint", v, len, st);
  EXPECT_EQ(st.trim(), "E-Unexpected key");
  EXPECT_NE(out.str().find(" Unexpected KEY 'maxint'."), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("%%%%%"), std::string::npos);  // no fatal banner
}

}  // namespace
