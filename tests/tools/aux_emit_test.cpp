// The files the writer makes: record framing and contents as derived.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "core/run.hpp"
#include "tests/support/files.hpp"
#include "tools/axwrite/aux_emit.hpp"
#include "tools/axwrite/aux_image.hpp"
#include "tools/axwrite/model_desc.hpp"

namespace {

std::string slurp(const std::string& p) { return support::read_file(p); }

// Parses the test model's description, derives its image and writes both files from that one
// image. The statement file is then checked twice, as raw bytes and record by record through the
// record layer; the Table file is checked only in its opening bytes.
TEST(AuxEmit, StatementFileHoldsTheDerivedRecordsInOrder) {
  const support::Folder folder("axemit");
  const std::string dir = folder.dir().string();
  ASSERT_FALSE(dir.empty());
  kv::axw::ModelDesc d;
  kv::axw::DescError e;
  kv::axw::AuxImage img;
  ASSERT_TRUE(kv::axw::parse(slurp(MK_SOURCE_DIR "/tools/models/testmodel.txt"), d, e)) << e.text();
  ASSERT_TRUE(kv::axw::derive(d, img, e));
  kv::Run run;
  std::ostringstream out;
  run.out = &out;
  std::string msg;
  ASSERT_TRUE(kv::axw::write_axs(run, img, dir + "/m.axs", msg)) << msg;
  ASSERT_TRUE(kv::axw::write_axt(run, img, dir + "/m.axt", msg)) << msg;

  // First byte, the header record "XSVN" and the version record.
  const std::string axs = slurp(dir + "/m.axs");
  const unsigned char head[] = {0xFD, 0x10, 'X', 'S', 'V', 'N', 0x14, 0x20, ' ',
                                ' ',  ' ',  ' ', 55,  0,   0,   0,    0x24};
  ASSERT_GE(axs.size(), sizeof head);
  // The length is passed because the expected bytes contain zeros and have no terminator: built
  // from the pointer alone, the string would stop at the first zero after 55.
  EXPECT_EQ(axs.substr(0, sizeof head),
            std::string(reinterpret_cast<const char*>(head), sizeof head));
  // The Table file begins with "DTXT" and its 92-byte definition record.
  const std::string axt = slurp(dir + "/m.axt");
  const unsigned char thead[] = {0xFD, 0x10, 'D', 'T', 'X', 'T', 0x14, 0x71,
                                 0x01, ' ',  ' ', ' ', ' ', '1', 'C'};
  EXPECT_EQ(axt.substr(0, sizeof thead),
            std::string(reinterpret_cast<const char*>(thead), sizeof thead));

  // Every record read back equals the derived one.
  kv::FlOpenSpec s;
  s.form = kv::FlForm::Unformatted;
  s.readonly = true;
  ASSERT_EQ(kv::fl_open(run, 61, dir + "/m.axs", s), 0);
  std::vector<unsigned char> p;
  // The image's order is the order expected in the file, so a record missing, added or swapped
  // shows up as a mismatch from that point on.
  for (const kv::axw::AxsRecord& r : img.axs) {
    ASSERT_EQ(kv::rl_read(run, 61, p), 0);
    EXPECT_EQ(p, r.payload);
  }
  // One read past the last derived record must give -1, the end of the file; without this, extra
  // records at the end would go unnoticed.
  EXPECT_EQ(kv::rl_read(run, 61, p), -1);
  kv::fl_close(run, 61);
}

// The image is empty, so the refusal comes from creating the file and not from its contents. The
// text is searched for within msg, which may hold more around it.
TEST(AuxEmit, UnwritableFileIsReported) {
  kv::axw::AuxImage img;
  kv::Run run;
  std::string msg;
  EXPECT_FALSE(kv::axw::write_axs(run, img, "/nonexistent-dir/m.axs", msg));
  EXPECT_NE(msg.find("cannot create /nonexistent-dir/m.axs: The folder '/nonexistent-dir' does not "
                     "exist"),
            std::string::npos)
      << msg;
}

}  // namespace

namespace {

// The tool itself: a refused description names its line and ends with
// exit code 1, leaving no files.
TEST(AxwriteProgram, RefusesABadDescriptionWithItsLine) {
  const support::Folder folder("axprog");
  const std::string dir = folder.dir().string();
  ASSERT_FALSE(dir.empty());
  {
    // The inner block closes the stream, so the text is on disk before the tool runs. Only set A
    // is declared, and C ranges over B on the fourth line, hence "bad.txt:4".
    std::ofstream o(dir + "/bad.txt");
    o << "model m\nstamp \"s\"\nset A elements x y\ncoefficient real C(B)\n";
  }
  const std::string cmd =
      std::string(MK_BIN_DIR) + "/axwrite " + dir + "/bad.txt " + dir + "/bad 2>" + dir + "/err";
  const int rc = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code: on Linux, code 1 arrives as 256.
  // WEXITSTATUS means something only after WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_NE(slurp(dir + "/err").find("bad.txt:4: unknown set \"B\""), std::string::npos)
      << slurp(dir + "/err");
  EXPECT_FALSE(std::filesystem::exists(dir + "/bad.axs"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/bad.axt"));

  // A good description must produce both files, which shows that their absence above came from the
  // refusal.
  const std::string good = std::string(MK_BIN_DIR) + "/axwrite " +
                           MK_SOURCE_DIR "/tools/models/testmodel.txt " + dir + "/good";
  EXPECT_EQ(std::system(good.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/good.axs"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/good.axt"));
}

}  // namespace
