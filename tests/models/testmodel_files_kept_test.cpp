// What a run leaves on the disk, tried from outside as a user would: an
// output never replaces an input, whatever road names them (a Command file,
// the command line, the options screen, a typed answer; the same name,
// "./", a hard link or a symbolic link); an output takes its name only when
// the run completes it, so that a run ending early (an error, a signal)
// leaves an earlier run's files as they were; two runs at once never both
// end well with files that are not their own.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "tests/models/testmodel_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process_waits.hpp"

namespace {

using tm2test::BaseData;
using tm2test::has;
using tm2test::ModelRun;
using tm2test::Result;

const char* const kOutputs = "file OUT = out.har ;\nfile TXTOUT = proj.txt ;\n";

class FilesKept : public ModelRun {
 protected:
  // The bytes of each of the files.
  std::map<std::string, std::string> contents(const std::vector<std::string>& names) const {
    std::map<std::string, std::string> m;
    for (const std::string& n : names) m[n] = read(n);
    return m;
  }
  // The same, the creation times masked.
  std::map<std::string, std::string> unstamped(const std::vector<std::string>& names) const {
    auto m = contents(names);
    const std::regex stamp("[0-9][0-9]:[0-9][0-9]:[0-9][0-9] on [0-9][0-9]-[A-Z][A-Z][A-Z]-[0-9]+");
    for (auto& [n, b] : m) b = std::regex_replace(b, stamp, "hh:mm:ss on dd-MMM-yyyy");
    return m;
  }
  // The folder's files but the named ones.
  std::vector<std::string> others(const std::vector<std::string>& known) const {
    std::vector<std::string> v;
    for (const std::string& f : files())
      if (std::find(known.begin(), known.end(), f) == known.end()) v.push_back(f);
    return v;
  }
};

// Each road on which an output is named like an input (by the same name or
// through a link): the run ends with exit code 1 before the output could
// replace it, the message names both files, and the inputs keep every byte.
TEST_F(FilesKept, AnOutputNamedLikeAnInputIsRefusedOnEveryRoad) {
  struct Case {
    const char* what;
    std::string args;
    std::string cmf;   // run.cmf (when not blank)
    std::string sti;   // run.sti (when not blank)
    const char* said;  // a text of the refusal
  };
  const std::string base = "file BASE = base.har ;\nfile TXTIN = years.txt ;\n";
  const std::string outs = std::string(kOutputs) + "display file = run.dis ;\n";
  const char* const kCmfRefused = "is refused: it would replace";
  const char* const kInputRefused = "is not read: an output of this run,";
  const Case cases[] = {
      {"LOG statement, same name", "-cmf run.cmf", "log file = base.har ;\n" + base + outs, "",
       kCmfRefused},
      {"LOG statement, ./", "-cmf run.cmf", "log file = ./base.har ;\n" + base + outs, "",
       kCmfRefused},
      {"LOG statement, hard link", "-cmf run.cmf", "log file = hard.har ;\n" + base + outs, "",
       kCmfRefused},
      {"LOG statement, symbolic link", "-cmf run.cmf", "log file = soft.har ;\n" + base + outs, "",
       kCmfRefused},
      {"LOG statement named like a new data file", "-cmf run.cmf",
       "log file = out.har ;\n" + base + outs, "",
       "which this run also writes.)\n  Two outputs of one run may not be one file.\n"},
      {"LOG statement over the file named through a link", "-cmf run.cmf",
       "log file = base.har ;\nfile BASE = soft.har ;\nfile TXTIN = years.txt ;\n" + outs, "",
       kCmfRefused},
      {"-log", "-log base.har -cmf run.cmf", base + outs, "", kInputRefused},
      {"-log, symbolic link", "-log soft.har -cmf run.cmf", base + outs, "", kInputRefused},
      {"Display statement, hard link", "-cmf run.cmf",
       "log file = run.log ;\n" + base + kOutputs + "display file = hard.har ;\n", "",
       kInputRefused},
      {"CVL statement (base.cvl, a hard link)", "-cmf run.cmf",
       "log file = run.log ;\n" + base + outs + "CVL file = base ;\n", "", kInputRefused},
      {"new data file, hard link", "-cmf run.cmf",
       "log file = run.log ;\n" + base + "file OUT = hard.har ;\nfile TXTOUT = proj.txt ;\n", "",
       "which this run reads.)"},
      {"new text file over the text input", "-cmf run.cmf",
       "log file = run.log ;\n" + base + "file OUT = out.har ;\nfile TXTOUT = years.txt ;\n", "",
       "years.txt"},
      {"options screen: LOG", "-sti run.sti", "",
       "log\nb\nbase.har\n\nrun.dis\nbase.har\nyears.txt\nout.har\nproj.txt\n", kInputRefused},
      {"options screen: Report", "-sti run.sti", "",
       "rpt\nbase.har\n\nrun.dis\nbase.har\nyears.txt\nout.har\nproj.txt\n", kInputRefused},
      {"typed Display file", "-sti run.sti", "",
       "rpt\nrun.rpt\n\nbase.har\nbase.har\nyears.txt\nout.har\nproj.txt\n", kInputRefused},
      {"typed Display file, symbolic link", "-sti run.sti", "",
       "rpt\nrun.rpt\n\nsoft.har\nbase.har\nyears.txt\nout.har\nproj.txt\n", kInputRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : files()) std::filesystem::remove(dir / f);
    data(BaseData{});
    std::filesystem::create_hard_link(dir / "base.har", dir / "hard.har");
    std::filesystem::create_symlink("base.har", dir / "soft.har");
    std::filesystem::create_hard_link(dir / "base.har", dir / "base.cvl");
    const auto before = contents({"base.har", "years.txt"});
    if (!c.cmf.empty()) write("run.cmf", c.cmf);
    if (!c.sti.empty()) write("run.sti", c.sti);
    const Result r = run_program(c.args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(contents({"base.har", "years.txt"}), before);
    EXPECT_TRUE(has(r.out, c.said)) << r.out;
    // The message engine lays the refusal out: no control byte reaches the
    // terminal, and a quoted name is never broken.
    EXPECT_EQ(r.out.find('\b'), std::string::npos) << r.out;
    if (c.said == kInputRefused) {
      EXPECT_TRUE(std::regex_search(
          r.out, std::regex("\\(File '[^'\n]*' is not read: an output of this run,\n? '[^'\n]*', "
                            "is to replace it.\\)")))
          << r.out;
    }
    EXPECT_FALSE(has(r.out, "has been deleted.)")) << r.out;
    EXPECT_TRUE(has(r.out, "(The program terminated with an error.)")) << r.out;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "soft.har"));
  }
}

// A run that fails leaves the files of an earlier complete run as they
// were, its own new files under their temporary names with a notice (or,
// those holding only their opening records, removed with one); the next
// complete run's files take the names, and only then is the earlier file
// said to be deleted.
TEST_F(FilesKept, EarlierOutputsSurviveARunThatDoesNotCompleteThem) {
  const std::vector<std::string> outputs = {"out.har", "proj.txt", "run.dis", "run.cvl"};
  const std::string cmf =
      "log file = run.log ;\nfile BASE = base.har ;\nfile TXTIN = years.txt ;\n" +
      std::string(kOutputs) + "display file = run.dis ;\nCVL file = run.cvl ;\n";
  data(BaseData{});
  write("run.cmf", cmf);
  Result r = run_program("-cmf run.cmf");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(has(r.out, "has been deleted.)")) << r.out;
  const auto done = contents(outputs);

  // A division of zero by zero on pass 1, after every output was made.
  BaseData spoilt;
  for (int c = 0; c < 3; ++c) spoilt.val[static_cast<size_t>(c + 3)] = 0.0f;
  data(spoilt);
  r = run_program("-cmf run.cmf");
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(contents(outputs), done);
  const std::vector<std::string> left = others(
      {"base.har", "years.txt", "run.cmf", "run.log", "out.har", "proj.txt", "run.dis", "run.cvl"});
  // The run stopped before writing to its outputs: they hold their
  // opening records only, and are removed.
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  const std::string o = std::regex_replace(r.out, std::regex("\n  '"), " '");
  for (const std::string& f : outputs) {
    const std::regex removed("\\(Removed empty file '[^']*/part-[0-9]+-[0-9]+-" + f + "'\\.\\)");
    EXPECT_TRUE(std::regex_search(o, removed)) << f << o;
  }
  // Only the LOG file, the record of the run, takes its name.
  for (const std::string& f : outputs) EXPECT_FALSE(has(o, f + "' has been deleted.)")) << f;
  EXPECT_TRUE(has(o, "run.log' has been deleted.)")) << o;
  EXPECT_TRUE(has(read("run.log"), "Division of zero by zero"));

  // Complete again: each output takes its name now, and says so.
  data(BaseData{});
  for (const std::string& f : left) std::filesystem::remove(dir / f);
  r = run_program("-cmf run.cmf");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string d = std::regex_replace(r.out, std::regex("\n  '"), " '");
  for (const std::string& f : outputs)
    EXPECT_TRUE(has(d, "(Existing file '" + f + "' has been deleted.)")) << f << d;
  EXPECT_LT(d.find("has been deleted.)"), d.find("(The program has completed without error.)"));
  // Output by output, the earlier file is said to go before the new one is
  // named complete (the Display file by its role).
  const std::string flat = std::regex_replace(r.out, std::regex("\n +"), " ");
  for (const std::string f : {"run.log", "out.har", "proj.txt", "run.cvl", "run.dis"}) {
    const std::string made = f == "run.dis"
                                 ? "(Display file is '" + (dir / f).string() + "'.)"
                                 : "(Output file '" + (dir / f).string() + "' is complete.)";
    const size_t gone = flat.find("(Existing file '" + f + "' has been deleted.)");
    ASSERT_NE(gone, std::string::npos) << f << flat;
    EXPECT_LT(gone, flat.find(made)) << f << flat;
  }
  // One after the other: the second output's earlier file after the first's new one.
  EXPECT_LT(flat.find("(Output file '" + (dir / "run.log").string()),
            flat.find("(Existing file 'out.har'"))
      << flat;
  EXPECT_EQ(others({"base.har", "years.txt", "run.cmf", "run.log", "out.har", "proj.txt", "run.dis",
                    "run.cvl"}),
            std::vector<std::string>{});
}

// The names a transcript gives after the message, in order (a name
// wrapped to the next line joined again).
std::vector<std::string> named_after(const std::string& out, const std::string& message) {
  const std::string o = std::regex_replace(out, std::regex("\n  ?'"), " '");
  std::vector<std::string> v;
  const std::regex re(std::regex_replace(message, std::regex("[()%.]"), "\\$&") + " '([^']*)'");
  for (std::sregex_iterator it(o.begin(), o.end(), re), end; it != end; ++it)
    v.push_back((*it)[1].str());
  return v;
}

// After an error each message names the file as it is on the disk when
// the message is written: a new output the run did not complete by its
// temporary name, which stays; the LOG file, which takes its name, by its
// name; a LOG file held back because an input has its name, by the name
// it is kept under. Each notice at the close-down follows a blank line,
// and names its file once.
TEST_F(FilesKept, MessagesAfterAnErrorNameTheFilesThatAreThere) {
  struct Case {
    const char* what;
    std::string args;
    bool spoil;       // a division by zero on pass 1
    bool earlier;     // earlier files of every output name
    const char* log;  // where the LOG file is at the end
  };
  const Case cases[] = {
      {"a failing run", "-cmf run.cmf", true, false, "run.log"},
      {"a failing run over earlier files", "-cmf run.cmf", true, true, "run.log"},
      {"a LOG named like the data", "-log base.har -cmf run.cmf", false, false, ""},
  };
  const std::string cmf = "file BASE = base.har ;\nfile TXTIN = years.txt ;\n" +
                          std::string(kOutputs) +
                          "display file = run.dis ;\nCVL file = run.cvl ;\n";
  const std::vector<std::string> outputs = {"out.har", "proj.txt", "run.dis", "run.cvl"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : files()) std::filesystem::remove(dir / f);
    BaseData b;
    if (c.spoil)
      for (int k = 0; k < 3; ++k) b.val[static_cast<size_t>(k + 3)] = 0.0f;
    data(b);
    const auto inputs = contents({"base.har", "years.txt"});
    if (c.earlier)
      for (const std::string& f : outputs) write(f, "An earlier file.\n");
    write("run.cmf",
          (c.args.find("-log") == std::string::npos ? "log file = run.log ;\n" : "") + cmf);
    const Result r = run_program(c.args);
    ASSERT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(contents({"base.har", "years.txt"}), inputs);
    // A file removed at the close-down is named as it was, and is gone.
    const std::vector<std::string> removed = named_after(r.out, "(Removed empty file");
    for (const std::string& n : removed) EXPECT_FALSE(std::filesystem::exists(n)) << n;
    auto was_removed = [&](const std::string& n) {
      return std::find(removed.begin(), removed.end(), n) != removed.end();
    };
    // The Display file is named when it is opened and at the close-down,
    // each time as it is then on the disk: under its temporary name; not at
    // the close-down where it was removed as empty.
    const std::vector<std::string> display = named_after(r.out, "(Display file is");
    ASSERT_FALSE(display.empty()) << r.out;
    EXPECT_EQ(display.size(), was_removed(display[0]) ? 1u : 2u) << r.out;
    for (const char* m : {"(Opened new file", "(Display file is",
                          "(%%Information. Retained (possibly incomplete) file",
                          "(Output has also been written to log file"}) {
      for (const std::string& n : named_after(r.out, m)) {
        // Only the LOG file took its name since.
        if ((!c.log[0] || n.find(c.log) == std::string::npos || n == path(c.log)) &&
            !was_removed(n)) {
          EXPECT_TRUE(std::filesystem::exists(n)) << m << " " << n << "\n" << r.out;
        }
        EXPECT_NE(n, path("base.har")) << m;
        for (const std::string& f : outputs) EXPECT_NE(n, path(f)) << m;
      }
    }
    // Every retained file named once, after a blank line.
    const std::vector<std::string> kept =
        named_after(r.out, "(%%Information. Retained (possibly incomplete) file");
    std::vector<std::string> once = kept;
    std::sort(once.begin(), once.end());
    once.erase(std::unique(once.begin(), once.end()), once.end());
    EXPECT_EQ(once.size(), kept.size()) << r.out;
    EXPECT_FALSE(std::regex_search(r.out, std::regex("[^\n]*[^ \n][^\n]*\n \\(%%Information")))
        << r.out;
    const std::vector<std::string> log =
        named_after(r.out, "(Output has also been written to log file");
    ASSERT_EQ(log.size(), 1u) << r.out;
    if (c.log[0]) {
      EXPECT_EQ(log[0], path(c.log));
    } else {
      EXPECT_NE(log[0].find("/part-"), std::string::npos) << log[0];
    }
    if (c.earlier) {
      for (const std::string& f : outputs) EXPECT_EQ(read(f), "An earlier file.\n") << f;
    }
  }
}

}  // namespace

namespace {

// A run of the program in the test's folder with its terminal input given
// as it goes (a pipe), so that a test can stop it at a prompt, after it has
// made some of its files and before the rest.
class LiveRun {
 public:
  LiveRun(const std::filesystem::path& dir, const std::string& args)
      : log_(dir.string() + ".live." + std::to_string(++count_)) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[0], 0);
      const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      close(fds[0]);
      close(fds[1]);
      support::default_stop_signals();
      const std::string cmd = "cd '" + dir.string() + "' && exec bin/testmodel2 " + args;
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    in_ = fds[1];
  }
  ~LiveRun() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0 && code_ == -2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(log_);
  }
  // A run that has ended already takes no more input: the write then
  // fails (EPIPE) instead of ending the test.
  void type(const std::string& s) {
    ::signal(SIGPIPE, SIG_IGN);
    (void)!write(in_, s.data(), s.size());
  }
  // Waits until the folder holds a file whose name ends so.
  bool made(const std::filesystem::path& dir, const std::string& ending) const {
    return support::eventually([&] {
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().ends_with(ending)) return true;
      return false;
    });
  }
  // Waits until the run's output holds the text.
  bool shows(const std::string& text) const {
    return support::eventually([&] { return output().find(text) != std::string::npos; });
  }
  // Waits until the run waits for its next answer.
  bool waits() const { return support::waits_in_poll(pid_); }
  void signal(int sig) const { kill(pid_, sig); }
  // Ends the input and waits for the run's end: its exit code, -1 when it
  // was killed, -3 when it still ran after the patience (it is then
  // killed).
  int finish() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    int status = 0;
    const bool ended = support::ends_in_time(pid_, status);
    return code_ = ended ? code_of(status) : -3;
  }
  // Waits for the run's end with its input still open: its exit code, -1
  // when it was killed, -2 when it still runs after the patience.
  int ended() {
    int status = 0;
    if (support::eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }))
      return code_ = code_of(status);
    return -2;
  }
  std::string output() const { return support::read_file(log_); }

 private:
  static int code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  static inline int count_ = 0;
  std::string log_;
  pid_t pid_ = -1;
  int in_ = -1;
  int code_ = -2;
};

const char* signal_name(int sig) {
  return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// A run that a stop signal ended through the error close-down: exit code
// 1, the signal named, the closing line of a failed run.
void expect_stopped(int code, const std::string& o, int sig) {
  EXPECT_EQ(code, 1) << o;
  EXPECT_TRUE(has(o, std::string(" %% The run was stopped by signal ") + signal_name(sig) + "."))
      << o;
  EXPECT_TRUE(has(o, "(The program terminated with an error.)")) << o;
}

// The options screen and the questions that follow, answered at the
// terminal: the Report file, the Display file and the data files; once it
// has made its new header-array file (under its temporary name) the run
// waits for the name of its new text file.
const char* const kTypedUntilText = "rpt\nrun.rpt\n\nrun.dis\nbase.har\nyears.txt\nout.har\n";
const char* const kMadeBeforeText = "-out.har";

// A stop signal while the run waits for an answer, its input held open by
// a job that may never write to it, ends the run then and there through
// the error close-down: at the options screen, on a help page, at a
// question for a file's name.
TEST_F(FilesKept, AStopSignalEndsTheWaitForAnAnswer) {
  data(BaseData{});
  struct Place {
    const char* what;
    const char* typed;  // the answers before the wait
    const char* shown;  // the last text shown before it
  };
  const Place places[] = {
      {"options screen", "", "Your selection >"},
      {"help page", "??\n", "to continue HELP information"},
      {"file name", "rpt\nrun.rpt\n\n", "Name of the Display file"},
  };
  for (const Place& p : places) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(p.what) + ", " + signal_name(sig));
      LiveRun r(dir, "");
      r.type(p.typed);
      ASSERT_TRUE(r.shows(p.shown)) << r.output();
      EXPECT_TRUE(r.waits()) << r.output();
      r.signal(sig);
      // Nothing more comes on the input until the run has ended.
      const int code = r.ended();
      const std::string o = r.output();
      expect_stopped(code, o, sig);
      // Taken as nothing else: no end of the input, no answer.
      EXPECT_FALSE(has(o, "end of file reached")) << o;
      for (const std::string& f : files())
        if (f != "base.har" && f != "years.txt") std::filesystem::remove(dir / f);
    }
  }
}

// A run stopped by SIGINT, SIGTERM or SIGHUP at a prompt, after it made
// some of its new files, ends through the error close-down (exit code 1, the notices,
// no scratch file left) and leaves the files of the earlier complete run
// byte for byte; one killed by SIGKILL leaves them too, and the next run
// passes over what it left and completes.
TEST_F(FilesKept, AStoppedRunLeavesTheEarlierRunsFilesAsTheyWere) {
  data(BaseData{});
  const std::string typed = std::string(kTypedUntilText) + "proj.txt\n";
  write("run.sti", typed);
  const Result first = run_program("-sti run.sti");
  ASSERT_EQ(first.code, 0) << first.out;
  std::filesystem::remove(dir / "run.sti");
  const std::vector<std::string> outputs = {"out.har", "proj.txt", "run.dis"};
  const auto done = contents(outputs);
  const auto done_unstamped = unstamped(outputs);
  const std::vector<std::string> known = {"base.har", "years.txt", "out.har",
                                          "proj.txt", "run.dis",   "run.rpt"};
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(sig);
    LiveRun r(dir, "");
    r.type(kTypedUntilText);
    ASSERT_TRUE(r.made(dir, kMadeBeforeText)) << r.output();
    EXPECT_TRUE(r.waits()) << r.output();
    r.signal(sig);
    r.type("proj.txt\n");
    const int code = r.finish();
    EXPECT_EQ(contents(outputs), done);
    const std::vector<std::string> left = others(known);
    if (sig == SIGKILL) {
      EXPECT_EQ(code, -1);
      // What it leaves: its new files under their temporary names, and
      // scratch files under names of its own, which no later run takes.
      EXPECT_FALSE(left.empty());
    } else {
      const std::string o = r.output();
      expect_stopped(code, o, sig);
      // Nothing but the new files kept under their temporary names, each
      // named in a notice.
      const std::string n = std::regex_replace(o, std::regex("\n  '"), " '");
      EXPECT_FALSE(left.empty());
      for (const std::string& f : left) {
        std::filesystem::remove(dir / f);
        // The temporary LOG file, the record of a run that failed, is kept
        // and named.
        if (f.rfind("kvxx", 0) == 0 && f.ends_with(".log")) {
          EXPECT_TRUE(has(n, "Output has also been written to log file '" + path(f) + "'.)")) << o;
          continue;
        }
        EXPECT_EQ(f.rfind("part-", 0), 0u) << f;
        EXPECT_TRUE(has(n, "Retained (possibly incomplete) file '" + path(f) + "'.)")) << f << o;
      }
    }
  }
  // After the killed run the next one completes, passing over what it left.
  const std::vector<std::string> after_kill = others(known);
  write("run.sti", typed);
  const Result again = run_program("-sti run.sti");
  EXPECT_EQ(again.code, 0) << again.out;
  std::filesystem::remove(dir / "run.sti");
  EXPECT_EQ(unstamped(outputs), done_unstamped);
  for (const std::string& f : others(known))
    EXPECT_NE(std::find(after_kill.begin(), after_kill.end(), f), after_kill.end()) << f;
}

// SIGTERM at moments spread over a whole run of the Command file: a run
// either completes, says so and exits with 0, or is stopped, says by what
// and that it failed, and exits with 1; none says it completed and fails,
// or fails without saying so.
TEST_F(FilesKept, AStopSignalAtAnyMomentEndsTheRunOneWayOrTheOther) {
  data(BaseData{});
  write("run.cmf", std::string(tm2test::kCommandFile) + "xwrite TOT to terminal ;\n");
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    LiveRun r(dir, "-cmf run.cmf");
    // From its first line on the run takes the signal itself.
    ASSERT_TRUE(r.shows("KELVARO software release")) << r.output();
    usleep(static_cast<useconds_t>(i * 500));
    r.signal(SIGTERM);
    const int code = r.finish();
    const std::string o = r.output();
    const bool said_done = has(o, "(The program has completed without error.)");
    if (code == 0) {
      EXPECT_TRUE(said_done) << o;
      EXPECT_FALSE(has(o, "stopped by signal")) << o;
    } else if (code == 1) {
      expect_stopped(code, o, SIGTERM);
      EXPECT_FALSE(said_done) << o;
    } else {
      // Ended by the signal itself before the run could take it.
      EXPECT_EQ(code, -1);
      EXPECT_FALSE(said_done) << o;
    }
  }
}

}  // namespace

namespace {

// Two runs at once in one folder, writing outputs of the same names from
// different data: a run never ends with exit code 0 unless every output it
// names is wholly its own. One writing a name the other is writing refuses,
// naming the other's file.
TEST_F(FilesKept, TwoRunsAtOnceNeverBothEndWellWithFilesNotTheirOwn) {
  const std::vector<std::string> outputs = {"out.har", "proj.txt", "run.dis"};
  BaseData other;
  for (float& v : other.val) v += 100.0f;
  data(other);
  std::filesystem::rename(dir / "base.har", dir / "baseb.har");
  data(BaseData{});
  const std::string rest =
      "file TXTIN = years.txt ;\n" + std::string(kOutputs) + "display file = run.dis ;\n";
  write("a.cmf", "file BASE = base.har ;\n" + rest);
  write("b.cmf", "file BASE = baseb.har ;\n" + rest);
  auto clean = [&] {
    for (const std::string& f : others({"base.har", "baseb.har", "years.txt", "a.cmf", "b.cmf"}))
      std::filesystem::remove(dir / f);
  };
  // Each run alone: the files it makes.
  ASSERT_EQ(run_program("-cmf b.cmf").code, 0);
  const auto mine_b = unstamped(outputs);
  clean();
  ASSERT_EQ(run_program("-cmf a.cmf").code, 0);
  const auto mine_a = unstamped(outputs);
  ASSERT_NE(mine_a, mine_b);
  clean();

  // A run that stops at a prompt while it writes its files; the other,
  // from a Command file, refuses at its first output of the same name.
  {
    LiveRun a(dir, "");
    a.type(kTypedUntilText);
    ASSERT_TRUE(a.made(dir, kMadeBeforeText)) << a.output();
    EXPECT_TRUE(a.waits()) << a.output();
    const Result b = run_program("-cmf b.cmf");
    EXPECT_EQ(b.code, 1) << b.out;
    const std::string o = std::regex_replace(b.out, std::regex("\n *"), " ");
    EXPECT_TRUE(std::regex_search(o, std::regex("another run is writing it, as '" + dir.string() +
                                                "/part-[0-9]+-[0-9]+-run.dis'")))
        << b.out;
    a.type("proj.txt\n");
    EXPECT_EQ(a.finish(), 0) << a.output();
    EXPECT_EQ(unstamped(outputs), mine_a);
  }

  // Started together, again and again: if both end well the files are all
  // the later one's; if one does, they are all its own.
  for (int pair = 0; pair < 12; ++pair) {
    SCOPED_TRACE(pair);
    clean();
    ASSERT_EQ(std::system(("cd '" + dir.string() +
                           "' && (bin/testmodel2 -cmf a.cmf >a.txt 2>&1; echo $? >a.rc) & "
                           "(cd '" +
                           dir.string() +
                           "' && bin/testmodel2 -cmf b.cmf >b.txt 2>&1; echo $? >b.rc) & wait")
                              .c_str()),
              0);
    const bool a_ok = read("a.rc") == "0\n", b_ok = read("b.rc") == "0\n";
    const auto now = unstamped(outputs);
    if (a_ok && b_ok) {
      EXPECT_TRUE(now == mine_a || now == mine_b);
    } else if (a_ok) {
      EXPECT_EQ(now, mine_a) << read("b.txt");
    } else if (b_ok) {
      EXPECT_EQ(now, mine_b) << read("a.txt");
    }
  }
}

}  // namespace

namespace {

// The scratch files of a run: its temporary log, RDT and element-name
// files, under the temporary names or beside the Command file.
bool scratch_name(const std::string& f) {
  for (const char* s : {".rdt", ".el2", ".exs", ".inx"})
    if (f.size() > 4 && f.compare(f.size() - 4, 4, s) == 0) return true;
  return f.rfind("kvx", 0) == 0;
}

// Runs killed at every moment (SIGKILL: no close-down) leave scratch
// files; the next run's start-up removes each one no live run holds under
// its lock, here and in the temporary folder, and a live run's stay. A
// user's file of such a name is never one.
TEST_F(FilesKept, TheNextStartUpRemovesTheScratchFilesOfKilledRuns) {
  if (!support::takes_file_marks(dir)) GTEST_SKIP() << "the folder takes no file marks";
  data(BaseData{});
  write("run.cmf", std::string(tm2test::kCommandFile) + "xwrite TOT to terminal ;\n");
  std::filesystem::create_directory(dir / "tmp");
  const char* was = std::getenv("TMPDIR");
  const std::string before = was ? was : "";
  setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  auto scratch = [&]() {
    std::vector<std::string> v;
    for (const auto& folder : {dir, dir / "tmp"})
      for (const auto& e : std::filesystem::directory_iterator(folder))
        if (scratch_name(e.path().filename().string())) v.push_back(e.path().string());
    return v;
  };
  for (int i = 0; i < 20; ++i) {
    // At the options screen (the temporary log made), or at a moment of
    // a run of the Command file.
    LiveRun live(dir, i % 2 == 1 ? "" : "-cmf run.cmf");
    if (i % 2 == 1) {
      EXPECT_TRUE(live.shows("Select an option")) << live.output();
      EXPECT_TRUE(live.waits()) << live.output();
    } else {
      usleep(static_cast<useconds_t>(i * 4000));
    }
    live.signal(SIGKILL);
    live.finish();
  }
  EXPECT_FALSE(scratch().empty());
  // A run at its options screen holds its temporary log meanwhile.
  // (Its screen is shown once its log is made and held; the logs the
  // killed runs left are there from the start.)
  LiveRun waiting(dir, "");
  ASSERT_TRUE(waiting.shows("Select an option")) << waiting.output();
  const std::vector<std::string> held = scratch();
  const Result r = run_program("-cmf run.cmf");
  EXPECT_EQ(r.code, 0) << r.out;
  std::vector<std::string> left = scratch();
  EXPECT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
  for (const std::string& f : left)
    EXPECT_NE(std::find(held.begin(), held.end(), f), held.end()) << f;
  waiting.signal(SIGKILL);
  waiting.finish();
  // A file of the user's named like a scratch file of the run (after its
  // Command file, or under a temporary name), old, unlocked and as such a
  // file begins, is no scratch file the system made: it stays, and the run
  // makes its own under another name.
  for (const char* bytes : {"", "\xFD"}) {
    SCOPED_TRACE(bytes[0] ? "counted records" : "empty");
    write("sim.cmf", std::string(tm2test::kCommandFile) + "xwrite TOT to terminal ;\n");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* f : {"sim.rdt", "sim.exs", "kvxx1.rdt"}) {
      write(f, bytes);
      std::filesystem::last_write_time(dir / f, old);
    }
    const Result s = run_program("-cmf sim.cmf");
    EXPECT_EQ(s.code, 0) << s.out;
    for (const char* f : {"sim.rdt", "sim.exs", "kvxx1.rdt"}) {
      EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;
      EXPECT_EQ(read(f), bytes) << f;
    }
  }
  if (was) {
    setenv("TMPDIR", before.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
