// Text files kept at a header: the lines go in as strings of the longest
// line's length and come back without trailing blanks.
#include <fstream>

#include "ha_fixture.hpp"
#include "hafile/text_blocks.hpp"

namespace {

using hatest::HaFile;

class TextBlocks : public HaFile {
 protected:
  void write_text(const std::string& n, const std::string& body) {
    std::ofstream f(path(n), std::ios::binary);
    f << body;
  }
  std::string read_text(const std::string& n) {
    std::ifstream f(path(n), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  void open_text(int unit, const std::string& n, kv::FlStatus s) {
    kv::FlOpenSpec sp;
    sp.status = s;
    sp.form = kv::FlForm::Formatted;
    ASSERT_EQ(kv::fl_open(run, unit, path(n), sp), 0);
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

TEST_F(TextBlocks, Refusals) {
  write_text("empty.cmf", "");
  open_text(60, "empty.cmf", kv::FlStatus::Old);
  open_new(61, "out.har");
  // A text file with no lines: the end-of-file report.
  kv::KVDT4B(run, "ttoha", 60, 61, 0, "CMDF", found, nlines, st);
  EXPECT_EQ(st.trim(), "E--END OF FILE DURING READ");
  EXPECT_NE(out.str().find("(ERROR RETURN FROM ROUTINE: KVDT4B)"), std::string::npos);

  // Actions are compared exactly; the header must have 4 characters.
  st.clear();
  kv::KVDT4B(run, "TTOHA", 60, 61, 0, "CMDF", found, nlines, st);
  EXPECT_EQ(st.trim(), "E-Unexpected ACTION: TTOHA");
  st.clear();
  kv::KVDT4B(run, "ttoha", 60, 61, 0, "CMD", found, nlines, st);
  EXPECT_EQ(st.trim(), "E-HEADER problem");

  // A missing header is an error when reading a header-array file.
  st.clear();
  close(61);
  open_old(61, "out.har");
  open_text(62, "back.txt", kv::FlStatus::New);
  kv::KVDT4B(run, "hatot", 62, 61, 0, "CMDF", found, nlines, st);
  EXPECT_EQ(st.trim(), "E-HEADER NOT FOUND");
}

}  // namespace
