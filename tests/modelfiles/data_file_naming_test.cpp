// Naming the logical data files from the Command file, the model and the
// terminal; opening the originals once and creating the new files.
#include "modelfiles_fixture.hpp"

using kv::Status;
using mftest::FileDef;
using mftest::ModelFiles;

namespace {

// Tests of the start-up call that gives logical files their actual names. Each sets up the file
// table and the source of the names, makes the call, then looks at names, status letters, terminal
// text, Report file or folder.
class Naming : public ModelFiles {
 protected:
  // Runs the call with the default switches. The results looked at are in the tables of run, so r
  // can be dropped; tests that change a switch build their own.
  void oadf(Status& st) {
    kv::DataFileRun r;
    kv::QGOADF(run, r, mftest::kIdLine, st);
  }
  // Builds the Report line expected for file n in set columns, counted from 0: kind at 14, use at
  // 19, logical name at 27, trailing blanks taken off.
  std::string lfile(int n, const std::string& kind, const std::string& use,
                    const std::string& lname) {
    std::string l = "Lfile " + std::to_string(n) + " =";
    // The padding must come first: replace throws when its start lies past the end, and "Lfile 1
    // =" is just 9 characters long.
    l.resize(45, ' ');
    l.replace(14, kind.size(), kind);
    l.replace(19, use.size(), use);
    // 27 + 18 = 45, so a longer name ends where the line ends. Cutting the count and the text
    // alike keeps that length.
    l.replace(27, std::min<size_t>(lname.size(), 18), lname.substr(0, 18));
    return std::string(l.substr(0, l.find_last_not_of(' ') + 1));
  }
};

}  // namespace

// <cmf> stands for the Command file's name without its suffix: run1.CMF gives run1-base.har and
// run1-out.har. The suffix is accepted in upper case.
TEST_F(Naming, CommandFileRootNamesTheFilesAndTheReportListsThem) {
  files({{"basedata", "old", 'h'}, {"results", "new", 'h'}, {"listing", "new", 't'}});
  ha_file("run1-base.har");
  command_file("run1.CMF", {"file basedata = <cmf>-base.har ;", "file results = <cmf>-out.har ;",
                            "file listing = list.txt ;"});
  // Has to be open before the call, which writes its lines into it.
  report_file();
  Status st;
  oadf(st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_EQ(afn(1, 1), "run1-base.har");
  EXPECT_EQ(afn(2, 1), "run1-out.har");
  // The original was opened and closed again; the new files hold only
  // their creation information.
  EXPECT_EQ(tab().AFS(1, 1), 'k');
  // 'd' marks a new file that has been created, against 'k' for the original that was opened and
  // closed.
  EXPECT_EQ(tab().AFS(2, 1), 'd');
  EXPECT_EQ(tab().AFS(3, 1), 'd');
  // 0 means that no logical file is left open for reading, and the next line says the same for
  // writing.
  EXPECT_EQ(state().LFNORD, 0);
  EXPECT_EQ(state().LFNOWR, 0);
  // A header-array file keeps its creation information in two headers, a text file in a line
  // starting with "!". The fixture's fixed clock makes the time in that line exact.
  EXPECT_EQ(headers("run1-out.har"), (std::vector<std::string>{"XXCR", "XXCD"}));
  EXPECT_TRUE(has(read("list.txt"), "! This file was created at 09:07:03 on 05-MAR-2024"));
  const std::string o = take();
  EXPECT_TRUE(has(o, "(Data file with logical name 'basedata')")) << o;
  EXPECT_TRUE(has(o, "(Data file with logical name 'listing')")) << o;
  // Each file gives two lines, in table order, and the count ends the list. The original appears
  // as the Command file names it, the new files with their folder.
  EXPECT_EQ(report(), lfile(1, "HA", "input", "basedata") + "\n" + "File 1 = run1-base.har\n" +
                          lfile(2, "HA", "output", "results") + "\n" + "File 2 = " + dir +
                          "/run1-out.har\n" + lfile(3, "text", "output", "listing") + "\n" +
                          "File 3 = " + dir + "/list.txt\n" + "Number of IOU files = 3\n");
}

// The name has 20 characters and the Report has room for 18, so the last two are missing there.
TEST_F(Naming, LongLogicalNamesAreCutInTheReport) {
  files({{"averyveryverylonglog", "new", 'h'}});
  command_file("r.cmf", {"file averyveryverylonglog = o.har ;"});
  report_file();
  state().NIOU = 1;  // a Display file came first
  Status st;
  oadf(st);
  ASSERT_TRUE(st.blank()) << st.trim();
  const std::string rep = report();
  EXPECT_EQ(rep.substr(0, rep.find('\n')), "Lfile 2 =     HA   output  averyveryverylongl");
}

// Bad "file" statements and names: the system's message and status, and not
// one file created.
TEST_F(Naming, RefusedNamesCreateNothing) {
  // One refusal: cmf and lines make the Command file, status is the whole status text and message
  // a piece of the terminal output.
  struct Case {
    std::string cmf;
    std::vector<std::string> lines;
    std::string status;
    std::string message;
  };
  // BASEDATA counts as a second basedata, so logical names match without regard to case. The two
  // cases with an empty name for results have the same input and look for two pieces of its
  // output.
  const std::vector<Case> cases = {
      {"run1.txt",
       {"file basedata = <cmf>-base.har ;", "file results = r.har ;"},
       "E-<cmf> replacement not allowed here",
       "Command file since its name does not end with \".cmf\""},
      {"a.cmf",
       {"file basedata = b.har ;", "file results = r.har ;", "file BASEDATA = c.har ;"},
       "E-Original file name specified twice",
       "Name of original version of file 'basedata'"},
      {"a.cmf",
       {"file basedata = b.har ;", "file nosuch = r.har ;"},
       "E-Unknown logical file name",
       "Unknown logical file name 'nosuch'."},
      {"a.cmf",
       {"file basedata = b.har ;", "file results =  ;"},
       "E-Error in command file input",
       "Semantic error in Command file statement number"},
      {"a.cmf",
       {"file basedata = b.har ;", "file results =  ;"},
       "E-Error in command file input",
       "Expected word after \"file results =\"."},
      {"a.cmf",
       {"file basedata = b.har ;"},
       "E-One data file not named",
       "\"file results = <file_name> ;\""},
      {"a.cmf",
       {"file basedata = missing.har ;", "file results = r.har ;"},
       "E-File not opened",
       "UNABLE TO OPEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Clears the tables and changes to a new folder, so it has to come before the case is set up.
    reset();
    files({{"basedata", "old", 'h'}, {"results", "new", 'h'}});
    ha_file("b.har");
    command_file(c.cmf, c.lines);
    // Taken after b.har is made and before the call, so a difference at the end would be the
    // call's own doing.
    const auto before = folder();
    Status st;
    oadf(st);
    EXPECT_EQ(st.trim(), c.status);
    const std::string o = take();
    EXPECT_TRUE(has(o, c.message)) << o;
    EXPECT_TRUE(has(o, "(ERROR RETURN FROM ROUTINE: QGOADF)")) << o;
    EXPECT_EQ(folder(), before);
  }
}

// A new file that would be created under the name of an original read
// later in the loop: refused before anything is created, the original
// untouched. The same holds for names that differ only in their spelling of
// the path, the absolute one among them.
TEST_F(Naming, NewFileNeverReplacesAnOriginal) {
  for (const std::string spelling :
       {"shared.har", "./shared.har", "sub/../shared.har", "<folder>/shared.har"}) {
    SCOPED_TRACE(spelling);
    reset();
    // "<folder>" has 8 characters, so substr(8) leaves "/shared.har" to go behind the scratch
    // folder's path.
    const std::string alias =
        spelling.starts_with("<folder>") ? dir + spelling.substr(8) : spelling;
    // The new file is entry 1 and the original entry 2. A check made while opening them one by one
    // would come too late for the original.
    files({{"results", "new", 'h'}, {"basedata", "old", 'h'}});
    ha_file("shared.har");
    // The folder must exist for sub/../shared.har to lead to the file, as the path is followed
    // through it.
    std::filesystem::create_directory("sub");
    const std::string before = read("shared.har");
    command_file("a.cmf", {"file results = " + alias + " ;", "file basedata = shared.har ;"});
    Status st;
    oadf(st);
    EXPECT_EQ(st.trim(), "E-File name conflict");
    const std::string o = take();
    EXPECT_TRUE(has(o, "logical names 'basedata' and 'results'.")) << o;
    EXPECT_TRUE(has(o, "an existing file and the other for a new file.")) << o;
    // Compares contents, because a file created anew under this name would exist just the same.
    EXPECT_EQ(read("shared.har"), before);
  }
}

TEST_F(Naming, NamesDifferingInCaseAreDifferentFiles) {
  // File names are case-sensitive here (the installation parameter says so).
  files({{"basedata", "old", 'h'}, {"results", "new", 'h'}, {"more", "new", 'h'}});
  ha_file("data.har");
  command_file("a.cmf", {"file basedata = data.har ;", "file results = DATA.har ;",
                         "file more = DATA.har ;"});  // two new files may share a name
  Status st;
  oadf(st);
  EXPECT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_TRUE(exists("DATA.har"));
  // Said once, naming both.
  const std::string o = take();
  const std::string said = "New files with logical names 'results'";
  EXPECT_TRUE(has(o, said)) << o;
  EXPECT_TRUE(has(o, "and 'more' are given one name: that one file holds both.")) << o;
  // The first and the last place of the text agree when it occurs once; that it occurs at all was
  // checked above.
  EXPECT_EQ(o.find(said), o.rfind(said)) << o;
}

// Each entry passes over its name in the Command file for a reason of its own: the model fixes the
// first, the second is to hold updated values, and the third is new while DOWR is 0.
TEST_F(Naming, FixedNamesHoldingOnlyUpdatesAndWrites) {
  files({{"basedata", "old", 'h', 'a', "fixed.har"}, {"upd", "wuv", 'h'}, {"results", "new", 'h'}});
  // other.har is not made, so using the Command file's name would fail at the opening as well.
  ha_file("fixed.har");
  command_file("a.cmf",
               {"file basedata = other.har ;", "file upd = u.har ;", "file results = r.har ;"});
  Status st;
  kv::DataFileRun r;
  r.DOWR = 0;  // no WRITEs: new files are neither named nor created
  kv::QGOADF(run, r, mftest::kIdLine, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_EQ(afn(1, 1), "fixed.har");  // the model's name wins
  EXPECT_EQ(afn(2, 1), "");
  EXPECT_EQ(tab().AFS(3, 1), 'n');
  EXPECT_FALSE(exists("r.har"));
  const std::string o = take();
  EXPECT_TRUE(has(o, "%% For information only. Logical file 'upd' is only to hold updated")) << o;
  EXPECT_TRUE(has(o, "\"file upd = ... ;\"\n  is not needed in your Command file.")) << o;
}

// missing.har does not exist, and opening it would end in a status. The blank status shows that
// USOEBC = 1 passes the file over; the Report still gets its count, 0.
TEST_F(Naming, ExistingEquationsFilesNameNoDataFile) {
  files({{"basedata", "old", 'h'}});
  command_file("a.cmf", {"file basedata = missing.har ;"});
  report_file();
  Status st;
  kv::DataFileRun r;
  r.USOEBC = 1;
  kv::QGOADF(run, r, mftest::kIdLine, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(afn(1, 1), "");
  EXPECT_EQ(report(), "Number of IOU files = 0\n");
}

TEST_F(Naming, PathsWithBlanksDotsAndAbsoluteNames) {
  files({{"basedata", "old", 'h'}, {"results", "new", 'h'}, {"more", "new", 'h'}});
  std::filesystem::create_directory("my dir");
  std::filesystem::create_directory("sub");
  ha_file("my dir/base data.har");
  // The file's own name has 204 characters, long but within the 255 that common Linux file systems
  // allow for one name.
  const std::string longname = dir + "/" + std::string(200, 'n') + ".har";
  command_file("a.cmf", {"file basedata = \"my dir/base data.har\" ;",
                         "file results = sub/../out.har ;", "file more = " + longname + " ;"});
  Status st;
  oadf(st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_EQ(afn(1, 1), "my dir/base data.har");
  EXPECT_TRUE(exists("out.har"));
  EXPECT_TRUE(exists(longname));
}

TEST_F(Naming, TerminalAnswersNameTheFilesAndABlankMakesTheTerminal) {
  files({{"basedata", "old", 'h'}, {"typed", "old", 't'}, {"results", "new", 'h'}});
  no_command_file();
  ha_file("b.har");
  report_file();
  // One line for each file in table order: b.har for file 1, an empty line for file 2, r.har for
  // file 3.
  answers("b.har\n\nr.har\n");
  Status st;
  oadf(st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_EQ(afn(1, 1), "b.har");
  EXPECT_EQ(afn(2, 1), "");  // the terminal: no name, no status, no Report line
  EXPECT_EQ(tab().AFS(2, 1), 'n');
  EXPECT_EQ(tab().AFS(3, 1), 'd');
  const std::string o = take();
  // The rule is as long as the heading.
  EXPECT_TRUE(
      has(o, " ORIGINAL DATA FILE WITH LOGICAL NAME 'basedata'\n  " + std::string(47, '-') + "\n"))
      << o;
  // ORIGINAL is five letters longer than NEW and basedata one longer than results, hence 47 dashes
  // above and 41 here.
  EXPECT_TRUE(
      has(o, " NEW DATA FILE WITH LOGICAL NAME 'results'\n  " + std::string(41, '-') + "\n"))
      << o;
  EXPECT_TRUE(has(o, "enter a carriage-return to make this the terminal.")) << o;
  const std::string rep = report();
  EXPECT_TRUE(has(rep, "File 1 = " + dir + "/b.har\n")) << rep;
  EXPECT_FALSE(has(rep, "typed")) << rep;
  // The terminal is not counted, so three logical files give 2.
  EXPECT_TRUE(has(rep, "Number of IOU files = 2\n")) << rep;
}

// QGNTDS compares the Display file's name with those the call has put in the table, so oadf has to
// run first.
TEST_F(Naming, DisplayFileMustDifferFromEveryDataFile) {
  files({{"basedata", "old", 'h'}, {"results", "new", 'h'}});
  ha_file("b.har");
  command_file("a.cmf", {"file basedata = b.har ;", "file results = r.har ;"});
  Status st;
  oadf(st);
  ASSERT_TRUE(st.blank()) << st.trim();
  // Drops the text printed so far, so that the searches below see what QGNTDS prints.
  take();
  kv::QGNTDS(run, true, "x.dis", 5, st);
  EXPECT_TRUE(st.blank());
  kv::QGNTDS(run, false, "r.har", 5, st);  // no Display file: nothing to check
  EXPECT_TRUE(st.blank());
  // The same name as in the call before; the flag for a Display file alone makes the difference.
  kv::QGNTDS(run, true, "r.har", 5, st);
  EXPECT_EQ(st.trim(), "E-Display file is same as for another file");
  const std::string o = take();
  EXPECT_TRUE(has(o, "%% The name of the output file with logical name 'results'")) << o;
  EXPECT_TRUE(has(o, "must be different from the name 'r.har' of the Display file.")) << o;
}

TEST_F(Naming, NewGamsFileStartsWithItsPreamble) {
  files({{"gamsout", "new", 'g'}});
  command_file("a.cmf", {"file gamsout = out.gms ;"});
  Status st;
  oadf(st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  const std::string g = read("out.gms");
  // With position 0, rfind looks at the start of the text and nowhere else, so this checks the
  // first line.
  EXPECT_EQ(g.rfind("*\n", 0), 0u) << g;
  // "$eolcom !" makes "!" start a comment, so it has to stand before the line that uses it.
  // Without it find gives npos, the largest value, and the comparison fails.
  EXPECT_LT(g.find("$eolcom !"), g.find("! This file was created")) << g;
}
