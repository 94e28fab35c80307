// The two built programs, run from the build in a temporary directory: the
// Command file read, echoed and checked, its errors, and the options screen
// driven by a Stored-input file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/process_waits.hpp"

namespace {

const char* const kPrograms[] = {"tessarex", "parvose8"};

// What a program's model needs to run: its data files named in a Command
// file, the same names as answers at the terminal, and the files it writes.
struct ModelFiles {
  std::string cmf, sti;
  std::vector<std::string> made;
};
// TESSAREX also shows tables on its Display file, whose name it asks for
// before the data files; an extra statement of the Command file is
// carried out after the model's own.
const std::string kSmall = std::string(MK_BIN_DIR) + "/../data/small.har";
// The files of a run on the database db (the small one by default).
ModelFiles model_files(const std::string& program, const std::string& db = kSmall) {
  if (program == "tessarex")
    return {"display file = run.dsp ;\nfile BASEDATA = " + db +
                " ;\nfile NATACCOUNTS = nat.har ;\nfile TRADEFLOWS = trade.har ;\n"
                "file DISPOSITION = disp.har ;\nfile STRUCTURE = struct.har ;\n"
                "xwrite REGSAVING to terminal ;\n",
            "run.dsp\n" + db + "\nnat.har\ntrade.har\ndisp.har\nstruct.har\n",
            {"disp.har", "nat.har", "run.dsp", "struct.har", "trade.har"}};
  return {
      "file BASEDATA = " + db + " ;\nfile SAMFILE = out.har ;\n", db + "\nout.har\n", {"out.har"}};
}
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

struct Result {
  std::string out;
  int code = -1;
  std::vector<std::string> left;  // files left in the directory, sorted
};

// A fresh directory holding the input files of one run.
class Folder : public support::Folder {
 public:
  Folder() : support::Folder("mk_programs") { EXPECT_FALSE(dir().empty()); }
  std::string path() const { return dir().string(); }
  // Runs the program here with the given arguments and no terminal input.
  Result run(const std::string& name, const std::string& args) const {
    return run_cmd(support::timeout_prefix() + "'" + std::string(MK_BIN_DIR) + "/" + name + "' " +
                   args + " </dev/null 2>&1");
  }
  // Runs it with its standard input from the shell command feed.
  Result run_with_input(const std::string& name, const std::string& feed,
                        const std::string& args) const {
    return run_cmd(feed + " | " + support::timeout_prefix() + "'" + std::string(MK_BIN_DIR) + "/" +
                   name + "' " + args + " 2>&1");
  }
  // Runs the shell command here.
  Result run_cmd(const std::string& what) const {
    const std::string cmd = "cd '" + path() + "' && " + what;
    const support::Outcome o = support::run_command(cmd);
    Result r;
    r.code = o.code;
    r.out = o.out;
    r.left = files();
    return r;
  }
};

bool has(const std::string& out, const std::string& part) {
  return out.find(part) != std::string::npos;
}

constexpr const char* kPass0 =
    " --->  Beginning the preliminary pass (aimed at sets and subsets).\n";
constexpr const char* kPass1 = " --->  Beginning the reads, formulas (etc).\n";
constexpr const char* kDone = " (The program has completed without error.)\n";
constexpr const char* kFailed = " (The program terminated with an error.)\n";

TEST(Programs, GoodCommandFileIsEchoedAppliedAndTheRunCompletes) {
  const std::string cmf =
      "! options of a small run\n"
      "\n"
      "log file = run.log ;\n"
      "CPU = yes ;\n"
      "sim = no ;\n"  // a unique prefix of "simulation"
      "debug options = 7 ;\n";
  for (const char* name : kPrograms) {
    Folder f;
    // The database under a short name of the folder, so that no line of the
    // Command file is long enough to be echoed on two lines.
    std::filesystem::copy_file(kSmall, f.dir() / "base.har");
    const ModelFiles mf = model_files(name, "base.har");
    f.write("good.cmf", cmf + mf.cmf);
    const Result r = f.run(name, "-cmf good.cmf");
    EXPECT_EQ(r.code, 0) << name << "\n" << r.out;
    // Every line echoed, comment and blank lines included, between the
    // opening and the closing report.
    std::string files;
    for (size_t a = 0, b; (b = mf.cmf.find('\n', a)) != std::string::npos; a = b + 1)
      files += " " + mf.cmf.substr(a, b - a + 1);
    EXPECT_TRUE(has(r.out,
                    " --> Reading the Command file.\n  \n"
                    " ! options of a small run\n  \n"
                    " log file = run.log ;\n"
                    " CPU = yes ;\n"
                    " sim = no ;\n"
                    " debug options = 7 ;\n" +
                        files +
                        "  \n"
                        "  (Finished reading the command file.)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, " (1 debug options set.)\n")) << r.out;
    // The auxiliary files are found beside the program (a long folder's
    // name breaks the line that names it, anywhere near its end).
    std::string joined;
    for (size_t i = 0; i < r.out.size(); ++i) {
      if (r.out[i] != '\n') {
        joined += r.out[i];
        continue;
      }
      while (i + 1 < r.out.size() && r.out[i + 1] == ' ') ++i;
    }
    EXPECT_TRUE(has(joined, "/" + std::string(name) + ".axs'.)")) << r.out;
    EXPECT_TRUE(has(joined, "/" + std::string(name) + ".axt'.)")) << r.out;
    EXPECT_TRUE(has(r.out, " This program was written by the KELVARO program QORDA\n")) << r.out;
    EXPECT_TRUE(has(r.out, " (Not doing a simulation.)\n")) << r.out;
    EXPECT_TRUE(has(r.out, " (Reporting CPU times.)\n")) << r.out;
    EXPECT_TRUE(has(r.out, kPass0)) << r.out;
    EXPECT_TRUE(has(r.out, kPass1)) << r.out;
    EXPECT_TRUE(has(r.out, kDone)) << r.out;
    // The LOG file named in the Command file is kept and holds the run;
    // the temporary log is gone.
    std::vector<std::string> left = {"base.har", "good.cmf", "run.log"};
    left.insert(left.end(), mf.made.begin(), mf.made.end());
    EXPECT_EQ(r.left, sorted(left));
    const std::string log = f.read("run.log");
    EXPECT_TRUE(has(log, " (Reporting CPU times.)\n")) << log;
    EXPECT_TRUE(has(log, kDone)) << log;
  }
}

// A program whose auxiliary files are not beside it stops before anything
// else is opened.
TEST(Programs, WithoutItsAuxiliaryFilesAProgramStops) {
  for (const char* name : kPrograms) {
    Folder f;
    std::filesystem::copy_file(std::string(MK_BIN_DIR) + "/" + name, f.path() + "/" + name);
    f.write("a.cmf", "log file = run.log ;\n");
    const Result r = f.run_cmd("./" + std::string(name) + " -cmf a.cmf </dev/null 2>&1");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "  **UNABLE TO OPEN FILE '" + f.path() + "/" + name + ".axs'.\n"))
        << r.out;
    EXPECT_TRUE(has(r.out,
                    "   (ERROR RETURN FROM ROUTINE: OPSFL )\n"
                    "   (E-Unable to open an essential file)\n"
                    "   (ERROR RETURN FROM ROUTINE: QGOAXF)\n"
                    "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"))
        << r.out;
    // The run stopped before the LOG-file statement: only the temporary log.
    EXPECT_EQ(r.left, (std::vector<std::string>{"a.cmf", "kvxx1.log", name}));
  }
}

TEST(Programs, EverySyntaxErrorIsListedUnderItsLineBeforeTheRunStops) {
  const std::string cmf =
      "CPU = yes ;\n"
      "frobnicate = 3 ;\n"
      "simulation = perhaps ;\n"
      "d = 4 ;\n"  // ambiguous: several statements begin with "d"
      "NDS = yes ;\n";
  for (const char* name : kPrograms) {
    Folder f;
    f.write("bad.cmf", cmf);
    const Result r = f.run(name, "-cmf bad.cmf");
    EXPECT_EQ(r.code, 1) << name << "\n" << r.out;
    EXPECT_TRUE(has(r.out,
                    " CPU = yes ;\n"
                    " frobnicate = 3 ;\n"
                    "  %% Unknown keyword 'frobnicate'\n"
                    " simulation = perhaps ;\n"
                    "  %% Unexpected input... 'perhaps'\n"
                    " d = 4 ;\n"
                    "  %% Ambiguous keyword 'd'\n"
                    " NDS = yes ;\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, " There is at least one error in your Command file.\n")) << r.out;
    EXPECT_TRUE(
        has(r.out, "   (E-Error in command file input)\n   (ERROR RETURN FROM ROUTINE: QGPROG)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, kFailed)) << r.out;
    // The statements are only checked: no option is applied, no pass begun.
    EXPECT_FALSE(has(r.out, "(Reporting CPU times.)")) << r.out;
    EXPECT_FALSE(has(r.out, "Beginning the preliminary pass")) << r.out;
  }
}

TEST(Programs, BadCommandFileStopsWithItsMessageAndExitCodeOne) {
  struct Case {
    const char* what;
    std::string cmf;  // empty: no Command file is written
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"missing file",
       "",
       {"  **UNABLE TO OPEN FILE 'in.cmf'.\n", "   (E-Unable to open Command file)\n"}},
      {"line of 501 characters",
       "CPU = yes" + std::string(491, ' ') + ";\n",
       {"  %% This line of the Command file is too long.\n",
        "   At most 500 characters are allowed in each line.\n",
        "   '" + std::string(40, ' ') + ";'.\n", "   (E-Line too long)\n"}},
      {"control character",
       "CPU = yes ;\nNDS =\x01 yes ;\n",
       {"  %% Found a Control Character in the Command file\n",
        "    at character position 6 of line number 2.\n",
        "   (E-Control character in Command file)\n"}},
      {"unterminated statement",
       "CPU = yes ;\nNDS = yes\n",
       {" NDS = yes\n  %% Last command not complete 'yes'\n",
        "   (E-Error in command file input)\n"}},
      {"open quote",
       "log file = \"run.log ;\n",
       {"  %% No matching quote for quote in position 12.\n",
        "   (E-Error in command file input)\n"}},
      {"option statement given twice",
       "CPU = yes ;\ncpu = no ;\n",
       {"  %% Semantic error in Command file statement number 2 near\n",
        "   (E-Repeated command not allowed here)\n   (ERROR RETURN FROM ROUTINE: CMPSOC)\n"}},
  };
  for (const Case& c : cases) {
    for (const char* name : kPrograms) {
      Folder f;
      if (!c.cmf.empty()) f.write("in.cmf", c.cmf);
      const Result r = f.run(name, "-cmf in.cmf");
      EXPECT_EQ(r.code, 1) << c.what << " " << name << "\n" << r.out;
      for (const std::string& e : c.expect)
        EXPECT_TRUE(has(r.out, e)) << c.what << ": " << e << "\n" << r.out;
      EXPECT_TRUE(has(r.out, "   (ERROR RETURN FROM ROUTINE: QGPROG)\n")) << c.what << "\n"
                                                                          << r.out;
      EXPECT_TRUE(has(r.out, kFailed)) << c.what << "\n" << r.out;
      EXPECT_FALSE(has(r.out, "Beginning the preliminary pass")) << c.what << "\n" << r.out;
    }
  }
  // A line of exactly 500 characters is accepted.
  Folder f;
  f.write("in.cmf", "CPU = yes" + std::string(490, ' ') + ";\n" + model_files("tessarex").cmf);
  const Result r = f.run("tessarex", "-cmf in.cmf");
  EXPECT_EQ(r.code, 0) << r.out;
}

// A file that cannot be opened is reported with the system's reason before
// the failure is explained: a database that is not there, one in a folder
// that is not there, an output in a folder that is not there ("@" stands for
// the run's folder), and a current folder in which no file can be made.
TEST(Programs, AFileThatCannotBeOpenedIsReportedWithItsReason) {
  const std::string db = std::string(MK_BIN_DIR) + "/../data/small.har";
  const struct {
    const char* what;
    std::string cmf;  // PARVOSE8's files
    std::string reason, failure;
  } cases[] = {
      {"database not there", "file BASEDATA = none.har ;\nfile SAMFILE = out.har ;\n",
       " %% Nyrol error message is:\n File not found\n", "  **UNABLE TO OPEN FILE 'none.har'.\n"},
      {"database in a folder not there",
       "file BASEDATA = nodir/base.har ;\nfile SAMFILE = out.har ;\n",
       " %% Nyrol error message is:\n The folder '@/nodir' does not exist\n",
       "  **UNABLE TO OPEN FILE 'nodir/base.har'.\n"},
      {"output in a folder not there",
       "file BASEDATA = " + db + " ;\nfile SAMFILE = nodir/out.har ;\n",
       " %% Nyrol error message is:\n The folder '@/nodir' does not exist\n",
       "  **UNABLE TO OPEN NEW FILE 'nodir/out.har'.\n"},
  };
  for (const auto& c : cases) {
    Folder f;
    f.write("in.cmf", c.cmf);
    const Result r = f.run("parvose8", "-cmf in.cmf");
    std::string reason = c.reason;
    if (const size_t at = reason.find('@'); at != std::string::npos)
      reason.replace(at, 1, f.path());
    EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out;
    const size_t why = r.out.find(reason), fail = r.out.find(c.failure);
    EXPECT_NE(why, std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(fail, std::string::npos) << c.what << "\n" << r.out;
    EXPECT_LT(why, fail) << c.what << "\n" << r.out;
    EXPECT_TRUE(has(r.out, kFailed)) << c.what << "\n" << r.out;
  }
  // No temporary log can be made in /sys, whoever runs the program: the
  // status text stays, after a line naming the folder and the reason.
  for (const char* name : kPrograms) {
    Folder f;
    f.write("in.cmf", model_files(name).cmf);
    const Result r =
        f.run_cmd("cd /sys && " + support::timeout_prefix() + "'" + std::string(MK_BIN_DIR) + "/" +
                  name + "' -cmf '" + f.path() + "/in.cmf' </dev/null 2>&1");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "  (No file can be made in the folder '/sys': Permission denied.)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out,
                    "   (ERROR RETURN FROM ROUTINE: KVTLOG)\n"
                    "   (E-Unable to open temporary log file)\n"))
        << r.out;
  }
}

TEST(Programs, OptionsScreenFromStoredInputFile) {
  for (const char* name : kPrograms) {
    const ModelFiles mf = model_files(name);
    // An option, a help text and a blank answer that ends the screen.
    {
      Folder f;
      f.write("run.sti", "cpu\n?nwt\n\n" + mf.sti);
      const Result r = f.run(name, "-sti run.sti");
      EXPECT_TRUE(has(r.out, " cpu\n Reporting CPU times\n")) << r.out;
      EXPECT_TRUE(has(r.out, "\n ?nwt\n")) << r.out;
      EXPECT_TRUE(has(r.out, "NWT  Use Newton's method\n")) << r.out;
      EXPECT_FALSE(has(r.out, "Reading the Command file")) << r.out;
      EXPECT_EQ(r.code, 0) << name << "\n" << r.out;
      EXPECT_TRUE(has(r.out, kPass1)) << r.out;
      EXPECT_TRUE(has(r.out, kDone)) << r.out;
      std::vector<std::string> left = {"run.sti"};
      left.insert(left.end(), mf.made.begin(), mf.made.end());
      EXPECT_EQ(r.left, sorted(left));
    }
    // The Command file chosen on the screen is read and applied.
    {
      Folder f;
      f.write("run.sti", "cmf\ngood.cmf\n");
      f.write("good.cmf", "NDS = yes ;\n" + mf.cmf);
      const Result r = f.run(name, "-sti run.sti");
      EXPECT_EQ(r.code, 0) << name << "\n" << r.out;
      EXPECT_TRUE(has(r.out, " Command file to use\n")) << r.out;
      EXPECT_TRUE(has(r.out, " (Taking inputs from a command file.)\n")) << r.out;
      EXPECT_TRUE(has(r.out, " --> Reading the Command file.\n  \n NDS = yes ;\n")) << r.out;
      EXPECT_TRUE(has(r.out, kDone)) << r.out;
    }
    // A chosen Command file that does not exist: the Stored-input file
    // gives no second chance.
    {
      Folder f;
      f.write("run.sti", "cmf\nnone.cmf\n\n");
      const Result r = f.run(name, "-sti run.sti");
      EXPECT_EQ(r.code, 1) << name << "\n" << r.out;
      EXPECT_TRUE(has(r.out, "  **UNABLE TO OPEN FILE 'none.cmf'.\n")) << r.out;
      EXPECT_TRUE(has(r.out, "   (E-Unexpected input in non-recovery mode)\n")) << r.out;
      EXPECT_TRUE(has(r.out, kFailed)) << r.out;
    }
  }
}

TEST(Programs, CommandFileStatementAndCommandLineWordMeetInOneSetting) {
  // The Command file asks for the transposed decomposition, the command
  // line for MA28: the two cannot go together.
  Folder f;
  f.write("lu.cmf", "LU decompose transpose = yes ;\n");
  const Result r = f.run("parvose8", "-cmf lu.cmf -m28");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(has(r.out, " (Will LU decompose transpose of LHS Matrix.)\n")) << r.out;
  EXPECT_TRUE(has(r.out, " [Will use MA28 (command line)]\n")) << r.out;
  EXPECT_TRUE(has(r.out, "   (E-Cannot LU decomp tranpose if using MA28)\n")) << r.out;
  EXPECT_FALSE(has(r.out, "Beginning the preliminary pass")) << r.out;
}

TEST(Programs, OwnCommandLineWordWithoutCommandFileEndsWithExitCodeOne) {
  for (const char* name : kPrograms) {
    Folder f;
    const Result r = f.run(name, "-si=4");
    EXPECT_EQ(r.code, 1) << name << "\n" << r.out;
    EXPECT_TRUE(has(r.out,
                    "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                    "   (E-Options on command line allowed only if also have \"-cmf\")\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, kFailed)) << r.out;
    EXPECT_FALSE(has(r.out, "Beginning the preliminary pass")) << r.out;
    // An error before the end of start-up keeps the temporary log as the LOG file.
    EXPECT_EQ(r.left, std::vector<std::string>{"kvxx1.log"});
  }
}

}  // namespace

// Files that are not what they seem: a FIFO without a writer, a pipe, the
// run's own LOG file, and input that never ends its line. Each ends with a
// message and exit code 1, never a wait or a run that ignored its input.
TEST(Programs, InputsThatAreNotRegularFilesOrAreTheRunsOwnOutput) {
  for (const char* name : kPrograms) {
    {
      Folder f;
      ASSERT_EQ(mkfifo((f.path() + "/fifo.cmf").c_str(), 0600), 0);
      const Result r = f.run(name, "-cmf fifo.cmf");
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_TRUE(has(r.out, "Not a regular file (a pipe, device or socket)")) << r.out;
      EXPECT_TRUE(has(r.out, kFailed)) << r.out;
    }
    {
      Folder f;
      ASSERT_EQ(mkfifo((f.path() + "/fifo.sti").c_str(), 0600), 0);
      const Result r = f.run(name, "-sti fifo.sti");
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_TRUE(has(r.out, "Not a regular file (a pipe, device or socket)")) << r.out;
    }
    {
      Folder f;
      const Result r = f.run_with_input(name, "printf 'CPU = yes ;\\n'", "-cmf /dev/stdin");
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_TRUE(has(r.out, "Not a regular file (a pipe, device or socket)")) << r.out;
      EXPECT_FALSE(has(r.out, kDone)) << r.out;
    }
    {
      // The LOG file being written is chosen as the Command file.
      Folder f;
      f.write("run.sti", "cmf\nx.log\n\n");
      const Result r = f.run(name, "-sti run.sti -log x.log");
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_TRUE(has(r.out, "The file is open for writing in this run")) << r.out;
      EXPECT_FALSE(has(r.out, kDone)) << r.out;
    }
    {
      // Terminal input without a line end: refused as too long.
      Folder f;
      const Result r = f.run_with_input(name, "head -c 3000000 /dev/zero | tr '\\000' x", "");
      EXPECT_EQ(r.code, 1) << r.out.substr(0, 2000);
      EXPECT_TRUE(has(r.out, "(E-Terminal input too long)")) << r.out.substr(0, 2000);
    }
  }
}

namespace {

// A console that cannot be written: a full disk, a pipe whose reader takes
// ten bytes or one line and goes, a closed standard output. Without a LOG
// file the screen is the run's only record, so the run stops through its
// error close-down, says so in one line on standard error with the reason
// of the first write that failed, and leaves no output under its name.
// With a LOG file, named short or long enough for the closing line that
// names it to take two lines, the run loses nothing but the screen's text:
// nothing on standard error, exit code 0, the LOG and the outputs complete.
TEST(Programs, AConsoleThatCannotBeWrittenStopsOnlyARunWithoutALog) {
  struct Console {
    const char* to;      // where the program's standard output goes
    const char* reason;  // the reason said without a LOG file ("": not tried)
  };
  const Console consoles[] = {{">/dev/full", "No space left on device"},
                              {"| head -c 10 >/dev/null", ""},
                              {"| head -n 1 >/dev/null", ""},
                              {">&-", "Bad file descriptor"}};
  for (const char* name : kPrograms) {
    for (const std::string log : {"", "run.log", "a-LOG-file-with-a-longer-name.log"}) {
      for (const Console& c : consoles) {
        if (log.empty() && *c.reason == '\0') continue;
        SCOPED_TRACE(std::string(name) + " " + c.to + " LOG '" + log + "'");
        const ModelFiles mf = model_files(name);
        Folder f;
        f.write("run.cmf", (log.empty() ? "" : "log file = " + log + " ;\n") + mf.cmf);
        // Standard error is what the test reads; the exit code comes in a file.
        const Result r =
            f.run_cmd("exec 3>&1; { " + support::timeout_prefix() + "'" + std::string(MK_BIN_DIR) +
                      "/" + name + "' -cmf run.cmf </dev/null 2>&3; echo $? >code; } " + c.to);
        const int code = std::stoi("0" + f.read("code"));
        if (!log.empty()) {
          EXPECT_EQ(code, 0) << r.out;
          EXPECT_EQ(r.out, "");
          EXPECT_TRUE(has(f.read(log), kDone));
          for (const std::string& made : mf.made) EXPECT_TRUE(f.exists(made)) << made;
        } else {
          EXPECT_EQ(code, 1) << r.out;
          EXPECT_EQ(r.out, " **ERROR during write to standard output: " + std::string(c.reason) +
                               ". The run stops with an error.\n");
          for (const std::string& made : mf.made) EXPECT_FALSE(f.exists(made)) << made;
        }
      }
    }
  }
}

// Runs the program on run.cmf in the folder, its standard output a pipe of
// the least size a pipe has, read byte by byte up to the first line holding
// marker and then closed (what the run writes after that fills the pipe:
// the run cannot end before the reader went), its standard error to
// err.txt: the exit code.
int run_with_console_cut(const Folder& f, const std::string& name, const std::string& marker) {
  int p[2];
  if (pipe(p) != 0) return -1;
  fcntl(p[1], F_SETPIPE_SZ, 4096);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    const int err = open((f.path() + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(f.path().c_str()) != 0 || null < 0 || err < 0) _exit(127);
    dup2(null, 0);
    dup2(p[1], 1);
    dup2(err, 2);
    close(p[0]);
    const std::string bin = std::string(MK_BIN_DIR) + "/" + name;
    execl(bin.c_str(), bin.c_str(), "-cmf", "run.cmf", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(p[1]);
  std::string line;
  for (char c = 0; read(p[0], &c, 1) == 1;) {
    if (c != '\n') {
      line += c;
    } else if (line.find(marker) != std::string::npos) {
      break;
    } else {
      line.clear();
    }
  }
  close(p[0]);
  int status = 0;
  if (!support::ends_in_time(pid, status)) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A console without a LOG file whose reader goes in the middle of the run,
// one output named in a folder of its own: once outputs have been written,
// they are kept under their temporary names, and the line on standard
// error says where; before (PARVOSE8 writes its only output at the end),
// the run keeps none and says only that it stops.
TEST(Programs, AConsoleThatFailsBeforeTheCommitSaysWhereTheOutputsAreKept) {
  const struct {
    const char* name;
    const char* first;   // the output named in the folder sub
    const char* marker;  // the last line the console's reader takes
    bool kept;           // outputs are kept: the Display file and TESSAREX's national accounts
  } cases[] = {{"tessarex", "nat.har", "(Written real array", true},
               {"parvose8", "out.har", " --->  Beginning the reads, formulas", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelFiles mf = model_files(c.name);
    mf.cmf.replace(mf.cmf.find(c.first), std::strlen(c.first), std::string("sub/") + c.first);
    Folder f;
    std::filesystem::create_directory(f.path() + "/sub");
    f.write("run.cmf", mf.cmf);
    EXPECT_EQ(run_with_console_cut(f, c.name, c.marker), 1);
    const std::string said = f.read("err.txt");
    // The files kept, all under the names of this run's process.
    std::vector<std::string> kept;
    for (const std::string& in : {f.path(), f.path() + "/sub"})
      for (const auto& e : std::filesystem::directory_iterator(in))
        if (e.path().filename().string().starts_with("part-")) kept.push_back(e.path().string());
    EXPECT_EQ(kept.empty(), !c.kept) << said;
    for (const std::string& made : mf.made) {
      EXPECT_FALSE(f.exists(made)) << made;
      EXPECT_FALSE(f.exists("sub/" + made)) << made;
    }
    if (!c.kept) {
      EXPECT_EQ(said,
                " **ERROR during write to standard output: Broken pipe. The run stops with an "
                "error.\n");
      continue;
    }
    ASSERT_FALSE(kept.empty());
    const std::string file = std::filesystem::path(kept[0]).filename().string();
    const std::string pid = file.substr(5, file.find('-', 5) - 5);
    for (const std::string& k : kept)
      EXPECT_TRUE(std::filesystem::path(k).filename().string().starts_with("part-" + pid + "-"))
          << k;
    EXPECT_EQ(said,
              " **ERROR during write to standard output: Broken pipe. The run stops with an "
              "error: its outputs are kept as part-" +
                  pid + "-* in " + f.path() + " and " + f.path() + "/sub.\n");
  }
}

// A console whose reader goes once it has the last line the run writes out
// before its outputs take their names, over the outputs of an earlier run:
// the screen can fail only at the lines said after that. With a LOG file
// the run is as with any other failed console: nothing on standard error,
// exit code 0. Without one the run either got its last lines out before
// the reader went (nothing said, exit code 0) or says on standard error,
// once, that its outputs are complete but not its screen, and ends with
// exit code 1. The outputs take their names either way.
TEST(Programs, AConsoleThatFailsAfterTheOutputsTookTheirNames) {
  for (const char* name : kPrograms) {
    for (const std::string log : {"", "a-LOG-file-with-a-longer-name.log"}) {
      SCOPED_TRACE(std::string(name) + " LOG '" + log + "'");
      const ModelFiles mf = model_files(name);
      Folder f;
      f.write("run.cmf", (log.empty() ? "" : "log file = " + log + " ;\n") + mf.cmf);
      const std::string program = support::timeout_prefix() + "'" + std::string(MK_BIN_DIR) + "/" +
                                  name + "' -cmf run.cmf </dev/null";
      ASSERT_EQ(f.run_cmd(program + " >/dev/null").code, 0);
      const std::vector<std::string> files = f.files();
      const Result r = f.run_cmd("exec 3>&1; { " + program + " 2>&3; echo $? >code; } | sed -n " +
                                 "'/(Inputs have been taken from the Command file/q'");
      const int code = std::stoi("0" + f.read("code"));
      // Nothing kept under a temporary name: the outputs took their names.
      EXPECT_EQ(f.files({"code"}), files);
      if (!log.empty()) {
        EXPECT_EQ(code, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(has(f.read(log), kDone));
      } else if (code != 0 || !r.out.empty()) {
        EXPECT_EQ(code, 1) << r.out;
        EXPECT_EQ(r.out,
                  " **ERROR during write to standard output: Broken pipe. The outputs are "
                  "complete, but not the screen: the run ends with an error.\n");
      }
    }
  }
}

// Each program's sample Stored-input file, cut after each answer, or with a
// wrong answer in place of each (an option the screen does not know, a
// choice it does not offer, a file that cannot be opened), or giving an
// option the screen does not know: the run stops naming the file and the
// answers read from it, once.
TEST(Programs, AStoredInputFileThatFailsIsNamedWithTheAnswersReadFromIt) {
  // Whether the output names the file once, with n answers read.
  auto said = [](const std::string& out, const std::string& sti, int n) {
    const std::string flat = std::regex_replace(out, std::regex("\n +"), " ");
    const std::string line = "(Stored-input file '" + sti + "': " + std::to_string(n) +
                             (n == 1 ? " answer was" : " answers were") + " read from it.)";
    const size_t at = flat.find(line);
    return at != std::string::npos &&
           flat.find("(Stored-input file '", at + 1) == std::string::npos &&
           flat.find("(Stored-input file '") == at;
  };
  // A wrong answer in place of one of the sample's: at the options screen
  // (its first answer, and the empty one that ends it) an unknown option, at
  // the [B]/[L] question another letter, for a file a name in a folder that
  // does not exist.
  auto wrong = [](const std::string& answer) -> std::string {
    const std::string a = answer.substr(0, answer.find(' '));
    if (a.empty() || a == "log") return "xyz";
    if (a == "b") return "x";
    return "no-such-folder/" + std::filesystem::path(a).filename().string();
  };
  for (const char* name : kPrograms) {
    std::string sample =
        support::read_file(std::string(MK_SOURCE_DIR) + "/tools/sample/" + name + "-stored.sti");
    const std::string db = "../../data/small.har";
    sample.replace(sample.find(db), db.size(), std::string(MK_BIN_DIR) + "/../data/small.har");
    std::vector<std::string> lines;
    std::istringstream in(sample);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 6u) << name;
    {
      Folder f;
      f.write("run.sti", sample);
      ASSERT_EQ(f.run(name, "-sti run.sti").code, 0) << name;
    }
    for (size_t k = 0; k < lines.size(); ++k) {
      SCOPED_TRACE(std::string(name) + " answer " + std::to_string(k + 1) + ": " + lines[k]);
      {
        Folder f;
        std::string cut;
        for (size_t i = 0; i < k; ++i) cut += lines[i] + "\n";
        f.write("run.sti", cut);
        const Result r = f.run(name, "-sti run.sti");
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "  ** END OF FILE reached during a read from\n")) << r.out;
        EXPECT_TRUE(said(r.out, f.path() + "/run.sti", static_cast<int>(k))) << r.out;
        EXPECT_TRUE(has(r.out, kFailed)) << r.out;
      }
      Folder f;
      std::string spoilt;
      for (size_t i = 0; i < lines.size(); ++i)
        spoilt += (i == k ? wrong(lines[k]) : lines[i]) + "\n";
      f.write("run.sti", spoilt);
      const Result r = f.run(name, "-sti run.sti");
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_TRUE(said(r.out, f.path() + "/run.sti", static_cast<int>(k + 1))) << r.out;
      EXPECT_TRUE(has(r.out, kFailed)) << r.out;
    }
  }
  Folder f;
  const std::string sample =
      support::read_file(std::string(MK_SOURCE_DIR) + "/tools/sample/parvose8-stored.sti");
  f.write("run.sti", "cpu\nxyz\n\n" + sample);
  const Result r = f.run("parvose8", "-sti run.sti");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(has(r.out, " Invalid option code\n")) << r.out;
  EXPECT_TRUE(said(r.out, f.path() + "/run.sti", 2)) << r.out;
}

// A run that fails long after its Stored-input file was used up (a disk
// that fills as the outputs are written: a file-size limit, its signal
// ignored) does not name the file, which did nothing wrong; one that
// leaves answers unread names it, with the answers read. Lines that hold
// no answer (a comment, an empty line, blanks) are not answers left unread;
// a byte-order mark before the first answer is no part of it.
TEST(Programs, AStoredInputFileIsNamedOnlyWhereTheRunStoppedAtOrBeforeItsLastAnswer) {
  const struct {
    const char* what;
    const char* before;
    const char* after;
    bool unread;
  } cases[] = {
      {"used up", "", "", false},
      {"an answer left unread", "", "an answer never asked for\n", true},
      {"a trailing comment line", "", "! kept for the next run\n", false},
      {"a trailing empty line", "", "\n", false},
      {"trailing blanks, a tab and an indented comment", "", "   \n\t\n  ! note\n", false},
      {"an answer after a comment", "", "! note\n\nlate answer\n", true},
      {"a byte-order mark", "\xEF\xBB\xBF", "", false},
  };
  for (const char* name : kPrograms) {
    std::string sample =
        support::read_file(std::string(MK_SOURCE_DIR) + "/tools/sample/" + name + "-stored.sti");
    const std::string db = "../../data/small.har";
    sample.replace(sample.find(db), db.size(), kSmall);
    const int answers = static_cast<int>(std::count(sample.begin(), sample.end(), '\n'));
    for (const auto& c : cases) {
      const bool unread = c.unread;
      SCOPED_TRACE(std::string(name) + ": " + c.what);
      Folder f;
      f.write("run.sti", c.before + sample + c.after);
      const Result r =
          f.run_cmd("(trap '' XFSZ; ulimit -f 40; " + support::timeout_prefix() + "'" +
                    std::string(MK_BIN_DIR) + "/" + name + "' -sti run.sti </dev/null 2>&1) | cat");
      EXPECT_TRUE(has(r.out, " ?? Is the disk full?")) << r.out;
      EXPECT_TRUE(has(r.out, kFailed)) << r.out;
      const std::string flat = std::regex_replace(r.out, std::regex("\n +"), " ");
      EXPECT_EQ(has(flat, "(Stored-input file '" + f.path() + "/run.sti': " +
                              std::to_string(answers) + " answers were read from it.)"),
                unread)
          << r.out;
      EXPECT_EQ(has(flat, "(Stored-input file '"), unread) << r.out;
    }
  }
}

}  // namespace
