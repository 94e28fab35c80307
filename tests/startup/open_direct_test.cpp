// Opening direct-access files and the no-free-file-handle report.
#include "startup/open_direct.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "startup/end_of_run.hpp"
#include "tests/startup/files_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

class OpenDirect : public filestest::StartedFiles {};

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

// A new file is made under a temporary name beside its own: a file of the
// name stays whole until the run completes the new one (commit), and
// after a failed run it is still there as it was.
TEST_F(OpenDirect, NewOverAnExistingFileTakesTheNameOnlyWhenCommitted) {
  put_text("w", "previous contents");
  kv::Status st;
  int opened = 0;
  kv::OPDPFN(run, 51, path("w"), "NEW", "unformatted", 12, 0, 0, opened, st);
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(take().find("has been deleted.)"), std::string::npos);
  const std::string temp = kv::fl_disk_name(run, 51);
  EXPECT_EQ(std::filesystem::path(temp).filename().string().rfind("part-", 0), 0u) << temp;
  EXPECT_EQ(std::filesystem::path(temp).parent_path(),
            std::filesystem::path(path("w")).parent_path());
  ASSERT_EQ(kv::fl_write_rec(run, 51, 1, "abcdefghijkl", 12), 0);
  kv::fl_close(run, 51);
  EXPECT_EQ(bytes("w").size(), 17u);
  // Opened again by its name, the run reaches its own file.
  kv::OPDPFN(run, 51, path("w"), "OLD", "unformatted", 12, 0, 0, opened, st);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(kv::fl_disk_name(run, 51), temp);
  kv::fl_close(run, 51);
  bool replaced = false;
  EXPECT_EQ(kv::fl_commit(run, path("w"), replaced), 0);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(bytes("w").size(), 12u);
  EXPECT_FALSE(std::filesystem::exists(temp));
  take();
  kv::OPDPFN(run, 53, path("missing"), "old", "unformatted", 12, 0, 0, opened, st);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(st.blank());
  const std::string o = take();
  EXPECT_NE(o.find("(IOSTAT value is 13.)"), std::string::npos);
  EXPECT_NE(o.find("**UNABLE TO OPEN FILE"), std::string::npos);
  EXPECT_NE(o.find("for one of several other reasons."), std::string::npos);
  // A run that fails after making the new file leaves the earlier one.
  put_text("v", "kept");
  kv::OPDIR(run, 52, path("v"), "new", "unformatted", 12, 0, 0, opened, st);
  ASSERT_EQ(opened, 1);
  ASSERT_EQ(kv::fl_write_rec(run, 52, 1, "abcdefghijkl", 12), 0);
  {
    try {
      kv::KVSTOP(run, "E-Some later error");
    } catch (const kv::RunEnd& e) {
      EXPECT_EQ(e.code, 1);
    }
  }
  EXPECT_EQ(support::read_file(path("v")), "kept");
}

// Names a new file may not take: a directory, a file the run reads, a file
// open on another unit. Each is a failed open (opened 0, the status
// unchanged) and the entry stays as it was.
TEST_F(OpenDirect, NewRefusesANameItMayNotReplace) {
  std::filesystem::create_directory(path("taken"));
  put_text("input", "data");
  put_text("open", "open");
  kv::Status st;
  int opened = -1;
  ASSERT_EQ(open(60, "input", kv::FlStatus::Old, kv::FlForm::Formatted, kv::FlAccess::Sequential, 0,
                 true),
            0);
  kv::fl_close(run, 60);
  ASSERT_EQ(open(61, "open", kv::FlStatus::Old, kv::FlForm::Formatted), 0);
  struct Case {
    const char* name;
    int iostat;
    const char* line;  // a further line of the report ("" none)
  };
  const Case cases[] = {
      {"taken", 16, ""}, {"input", 14, "which this run reads.)"}, {"open", 14, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    take();
    kv::OPDPFN(run, 51, path(c.name), "new", "unformatted", 12, 0, 0, opened, st);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(st.blank()) << st.trim();
    EXPECT_FALSE(kv::fl_connected(run, 51));
    const std::string o = take() + err.str();
    EXPECT_NE(o.find("(IOSTAT value is " + std::to_string(c.iostat) + ".)"), std::string::npos)
        << o;
    EXPECT_NE(o.find("**UNABLE TO OPEN FILE"), std::string::npos) << o;
    EXPECT_NE(o.find(c.line), std::string::npos) << o;
    EXPECT_TRUE(run.mod<kv::KVFLAY>().staged.empty());
  }
  EXPECT_TRUE(std::filesystem::is_directory(path("taken")));
  EXPECT_EQ(support::read_file(path("input")), "data");
  kv::fl_close(run, 61);
  EXPECT_EQ(support::read_file(path("open")), "open");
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
