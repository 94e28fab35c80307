// Opening direct-access files and the no-free-file-handle report.
#include "startup/open_direct.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_layer.hpp"
#include "tests/startup/files_fixture.hpp"

namespace {

class OpenDirect : public filestest::Files {};

TEST_F(OpenDirect, RecordLengthFromTheContents) {
  struct Case {
    const char* form;
    int ch, in, re, recl;
  };
  const Case cases[] = {
      {"unformatted", 12, 0, 0, 12}, {"unformatted", 12, 2, 3, 32}, {"formatted", 80, 2, 3, 80}};
  int unit = 51;
  for (const auto& c : cases) {
    kv::Status st;
    int opened = 0;
    kv::OPDPFN(run, unit, path("d" + std::to_string(unit)), "new", c.form, c.ch, c.in, c.re, opened,
               st);
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(kv::fl_unit(run, unit)->how.recl, c.recl);
    ++unit;
  }
}

TEST_F(OpenDirect, NewReplacesOldMustExist) {
  put_text("w", "previous contents");
  kv::Status st;
  int opened = 0;
  kv::OPDPFN(run, 51, path("w"), "NEW", "unformatted", 12, 0, 0, opened, st);
  ASSERT_EQ(opened, 1);
  EXPECT_TRUE(bytes("w").empty());
  EXPECT_NE(take().find("has been deleted.)"), std::string::npos);
  ASSERT_EQ(kv::fl_write_rec(run, 51, 1, "abcdefghijkl", 12), 0);
  kv::fl_close(run, 51);
  kv::OPDPFN(run, 51, path("w"), "OLD", "unformatted", 12, 0, 0, opened, st);
  EXPECT_EQ(opened, 1);
  kv::fl_close(run, 51);
  take();
  kv::OPDPFN(run, 52, path("missing"), "old", "unformatted", 12, 0, 0, opened, st);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(st.blank());
  const std::string o = take();
  EXPECT_NE(o.find("(IOSTAT value is 13.)"), std::string::npos);
  EXPECT_NE(o.find("**UNABLE TO OPEN FILE"), std::string::npos);
  EXPECT_NE(o.find("for one of several other reasons."), std::string::npos);
}

// The name is taken by a directory, which cannot be deleted: the existing
// entry stays and the failure is an error status, not an abrupt end.
TEST_F(OpenDirect, FailedDeleteOfTheExistingFileIsAnError) {
  std::filesystem::create_directory(path("taken"));
  kv::Status st;
  int opened = -1;
  kv::OPDIR(run, 51, path("taken"), "new", "unformatted", 12, 0, 0, opened, st);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(st.trim(), "E-Unable to delete existing file");
  EXPECT_FALSE(kv::fl_connected(run, 51));
  EXPECT_TRUE(std::filesystem::is_directory(path("taken")));
  const std::string o = take() + err.str();
  EXPECT_NE(o.find("** ERROR deleting existing file '" + path("taken") + "'."), std::string::npos)
      << o;
  EXPECT_NE(o.find("(IOSTAT value is 16.)"), std::string::npos) << o;
  EXPECT_NE(o.find("OPDIR"), std::string::npos) << o;
}

TEST_F(OpenDirect, UnknownWords) {
  kv::Status st;
  int opened = 0;
  kv::OPDPFN(run, 51, path("x"), "old ", "unformatted", 12, 0, 0, opened, st);
  EXPECT_EQ(st.trim(), "E-UNEXPECTED STATUS OR TYPE");
  kv::Status st2;
  kv::OPDIR(run, 51, path("x"), "new", "binary", 12, 0, 0, opened, st2);
  EXPECT_EQ(st2.trim(), "E-Unexpected STATUS or FORM");
}

TEST_F(OpenDirect, NoFileHandleFree) {
  kv::Status st;
  kv::OPNOFH(run, "some.file", 9, 13, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(take(), "");
  kv::OPNOFH(run, "some.file", 9, kv::kIosNoFileHandle, st);
  EXPECT_EQ(st.trim(), "E - Not enough file handles");
  const std::string o = take();
  EXPECT_NE(o.find("Unable to open file some.file"), std::string::npos);
  EXPECT_NE(o.find("ulimit -n"), std::string::npos);
}

}  // namespace
