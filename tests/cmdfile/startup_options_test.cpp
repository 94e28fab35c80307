// The start-up options dialogue, its screens and help, read back through
// the settings they hand to the main program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cmdfile/option_statements.hpp"
#include "cmdfile/startup_options.hpp"
#include "cmdfile_fixture.hpp"
#include "core/file_layer.hpp"
#include "frame/kvbas1.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "program/program_words.hpp"
#include "startup/open_sequential.hpp"
#include "startup/temp_log.hpp"
#include "tests/support/files.hpp"

namespace {

struct Dialogue : cmtest::CmRun {
  kv::RunOptions o;
  // Runs the whole dialogue on the given answers, one per line. The flags of the input stream are
  // cleared as well as its text, since an earlier read to the end would otherwise make the new
  // answers unreadable.
  void answer(const std::string& answers, const char* caller = "qg") {
    in.str(answers);
    in.clear();
    kv::QGCOP(run, caller, "TESTPROG", debg, o, st);
  }
  // The lines of the output that hold a mark before the given code.
  int marks(const std::string& out, const std::string& code) {
    int n = 0;
    // Moving on by one character from each find is enough, as two marks cannot overlap.
    for (size_t p = out.find("--> " + code); p != std::string::npos;
         p = out.find("--> " + code, p + 1))
      ++n;
    return n;
  }
  // Counts an arrow only when a capital letter follows it, as on an option's line, so that arrows
  // in other text don't spoil the count.
  int all_marks(const std::string& out) {
    int n = 0;
    for (size_t p = out.find("--> "); p != std::string::npos; p = out.find("--> ", p + 1))
      if (p + 4 < out.size() && out[p + 4] >= 'A' && out[p + 4] <= 'Z') ++n;
    return n;
  }
};

TEST(StartupOptions, BlankAnswerGivesStartValues) {
  Dialogue d;
  d.o.pageWidth = 3;  // every setting starts afresh
  // The empty line accepts the options as they stand and ends the dialogue.
  d.answer("\n");
  ASSERT_TRUE(d.st.ok()) << d.st.trim();
  const auto& o = d.o;
  EXPECT_EQ(o.pageWidth, 80);
  EXPECT_EQ(o.pageLength, 58);
  EXPECT_EQ(o.decimals, 6);
  EXPECT_EQ(o.reusePivots, 1);
  EXPECT_EQ(o.iterativeRefinement, 1);
  EXPECT_EQ(o.echoAll, ' ');
  EXPECT_EQ(o.checkOnRead, "wynn");
  EXPECT_EQ(o.subintervals, 1);
  EXPECT_EQ(o.oneDimAsRows, 1);
  EXPECT_EQ(o.newPagePerCoeff, 0);
  EXPECT_EQ(o.tempBcv, 1);
  EXPECT_EQ(o.cmfInUse, 0);
  // With the start values the only arrow on the program's lines is at IZ1.
  const std::string out = d.out.str();
  EXPECT_EQ(d.all_marks(out), 1) << out;
  EXPECT_EQ(d.marks(out, "IZ1"), 1);
  EXPECT_NE(out.find("QORDA-GENERATED PROGRAM OPTIONS"), std::string::npos);
  EXPECT_NE(out.find("  --> IZ1 Ignore zero coefficients in step 1"), std::string::npos) << out;
  EXPECT_NE(out.find("    NAX Name AXS/T files"), std::string::npos);
}

// An empty shown means that only the settings are checked, and a null check means that only the
// text is. In most rows the last empty line ends the main screen.
TEST(StartupOptions, AnswersChangeTheSettings) {
  struct Case {
    std::string answers;
    std::string shown;
    std::function<bool(const kv::RunOptions&)> check;
  };
  // Codes are taken in either case, and "EAAX" still counts as EAA. A number out of range is met
  // in two ways: -3 after rqf puts REQF back to 0, while 1 after ssi is refused and asked for
  // again, so that 3 is taken. The rows starting with dto end in two empty lines, one to leave the
  // display screen and one to leave the main screen.
  const std::vector<Case> cases = {
      {"EAAX\n\n", "Echoing all activity",
       [](const kv::RunOptions& o) { return o.echoAll == 'y'; }},
      {"-eaa\n\n", "Not echoing all activity",
       [](const kv::RunOptions& o) { return o.echoAll == 'n'; }},
      {"-iz1\n\n", "Not ignoring zero coefficients in step 1",
       [](const kv::RunOptions& o) { return o.keepZerosStep1 == 1; }},
      {"rqf\n-3\n\n", "Default figures of accuracy changed",
       [](const kv::RunOptions& o) { return o.REQF == 0; }},
      {"rqf\n4\n\n", "", [](const kv::RunOptions& o) { return o.REQF == 4; }},
      {"ssi\n1\n3\n\n", "Your response must be greater than or equal to 2.",
       [](const kv::RunOptions& o) { return o.subintervals == 3; }},
      {"crf\n-crw\n\n", "Check-on-read reverts to the default checks",
       [](const kv::RunOptions& o) { return o.checkOnRead == "wynn"; }},
      {"crw\n\n", "", [](const kv::RunOptions& o) { return o.checkOnRead == "wwwn"; }},
      {"?cra\n\n", "   CRW       Check-on-read discrepancies generate warnings", nullptr},
      {"cr\n\n", "There are several options related to how check-on-read", nullptr},
      {"crx\n\n", "Invalid option code", nullptr},
      {"nir\nnrp\nm28\nnwe\n\n", "",
       [](const kv::RunOptions& o) {
         // Four codes in one dialogue, each clearing a flag of its own, show that a later choice
         // doesn't undo an earlier one.
         return o.iterativeRefinement == 0 && o.reusePivots == 0 && o.useMA48 == 0 &&
                o.warnHowWell == 0;
       }},
      {"nax\n/new/place\n\n", "Names for AXS/T files changed",
       [](const kv::RunOptions& o) {
         // The one name typed serves for both the AXS and the AXT files.
         return o.axsName.trim() == "/new/place" && o.axtName.trim() == "/new/place";
       }},
      {"dto\ndpw\n69\n70\n-dpn\nd1c\n\n\n", "Display page width changed to 70",
       [](const kv::RunOptions& o) {
         // Width 69 is refused and 70 is taken, which puts the lower limit at 70. The minus sign
         // before dpn turns a new page for each coefficient on.
         return o.pageWidth == 70 && o.newPagePerCoeff == 1 && o.oneDimAsRows == 0;
       }},
      {"dto\nddc\n11\n0\n-ddc\n\n\n",
       "Resetting number of figures after decimal point in displays to 6",
       [](const kv::RunOptions& o) { return o.decimals == 6; }},
      {"dto\ndpl\n19\n20\ndws\ntwc\n\n\n", "Display page length changed to 20",
       [](const kv::RunOptions& o) {
         // Length 19 is refused and 20 is taken. The choices made on the display screen must
         // survive the return to the main screen.
         return o.pageLength == 20 && o.displaysAllSteps == 1 && o.termWritesAllSteps == 1 &&
                o.termWriteOrder == "col";
       }},
      {"deb\n2\n7\n130\n\n", "Debug options selected", nullptr},
  };
  for (const auto& c : cases) {
    Dialogue d;
    d.answer(c.answers);
    // The status must be good even for the row with an invalid code: at the terminal a wrong
    // answer is reported and asked again.
    EXPECT_TRUE(d.st.ok()) << c.answers << d.st.trim() << d.out.str();
    if (!c.shown.empty()) {
      EXPECT_NE(d.out.str().find(c.shown), std::string::npos) << c.answers << d.out.str();
    }
    if (c.check) {
      EXPECT_TRUE(c.check(d.o)) << c.answers;
    }
  }
  Dialogue d;
  // The first number is how many debug options follow, here 2, and the next two lines name them.
  // Both flags must be 1 to give the sum of 2.
  d.answer("deb\n2\n7\n130\n\n");
  EXPECT_EQ(d.debg[7] + d.debg[130], 2);
}

TEST(StartupOptions, ScreenMarksFollowTheSettings) {
  Dialogue d;
  // The answers -dpn and nel belong to the display screen opened by dto, and the empty line after
  // them leads back to the main screen.
  d.answer("-iz1\ncpu\nnds\ndto\n-dpn\nnel\n\n/\n\n");
  ASSERT_TRUE(d.st.ok());
  const std::string out = d.out.str();
  // The main screen is printed more than once, so the search from the end picks the one drawn
  // after the changes.
  const std::string last = out.substr(out.rfind("QORDA-GENERATED PROGRAM OPTIONS"));
  EXPECT_EQ(d.marks(last, "IZ1"), 0);
  EXPECT_EQ(d.marks(last, "CPU"), 1);
  EXPECT_EQ(d.marks(last, "NDS"), 1);
  // The display screen as first shown marks only DPN.
  const std::string disp = out.substr(out.find("DISPLAY/TERMINAL/TEXT FILE OPTIONS"));
  // Cutting at the first prompt keeps the screen as it stood before -dpn was answered, which is
  // why DPN still has its arrow.
  const std::string first = disp.substr(0, disp.find("Select an option"));
  EXPECT_EQ(d.all_marks(first), 1) << first;
  EXPECT_EQ(d.marks(first, "DPN"), 1);
}

TEST(StartupOptions, RefusalsAndNonRecovery) {
  {
    Dialogue d;
    // This code ends the dialogue with an error, unlike an unknown code, which is merely asked
    // again.
    d.answer("nsc\n");
    EXPECT_EQ(d.st.trim(), "E-Options NSC/NSE no longer available");
  }
  {
    Dialogue d;
    // For the caller "rv" the code nax is not on offer. It is refused like any unknown code, and
    // the empty line then ends the dialogue normally.
    d.answer("nax\n\n", "rv");
    EXPECT_TRUE(d.st.ok());
    EXPECT_NE(d.out.str().find("Invalid option code"), std::string::npos);
    EXPECT_NE(d.out.str().find("RUNVEK OPTIONS"), std::string::npos);
    EXPECT_EQ(d.out.str().find("NAX Name AXS/T files"), std::string::npos);
  }
  {
    Dialogue d;
    // After bat the run can no longer ask again, so a wrong code that would be forgiven at the
    // terminal is now fatal.
    d.answer("bat\nxyz\n");
    EXPECT_EQ(d.st.trim(), "E-Unexpected input in non-recovery mode");
  }
  {
    Dialogue d;
    // The caller is wrong here, and the status names that and not the answer "zz".
    d.answer("zz\n", "xx");
    EXPECT_EQ(d.st.trim(), "E-Unexpected CALLER");
  }
}

TEST(StartupOptions, HelpTexts) {
  struct Case {
    std::string answers;
    const char* caller;
    std::string shown;
    std::string absent;
  };
  const std::vector<Case> cases = {
      {"?neq\n\n", "qg", "N**  Do no eq,displays,writes,assertions,updates,simulations", ""},
      {"?nas\n\n", "qg", "N**  Do no eq,displays,writes,assertions,updates,simulations", ""},
      {"?\ncpu\n\n", "qg", "Please enter help option", ""},
      {"?nax\n\n", "rv", " Either 'nax' is not an option or help is not available yet.", ""},
      {"?xyz\n\n", "qg", " Either 'xyz' is not an option or help is not available yet.", ""},
      {"??\nx\n\n", "qg", "EAA  Echo all activity", "CPU  Report CPU times"},
      {"??" + std::string(40, '\n'), "qg", "NAX  Name AXS/T files", ""},
      {"??" + std::string(40, '\n'), "rv", "NWT  Use Newton's method", "NAX  Name AXS/T files"},
  };
  for (const auto& c : cases) {
    Dialogue d;
    d.answer(c.answers, c.caller);
    EXPECT_TRUE(d.st.ok()) << c.answers << d.st.trim();
    EXPECT_NE(d.out.str().find(c.shown), std::string::npos) << c.answers << d.out.str();
    // An empty string would be found in any output, so the check for absent text is made only when
    // there is one.
    if (!c.absent.empty()) {
      EXPECT_EQ(d.out.str().find(c.absent), std::string::npos) << c.answers;
    }
  }
  Dialogue d;
  // Even asking for help on nse ends the dialogue with the error that choosing nsc gives.
  d.answer("?nse\n");
  EXPECT_EQ(d.st.trim(), "E-Options NSC/NSE no longer available");
}

// Every help text comes out as laid out: text lines (ten blanks in from the
// terminal's blank) fit the 79-character page, and a paragraph's line is
// broken only where its next word would not have fitted.
TEST(StartupOptions, HelpTextLinesAreBrokenOnlyWhereNeeded) {
  // One pass lists the help of the main screen and the other that of the display screen. The sixty
  // empty lines answer the pauses between pages.
  for (const std::string& answers :
       {"??" + std::string(60, '\n'), "dto\n??" + std::string(60, '\n')}) {
    Dialogue d;
    d.answer(answers);
    std::vector<std::string> lines;
    std::istringstream all(d.out.str());
    for (std::string l; std::getline(all, l);) lines.push_back(l);
    // Eleven blanks: the terminal's own one and the ten of the layout.
    const std::string indent(11, ' ');
    int text_lines = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      // Searching backwards from position 0 tests whether the line starts with the indent. Lines
      // holding the indent alone have no text to measure.
      if (l.rfind(indent, 0) != 0 || l.size() == indent.size()) continue;
      ++text_lines;
      // The limit is 80 and not 79 because the terminal's leading blank is part of the line.
      EXPECT_LE(l.size(), 80u) << l;
      // A line can be judged only if another text line follows it; otherwise it ends its paragraph
      // and may be short.
      if (i + 1 >= lines.size() || lines[i + 1].rfind(indent, 0) != 0) continue;
      const std::string next = lines[i + 1].substr(indent.size());
      // A further blank after the indent marks a line laid out on its own, which doesn't carry on
      // the paragraph.
      if (next.empty() || next[0] == ' ') continue;
      // A quoted statement is one word: it is never broken.
      const size_t end = next[0] == '"' ? next.find('"', 1) + 1 : next.find(' ');
      // When the next line is a single word there is no blank to find, and substr then takes the
      // rest of the line.
      const std::string word = next.substr(0, end);
      // The text width is 80 less 11, that is 69. A line with 60 characters of text followed by a
      // word of 8 gives 60 + 1 + 8 = 69, so the word would have fitted and the test fails; a word
      // of 9 gives 70 and the break was needed.
      EXPECT_GT(l.size() - indent.size() + 1 + word.size(), 69u)
          << "\"" << word << "\" would have fitted on\n"
          << l;
    }
    // Without this the test would pass on output that has no help text at all.
    EXPECT_GT(text_lines, 20) << answers;
  }
}

// A folder of its own for one test, removed with its contents at the end. Declare it before the
// Dialogue, so that it is destroyed after it.
struct TempDir {
  std::filesystem::path p;
  TempDir() { p = support::temp_folder("cmdfile_cop"); }
  ~TempDir() { std::filesystem::remove_all(p); }
};

TEST(StartupOptions, CommandFileFromTheCommandLine) {
  TempDir dir;
  const auto name = (dir.p / "run.cmf").string();
  std::ofstream(name) << "CPU = yes ;\n";
  {
    Dialogue d;
    auto& b = d.run.mod<kv::KVBAS1>();
    // The flag and the name stand for a Command file given on the command line, and must be set
    // before the dialogue starts. It then needs no answers, so the input is empty and no prompt
    // may appear.
    b.CMFCML = true;
    b.CMDFIL = name;
    d.answer("");
    ASSERT_TRUE(d.st.ok()) << d.st.trim() << d.out.str();
    EXPECT_EQ(d.o.cmfInUse, 1);
    EXPECT_EQ(d.out.str().find("Your selection >"), std::string::npos);
    EXPECT_NE(d.out.str().find("(Taking inputs from a command file.)"), std::string::npos);
    // Both start at the opposite of what is expected, so the checks fail if the calls leave them
    // alone.
    bool rec = true, cmf = false;
    kv::KVREC(d.run, rec, d.st);
    kv::KVCMDF(d.run, cmf, d.st);
    EXPECT_FALSE(rec);
    EXPECT_TRUE(cmf);
    // The reader takes the file from the unit the dialogue opened.
    kv::UnitLines lines(d.run, d.o.cmfUnit);
    kv::read_command_file(d.run, lines, d.debg, d.st);
    EXPECT_TRUE(d.st.ok());
    EXPECT_EQ(d.stored(), std::vector<std::string>{"CPU = yes ;"});
  }
  {
    Dialogue d;
    auto& b = d.run.mod<kv::KVBAS1>();
    b.CMFCML = true;
    // The folder exists but the file does not, so it is the open itself that fails.
    b.CMDFIL = (dir.p / "missing.cmf").string();
    d.answer("");
    EXPECT_EQ(d.st.trim(), "E-Unable to open Command file");
  }
}

TEST(StartupOptions, CommandFileChosenOnTheScreen) {
  TempDir dir;
  const auto name = (dir.p / "typed.cmf").string();
  std::ofstream(name) << "NDS = yes ;\n";
  Dialogue d;
  // No empty line follows the name: choosing a Command file ends the dialogue, since further input
  // comes from that file.
  d.answer("cmf\n" + name + "\n");
  ASSERT_TRUE(d.st.ok()) << d.st.trim() << d.out.str();
  EXPECT_EQ(d.o.cmfInUse, 1);
  EXPECT_NE(d.out.str().find("Command file to use"), std::string::npos);
  // The name is kept as an absolute path, whatever form was typed.
  EXPECT_EQ(d.run.mod<kv::KVBAS1>().CMDFIL.trim(), std::filesystem::absolute(name).string());
}

}  // namespace

namespace {

// The whole start-up path with -cmf: open, count, store, debug options.
TEST(StartupOptions, CommandFileStartUpPath) {
  struct Case {
    std::vector<std::string> lines;
    std::string status;
  };
  // The rows fail at different points: statements that cannot be accepted, an unclosed quote, a
  // line of 9 + 495 + 2 = 506 characters, a control character and a debug option out of range. The
  // first row is the one that must get through.
  const std::vector<Case> cases = {
      {{"debug options = 26 ;", "CPU = yes ;"}, ""},
      {{"s = 1 ;", "CPU = yes no ;"}, "E-Error in command file input"},
      {{"CPU = yes ;", "NDS = \"yes ;"}, "E-Error in command file input"},
      {{"file x = " + std::string(495, 'x') + " ;"}, "E-Line too long"},
      {{"CPU\x01 = yes ;"}, "E-Control character in Command file"},
      {{"debug options = 201 ;"}, "E-debug option too large"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto name = (dir.p / "run.cmf").string();
    {
      std::ofstream f(name);
      for (const auto& l : c.lines) f << l << "\n";
    }
    Dialogue d;
    d.run.mod<kv::KVBAS1>().CMFCML = true;
    d.run.mod<kv::KVBAS1>().CMDFIL = name;
    // One call does the whole path, so the status shows the first step that failed.
    kv::options_and_command_file(d.run, "qg", "TESTPROG", d.o, d.st);
    EXPECT_EQ(d.st.trim(), c.status) << c.lines[0].substr(0, 30) << "\n" << d.out.str();
    if (c.status.empty()) {
      // The debug statement is acted on during start-up, yet it stays in the stored list with the
      // others.
      EXPECT_EQ(d.run.mod<kv::QGDEBG>().DEBG[26], 1);
      EXPECT_EQ(d.stored(), (std::vector<std::string>{"debug options = 26 ;", "CPU = yes ;"}));
    }
  }
}

// A LOG file may not replace the Command file the run has read.
TEST(StartupOptions, LogFileCannotReplaceTheCommandFile) {
  TempDir dir;
  const auto name = (dir.p / "run.cmf").string();
  // The Command file names itself as the log file.
  std::ofstream(name) << "log file = " << name << " ;\n";
  Dialogue d;
  d.run.mod<kv::KVBAS1>().CMFCML = true;
  d.run.mod<kv::KVBAS1>().CMDFIL = name;
  kv::options_and_command_file(d.run, "qg", "TESTPROG", d.o, d.st);
  // Reading the statement is no error; the refusal comes in QGOPCF, when the log file is to be
  // opened.
  ASSERT_TRUE(d.st.ok()) << d.st.trim();
  kv::QGOPCF(d.run, "qg", d.o, d.cm(), "TESTPROG", d.st);
  EXPECT_EQ(d.st.trim(), "E-Unable to open log file");
  // The file is read back because an open for writing could have emptied it even though the run
  // then reported an error.
  std::ifstream f(name);
  std::string first;
  std::getline(f, first);
  EXPECT_EQ(first, "log file = " + name + " ;");
}

}  // namespace

namespace {

// Answers taken from a Stored-input file: the screen, its help and the
// choice of Command file work without a terminal; an invalid code ends the
// run since nothing can be asked again.
TEST(StartupOptions, AnswersFromAStoredInputFile) {
  struct Case {
    std::string answers;
    std::string status;
    std::string shown;
  };
  TempDir dir;
  const auto cmf = (dir.p / "from_sti.cmf").string();
  std::ofstream(cmf) << "CPU = yes ;\n";
  // The second row ends with the name of the Command file and needs no empty line after it. The
  // third is a code that the terminal dialogue would ask for again.
  const std::vector<Case> cases = {
      {"?cpu\ncpu\n\n", "", "CPU  Report CPU times"},
      {"eaa\ncmf\n" + cmf + "\n", "", "(Taking inputs from a command file.)"},
      {"xyz\n", "E-Unexpected input in non-recovery mode", "Invalid option code"},
  };
  for (const auto& c : cases) {
    const auto sti = (dir.p / "answers.sti").string();
    // Opening for output empties the file, so each pass holds only its own answers under the same
    // name.
    std::ofstream(sti) << c.answers;
    Dialogue d;
    d.run.mod<kv::KVBAS1>().STICML = true;
    int unit = 0, opened = 0;
    // The order matters: a unit number is obtained, the file is opened on it, and only then is the
    // unit handed over as the source of answers.
    kv::KVUNI2(d.run, "new", unit, "STIUN", d.st);
    kv::OPFLPN(d.run, unit, sti, "old", "formatted", opened, d.st);
    ASSERT_EQ(opened, 1);
    kv::KVSSTI(d.run, 'u', unit, d.st);
    // Recovery is switched off by hand here, and this is what makes the invalid code of the third
    // row fatal.
    kv::KVSREC(d.run, false, d.st);
    d.take();
    d.answer("");  // nothing on the terminal
    EXPECT_EQ(d.st.trim(), c.status) << c.answers << d.out.str();
    EXPECT_NE(d.out.str().find(c.shown), std::string::npos) << c.answers << d.out.str();
    // The echo choice was made before cmf, and must still hold once input moves to the Command
    // file.
    if (c.answers.rfind("eaa", 0) == 0) {
      EXPECT_EQ(d.o.cmfInUse, 1);
      EXPECT_EQ(d.o.echoAll, 'y');
    }
  }
}

}  // namespace

namespace {

// The current folder while it lives.
struct Cwd {
  // Members are initialised before the constructor's body runs, so this holds the folder that was
  // current before the change.
  std::filesystem::path here = std::filesystem::current_path();
  explicit Cwd(const std::filesystem::path& p) { std::filesystem::current_path(p); }
  ~Cwd() { std::filesystem::current_path(here); }
};

// LOG chosen on the screen, then CMF: the [B]/[L] question comes before the
// Command file is asked for, and "l" sends output to the LOG file only.
TEST(StartupOptions, LogChoiceBeforeTheCommandFile) {
  TempDir dir;
  // Declared after dir, so it is destroyed first: the old folder is current again before the
  // temporary one is removed.
  const Cwd cwd(dir.p);  // the temporary log goes here
  const auto cmf = (dir.p / "c.cmf").string();
  std::ofstream(cmf) << "CPU = yes ;\n";
  {
    Dialogue d;
    // The temporary log is opened ahead of the dialogue, in which the LOG file is then chosen.
    kv::KVTLOG(d.run, "TESTPROG", d.st);
    ASSERT_TRUE(d.st.ok()) << d.st.trim();
    // The "l" stands between cmf and the file name because that is where the question is asked. In
    // any other order it would be taken as the name of the Command file.
    d.answer("log\n" + (dir.p / "out.log").string() + "\ncmf\nl\n" + cmf + "\n");
    EXPECT_TRUE(d.st.ok()) << d.st.trim() << d.out.str();
    const std::string out = d.out.str();
    const auto q = out.find("Do you want output to go both to the terminal");
    ASSERT_NE(q, std::string::npos) << out;
    // The place of the question in the output must come before the request for the file name.
    EXPECT_LT(q, out.find("Command file to use"));
    char mode = '?';
    int unit = 0;
    kv::KVLOG(d.run, mode, unit, d.st);
    EXPECT_EQ(mode, 'l');
    EXPECT_EQ(d.o.cmfInUse, 1);
  }
}

// A disk that is full as the run starts: the first write of the temporary
// log fails, no further name is tried, and the line before the failure
// names the folder and the reason.
TEST(StartupOptions, AFullDiskAtTheStartIsSaidOnce) {
  TempDir dir;
  const Cwd cwd(dir.p);
  Dialogue d;
  // A reference, so that replacing its functions changes the calls this run's file layer makes.
  kv::FlSys& sys = d.run.mod<kv::KVFLAY>().sys;
  // Keeps the real functions, copied before they are replaced, together with the count. The
  // replacements are plain function pointers and can't capture, so they reach this through ctx.
  struct Full {
    kv::FlSys real;
    int made = 0;  // files made
  } full{sys};
  sys.ctx = &full;
  sys.open = [](void* c, const char* name, int flags, int mode) {
    Full& f = *static_cast<Full*>(c);
    // O_TMPFILE is made of several bits, one of them shared with O_DIRECTORY, so the whole mask
    // has to match. Opening a plain folder is thus not counted as making a file.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) ++f.made;
    // The real open gets its own context back, not the one put in its place here.
    return f.real.open(f.real.ctx, name, flags, mode);
  };
  // Opening works and writing fails, as on a full disk. Both ways of writing are replaced, so the
  // test doesn't depend on which one the log uses.
  sys.pwrite = [](void*, int, const void*, size_t, int64_t) -> long {
    errno = ENOSPC;
    return -1;
  };
  sys.pwritev = [](void*, int, const struct ::iovec*, int, int64_t) -> long {
    errno = ENOSPC;
    return -1;
  };
  kv::KVTLOG(d.run, "TESTPROG", d.st);
  // Put back before the checks, since full is destroyed before the Dialogue and ctx would
  // otherwise point to an object that is gone.
  sys = full.real;
  EXPECT_EQ(d.st.trim(), "E-Unable to open temporary log file");
  // A second file would mean that another name was tried, which cannot help when the disk is full.
  EXPECT_EQ(full.made, 1);
  const std::string out = d.out.str();
  const size_t at = out.find("(No file can be made in the folder '" + dir.p.string() + "':");
  EXPECT_NE(at, std::string::npos) << out;
  // The search starts at the folder message, so the reason has to come after it.
  EXPECT_NE(out.find("No space left on device.)", at), std::string::npos) << out;
}

}  // namespace
