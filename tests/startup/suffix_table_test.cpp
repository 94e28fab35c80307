// Suffix table and temporary file names.
#include "startup/suffix_table.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tests/startup/files_fixture.hpp"

namespace {

// Temporary names carry no folder, so the tests work inside the fixture's own folder. The previous
// directory is kept in here and restored before the base class's TearDown runs.
class SuffixTable : public filestest::StartedFiles {
 protected:
  void SetUp() override {
    StartedFiles::SetUp();
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    here = buf;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(here.c_str()), 0);
    StartedFiles::TearDown();
  }
  std::string here;
};

TEST_F(SuffixTable, CodewordsGiveTheirSuffixes) {
  // A suffix need not resemble its codeword (smd gives .d4t), and blanks after a codeword are
  // ignored, as the padded log shows.
  const std::pair<const char*, const char*> cases[] = {
      {"smd", ".d4t"}, {"tolmir_print", ".pi5"}, {"cdc", ".qbc"}, {"sbt", ".sbt"}, {"sln", ".sl4"},
      {"inx", ".inx"}, {"log       ", ".log"},   {"cnw", ".qb3"}, {"ud9", ".ud9"},
  };
  for (auto [code, want] : cases) {
    kv::Status st;
    kv::FixedStr<4> s;
    int len = 0;
    kv::KVSUF(run, code, s, len, st);
    EXPECT_TRUE(st.blank()) << code;
    EXPECT_EQ(s.str(), want) << code;
    EXPECT_EQ(len, 4);
  }
  // Filling the string with z first shows that KVSUF pads the rest with blanks: four characters of
  // suffix, then six blanks.
  kv::FixedStr<10> wide("zzzzzzzzzz");
  kv::Status st;
  int len = 0;
  kv::KVSUF(run, "log", wide, len, st);
  EXPECT_EQ(wide.str(), ".log      ");
}

TEST_F(SuffixTable, UnknownCodewordsFail) {
  // Codewords are case-sensitive, so Log and LOG fail where log works. On failure the suffix
  // argument keeps its old text, but the length is still set to 4.
  for (const char* code : {"Log", "xyz", "LOG"}) {
    kv::Status st;
    kv::FixedStr<4> s("abcd");
    int len = 0;
    kv::KVSUF(run, code, s, len, st);
    EXPECT_EQ(st.trim(), "E-Unknown codeword") << code;
    EXPECT_EQ(len, 4);
    EXPECT_EQ(s.str(), "abcd");
  }
  EXPECT_NE(out.str().find("KVSUF "), std::string::npos);
}

TEST_F(SuffixTable, TemporaryNamesSkipExistingFiles) {
  kv::Status st;
  kv::FixedStr<512> name;
  kv::KVTMPN(run, ".bcv", name, st);
  EXPECT_EQ(name.trim(), "kvxx1.bcv");
  // The number takes the place of x characters, so the name keeps its length: kvxx9 is followed by
  // kvx10, and kvxxx comes once 99 is taken.
  for (int i = 1; i <= 9; ++i) put_text("kvxx" + std::to_string(i) + ".bcv", "");
  kv::KVTMPN(run, ".bcv", name, st);
  EXPECT_EQ(name.trim(), "kvx10.bcv");
  for (int i = 10; i <= 99; ++i) put_text("kvx" + std::to_string(i) + ".bcv", "");
  kv::KVTMPN(run, ".bcv", name, st);
  EXPECT_EQ(name.trim(), "kvxxx.bcv");
  EXPECT_TRUE(st.blank());
  // A dangling link counts as an existing name.
  ASSERT_EQ(symlink("nowhere", "kvxx1.log"), 0);
  // A check that followed the link would find no target and hand out kvxx1.log again.
  kv::KVTMPN(run, ".log", name, st);
  EXPECT_EQ(name.trim(), "kvxx2.log");
}

// The names a temporary file takes in turn, each different: the fixed
// ones, then the process's own.
TEST_F(SuffixTable, TemporaryNamesInTurn) {
  const std::string pid = std::to_string(getpid());
  // From turn 102 on, the number at the end is the turn less 100, so turn 250 ends in -150. Turn
  // 101 has the process number alone.
  const std::pair<int, std::string> turns[] = {{1, "kvxx1.log"},
                                               {9, "kvxx9.log"},
                                               {10, "kvx10.log"},
                                               {99, "kvx99.log"},
                                               {100, "kvxxx.log"},
                                               {101, "kvxxx-" + pid + ".log"},
                                               {102, "kvxxx-" + pid + "-2.log"},
                                               {250, "kvxxx-" + pid + "-150.log"}};
  for (const auto& [k, name] : turns) EXPECT_EQ(kv::temp_name(".log", k), name) << k;
}

TEST_F(SuffixTable, NameToAvoidMatchesOnlyAtTheSameDeclaredLength) {
  kv::Status st;
  kv::FixedStr<512> name;
  // Stored at the same length of 512 as name, the name to avoid matches whatever its case, so
  // kvxx1.log is passed over.
  kv::FixedStr<512> avoid("KVXX1.LOG");
  kv::KVTMN2(run, ".log", avoid, name, st);
  EXPECT_EQ(name.trim(), "kvxx2.log");
  // The literal is only 9 characters long, so it does not match and kvxx1.log is returned despite
  // the same spelling.
  kv::KVTMN2(run, ".log", "kvxx1.log", name, st);
  EXPECT_EQ(name.trim(), "kvxx1.log");
  // Asking for a name does not create the file.
  EXPECT_FALSE(exists("kvxx1.log"));
}

}  // namespace
