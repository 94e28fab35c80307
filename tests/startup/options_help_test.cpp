// Help on the basic options: one section, all sections with the paging
// question, options without help and the heading layout.
#include <gtest/gtest.h>

#include "startup/options_help.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace {

using kv::Status;
using startuptest::Startup;

// These closing lines hold three newlines, the 3 added to the section lengths in the counts below.
const std::string kEnd = "  \n  End of help - Returned to main menu\n  \n";
const std::string kPrompt = "any other key to stop HELP information.";

// Counts occurrences, moving on by one character after each match, so overlapping ones count too.
size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

class Help : public Startup {
 protected:
  // Pads the typed code with blanks to ten characters, runs KVHOP on it and returns what was
  // printed. An empty code leaves only blanks, which makes KVHOP ask for the option.
  std::string help(const char* typed, Status& st) {
    std::string t(10, ' ');
    t.replace(0, std::strlen(typed), typed);
    kv::FixedStr<3> opt;
    kv::KVHOP(run, t, 3, opt, st);
    return take();
  }
};

TEST_F(Help, OneSection) {
  Status st;
  const std::string s = help("sti", st);
  ASSERT_GE(s.size(), kEnd.size());
  EXPECT_EQ(s.substr(s.size() - kEnd.size()), kEnd);
  EXPECT_EQ(count(s, "\n"), 14u + 3u);  // the section and the closing lines
  EXPECT_NE(s.find("           The program takes all its inputs from a Stored-input\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("                  KVD-1 Section 5.3.\n"), std::string::npos);
  EXPECT_EQ(s.find(kPrompt), std::string::npos);
  // Position 80 is the start of the second line, just after the line of equals signs.
  EXPECT_EQ(help("batch", st).find("                 BAT  Run in batch"), 80u);  // cut to "bat"
}

TEST_F(Help, SectionLengths) {
  const std::pair<const char*, size_t> cases[] = {{"bat", 15}, {"bpr", 11}, {"log", 18},
                                                  {"sti", 14}, {"sif", 15}, {"asi", 17}};
  for (const auto& [code, lines] : cases) {
    Status st;
    const std::string s = help(code, st);
    EXPECT_EQ(count(s, "\n"), lines + 3) << code;  // and the closing lines
    EXPECT_NE(s.find("Further details are given in KELVARO Document\n"), std::string::npos) << code;
  }
}

TEST_F(Help, AllSectionsWithPaging) {
  // Six sections have five gaps, so five empty answers carry the help to its end and the question
  // appears five times.
  answers("\n\n\n\n\n");
  Status st;
  const std::string all = help("?", st);
  EXPECT_EQ(count(all, kPrompt), 5u);
  for (const char* t : {"BAT  Run in batch", "BPR  Brief Prompts", "LOG  Output to a log file",
                        "STI  Take inputs from a Stored-input file", "SIF  Store inputs on a file",
                        "ASI  Add to a Stored-Input file"})
    EXPECT_NE(all.find(t), std::string::npos) << t;
  EXPECT_NE(all.find("KVD-1 Section 5.3.3."), std::string::npos);
  // Any answer with text stops after the first section, but the closing lines are still printed.
  answers("x\n");
  const std::string stopped = help("?", st);
  EXPECT_EQ(count(stopped, kPrompt), 1u);
  EXPECT_EQ(stopped.find("BPR  Brief Prompts"), std::string::npos);
  EXPECT_EQ(stopped.substr(stopped.size() - kEnd.size()), kEnd);
  EXPECT_TRUE(st.blank());
}

TEST_F(Help, OptionsWithoutHelp) {
  Status st;
  // An option that exists without help gives just the closing lines; an unknown code gives a
  // message and no closing lines.
  EXPECT_EQ(help("rpt", st), kEnd);
  EXPECT_EQ(help("xyz", st), "  Either 'xyz' is not an option or no help is available yet.\n");
  answers("bpr\n");
  const std::string asked = help("", st);
  EXPECT_EQ(asked.find(" Please enter help option\n"), 0u);
  EXPECT_NE(asked.find("BPR  Brief Prompts"), std::string::npos);
}

TEST(HelpHeading, Layout) {
  Status st;
  std::string lines[3];
  kv::KVBHM("BAT", "Run in batch", 79, lines, st);
  EXPECT_EQ(lines[0], " " + std::string(77, '=') + " ");
  EXPECT_EQ(lines[1].find("BAT"), 16u);  // column 17
  EXPECT_EQ(lines[1].size(), 79u);
  // The code, two blanks and a title of 60 take 65 columns. From column 17 they would end at 81,
  // past the width of 79, so the heading starts at column 7 and ends at 71.
  kv::KVBHM("BAT", std::string(60, 't'), 79, lines, st);
  EXPECT_EQ(lines[1].find("BAT"), 6u);  // column 7
  EXPECT_EQ(lines[1].size(), 79u);
  EXPECT_EQ(lines[2], std::string(79, ' '));
}

}  // namespace
