// Duplicate-name check: first duplicate, the enumeration of all of them,
// case and blanks, the refused actions, and the hash and probe guards.
#include "frame/name_hash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/program_words.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kvtest::FrameRun;

// Checks the search for duplicate names: KVCDA with its actions, and the hash, probe and table
// routines beneath it. Names holds blank-padded strings of one length next to the Text list the
// routines take; that list is built once the strings are complete, because a growing vector could
// move them. An enumeration starts with "allfirst" and goes on with "allcontinue", and its table
// and progress live in the run, so the calls must share one FrameRun.
struct Names {
  std::vector<std::string> s;
  std::vector<kv::Text> t;
  explicit Names(std::initializer_list<const char*> names, int len = 12) {
    for (const char* n : names) {
      std::string x(static_cast<size_t>(len), ' ');
      kv::assign_fixed(x.data(), len, n);
      s.push_back(x);
    }
    for (const auto& x : s) t.emplace_back(x);
  }
  int n() const { return static_cast<int>(t.size()); }
};

struct Result {
  int dup, first, second;
};

Result check(FrameRun& f, const char* action, const Names& l, int nocase, kv::Status& st) {
  // The -1 values cannot be mistaken for an answer, since "no duplicate" comes back as zeros. They
  // remain visible if KVCDA leaves an output unset.
  Result r{-1, -1, -1};
  kv::KVCDA(f.run, action, l.n(), l.t.data(), nocase, r.dup, r.first, r.second, st);
  return r;
}

TEST(NameHash, FirstDuplicateWithCaseAndBlanks) {
  struct C {
    std::initializer_list<const char*> names;
    int nocase;
    Result want;
  };
  // Positions count from 1 and name the first occurrence, then its repeat: "a", "B", "A" gives 1
  // and 3 when case is ignored and no duplicate when it counts.
  const C cases[] = {
      {{"a", "B", "c"}, 1, {0, 0, 0}},        {{"a", "B", "A"}, 1, {1, 1, 3}},
      {{"a", "B", "A"}, 0, {0, 0, 0}},        {{"x", " x"}, 0, {0, 0, 0}},  // leading blanks count
      {{"ab", "c", "d", "ab"}, 0, {1, 1, 4}},
  };
  for (const auto& c : cases) {
    FrameRun f;
    kv::Status st;
    const Names l(c.names);
    const Result r = check(f, "first", l, c.nocase, st);
    EXPECT_EQ(r.dup, c.want.dup);
    EXPECT_EQ(r.first, c.want.first);
    EXPECT_EQ(r.second, c.want.second);
    EXPECT_TRUE(st.blank());
    EXPECT_FALSE(f.run.mod<kv::KVDUP1>().allocated);  // freed after "first"
  }
  // Trailing blanks do not count, in the names or in the declared length.
  FrameRun f;
  kv::Status st;
  const std::string a = "ab", b = "ab        ";
  // The two texts have lengths 2 and 10 and differ only in trailing blanks.
  const kv::Text mixed[2] = {a, b};
  int dup = 0, p1 = 0, p2 = 0;
  kv::KVCDA(f.run, "first", 2, mixed, 0, dup, p1, p2, st);
  EXPECT_EQ(dup, 1);
  // n = 0 allocates nothing.
  kv::KVCDA(f.run, "allfirst", 0, mixed, 0, dup, p1, p2, st);
  EXPECT_EQ(dup, 0);
  EXPECT_FALSE(f.run.mod<kv::KVDUP1>().allocated);
}

TEST(NameHash, EnumerationOfAllDuplicates) {
  FrameRun f;
  kv::Status st;
  // The expected pairs are (1,3), (1,4) and (2,5). A repeat is paired with the first occurrence of
  // its name, so position 4 is reported against 1 and not against 3, and pairs come in the order
  // of the later position.
  const Names l({"x", "y", "x", "x", "y"});
  Result r = check(f, "allfirst", l, 0, st);
  EXPECT_EQ(r.dup, 1);
  EXPECT_EQ(r.first, 1);
  EXPECT_EQ(r.second, 3);
  EXPECT_TRUE(f.run.mod<kv::KVDUP1>().allocated);
  r = check(f, "allcontinue", l, 0, st);
  EXPECT_EQ(r.dup, 1);
  EXPECT_EQ(r.first, 1);
  EXPECT_EQ(r.second, 4);
  r = check(f, "allcontinue", l, 0, st);
  EXPECT_EQ(r.dup, 1);
  EXPECT_EQ(r.first, 2);
  EXPECT_EQ(r.second, 5);
  EXPECT_FALSE(f.run.mod<kv::KVDUP1>().allocated);  // the last name: freed
  // The table was freed when the last name was reached, but one more call is still answered with
  // "none". That lets a caller loop until dup is 0; the call after that is an error.
  r = check(f, "allcontinue", l, 0, st);
  EXPECT_EQ(r.dup, 0);
  EXPECT_TRUE(st.blank());
  // The enumeration found nothing more and its table is gone: continuing
  // would start again on no table and is refused.
  r = check(f, "allcontinue", l, 0, st);
  EXPECT_EQ(st.trim(), "E-Hash table not allocated");
  EXPECT_NE(f.take().find("A fatal error has occurred"), std::string::npos);
}

TEST(NameHash, RefusedActionsAndDebugLine) {
  const Names l({"p", "q", "p"});
  {
    FrameRun f;
    kv::Status st;
    check(f, "allcontinue", l, 0, st);  // first call of the run
    EXPECT_EQ(st.trim(), "E-PreviousAction problem");
    EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: KVCDA )"), std::string::npos);
  }
  {
    FrameRun f;
    kv::Status st;
    check(f, "first", l, 0, st);
    // "first" frees its table at once, so there is nothing to continue from and only the "all"
    // actions can be followed by "allcontinue".
    check(f, "allcontinue", l, 0, st);
    EXPECT_EQ(st.trim(), "E-PreviousAction problem");
  }
  {
    FrameRun f;
    kv::Status st;
    check(f, "continue", l, 0, st);
    EXPECT_EQ(st.trim(), "E-Unexpected Action: continue");
  }
  {
    FrameRun f;
    kv::Status st;
    f.run.mod<kv::QGDEBG>().DEBG[185] = 1;
    check(f, "first", l, 0, st);
    EXPECT_NE(f.take().find(" [KVCDA. SKIPS="), std::string::npos);
  }
}

TEST(NameHash, HashAndProbeGuards) {
  kv::Status st;
  int s1 = 0, s2 = 0, s3 = 0;
  // Characters are taken last to first: "ab" hashes as "ba" would forward,
  // (98 << 4) + 97 = 1665.
  kv::KVELFHSH("ab", 10000, s1, st);
  // The hash value 1665 is below 10000, and the result is one higher because slots count from 1.
  // The size 7 case below checks both ends of that range.
  EXPECT_EQ(s1, 1666);
  kv::KVELFHSH("ab      ", 10000, s2, st);
  EXPECT_EQ(s2, s1);
  kv::KVELFHSH("a long name with many characters", 7, s3, st);
  EXPECT_GE(s3, 1);
  EXPECT_LE(s3, 7);

  FrameRun f;
  const Names l({"a", "b", "c"});
  int pos = 0, found = 0, probes = 0;
  // Slots hold positions in the name list. None of the three names equals "zz" and no slot is
  // free, so the probe has to stop by itself instead of circling.
  int full[3] = {1, 2, 3};
  kv::KVHASHPR(f.run, "zz", l.t.data(), 3, 12, 0, full, 3, pos, found, probes, st);
  EXPECT_EQ(st.trim(), "E-Hash table full");
  EXPECT_EQ(probes, 2);
  st.clear();
  // There are only three names, so the entry 7 must be refused before it is used as an index.
  int bad[3] = {7, 7, 7};
  kv::KVHASHPR(f.run, "zz", l.t.data(), 3, 12, 0, bad, 3, pos, found, probes, st);
  EXPECT_EQ(st.trim(), "E-Q out of range");
  st.clear();
  // With a table length of 0 no starting slot can be valid.
  kv::KVHASHPR(f.run, "zz", l.t.data(), 3, 12, 0, bad, 0, pos, found, probes, st);
  EXPECT_EQ(st.trim(), "E-Inx out of range");
  st.clear();
  kv::ALLHST(f.run, "x", 3, st);
  EXPECT_EQ(st.trim(), "E-Unexpected ACTION");
  st.clear();
  kv::ALLHST(f.run, "d", 0, st);
  // A requested length of 0 is raised to 1.
  EXPECT_EQ(f.run.mod<kv::KVDUP1>().LENHASHTABLE, 1);
  kv::DALLHST(f.run, st);
  EXPECT_FALSE(f.run.mod<kv::KVDUP1>().allocated);
}

TEST(NameHash, ManyNamesWithOneDuplicate) {
  FrameRun f;
  kv::Status st;
  std::vector<std::string> s;
  for (int i = 0; i < 5000; ++i) s.push_back("E" + std::to_string(i) + std::string(6, ' '));
  s.push_back("e1234");
  // Built after the last push_back, since growth of s could move the strings. The names differ in
  // length here, and "e1234" lacks the six trailing blanks of "E1234".
  std::vector<kv::Text> t(s.begin(), s.end());
  int dup = 0, p1 = 0, p2 = 0;
  kv::KVCDA(f.run, "first", static_cast<int>(t.size()), t.data(), 1, dup, p1, p2, st);
  EXPECT_EQ(dup, 1);
  // E0 stands at position 1, so E1234 is at 1235; the added name follows the 5000 others.
  EXPECT_EQ(p1, 1235);
  EXPECT_EQ(p2, 5001);
}

}  // namespace
