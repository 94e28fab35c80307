// The verbal description from the Command file or the terminal, with its
// method and Command-file lines.
#include <gtest/gtest.h>

#include "cmdfile/verbal_description.hpp"
#include "cmdfile_fixture.hpp"
#include "frame/kvbas1.hpp"
#include "frame/run_control.hpp"

namespace {

// Builds descriptions from a stored statement, from typed lines and in bare records, and checks
// what follows the text: a line for the method, then the Command file's name. VOVDCF and VBDSC
// fill the run's own VERBAL_DESCRIPTION, which lines_of reads back up to NUMDES, the lines in use,
// rather than MMDESC, the room. VBDSCE works on a record its caller has sized, so those tests set
// MMDESC and DESC together first.
std::vector<std::string> lines_of(kv::Run& run) {
  const auto& vd = run.mod<kv::VERBAL_DESCRIPTION>();
  std::vector<std::string> v;
  for (int i = 0; i < vd.NUMDES; ++i) v.emplace_back(vd.DESC[static_cast<size_t>(i)].trim());
  return v;
}

TEST(VerbalDescription, FromTheCommandFile) {
  cmtest::CmRun r;
  r.read({"verbal description =", "First line", "Second line", "Last ;"});
  ASSERT_TRUE(r.st.ok());
  const int steps[] = {2, 4, 6};
  kv::VOVDCF(r.run, r.cm(), "gragg", 3, steps, 1, 0, r.st);
  ASSERT_TRUE(r.st.ok()) << r.st.trim();
  // The room is larger than the use here: three text lines and the method line fill 4 of the 6.
  EXPECT_EQ(r.run.mod<kv::VERBAL_DESCRIPTION>().MMDESC, 6);
  EXPECT_EQ(lines_of(r.run),
            (std::vector<std::string>{"First line", "Second line", "Last",
                                      "[Solution method is gragg. Steps = 2,4,6.]"}));
  EXPECT_NE(r.out.str().find("VERBAL DESCRIPTION IS AS FOLLOWS:"), std::string::npos);
}

TEST(VerbalDescription, MethodLineForms) {
  struct Case {
    const char* method;
    int nsub, autoacc;
    const char* line;
  };
  // Automatic accuracy takes the place of the subinterval count, and Johansen leaves out the steps
  // even though three are passed.
  const Case cases[] = {
      {"gragg", 3, 0, "[Solution method is gragg. Steps = 2,4,6. 3 subintervals.]"},
      {"gragg", 3, 1, "[Solution method is gragg. Steps = 2,4,6. Automatic accuracy.]"},
      {"Johansen", 1, 0, "[Solution method is Johansen.]"},
  };
  const int steps[] = {2, 4, 6};
  for (const auto& c : cases) {
    cmtest::CmRun r;
    kv::VERBAL_DESCRIPTION vd;
    vd.MMDESC = 1;
    vd.DESC.resize(1);
    kv::VBDSCE(r.run, vd, c.method, 3, steps, c.nsub, c.autoacc, r.st);
    EXPECT_EQ(vd.NUMDES, 1);
    EXPECT_EQ(vd.DESC[0].trim(), c.line);
  }
}

TEST(VerbalDescription, CommandFileLines) {
  struct Case {
    int namelen;
    int lines;  // Command-file lines added
  };
  // The brackets and label add 12 characters to the name, and a line takes 79: 67 + 12 = 79 fits
  // on one, 68 needs a second, 146 + 12 = 158 fills two, 147 needs a third.
  const Case cases[] = {{67, 1}, {68, 2}, {146, 2}, {147, 3}};
  for (const auto& c : cases) {
    cmtest::CmRun r;
    kv::Status s;
    kv::KVSCMF(r.run, true, s);
    const std::string name(static_cast<size_t>(c.namelen), 'n');
    r.run.mod<kv::KVBAS1>().CMDFIL = name;
    kv::VERBAL_DESCRIPTION vd;
    vd.MMDESC = 1 + c.lines;
    vd.DESC.resize(static_cast<size_t>(vd.MMDESC));
    kv::VBDSCE(r.run, vd, "johansen", 0, nullptr, 1, 0, r.st);
    ASSERT_EQ(vd.NUMDES, 1 + c.lines) << c.namelen;
    std::string all;
    // The name has no blanks, so trimming each piece loses nothing and the joined text can be
    // compared whole.
    for (int i = 1; i < vd.NUMDES; ++i) all += vd.DESC[static_cast<size_t>(i)].trim();
    EXPECT_EQ(all, "[CMF file: " + name + "]");
    EXPECT_EQ(vd.DESC[static_cast<size_t>(vd.NUMDES - 1)].trim().back(), ']');
    // One line less room: nothing is added.
    kv::VERBAL_DESCRIPTION small;
    small.MMDESC = c.lines;
    small.DESC.resize(static_cast<size_t>(small.MMDESC));
    kv::VBDSCE(r.run, small, "johansen", 0, nullptr, 1, 0, r.st);
    // The name goes in whole or not at all: with 68 letters there is room for the method line and
    // one piece, yet only the method line is written.
    EXPECT_EQ(small.NUMDES, 1);
  }
}

TEST(VerbalDescription, ErrorsAndEmptyText) {
  {
    cmtest::CmRun r;
    r.read({"CPU = yes ;"});
    kv::VOVDCF(r.run, r.cm(), "johansen", 0, nullptr, 1, 0, r.st);
    EXPECT_EQ(r.st.trim(), "E-no verbal description");
  }
  {
    cmtest::CmRun r;
    r.read({"verbal description = a ;", "verbal description = b ;"});
    kv::VOVDCF(r.run, r.cm(), "johansen", 0, nullptr, 1, 0, r.st);
    EXPECT_EQ(r.st.trim(), "E-Repeated verbal description");
  }
  {
    cmtest::CmRun r;
    r.read({"verbal description = ;"});
    kv::VOVDCF(r.run, r.cm(), "johansen", 0, nullptr, 1, 0, r.st);
    ASSERT_TRUE(r.st.ok());
    const auto& vd = r.run.mod<kv::VERBAL_DESCRIPTION>();
    EXPECT_EQ(vd.DESC[0].str().substr(0, 2), "  ");
    // An empty text still takes one blank line, which with the method line makes 2.
    EXPECT_EQ(vd.NUMDES, 2);
  }
}

TEST(VerbalDescription, TypedUpToTheEndMarker) {
  cmtest::CmRun r;
  r.in.str("Our run\nof the model\n**END\n");
  kv::VBDSC(r.run, "johansen", 0, nullptr, 1, 0, r.st);
  ASSERT_TRUE(r.st.ok()) << r.st.trim();
  EXPECT_EQ(lines_of(r.run), (std::vector<std::string>{"Our run", "of the model",
                                                       "[Solution method is johansen.]"}));
  // The end marker is not stored and takes no room: two typed lines and the method line make 3.
  EXPECT_EQ(r.run.mod<kv::VERBAL_DESCRIPTION>().MMDESC, 3);
}

}  // namespace
