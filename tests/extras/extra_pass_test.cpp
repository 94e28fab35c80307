// The intake of extra statements: their counts, the pass over a Command
// file (faults reported one by one, then the stop), its scratch files, the
// post-simulation part, and the conditions that hold only for extra
// statements.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "frame/program_state.hpp"
#include "frame/warning_counter.hpp"
#include "modelfiles/run_files.hpp"
#include "pass_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

using xtest::rec;
using xtest::tag;

std::string slurp(const std::string& path) { return support::read_file(path); }
// Matches may overlap, because each search starts one character after the previous hit: "aa" is
// found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t k = text.find(what); k != std::string::npos; k = text.find(what, k + 1)) ++n;
  return n;
}

// ---- counts ----------------------------------------------------------------

class Counts : public xtest::Pass {};

// The counts come from the statement texts alone, before any pass. The cases cover what could
// mislead such a count: an operator in upper case (UNIONX), a "-" inside F's label that must not
// count as a difference, and a LOG statement that adds to no count.
TEST_F(Counts, ByKindWithTheSetsAndSubsetsImplied) {
  store({
      "xfile (new) f1;",
      "xset A (a1, a2);",
      "xset B = COM - COM2;",
      "xset C = COM2 union REG;",
      "xset C2 = COM2 UNIONX REG;",
      "xset E = COM2 + REG;",
      "xset F # a-b label # = COM2 intersect REG;",
      "xsubset COM2 is subset of COM;",
      "xwrite V to file OUT header \"V1\";",
      "xwrite (ALL,c,COM) W(c, \"mfg\") to terminal;",
      "xdisplay V(\"food\");",
      "xtransfer unread from file BASE to file OUT;",
      "xpostsim (begin);",
      "log file = x.log;",
  });
  kv::ExtraCounts x;
  kv::QGCEXS(run, true, x, st);
  ASSERT_FALSE(st.error());
  // The three quoted texts are "V1", "mfg" and "food". "V1" is a header and not an element, yet it
  // is counted too, so NEXST and NEXSS are upper limits for what the pass may add.
  EXPECT_EQ(x.NEXFL, 1);
  // Six sets, and at most one set for each of the three quoted texts.
  EXPECT_EQ(x.NEXST, 6 + 3);
  // One for the difference, two each for the four unions and
  // intersections, one for the SUBSET statement, three for the quoted texts.
  EXPECT_EQ(x.NEXSS, 1 + 2 * 4 + 1 + 3);
  // The terms of the NEXIG sum below are files 1, sets 9, subsets 13, writes 2, displays 1,
  // transfers 1 and postsim statements 1, which makes 28. An implied set or subset is an action of
  // its own, so a change to NEXST or NEXSS changes this total as well.
  EXPECT_EQ(x.NEXWR, 2);
  EXPECT_EQ(x.NEXDS, 1);
  EXPECT_EQ(x.NEXTR, 1);
  // Every action, the one of xpostsim too.
  EXPECT_EQ(x.NEXIG, 1 + 9 + 13 + 2 + 1 + 1 + 1);
  EXPECT_EQ(take(), "");
}

// The flag decides, not the stored text: an XFILE statement is there to be counted, but with false
// each count must come back as zero. NEXFL starts at 5 to show that the counts are reset and not
// merely left alone.
TEST_F(Counts, NoneWithoutACommandFile) {
  store({"xfile (new) f1;"});
  kv::ExtraCounts x;
  x.NEXFL = 5;
  kv::QGCEXS(run, false, x, st);
  EXPECT_EQ(x.NEXFL + x.NEXST + x.NEXSS + x.NEXWR + x.NEXDS + x.NEXTR + x.NEXIG, 0);
}

// NEXIG is 4 here: one file, one set and the two subsets that a union implies.
TEST_F(Counts, DebugFlagPrintsThem) {
  store({"xfile (new) f1;", "xset C = COM2 union REG;"});
  run.mod<kv::QGDEBG>().DEBG[81] = 1;
  kv::ExtraCounts x;
  kv::QGCEXS(run, true, x, st);
  EXPECT_EQ(take(), "  NEXFL=1, NEXIG=4\n  NEXST=1, NEXSS=2\n  NEXWR=0, NEXDS=0\n  NEXTR=0\n");
}

// ---- the pass ------------------------------------------------------------------

class ExtraPass : public xtest::Pass {
 protected:
  // The pass run from the test's folder, where temporary names are made;
  // the name of the EXS file it opened.
  std::string pass_here(const std::vector<std::string>& stmts) {
    // The working directory belongs to the whole process, so it is put back before returning;
    // otherwise later tests that use relative paths would run in this test's folder.
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    pass(stmts);
    const std::string name = kv::fl_name(run, exsun());
    std::filesystem::current_path(back);
    return name;
  }
};

// Statement numbers count the ordinary statements too: the LOG statement is number 2, so the
// faulty XSET is reported as 3 although it is only the second extra statement. The pass goes on
// after a fault, and the stop comes once, at the end.
TEST_F(ExtraPass, ReportsEveryFaultyStatementThenStopsWithNothingRecorded) {
  pass({"xwrite V to file NOFILE;", "log file = x.log;", "xset ;", "xdisplay V;"});
  EXPECT_EQ(st.trim(), "E-Errors found in \"extra\" statements on Command file");
  const std::string out = take();
  EXPECT_NE(out.find("error in Command file statement number 1"), std::string::npos) << out;
  EXPECT_NE(out.find("error in Command file statement number 3"), std::string::npos) << out;
  EXPECT_EQ(count(out, "error in Command file statement number"), 2u);
  // (The terminal puts a blank before every line.)
  const std::string end =
      "  \n  %% Stopping because errors have been found in\n"
      "   the \"extra\" QORDA-like statements on the Command file.\n"
      "  \n   (ERROR RETURN FROM ROUTINE: QGPEND)\n"
      "   (E-Errors found in \"extra\" statements on Command file)\n"
      "   (ERROR RETURN FROM ROUTINE: QGPEAC)\n";
  // This must be an ASSERT: with a shorter output the unsigned subtraction in the next line would
  // wrap round and substr would throw.
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
  // The sound DISPLAY after the faults is checked but not recorded.
  EXPECT_TRUE(exs().empty());
  // With a fault anywhere the pass reports that there are no records to carry out, and the INF
  // scratch file is gone on this path too.
  EXPECT_FALSE(records);
  EXPECT_FALSE(std::filesystem::exists(dir + "/run.inx"));
}

// Both statements end before their parentheses are closed. Each must count as a user's fault,
// giving the usual stop, and must not set off the internal error report.
TEST_F(ExtraPass, AStatementCutShortByItsFaultIsNoInternalFault) {
  pass({"xwrite V(c+;", "xset s (a, b;"});
  EXPECT_EQ(st.trim(), "E-Errors found in \"extra\" statements on Command file");
  EXPECT_EQ(take().find("A fatal error"), std::string::npos);
}

TEST_F(ExtraPass, ScratchFilesTakeTheCommandFileRootAndAreDeletedAtTheEnd) {
  pass({"xdisplay V;"});
  ASSERT_FALSE(st.error()) << take();
  EXPECT_TRUE(records);
  // The INF file is gone after the pass; the EXS file stays for the loop
  // until the end of the run.
  EXPECT_FALSE(std::filesystem::exists(dir + "/run.inx"));
  // The EXS file outlives the pass because its records are still to be read. It is open and marked
  // temporary until the QGCMF call below, which must remove the file and clear EXSOPEN.
  ASSERT_TRUE(std::filesystem::exists(dir + "/run.exs"));
  ASSERT_TRUE(run.mod<kv::QGRUNF>().EXSOPEN);
  EXPECT_TRUE(kv::fl_unit(run, exsun())->temporary);
  kv::QGCMF(run, kv::RunFileModel{}, st);
  EXPECT_FALSE(st.error()) << take();
  EXPECT_FALSE(std::filesystem::exists(dir + "/run.exs"));
  EXPECT_FALSE(run.mod<kv::QGRUNF>().EXSOPEN);
}

// Both root names are taken beforehand, so the pass has to choose other names. The contents are
// compared as well, since a file opened for writing and then left would still exist.
TEST_F(ExtraPass, AUsersFilesOfThoseNamesAreNeverTouched) {
  for (const char* n : {"/run.exs", "/run.inx"}) std::ofstream(dir + n) << "mine";
  const std::string name = pass_here({"xdisplay V;"});
  ASSERT_FALSE(st.error()) << take();
  EXPECT_EQ(slurp(dir + "/run.exs"), "mine");
  EXPECT_EQ(slurp(dir + "/run.inx"), "mine");
  EXPECT_EQ(std::filesystem::path(name).extension(), ".exs");
  EXPECT_NE(std::filesystem::path(name).filename(), "run.exs");
  // A DISPLAY of a whole coefficient leaves three records, "3t", the "ds" record and the data
  // record; the fourth is the end record "dn".
  EXPECT_EQ(exs().size(), 3u + 1u);
}

// With no .cmf ending there is no root to build on, so the name is made in the current folder.
// That is why the pass runs through pass_here and the parent path is compared with dir.
TEST_F(ExtraPass, ACommandFileNotEndingInCmfGetsTemporaryNames) {
  run.mod<kv::KVBAS1>().CMDFIL = dir + "/run.txt";
  const std::string name = pass_here({"xdisplay V;"});
  ASSERT_FALSE(st.error()) << take();
  EXPECT_EQ(std::filesystem::path(name).parent_path(), std::filesystem::path(dir));
  EXPECT_EQ(std::filesystem::path(name).extension(), ".exs");
}

// File and postsim statements are still entered as actions ("fl", then "ps" twice), but they need
// nothing on the EXS file, so not even the end record is written. The model has six files, so f1
// becomes number 7.
TEST_F(ExtraPass, OnlyFilesWriteNoRecordAtAll) {
  pass({"xfile (new) f1;", "xpostsim (begin);", "xpostsim (end);"});
  ASSERT_FALSE(st.error()) << take();
  EXPECT_FALSE(records);
  EXPECT_TRUE(exs().empty());
  EXPECT_EQ(numfl, 7);
  EXPECT_EQ(r5().FLSM(7), 1);
  EXPECT_EQ(r5().FLUDST(7), 'n');
  EXPECT_EQ(r5().NUMIG, 3);
  EXPECT_EQ(r5().IGTP(1), "fl");
  EXPECT_EQ(r5().IGTP(3), "ps");
}

// The 0 stands for a program that takes no extra statements. Ordinary statements must still pass,
// so the first call succeeds; the second is refused because of its XDISPLAY.
TEST_F(ExtraPass, AProgramWithoutExtraStatementsRefusesTheFirst) {
  pass({"log file = x.log;"}, 0);
  EXPECT_FALSE(st.error());
  pass({"log file = x.log;", "xdisplay V;"}, 0);
  EXPECT_EQ(st.trim(), "E-Extra statements not allowed");
  const std::string out = take();
  EXPECT_NE(out.find("  \n  Cannot have \"extra\" statements here.\n"
                     "  \n  (These can only be allowed if you rerun QORDA\n"
                     "   without selecting option NXS at the Code stage.)\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(std::filesystem::exists(dir + "/run.inx"));
}

// ---- the post-simulation part ------------------------------------------------------

struct Postsim {
  const char* name;  // the case's name in the test's
  std::vector<std::string> stmts;
  char part;        // the state after them
  // An empty message also means that the statements must succeed; SwitchThePart chooses its checks
  // by it.
  const char* msg;  // the message of a faulty statement, or ""
};
// A failing case shows its name.
void PrintTo(const Postsim& p, std::ostream* os) { *os << p.name; }
class PostsimStates : public xtest::Pass, public ::testing::WithParamInterface<Postsim> {};

TEST_P(PostsimStates, SwitchThePart) {
  pass(GetParam().stmts);
  // The state is checked for faulty statements too, since a fault does not always leave it
  // unchanged.
  EXPECT_EQ(run.mod<kv::QBSFLG>().PostsimPart, GetParam().part);
  const std::string out = take();
  if (*GetParam().msg == 0) {
    EXPECT_FALSE(st.error()) << out;
  } else {
    EXPECT_TRUE(st.error());
    EXPECT_NE(out.find("error in Command file statement number"), std::string::npos);
    EXPECT_NE(out.find(GetParam().msg), std::string::npos) << out;
  }
}

// The word inside the parenthesis takes effect as soon as it is recognised. "(begin;" and "(begin)
// x;" are therefore faults that still leave 'y', while a fault at or before the word leaves 'n'. A
// repeated BEGIN and an END without a BEGIN are both accepted.
INSTANTIATE_TEST_SUITE_P(
    Extras, PostsimStates,
    ::testing::Values(
        Postsim{"Begin", {"xpostsim (begin);"}, 'y', ""},
        Postsim{"BeginTwiceAnyCase", {"xpostsim (BEGIN);", "xpostsim (Begin);"}, 'y', ""},
        Postsim{"BeginThenEnd", {"xpostsim (begin);", "xpostsim (end);"}, 'n', ""},
        Postsim{"EndAlone", {"xpostsim (end);"}, 'n', ""},
        Postsim{"NoParenthesis", {"xpostsim begin;"}, 'n', "\n  Expected '('.\n"},
        Postsim{"NeitherBeginNorEnd",
                {"xpostsim (start);"},
                'n',
                "\n  Expected \"BEGIN\" or \"END\".\n"},
        Postsim{"UnclosedParenthesis", {"xpostsim (begin;"}, 'y', "\n  Expected ')'.\n"},
        Postsim{"TextAfterTheParenthesis", {"xpostsim (begin) x;"}, 'y', "\n  Expected ';'.\n"}),
    [](const ::testing::TestParamInfo<Postsim>& i) { return std::string(i.param.name); });

// A statement gets the flag either from standing inside the block or from its own POSTSIM
// qualifier. The six actions are begin, set, display, end, qualified display and plain display, so
// actions 1 and 4 are the postsim statements themselves and are left out of the flags.
TEST_F(ExtraPass, PostSimulationStatementsCarryTheirFlag) {
  pass({"xpostsim (begin);", "xset S8 (a, b);", "xdisplay V;", "xpostsim (end);",
        "xdisplay (POSTSIM) V;", "xdisplay V;"});
  ASSERT_FALSE(st.error()) << take();
  auto& t = r5();
  ASSERT_EQ(t.NUMIG, 6);
  const std::string flags = {t.IGPOSTSIM(2), t.IGPOSTSIM(3), t.IGPOSTSIM(5), t.IGPOSTSIM(6)};
  EXPECT_EQ(flags, "yyyn");
  EXPECT_EQ(t.STPOSTSIM(8), 'y');
  const auto v = exs();
  ASSERT_EQ(v.size(), 2u + 3u * 3u + 1u);
  EXPECT_EQ(v[1].back(), 'y');  // the set record's last field
  // The post-simulation field of each data record, 22nd field.
  auto post = [](const std::string& data) { return data[data.size() - 6]; };
  // The set takes records 0 and 1 and each display three more, so the data records are 4, 7 and
  // 10. The flag is sixth from the end because a 4-byte integer and one character follow it.
  EXPECT_EQ(post(v[4]), 'y');
  EXPECT_EQ(post(v[7]), 'y');
  EXPECT_EQ(post(v[10]), 'n');
}

// ---- conditions of extra statements ---------------------------------------------------

TEST_F(ExtraPass, TransferToAnUpdatedFileNeedsAFileTheModelUpdates) {
  pass({"xtransfer \"xt01\" from file BASE to updated file;"});
  EXPECT_TRUE(st.error());
  const std::string out = take();
  EXPECT_NE(out.find(" %% Semantic problem. Nothing on file 'BASE' is being\n"
                     "    updated, so updated version of this file is  .\n"
                     "   Hence transferring to updated version is not allowed.\n"),
            std::string::npos)
      << out;
}

// FLUDST is set by hand to make BASE a file that the model updates. The record then holds -1 as
// its target, where a transfer to another file holds that file's number.
TEST_F(ExtraPass, TransferToTheUpdatedVersionOfAnUpdatedFile) {
  r5().FLUDST(1) = 'y';
  pass({"xtransfer \"xt01\" from file BASE to updated file;"});
  ASSERT_FALSE(st.error()) << take();
  const std::vector<std::string> want = {tag("tr"), rec().t("xt01", 4).i(1).i(-1).c('n').s,
                                         tag("dn")};
  EXPECT_EQ(exs(), want);
}

// A file declared by an extra statement is refused even when it is an old one, with the same
// message as a model file that is not updated.
TEST_F(ExtraPass, AnExtraFileIsNeverUpdated) {
  pass({"xfile (old) ex1;", "xtransfer \"h\" from file ex1 to updated file;"});
  EXPECT_TRUE(st.error());
  EXPECT_NE(take().find("Nothing on file 'ex1' is being"), std::string::npos);
}

TEST_F(ExtraPass, SetsFromCoefficientsNeedTheirValues) {
  // NINT gives the last element of an intertemporal set. Extra sets are
  // formed on the preliminary pass, where only READs have given values.
  struct Case {
    // The value put in CSAS: as the messages show, 'n' means that no values are assigned, 's' some
    // and 'a' all. The last case has 'a' without a read and must still fail, so assigned values
    // alone are not enough.
    char cas;
    bool read;
    bool error;
    // With nullptr no message is looked for.
    const char* msg;
  } cases[] = {
      {'n', true, true, "%% Semantic problem. No values have been assigned to this coefficient."},
      {'s', true, false, "%%WARNING Only some values have been assigned to this coefficient."},
      {'a', true, false, nullptr},
      {'a', false, true,
       "%% Semantic problem. A set in an \"extra\" statement can take its size or ends\n"
       "    only from a coefficient that is read. Extra sets are formed before\n"
       "    formulas give coefficients their values."}};
  // The cases share one fixture, so the counts of sets, subsets and actions are put back each
  // time; otherwise t3 would already be declared in the second case. NUMRD alone decides whether
  // NINT, coefficient 3, is read: at 1 the second entry of RDCSN lies beyond the count.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.cas) + (c.read ? " read" : " not read"));
    r1().NUMRD = c.read ? 2 : 1;
    r1().RDCSN(2) = 3;
    r1().CSAS(3) = c.cas;
    r5().NUMST = 7;
    r5().NUMSS = 1;
    r5().NUMIG = 0;
    pass({"xset (intertemporal) t3 (p[0] - p[NINT]);"});
    const std::string out = take();
    EXPECT_EQ(st.error(), c.error) << out;
    if (c.msg) {
      EXPECT_NE(
          out.find("\n  Coefficient 'NINT' used in \"extra\" statement to define set 't3'.\n"),
          std::string::npos)
          << out;
      EXPECT_NE(out.find(c.msg), std::string::npos) << out;
    }
    if (c.cas == 's') {
      EXPECT_TRUE(st.warning()) << st.trim();
    }
    if (!c.error) {
      // The set's action must list the coefficient it depends on, here NINT alone.
      EXPECT_EQ(r5().NCSRIG(1), 1);
      EXPECT_EQ(r5().CSRIG(1), 3);
    }
    // The next case opens the same unit again, so it is closed here whether or not the pass
    // succeeded.
    kv::fl_close(run, exsun(), true);
  }
}

}  // namespace
