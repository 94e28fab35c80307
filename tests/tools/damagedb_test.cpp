// damagedb writes its damaged copy beside the output's name and renames it
// there, never over its input (by any name or link of it), and refuses an
// input that is no header-array file with one line and exit code 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/hafile/shell_command.hpp"
#include "tests/support/files.hpp"
#include "tools/damagedb/damage.hpp"

namespace {

namespace fs = std::filesystem;

class Damagedb : public ::testing::Test {
 protected:
  Damagedb() : folder("mk_damagedb") {
    fs::copy_file(fs::path(MK_BIN_DIR) / ".." / "data" / "small.har", folder.at("in.har"));
    input = folder.read("in.har");
  }
  hatest::Outcome go(const std::string& args) const {
    return hatest::shell("cd '" + folder.dir().string() + "' && '" + MK_BIN_DIR + "/damagedb' " +
                         args);
  }
  // No file is left under a temporary name.
  bool no_part_files() const {
    for (const std::string& f : folder.files())
      if (f.starts_with("part-")) return false;
    return true;
  }
  support::Folder folder;
  std::string input;
};

TEST_F(Damagedb, TheCopyTakesTheOutputsNameAndTheInputStays) {
  folder.write("target.txt", "another file\n");
  ASSERT_EQ(symlink("target.txt", folder.at("link.har").c_str()), 0);
  const damagedb::Bytes f(input.begin(), input.end());
  const damagedb::Bytes want = damagedb::damaged(f, damagedb::random_damage(f, 7));
  for (const char* out : {"out.har", "link.har"}) {
    SCOPED_TRACE(out);
    const hatest::Outcome o = go(std::string("7 in.har ") + out);
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_FALSE(fs::is_symlink(folder.at(out)));
    EXPECT_EQ(folder.read(out), std::string(want.begin(), want.end()));
  }
  // A link's own file is not written through it.
  EXPECT_EQ(folder.read("target.txt"), "another file\n");
  EXPECT_EQ(folder.read("in.har"), input);
  EXPECT_TRUE(no_part_files());
}

// A FIFO or a descriptor's name (standard output, redirected to a file)
// takes the copy directly, as the stream it is, and holds the copy alone:
// the description goes to standard error. The name stays what it was.
TEST_F(Damagedb, AStreamTakesTheCopyDirectly) {
  const damagedb::Bytes f(input.begin(), input.end());
  const damagedb::Bytes want = damagedb::damaged(f, damagedb::random_damage(f, 7));
  ASSERT_EQ(mkfifo(folder.at("f.fifo").c_str(), 0644), 0);
  const std::string bin = std::string("'") + MK_BIN_DIR + "/damagedb' ";
  for (const std::string& run :
       {"{ " + bin + "7 in.har /dev/stdout >got.har 2>said.txt; }",
        "{ " + bin + "7 in.har f.fifo 2>said.txt & cat f.fifo >got.har; wait $!; }"}) {
    SCOPED_TRACE(run);
    const hatest::Outcome o = hatest::shell("cd '" + folder.dir().string() + "' && " + run);
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_TRUE(folder.read("got.har") == std::string(want.begin(), want.end()));
    EXPECT_EQ(folder.read("said.txt"), damagedb::describe(damagedb::random_damage(f, 7)) + "\n");
    fs::remove(folder.at("got.har"));
  }
  EXPECT_TRUE(fs::is_fifo(folder.at("f.fifo")));
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
  EXPECT_TRUE(no_part_files());
}

TEST_F(Damagedb, AnOutputThatIsTheInputIsRefused) {
  ASSERT_EQ(symlink("in.har", folder.at("sym.har").c_str()), 0);
  ASSERT_EQ(link(folder.at("in.har").c_str(), folder.at("hard.har").c_str()), 0);
  for (const char* out : {"in.har", "./in.har", "sym.har", "hard.har"}) {
    SCOPED_TRACE(out);
    const hatest::Outcome o = go(std::string("7 in.har ") + out);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, std::string("damagedb: the output ") + out + " is the input " +
                         folder.at("in.har").string() + ": it is not written over\n");
    EXPECT_EQ(folder.read("in.har"), input);
  }
  EXPECT_TRUE(no_part_files());
}

TEST_F(Damagedb, ABadInputGetsOneLine) {
  folder.write("text.txt", "a text file\n");
  fs::create_directory(folder.at("folder"));
  const struct {
    const char* args;
    const char* line;
  } cases[] = {
      {"7 text.txt out.har", "damagedb: text.txt is not a header-array file\n"},
      {"--records text.txt", "damagedb: text.txt is not a header-array file\n"},
      {"7 folder out.har", "damagedb: cannot read folder: The name is that of a directory\n"},
      {"7 none.har out.har", "damagedb: cannot read none.har: File not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const hatest::Outcome o = go(c.args);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, c.line);
    EXPECT_FALSE(folder.exists("out.har"));
  }
  EXPECT_TRUE(no_part_files());
}

}  // namespace
