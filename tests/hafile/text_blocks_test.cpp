// Text files kept at a header: the lines go in as strings of the longest
// line's length and come back without trailing blanks.
#include <fstream>

#include "core/record_layer.hpp"
#include "ha_fixture.hpp"
#include "hafile/text_blocks.hpp"
#include "tests/support/files.hpp"

namespace {

using hatest::HaFile;

class TextBlocks : public HaFile {
 protected:
  void write_text(const std::string& n, const std::string& body) {
    std::ofstream f(path(n), std::ios::binary);
    f << body;
  }
  std::string read_text(const std::string& n) { return support::read_file(path(n)); }
  void open_text(int unit, const std::string& n, kv::FlStatus s) {
    kv::FlOpenSpec sp;
    sp.status = s;
    sp.form = kv::FlForm::Formatted;
    ASSERT_EQ(kv::fl_open(run, unit, path(n), sp), 0);
  }
  void open_direct(int unit, const std::string& n, int recl) {
    kv::FlOpenSpec sp;
    sp.status = kv::FlStatus::Replace;
    sp.form = kv::FlForm::Unformatted;
    sp.access = kv::FlAccess::Direct;
    sp.recl = recl;
    ASSERT_EQ(kv::fl_open(run, unit, path(n), sp), 0);
  }
  void call(const char* action, int u1, int u2, int reclen = 0, const char* h = "CMDF") {
    kv::KVDT4B(run, action, u1, u2, reclen, h, found, nlines, st);
  }
  int found = 0, nlines = 0;
};

TEST_F(TextBlocks, CommandFileRoundTrip) {
  const std::string longest(37, 'x');
  write_text("run.cmf", "file base = in.har;   \n\n" + longest + "\r\nend ;\n");
  open_text(60, "run.cmf", kv::FlStatus::Old);
  open_new(61, "out.har");
  kv::KVDT4B(run, "ttoha", 60, 61, 0, "CMDF", found, nlines, st);
  ASSERT_FALSE(st.error()) << err.str() << out.str();
  EXPECT_EQ(nlines, 4);
  close(61);

  // The header holds four strings of length 37 under its own long name.
  open_old(61, "out.har");
  std::vector<kv::FixedStr<40>> s(4);
  int n = 0, len = 0;
  kv::FixedStr<70> ln;
  kv::GETCVN(run, 61, "CMDF", kv::Strs(s), 4, 1, n, len, ln, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(n, 4);
  EXPECT_EQ(len, 37);
  EXPECT_EQ(ln.trim(), "Lines of the Command file");
  EXPECT_EQ(s[0].trim(), "file base = in.har;");
  EXPECT_EQ(s[2].trim(), longest);

  // And back to text: the same lines, trailing blanks and CR gone.
  open_text(62, "back.cmf", kv::FlStatus::New);
  found = 0;
  kv::KVDT4B(run, "hatot", 62, 61, 0, "CMDF", found, nlines, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(found, 1);
  EXPECT_EQ(nlines, 4);
  close(62);
  EXPECT_EQ(read_text("back.cmf"), "file base = in.har;\n\n" + longest + "\nend ;\n");
}

TEST_F(TextBlocks, LongLinesAreCutTo256) {
  write_text("long.txt", std::string(300, 'a') + "\n");
  open_text(60, "long.txt", kv::FlStatus::Old);
  open_new(61, "out.har");
  kv::KVDT4B(run, "ttoha", 60, 61, 0, "ABCD", found, nlines, st);
  ASSERT_FALSE(st.error()) << out.str();
  close(61);
  open_old(61, "out.har");
  std::vector<kv::FixedStr<300>> s(1);
  int n = 0, len = 0;
  kv::FixedStr<70> ln;
  kv::GETCVN(run, 61, "ABCD", kv::Strs(s), 1, 1, n, len, ln, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(len, 256);
  EXPECT_EQ(ln.trim(), "[Written by KVDT4B]");
}

TEST_F(TextBlocks, EveryActionRoundTrips) {
  // Trailing blanks, an empty line and a longest line of 37 characters.
  const std::string longest(37, 'q');
  write_text("run.cmf", "method = euler ;  \n\n" + longest + "\nend ;\n");
  const std::string back = "method = euler ;\n\n" + longest + "\nend ;\n";
  open_text(60, "run.cmf", kv::FlStatus::Old);
  open_new(61, "a.4b");
  call("tto4b", 60, 61);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(nlines, 4);
  close(61);

  // The plain record form: the header, 4 blanks with the number of lines
  // and their length, then each line at exactly that length.
  open_old(61, "a.4b");
  std::vector<unsigned char> rec;
  ASSERT_EQ(kv::rl_read(run, 61, rec), 0);
  EXPECT_EQ(std::string(rec.begin(), rec.end()), "CMDF");
  ASSERT_EQ(kv::rl_read(run, 61, rec), 0);
  EXPECT_EQ(rec, hatest::hexv({' ', ' ', ' ', ' ', 4, 0, 0, 0, 37, 0, 0, 0}));
  ASSERT_EQ(kv::rl_read(run, 61, rec), 0);
  EXPECT_EQ(std::string(rec.begin(), rec.end()), "    method = euler ;" + std::string(21, ' '));

  // 4b -> direct -> 4b -> 4b -> direct -> ha -> direct -> 4b -> text, and
  // ha -> text: each carrier keeps the lines.
  open_direct(62, "d1.da", 40);
  found = 0;
  call("4btod", 62, 61, 40);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(found, 1);
  open_new(63, "b.4b");
  nlines = 4;
  call("dto4b", 62, 63, 40);
  ASSERT_FALSE(st.error()) << out.str();
  close(63);
  open_old(63, "b.4b");
  open_new(64, "c.4b");
  call("4bto4b", 63, 64);
  ASSERT_FALSE(st.error()) << out.str();
  close(64);
  open_old(64, "c.4b");
  open_direct(65, "d2.da", 37);
  call("4btod", 65, 64, 37);
  open_new(66, "e.har");
  nlines = 4;
  call("dtoha", 65, 66, 37);
  ASSERT_FALSE(st.error()) << out.str();
  close(66);
  open_old(66, "e.har");
  open_direct(67, "d3.da", 50);
  call("hatod", 67, 66, 50);
  open_new(68, "f.4b");
  nlines = 4;
  call("dto4b", 67, 68, 50);
  close(68);
  open_old(68, "f.4b");
  open_text(69, "g.txt", kv::FlStatus::New);
  call("4btot", 69, 68);
  open_text(70, "h.txt", kv::FlStatus::New);
  call("hatot", 70, 66);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(nlines, 4);
  close(69);
  close(70);
  EXPECT_EQ(read_text("g.txt"), back);
  EXPECT_EQ(read_text("h.txt"), back);
  EXPECT_EQ(bytes("a.4b"), bytes("c.4b"));
}

TEST_F(TextBlocks, EmptyTextIsAnEmptyBlock) {
  write_text("empty.cmf", "");
  for (const char* to : {"ttoha", "tto4b"}) {
    SCOPED_TRACE(to);
    st.clear();
    open_text(60, "empty.cmf", kv::FlStatus::Old);
    open_new(61, "out.bin");
    nlines = -1;
    call(to, 60, 61);
    ASSERT_FALSE(st.error()) << out.str();
    EXPECT_EQ(nlines, 0);
    close(60);
    close(61);
    open_old(61, "out.bin");
    const std::string back = std::string(to) + ".txt";
    open_text(62, back, kv::FlStatus::New);
    nlines = -1;
    call(std::string(to) == "ttoha" ? "hatot" : "4btot", 62, 61);
    ASSERT_FALSE(st.error()) << out.str();
    EXPECT_EQ(nlines, 0);
    close(61);
    close(62);
    EXPECT_EQ(read_text(back), "");
  }
}

TEST_F(TextBlocks, Refusals) {
  write_text("run.cmf", "a line\n");
  open_text(60, "run.cmf", kv::FlStatus::Old);
  open_new(61, "out.har");
  // Actions are compared exactly; the header must have 4 characters; a
  // direct-access record is at most 256 characters.
  call("TTOHA", 60, 61);
  EXPECT_EQ(st.trim(), "E-Unexpected ACTION: TTOHA");
  st.clear();
  call("ttoha", 60, 61, 0, "CMD");
  EXPECT_EQ(st.trim(), "E-HEADER problem");
  st.clear();
  call("dtoha", 60, 61, 257);
  EXPECT_EQ(st.trim(), "E-MMLINE is too small");
  st.clear();
  call("ttoha", 60, 61);
  ASSERT_FALSE(st.error()) << out.str();
  close(61);

  // A missing header: an error on a header-array file, found 0 on a plain
  // record file.
  open_old(61, "out.har");
  open_text(62, "back.txt", kv::FlStatus::New);
  call("hatot", 62, 61, 0, "ABCD");
  EXPECT_EQ(st.trim(), "E-HEADER NOT FOUND");
  st.clear();
  found = 1;
  call("4btot", 62, 61, 0, "ABCD");
  EXPECT_FALSE(st.error()) << out.str();
  EXPECT_EQ(found, 0);

  // Lines longer than the direct-access records they should go to.
  open_direct(63, "d.da", 3);
  call("hatod", 63, 61, 3);
  EXPECT_EQ(st.trim(), "E-ChLRead is too large");
  st.clear();
  open_new(64, "a.4b");
  call("tto4b", 60, 64);
  close(64);
  open_old(64, "a.4b");
  call("4btod", 63, 64, 3);
  EXPECT_EQ(st.trim(), "E-LLDAF,MAXL problem");
  EXPECT_NE(out.str().find("A fatal error has occurred"), std::string::npos);
}

}  // namespace
