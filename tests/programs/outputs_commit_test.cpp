// TESSAREX's outputs at the end of a run, tried from outside: they take
// their names together or not at all, so that a run that cannot complete
// them (a full disk, a name that turned into a directory) leaves the files
// of the earlier complete run byte for byte; a FIFO or character device
// named as an output is written as the stream it is, and a wait for a
// FIFO's reader ends at a stop signal; other kinds of file are refused at
// open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/kcmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/sanitizers.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/process_waits.hpp"
#include "tests/support/ramfs_folder.hpp"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kData = {"tessarex.cvl", "tessarex.dsp", "nat.har",
                                        "trade.har",    "disp.har",     "struct.har"};

// The sample Command file on the database base.har of the run's folder.
std::string sample_commands() {
  return "log file = tessarex.log;\n"
         "file BASEDATA = base.har;\n"
         "file NATACCOUNTS = nat.har;\n"
         "file TRADEFLOWS = trade.har;\n"
         "file DISPOSITION = disp.har;\n"
         "file STRUCTURE = struct.har;\n"
         "display file = tessarex.dsp;\n"
         "CVL file = tessarex;\n";
}

// The bytes of a file with its times of creation masked.
std::string unstamped(const std::string& b) {
  static const std::regex stamp(
      "[0-9][0-9]:[0-9][0-9]:[0-9][0-9] on [0-9][0-9]-[A-Z][A-Z][A-Z]-[0-9]+");
  return std::regex_replace(b, stamp, "hh:mm:ss on dd-MMM-yyyy");
}

bool has(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// A transcript with each name wrapped to the next line joined again.
std::string joined(const std::string& t) {
  return std::regex_replace(t, std::regex("\n  ?'"), " '");
}

// A transcript with every run of blanks and line ends one blank.
std::string flat(const std::string& t) { return std::regex_replace(t, std::regex("\\s+"), " "); }

class OutputsCommit : public ::testing::Test {
 protected:
  OutputsCommit() : run("tessarex", runtest::database("small", "")) {}
  hatest::Outcome go(const std::string& cmf = sample_commands(), const std::string& before = "") {
    std::ofstream(run.at("run.cmf")) << cmf;
    return hatest::shell("cd '" + dir() + "' || exit 2; " + before + " exec '" + MK_BIN_DIR +
                         "/tessarex' -cmf run.cmf </dev/null");
  }
  std::string dir() const { return run.at("x").parent_path().string(); }
  std::string read(const std::string& f) const { return support::read_file(run.at(f)); }
  std::map<std::string, std::string> contents(const std::vector<std::string>& names) const {
    std::map<std::string, std::string> m;
    for (const std::string& n : names) m[n] = read(n);
    return m;
  }
  // The folder's names that start so.
  std::vector<std::string> starting(const std::string& head) const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir())) {
      const std::string f = e.path().filename().string();
      if (f.rfind(head, 0) == 0) v.push_back(f);
    }
    return v;
  }
  // A second database, other.har, the first kept as first.har.
  fs::path second_database() {
    const fs::path other = run.at("other.har");
    EXPECT_EQ(hatest::shell("'" + std::string(MK_BIN_DIR) + "/makedb' small --seed 5 '" +
                            other.string() + "'")
                  .code,
              0);
    fs::copy_file(run.at("base.har"), run.at("first.har"));
    return other;
  }
  void remove_parts() {
    for (const std::string& f : starting("part-")) fs::remove_all(run.at(f));
  }
  // Starts the run of the Command file cmf of the folder, in it, with the
  // stop signals at their defaults, its output and standard error to
  // out.txt there: its process.
  pid_t start(const std::string& cmf) const {
    return support::start_program(dir(), std::string(MK_BIN_DIR) + "/tessarex", cmf);
  }
  runtest::ProgramRun run;
};

// A disk that fills during the run (a file-size limit, its signal
// ignored): the run fails and every earlier output is as it was, the LOG
// too where it could not take its name; where it could, it is this run's
// record, which says that the run failed.
TEST_F(OutputsCommit, AFullDiskLeavesTheEarlierRunsFiles) {
  std::vector<std::string> all = kData;
  all.push_back("tessarex.log");
  for (const int kb : {4, 8, 20, 100}) {
    SCOPED_TRACE(kb);
    remove_parts();
    ASSERT_EQ(go().code, 0);
    const auto earlier = contents(all);
    const hatest::Outcome o =
        go(sample_commands(), "trap '' XFSZ; ulimit -f " + std::to_string(kb) + ";");
    EXPECT_EQ(o.code, 1) << o.out;
    for (const std::string& f : kData) EXPECT_EQ(read(f), earlier.at(f)) << f;
    const bool log_kept_aside = !starting("part-").empty() && [&] {
      for (const std::string& f : starting("part-"))
        if (f.ends_with("-tessarex.log")) return true;
      return false;
    }();
    if (log_kept_aside) {
      EXPECT_EQ(read("tessarex.log"), earlier.at("tessarex.log"));
    } else {
      EXPECT_TRUE(has(read("tessarex.log"), "(The program terminated with an error.)"));
    }
    EXPECT_FALSE(has(o.out, "(The program has completed without error.)")) << o.out;
  }
}

// A complete run names each output, on the terminal and in the LOG, by the
// name it has taken: the Display file as such, the others as complete.
TEST_F(OutputsCommit, ACompleteRunNamesEachOutputByTheNameItTook) {
  const hatest::Outcome o = go();
  ASSERT_EQ(o.code, 0) << o.out;
  for (const std::string& record : {joined(o.out), joined(read("tessarex.log"))}) {
    for (const std::string& f : kData) {
      const std::string name = run.at(f).string();
      EXPECT_TRUE(has(record, f == "tessarex.dsp" ? "(Display file is '" + name + "'.)"
                                                  : "(Output file '" + name + "' is complete.)"))
          << f << record;
    }
    EXPECT_LT(record.rfind("(Output file"), record.find("(The program has completed")) << record;
  }
}

// A FIFO named as the Display file gets the Display file, to its reader,
// and stays a FIFO.
TEST_F(OutputsCommit, AFifoGetsTheDisplayFileAndStaysAFifo) {
  ASSERT_EQ(go().code, 0);
  const std::regex self("\\(This Display file is '[^']*'\\.\\)");
  const std::string want = unstamped(std::regex_replace(read("tessarex.dsp"), self, ""));
  ASSERT_EQ(mkfifo(run.at("f.dsp").c_str(), 0644), 0);
  std::string cmf = sample_commands();
  cmf.replace(cmf.find("tessarex.dsp"), 12, "f.dsp");
  // The reader, the test's own child (reaped here, whoever takes in
  // orphans), ends when the run closes the FIFO (or now, had the run not
  // opened it).
  const pid_t reader = fork();
  if (reader == 0) {
    if (chdir(dir().c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", "exec cat f.dsp >got.dsp 2>/dev/null </dev/null",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  const hatest::Outcome o = go(cmf);
  EXPECT_EQ(o.code, 0) << o.out;
  if (o.code != 0) kill(reader, SIGKILL);
  int status = 0;
  EXPECT_TRUE(support::ends_in_time(reader, status)) << "the reader still read";
  EXPECT_EQ(unstamped(std::regex_replace(read("got.dsp"), self, "")), want);
  struct stat sb {};
  ASSERT_EQ(lstat(run.at("f.dsp").c_str(), &sb), 0);
  EXPECT_TRUE(S_ISFIFO(sb.st_mode));
  EXPECT_TRUE(starting("part-").empty());
}

// The folder of a Display FIFO moved while the run waits for its reader:
// the run opens the FIFO where it is now, writes the Display file to its
// reader there, completes, and names it there, not in the old folder.
TEST_F(OutputsCommit, AFifoWhoseFolderMovedWhileTheRunWaitsIsWrittenThere) {
  fs::create_directory(run.at("fifos"));
  ASSERT_EQ(mkfifo(run.at("fifos/f.dsp").c_str(), 0644), 0);
  std::string cmf = sample_commands();
  cmf.replace(cmf.find("tessarex.dsp"), 12, "fifos/f.dsp");
  std::ofstream(run.at("moving.cmf")) << cmf;
  const pid_t pid = start("moving.cmf");
  ASSERT_TRUE(support::waits_in_poll(pid));
  fs::rename(run.at("fifos"), run.at("moved"));
  const int reader = open(run.at("moved/f.dsp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string got;
  char b[4096];
  for (long n; (n = ::read(reader, b, sizeof b)) > 0;) got.append(b, static_cast<size_t>(n));
  close(reader);
  int status = 0;
  EXPECT_TRUE(support::ends_in_time(pid, status)) << "the run still ran";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << read("out.txt");
  EXPECT_TRUE(has(got, "(This Display file is")) << got.substr(0, 400);
  const std::string said = joined(read("out.txt"));
  EXPECT_TRUE(has(said, run.at("moved/f.dsp").string())) << said;
  EXPECT_FALSE(has(said, run.at("fifos/f.dsp").string())) << said;
}

// A wait for a FIFO's reader (none, or one that takes nothing) ends at
// SIGINT, SIGTERM or SIGHUP through the error close-down: exit code 1, the
// signal named, the earlier outputs as they were and the FIFO still one.
TEST_F(OutputsCommit, AStopSignalEndsAWaitForAFifosReader) {
  ASSERT_EQ(go().code, 0);
  const auto earlier = contents(kData);
  const struct {
    const char* output;  // in the Command file
    const char* fifo;    // the name it is given, a FIFO
    int sig;
    bool reader;  // a reader that holds the FIFO open and takes nothing
  } cases[] = {
      {"tessarex.log", "f.log", SIGINT, false},
      {"tessarex.dsp", "f.dsp", SIGTERM, false},
      {"CVL file = tessarex", "CVL file = f", SIGHUP, false},
      {"tessarex.log", "f.log", SIGHUP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo);
    const std::string fifo = run.at(c.output[0] == 'C' ? "f.cvl" : c.fifo).string();
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int reader = -1;
    if (c.reader) {
      // The smallest pipe a FIFO can have, so that the run fills it at once.
      reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      fcntl(reader, F_SETPIPE_SZ, 4096);
    }
    std::string cmf = sample_commands();
    cmf.replace(cmf.find(c.output), std::string(c.output).size(), c.fifo);
    std::ofstream(run.at("stop.cmf")) << cmf;
    const pid_t pid = start("stop.cmf");
    // Sent once the run waits: a signal before its handler is set would
    // end it otherwise.
    EXPECT_TRUE(support::waits_in_poll(pid)) << read("out.txt");
    kill(pid, c.sig);
    int status = 0;
    if (!support::ends_in_time(pid, status)) ADD_FAILURE() << "the run still waited";
    if (reader >= 0) close(reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string said = read("out.txt");
    EXPECT_TRUE(
        has(said, std::string("The run was stopped by signal ") + (c.sig == SIGINT   ? "SIGINT"
                                                                   : c.sig == SIGHUP ? "SIGHUP"
                                                                                     : "SIGTERM")))
        << said;
    EXPECT_FALSE(has(said, "(SIGINT or SIGTERM)")) << said;
    EXPECT_TRUE(contents(kData) == earlier);
    struct stat sb {};
    ASSERT_EQ(lstat(fifo.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    fs::remove(fifo);
  }
}

// A Display FIFO whose reader goes once the run has opened it holds
// nothing of what came after: the run fails, and says that the Display
// file was not completed, not that it was retained. (On the medium
// database the Display file is more than the FIFO holds, so that the run
// cannot have written it all before the reader went.)
TEST_F(OutputsCommit, ADisplayFifoWhoseReaderWentIsNotCompleted) {
  fs::remove(run.at("base.har"));
  fs::copy_file(runtest::database("medium", dir()), run.at("base.har"));
  ASSERT_EQ(mkfifo(run.at("f.dsp").c_str(), 0644), 0);
  std::string cmf = sample_commands();
  cmf.replace(cmf.find("tessarex.dsp"), 12, "f.dsp");
  std::ofstream(run.at("fifo.cmf")) << cmf;
  // The reader is there before the run (none of its descriptors is the
  // run's), and takes nothing.
  const int reader = open(run.at("f.dsp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  const pid_t pid = start("fifo.cmf");
  // The reader goes once the run (the program, not the fork that starts
  // it) holds the FIFO open.
  const fs::path proc = "/proc/" + std::to_string(pid);
  auto holds = [&] {
    std::error_code ec;
    if (fs::read_symlink(proc / "exe", ec) != fs::path(MK_BIN_DIR) / "tessarex") return false;
    for (const auto& e : fs::directory_iterator(proc / "fd", ec))
      if (fs::read_symlink(e.path(), ec) == run.at("f.dsp")) return true;
    return false;
  };
  EXPECT_TRUE(support::eventually(holds)) << read("out.txt");
  close(reader);
  int status = 0;
  EXPECT_TRUE(support::ends_in_time(pid, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string said = joined(read("out.txt"));
  // The write that met the reader gone says so, and the FIFO is said not
  // to be completed, whether that was a write or the close.
  const std::string fifo = run.at("f.dsp").string();
  EXPECT_TRUE(has(said, "The reader of the file went away")) << said;
  EXPECT_TRUE(has(said, "(%%Information. Not completed: FIFO '" + fifo + "'.)")) << said;
  EXPECT_FALSE(has(said, "Retained (possibly incomplete) file '" + fifo)) << said;
}

// The run's folder moved while the run waits for a FIFO's reader, the run
// then stopped: its last line names the LOG where it is now, whether the
// run made it (no earlier LOG) or it took its name over an earlier one.
TEST_F(OutputsCommit, TheLastLineNamesTheLogInTheMovedFolder) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier LOG" : "a new LOG");
    if (earlier) {
      ASSERT_EQ(go().code, 0);
    }
    ASSERT_EQ(fs::exists(run.at("tessarex.log")), earlier);
    ASSERT_EQ(mkfifo(run.at("f.dsp").c_str(), 0644), 0);
    std::string cmf = sample_commands();
    cmf.replace(cmf.find("tessarex.dsp"), 12, "f.dsp");
    std::ofstream(run.at("fifo.cmf")) << cmf;
    const pid_t pid = start("fifo.cmf");
    EXPECT_TRUE(support::waits_in_poll(pid)) << read("out.txt");
    const fs::path was = dir(), now = dir() + "-moved";
    fs::rename(was, now);
    kill(pid, SIGTERM);
    int status = 0;
    EXPECT_TRUE(support::ends_in_time(pid, status));
    const std::string said = joined(support::read_file(now / "out.txt"));
    fs::rename(now, was);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string last =
        " (Output has also been written to log file '" + (now / "tessarex.log").string() + "'.)\n";
    EXPECT_TRUE(said.ends_with(last)) << said;
    fs::remove(run.at("f.dsp"));
    remove_parts();
  }
}

// A FIFO takes one output that is written once: a data file (closed and
// opened again for its writes, header array or text) is refused at open,
// and so are two outputs on one FIFO, by one name or by a link to it. No
// earlier output changes.
TEST_F(OutputsCommit, AFifoTakesOneOutputWrittenOnce) {
  ASSERT_EQ(go().code, 0);
  const auto earlier = contents(kData);
  ASSERT_EQ(mkfifo(run.at("f.fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("f.fifo", run.at("link.fifo").c_str()), 0);
  const std::string csv = "xfile (new, text, sse) gdpexp \"%s\";\nxwrite GDPEXP to file gdpexp;\n";
  auto with_csv = [&](const std::string& cmf, const std::string& name) {
    std::string t = csv;
    return cmf + t.replace(t.find("%s"), 2, name);
  };
  std::string dsp = sample_commands();
  dsp.replace(dsp.find("tessarex.dsp"), 12, "f.fifo");
  std::string nat = sample_commands();
  nat.replace(nat.find("nat.har"), 7, "f.fifo");
  const struct {
    std::string cmf;
    const char* said;
  } cases[] = {
      {nat, "is refused: it is a FIFO, and a data file is closed and opened again.)"},
      {with_csv(sample_commands(), "f.fifo"),
       "is refused: it is a FIFO, and a data file is closed and opened again.)"},
      {with_csv(dsp, "f.fifo"), "E-Display file is same as for another file"},
      {with_csv(dsp, "link.fifo"), "Two outputs of one run may not be one file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    // A reader, which the pipe's room spares from reading.
    const int reader = open(run.at("f.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    const hatest::Outcome o = go(c.cmf);
    close(reader);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(has(o.out, c.said)) << o.out;
    EXPECT_TRUE(contents(kData) == earlier);
    struct stat sb {};
    ASSERT_EQ(lstat(run.at("f.fifo").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
  }
}

// A character device named as the Display, LOG or a data file is written
// as it is (a device of the test's own where it may make one), and stays a
// device; several outputs may share it.
TEST_F(OutputsCommit, ACharacterDeviceStaysADevice) {
  std::string dev = "/dev/null";
  if (geteuid() == 0 && mknod(run.at("nul").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    dev = run.at("nul").string();
  struct stat was {};
  ASSERT_EQ(stat(dev.c_str(), &was), 0);
  const std::vector<std::vector<std::string>> cases = {
      {"tessarex.dsp"},
      {"tessarex.log"},
      {"nat.har"},
      {"tessarex.dsp", "nat.har"},
      {"tessarex.log", "tessarex.dsp", "nat.har", "trade.har", "disp.har", "struct.har"}};
  for (const auto& names : cases) {
    SCOPED_TRACE(::testing::PrintToString(names));
    std::string cmf = sample_commands();
    for (const std::string& name : names) cmf.replace(cmf.find(name), name.size(), dev);
    const hatest::Outcome o = go(cmf);
    EXPECT_EQ(o.code, 0) << o.out;
    struct stat sb {};
    ASSERT_EQ(lstat(dev.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISCHR(sb.st_mode));
    EXPECT_EQ(sb.st_rdev, was.st_rdev);
    EXPECT_EQ(sb.st_ino, was.st_ino);
    EXPECT_TRUE(starting("part-").empty()) << ::testing::PrintToString(starting("part-"));
  }
}

// A descriptor's name named as the Display file (a link of the user's to
// /proc/self/fd/1, /dev/stdout itself), with standard output redirected to
// a file: the file gets the Display file, the name stays the link it was,
// and nothing is made beside it.
TEST_F(OutputsCommit, ADescriptorsNameIsWrittenAsTheDescriptor) {
  ASSERT_EQ(symlink("/proc/self/fd/1", run.at("out.link").c_str()), 0);
  for (const std::string name : {"out.link", "/dev/stdout"}) {
    SCOPED_TRACE(name);
    std::string cmf = sample_commands();
    cmf.replace(cmf.find("tessarex.dsp"), 12, name);
    const hatest::Outcome o = go(cmf, "exec >said.txt;");
    EXPECT_EQ(o.code, 0) << o.out << read("said.txt");
    EXPECT_TRUE(has(read("said.txt"), "(This Display file is")) << read("said.txt");
    const std::string link = name == "out.link" ? run.at(name).string() : name;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), "/proc/self/fd/1");
    EXPECT_TRUE(starting("part-").empty()) << ::testing::PrintToString(starting("part-"));
  }
}

// A descriptor's name of a descriptor the run was not given (the shell
// closes 3 to 9, whatever its caller left open; the run's own files and
// its guardian's pipe take such numbers), also through a user's link, is
// refused, naming the file, and every output is the earlier good run's. A
// descriptor the shell gave takes the Display file.
TEST_F(OutputsCommit, ADescriptorsNameReachesOnlyTheDescriptorsGiven) {
  ASSERT_EQ(symlink("/proc/self/fd/3", run.at("fd3.dsp").c_str()), 0);
  ASSERT_EQ(go().code, 0);
  const auto earlier = contents(kData);
  // Numbers up to 9 are the run's own files as it opens them (its inputs
  // among them): the refusal is the descriptor rule's, not that of an
  // output replacing an input.
  for (const std::string name : {"/dev/fd/3", "/dev/fd/4", "/dev/fd/5", "/dev/fd/6", "/dev/fd/7",
                                 "/dev/fd/8", "/dev/fd/9", "fd3.dsp"}) {
    SCOPED_TRACE(name);
    std::string cmf = sample_commands();
    cmf.replace(cmf.find("tessarex.dsp"), 12, name);
    const hatest::Outcome o = go(cmf, "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-;");
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(has(flat(o.out), "(New file '" + name +
                                     "' is refused: it leads to a descriptor the program "
                                     "was not given.)"))
        << o.out;
    EXPECT_FALSE(has(o.out, "which this run reads")) << o.out;
    EXPECT_EQ(contents(kData), earlier);
    EXPECT_TRUE(starting("part-").empty()) << ::testing::PrintToString(starting("part-"));
  }
  // A descriptor's name as a CVL file takes its suffix: the file it names
  // cannot be made among the descriptors, and the message says so.
  {
    std::string cmf = sample_commands();
    cmf.replace(cmf.find("CVL file = tessarex"), 19, "CVL file = /dev/fd/3");
    const hatest::Outcome o = go(cmf);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(has(flat(o.out), "The folder '/dev/fd' holds only the descriptors of a process"))
        << o.out;
    EXPECT_FALSE(has(o.out, "does not exist")) << o.out;
    EXPECT_EQ(contents(kData), earlier);
  }
  std::string cmf = sample_commands();
  cmf.replace(cmf.find("tessarex.dsp"), 12, "/dev/fd/3");
  const hatest::Outcome o = go(cmf, "exec 3>given.dsp;");
  EXPECT_EQ(o.code, 0) << o.out;
  const std::string given = read("given.dsp");
  EXPECT_TRUE(has(given, "(This Display file is '/dev/fd/3'.)")) << given;
  EXPECT_EQ(given.substr(given.find("+++")),
            earlier.at("tessarex.dsp").substr(earlier.at("tessarex.dsp").find("+++")));
}

// Another user's link planted in a shared sticky folder, to a descriptor of
// another process that holds a file only its user may read: the run of the
// folder's owner refuses it and the file is untouched; its own link there
// to that descriptor is refused too (another process's). Needs root, to
// give the link another owner.
TEST_F(OutputsCommit, APlantedLinkToAnotherProcessIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  fs::create_directory(run.at("shared"));
  ASSERT_EQ(chmod(run.at("shared").c_str(), 01777), 0);
  const int held = open(run.at("secret").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(write(held, "secret\n", 7), 7);
  const pid_t holder = fork();
  if (holder == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(holder, 0);
  close(held);
  const std::string to = "/proc/" + std::to_string(holder) + "/fd/" + std::to_string(held);
  for (const char* l : {"shared/t.dsp", "shared/own.dsp"})
    ASSERT_EQ(symlink(to.c_str(), run.at(l).c_str()), 0);
  ASSERT_EQ(lchown(run.at("shared/t.dsp").c_str(), 65534, 65534), 0);
  const struct {
    const char* name;
    std::string said;
  } cases[] = {{"shared/t.dsp", "it leads through a link another user planted, '" +
                                    run.at("shared/t.dsp").string() + "'.)"},
               {"shared/own.dsp", "it leads to a descriptor the program was not given.)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cmf = sample_commands();
    cmf.replace(cmf.find("tessarex.dsp"), 12, c.name);
    const hatest::Outcome o = go(cmf);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(has(flat(o.out), std::string("(New file '") + c.name + "' is refused: " + c.said))
        << o.out;
  }
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(read("secret"), "secret\n");
}

// Another user's folder link, file link or FIFO in a shared sticky folder
// is followed or fed by no name of a run of the folder's owner: not by a
// data output or the Display file made through a folder link (nothing is
// made or replaced where it leads), not by an input or the Command file
// read through one, not by a FIFO planted there with a reader waiting. The
// run is refused, naming the file and what was planted; the owner's own
// link there is followed. Needs root, to give the links another owner.
TEST_F(OutputsCommit, WhatAnotherUserPlantedIsFollowedByNoName) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  fs::create_directory(run.at("shared"));
  ASSERT_EQ(chmod(run.at("shared").c_str(), 01777), 0);
  fs::create_directory(run.at("secret"));
  ASSERT_EQ(chmod(run.at("secret").c_str(), 0700), 0);
  std::ofstream(run.at("secret/nat.har")) << "secret\n";
  fs::copy_file(run.at("base.har"), run.at("secret/base.har"));
  ASSERT_EQ(chmod(run.at("secret/nat.har").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(run.at("shared/f1.dsp").c_str(), 0644), 0);
  ASSERT_EQ(lchown(run.at("shared/f1.dsp").c_str(), 65534, 65534), 0);
  const int reader = open(run.at("shared/f1.dsp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::ofstream(run.at("plain.cmf")) << sample_commands();
  const struct {
    const char* link;
    const char* to;
  } links[] = {{"shared/pdir", "secret"},
               {"shared/base.har", "secret/base.har"},
               {"shared/c.cmf", "plain.cmf"},
               {"shared/owndir", "secret"}};
  for (const auto& l : links) {
    ASSERT_EQ(symlink(run.at(l.to).c_str(), run.at(l.link).c_str()), 0);
    if (std::string(l.link) != "shared/owndir") {
      ASSERT_EQ(lchown(run.at(l.link).c_str(), 65534, 65534), 0);
    }
  }
  const std::string pdir = run.at("shared/pdir").string();
  const struct {
    const char* replace;  // in the Command file
    const char* by;
    const char* cmf;  // the Command file named
    std::string said;
  } cases[] = {
      {"nat.har", "shared/pdir/nat.har", "run.cmf",
       "(New file 'shared/pdir/nat.har' is refused: it leads through a link another user "
       "planted, '" +
           pdir + "'.)"},
      {"tessarex.dsp", "shared/pdir/t.dsp", "run.cmf",
       "(New file 'shared/pdir/t.dsp' is refused: it leads through a link another user planted, "
       "'" +
           pdir + "'.)"},
      {"base.har", "shared/base.har", "run.cmf",
       "(File 'shared/base.har' is not read: it leads through a link another user planted, '" +
           run.at("shared/base.har").string() + "'.)"},
      {"tessarex.dsp", "shared/f1.dsp", "run.cmf",
       "(New file 'shared/f1.dsp' is refused: it is a FIFO or device another user planted, '" +
           run.at("shared/f1.dsp").string() + "'.)"},
      {"", "", "shared/c.cmf", run.at("shared/c.cmf").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.by) + c.cmf);
    std::string cmf = sample_commands();
    if (c.replace[0] != '\0') cmf.replace(cmf.find(c.replace), std::string(c.replace).size(), c.by);
    std::ofstream(run.at("run.cmf")) << cmf;
    const hatest::Outcome o = hatest::shell("cd '" + dir() + "' || exit 2; exec '" + MK_BIN_DIR +
                                            "/tessarex' -cmf " + c.cmf + " </dev/null");
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(has(flat(o.out), c.said)) << o.out;
    EXPECT_TRUE(has(flat(o.out), "another user")) << o.out;
  }
  char b[8];
  EXPECT_LE(::read(reader, b, sizeof b), 0);  // nothing was written
  close(reader);
  EXPECT_EQ(read("secret/nat.har"), "secret\n");
  EXPECT_EQ(fs::status(run.at("secret/nat.har")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> in_secret;
  for (const auto& e : fs::directory_iterator(run.at("secret")))
    in_secret.push_back(e.path().filename().string());
  std::sort(in_secret.begin(), in_secret.end());
  EXPECT_EQ(in_secret, (std::vector<std::string>{"base.har", "nat.har"}));
  // The owner's own link there is followed.
  std::string cmf = sample_commands();
  cmf.replace(cmf.find("base.har"), 8, "shared/owndir/base.har");
  EXPECT_EQ(go(cmf).code, 0);
}

// A FIFO named as the Display file or the LOG file, swapped by a link to a
// file while the run waits for its reader: the run is refused, naming the
// FIFO, and the file the link leads to is as it was.
TEST_F(OutputsCommit, AFifoSwappedForALinkWhileTheRunWaitsIsRefused) {
  std::ofstream(run.at("s.txt")) << "secret\n";
  for (const char* output : {"tessarex.dsp", "tessarex.log"}) {
    SCOPED_TRACE(output);
    const std::string fifo = run.at("f.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string cmf = sample_commands();
    cmf.replace(cmf.find(output), std::string(output).size(), "f.fifo");
    std::ofstream(run.at("swap.cmf")) << cmf;
    const pid_t pid = start("swap.cmf");
    support::waits_in_poll(pid);
    ASSERT_EQ(symlink(run.at("s.txt").c_str(), run.at("n").c_str()), 0);
    ASSERT_EQ(rename(run.at("n").c_str(), fifo.c_str()), 0);
    int status = 0;
    if (!support::ends_in_time(pid, status)) ADD_FAILURE() << "the run still waited";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string said = flat(read("out.txt"));
    EXPECT_TRUE(has(said, "The file was replaced by another during the run")) << said;
    EXPECT_TRUE(has(said, "f.fifo")) << said;
    EXPECT_EQ(read("s.txt"), "secret\n");
    fs::remove(fifo);
    remove_parts();
  }
}

// Any other kind of file an output is named like is refused at open, with
// a message naming it and its kind; nothing replaces it or an earlier
// output.
TEST_F(OutputsCommit, OtherKindsOfFileAreRefusedAtOpen) {
  ASSERT_EQ(go().code, 0);
  const auto earlier = contents(kData);
  ASSERT_EQ(symlink("nowhere", run.at("dangling.dsp").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string sp = run.at("sock.har").string();
  ASSERT_LT(sp.size(), sizeof a.sun_path);
  std::copy(sp.begin(), sp.end(), a.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const struct {
    const char* output;
    const char* named;
    const char* kind;
    mode_t type;
  } cases[] = {
      {"tessarex.dsp", "dangling.dsp", "a dangling symbolic link", S_IFLNK},
      {"nat.har", "sock.har", "a socket", S_IFSOCK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    std::string cmf = sample_commands();
    cmf.replace(cmf.find(c.output), std::string(c.output).size(), c.named);
    const hatest::Outcome o = go(cmf);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(
        has(o.out, std::string("(New file '") + c.named + "' is refused: it is " + c.kind + ".)"))
        << o.out;
    struct stat sb {};
    ASSERT_EQ(lstat(run.at(c.named).c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & S_IFMT, c.type);
    EXPECT_EQ(contents(kData), earlier);
  }
  close(sock);
}

}  // namespace

namespace {

// How a stopped run ends: let go on, given a stop signal as it goes on,
// killed alone, or killed with its whole process group (as a job manager
// or a shell ends a job), its guardian held back as it starts, as on
// a loaded machine; or killed together with its guardian (its guardian
// first, as when every process of a control group is killed).
enum class End { Go, Signal, Kill, KillGroup, KillBoth };

// The run of the fixture's folder, in a process group of its own, stopped
// by the commit's test stop (the environment's value), then ended: its exit
// code, or -1 when it was killed. A killed run's guardian puts back after
// the run's end: it is waited for (this process takes in the orphans of
// its children, so that it may), so that what is looked at next is what
// the guardian left.
// The program, its Command file and a hold of its guardian
// (KV_COMMIT_HOLD_GUARDIAN, "" for none); guardians: the stopped run's
// children, counted.
// look: what the test looks at while the run is stopped, given the run
// and its guardians.
struct RunOf {
  const char* program = "tessarex";
  const char* cmf = "run.cmf";
  const char* hold = "";
  size_t* guardians = nullptr;
  std::function<void(pid_t run, const std::vector<pid_t>& guardians)> look;
  // The tasks file of a memory control group the run joins as it starts
  // ("" for none).
  std::string group;
};

// What a run says, kept outside its folder (whose files the tests look at)
// to be shown where the run does not do what a test waits for.
class SaidOutside {
 public:
  SaidOutside() : fd_(memfd_create("said", MFD_CLOEXEC)) {}
  ~SaidOutside() { close(fd_); }
  SaidOutside(const SaidOutside&) = delete;
  SaidOutside& operator=(const SaidOutside&) = delete;
  int fd() const { return fd_; }
  std::string text() const {
    std::string t;
    char b[4096];
    for (off_t at = 0;;) {
      const ssize_t n = pread(fd_, b, sizeof b, at);
      if (n <= 0) return t;
      t.append(b, static_cast<size_t>(n));
      at += n;
    }
  }

 private:
  int fd_;
};

int stopped_run(const std::string& dir, const std::string& stop, End end,
                const std::function<void()>& meanwhile = {}, const RunOf& of = {}) {
  const SaidOutside saw;
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || setpgid(0, 0) != 0) _exit(127);
    // In a memory group of the test's, the run is the one the killer
    // takes (its score raised, which a process may always do; its
    // guardian lowers the score it inherits), whatever the size of this
    // test's process, which the filler of the group is a copy of.
    if (!of.group.empty()) {
      std::ofstream("/proc/self/oom_score_adj") << "1000\n";
      std::ofstream(of.group) << getpid() << "\n";
    }
    support::default_stop_signals();
    // The test's switches, for this process's run only.
    const std::string mine = "@" + std::to_string(getppid());
    setenv("KV_COMMIT_STOP_BEFORE", (stop + mine).c_str(), 1);
    if (end == End::KillGroup) setenv("KV_COMMIT_HOLD_GUARDIAN", ("200" + mine).c_str(), 1);
    if (*of.hold != 0) setenv("KV_COMMIT_HOLD_GUARDIAN", (of.hold + mine).c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(saw.fd(), 1);
    dup2(saw.fd(), 2);
    const std::string bin = std::string(MK_BIN_DIR) + "/" + of.program;
    execl(bin.c_str(), bin.c_str(), "-cmf", of.cmf, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (!support::stops_in_time(pid, status)) {
    ADD_FAILURE() << "the run did not stop at '" << stop << "' (wait status " << status
                  << "); it said:\n"
                  << saw.text();
    return -2;
  }
  const std::vector<pid_t> guardians = support::children_of(pid);
  if (of.guardians != nullptr) *of.guardians = guardians.size();
  // A guardian held stopped has stopped before the run goes on or dies.
  if (std::string(of.hold) == "stop") {
    for (const pid_t g : guardians) {
      EXPECT_TRUE(support::stopped_in_time(g)) << g;
    }
  }
  if (of.look) of.look(pid, guardians);
  if (meanwhile) meanwhile();
  if (end == End::KillBoth)
    for (const pid_t g : guardians) kill(g, SIGKILL);
  if (end == End::KillGroup) {
    kill(-pid, SIGKILL);
  } else if (end == End::KillBoth) {
    kill(pid, SIGKILL);
  } else if (end == End::Kill) {
    kill(pid, SIGKILL);
  } else {
    if (end == End::Signal) kill(pid, SIGTERM);
    kill(pid, SIGCONT);
  }
  waitpid(pid, &status, 0);
  // A guardian stopped as it was made goes on (here the system does not
  // continue it: this process, which takes it in, is in the run's session).
  for (const pid_t g : guardians) kill(g, SIGCONT);
  // A guardian is made at the commit, before its first rename.
  if (!WIFEXITED(status) && stop != "check") {
    EXPECT_FALSE(guardians.empty()) << "no guardian made";
    for (const pid_t g : guardians) {
      int ended = 0;
      EXPECT_TRUE(support::ends_in_time(g, ended)) << "guardian " << g;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A run killed at any point of its commit (before each of its renames),
// alone or with its whole process group, leaves every output as the
// earlier run made it: its guardian, out of the group before the first
// rename however late it is scheduled, puts back the renames made and
// removes the earlier files' second names. The next complete run takes
// the names and removes what the killed ones left.
TEST_F(OutputsCommit, AKillInsideTheCommitLeavesEveryEarlierOutput) {
  const fs::path other = second_database();
  std::map<std::string, std::string> earlier, fresh;
  fs::copy_file(other, run.at("base.har"), fs::copy_options::overwrite_existing);
  ASSERT_EQ(go().code, 0);
  for (const std::string& f : kData) fresh[f] = unstamped(read(f));
  fs::copy_file(run.at("first.har"), run.at("base.har"), fs::copy_options::overwrite_existing);
  ASSERT_EQ(go().code, 0);
  for (const std::string& f : kData) earlier[f] = unstamped(read(f));
  for (const std::string& f : kData) ASSERT_NE(earlier[f], fresh[f]) << f;
  // The earlier files themselves, byte for byte.
  const auto kept = contents(kData);
  fs::copy_file(other, run.at("base.har"), fs::copy_options::overwrite_existing);
  // The names hold their earlier files again, and no second name of one
  // is left (the guardian's last step).
  auto settled = [&] {
    for (const std::string& f : kData) {
      if (read(f) != kept.at(f)) return false;
      for (const std::string& p : starting("part-"))
        if (p.ends_with("-" + f) && read(p) == kept.at(f)) return false;
    }
    return true;
  };
  // A file under an output's name carries no mark of the system's (the
  // earlier ones took their second names' marks, the new ones had their
  // temporary names').
  const bool marks = support::takes_file_marks(dir());
  auto unmarked = [&] {
    for (const std::string& f : kData)
      if (marks && lgetxattr(run.at(f).c_str(), "user.kelvaro.made", nullptr, 0) >= 0) return false;
    return true;
  };
  // Seven outputs with the LOG: a stop before each rename; and a guardian
  // stopped as it was made, which puts back once it goes on.
  for (const End end : {End::Kill, End::KillGroup})
    for (int k = 1; k <= 7; ++k) {
      SCOPED_TRACE(::testing::Message() << "rename " << k << (end == End::Kill ? "" : ", group"));
      EXPECT_EQ(stopped_run(dir(), std::to_string(k), end), -1);
      for (const std::string& f : kData) EXPECT_EQ(read(f), kept.at(f)) << f;
      EXPECT_TRUE(settled()) << ::testing::PrintToString(starting("part-"));
      EXPECT_TRUE(unmarked());
    }
  for (const End end : {End::Kill, End::KillGroup}) {
    SCOPED_TRACE(end == End::Kill ? "guardian stopped" : "guardian stopped, group");
    RunOf of;
    of.hold = "stop";
    EXPECT_EQ(stopped_run(dir(), "4", end, {}, of), -1);
    for (const std::string& f : kData) EXPECT_EQ(read(f), kept.at(f)) << f;
    EXPECT_TRUE(settled()) << ::testing::PrintToString(starting("part-"));
    EXPECT_TRUE(unmarked());
  }
  // Killed after the renames, before the clean-up: every output is new.
  EXPECT_EQ(stopped_run(dir(), "8", End::Kill), -1);
  for (const std::string& f : kData) EXPECT_EQ(unstamped(read(f)), fresh[f]) << f;
  EXPECT_TRUE(unmarked());
  const hatest::Outcome o = go();
  ASSERT_EQ(o.code, 0) << o.out;
  for (const std::string& f : kData) EXPECT_EQ(unstamped(read(f)), fresh[f]) << f;
  EXPECT_TRUE(starting("part-").empty()) << ::testing::PrintToString(starting("part-"));
  EXPECT_TRUE(has(read("tessarex.log"), "left by runs that did not complete")) << o.out;
}

// The test's switches left in a user's shell change nothing: a stop inside
// the commit and a guardian held stopped, without the number of the run's
// own parent or with another number, leave a run that completes over its
// earlier outputs, every output new, nothing of its own left.
TEST_F(OutputsCommit, ATestsSwitchesLeftInAShellChangeNothing) {
  ASSERT_EQ(go().code, 0);
  for (const char* stop : {"4", "check", "4@$$", "4@1"}) {
    SCOPED_TRACE(stop);
    const hatest::Outcome o = go(sample_commands(), std::string("export KV_COMMIT_STOP_BEFORE=") +
                                                        stop + " KV_COMMIT_HOLD_GUARDIAN=stop;");
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_TRUE(has(read("tessarex.log"), "(The program has completed without error.)"));
    EXPECT_FALSE(has(o.out, "without their guardian")) << o.out;
    EXPECT_TRUE(starting("part-").empty()) << ::testing::PrintToString(starting("part-"));
  }
}

// A run and its guardian killed together at a middle seam of the commit
// leave the set mixed, each earlier file that a new one replaced kept under
// a second name and marked as the earlier file of its name. The next run
// that stages an output there, of another Command file that writes one of
// the names, puts that set back first and says so once, naming the folder
// and each file; its own output is new. A good run of the first Command
// file then makes every output new and leaves nothing of the others'.
TEST_F(OutputsCommit, ASetLeftMixedByARunKilledWithItsGuardianIsPutBackByTheNext) {
  if (!support::takes_file_marks(dir())) GTEST_SKIP() << "the folder takes no file marks";
  const fs::path other = second_database();
  std::map<std::string, std::string> fresh;
  fs::copy_file(other, run.at("base.har"), fs::copy_options::overwrite_existing);
  ASSERT_EQ(go().code, 0);
  for (const std::string& f : kData) fresh[f] = unstamped(read(f));
  fs::copy_file(run.at("first.har"), run.at("base.har"), fs::copy_options::overwrite_existing);
  ASSERT_EQ(go().code, 0);
  std::vector<std::string> all = kData;
  all.push_back("tessarex.log");
  const auto kept = contents(all);
  fs::copy_file(other, run.at("base.har"), fs::copy_options::overwrite_existing);
  RunOf held;
  held.hold = "stop";  // the guardian stopped as it is made: it puts back nothing
  EXPECT_EQ(stopped_run(dir(), "4", End::KillBoth, {}, held), -1);
  size_t mixed = 0;
  for (const std::string& f : all) mixed += read(f) != kept.at(f) ? 1 : 0;
  ASSERT_EQ(mixed, 3u) << "the renames before the fourth made";
  // Another Command file, whose outputs are elsewhere but for nat.har.
  std::string cmf = sample_commands();
  for (const std::string f : {"tessarex.log", "trade.har", "disp.har", "struct.har", "tessarex.dsp",
                              "CVL file = tessarex;"}) {
    const std::string to = f.rfind("CVL", 0) == 0 ? "CVL file = o-tessarex;" : "o-" + f;
    cmf.replace(cmf.find(f), f.size(), to);
  }
  const hatest::Outcome o = go(cmf);
  ASSERT_EQ(o.code, 0) << o.out;
  for (const std::string& f : all) {
    if (f != "nat.har") {
      EXPECT_EQ(read(f), kept.at(f)) << f;
    }
  }
  EXPECT_EQ(unstamped(read("nat.har")), fresh["nat.har"]);
  const std::string said = flat(o.out),
                    head =
                        "(A run that ended inside its commit left its outputs mixed in folder '" +
                        dir() + "': they are put back.)";
  EXPECT_TRUE(has(said, head)) << o.out;
  EXPECT_EQ(said.find(head), said.rfind(head)) << o.out;
  EXPECT_TRUE(has(flat(read("o-tessarex.log")), head));
  size_t named = 0;
  for (const std::string& f : all)
    named += has(said, "(File '" + dir() + "/" + f + "' holds its earlier file again.)") ? 1 : 0;
  EXPECT_EQ(named, 3u) << o.out;
  for (const std::string& p : starting("part-"))
    for (const std::string& f : all) EXPECT_FALSE(read(p) == kept.at(f)) << p << " holds " << f;
  // The first Command file's good run.
  const hatest::Outcome good = go();
  ASSERT_EQ(good.code, 0) << good.out;
  for (const std::string& f : kData) EXPECT_EQ(unstamped(read(f)), fresh[f]) << f;
  EXPECT_FALSE(has(flat(good.out), "left its outputs mixed")) << good.out;
  EXPECT_TRUE(starting("part-").empty()) << ::testing::PrintToString(starting("part-"));
}

// The guardian at a middle seam of a medium run holds none of the run's
// memory: it is a process of its own, small beside the run, sharing no
// thread data with it (errno) and holding nothing of its environment.
TEST_F(OutputsCommit, TheGuardianHoldsNoneOfTheRunsMemory) {
  fs::copy_file(runtest::database("medium", dir()), run.at("base.har"),
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(go().code, 0);
  // The memory a process holds of its own (its anonymous pages: the
  // program's own pages are the system's copy of its file, shared).
  auto rss = [](pid_t p) {
    std::ifstream in("/proc/" + std::to_string(p) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
    return -1L;
  };
  long run_kb = -1, guardian_kb = -1;
  long shares = -2;
  std::string environment = "unread";
  RunOf of;
  of.look = [&](pid_t r, const std::vector<pid_t>& guardians) {
    ASSERT_EQ(guardians.size(), 1u);
    // Looked at once it has started as the guardian (its name).
    ASSERT_TRUE(support::eventually([&] {
      std::ifstream comm("/proc/" + std::to_string(guardians[0]) + "/comm");
      std::string name;
      std::getline(comm, name);
      return name == "kv-commit-guard";
    }));
    run_kb = rss(r);
    guardian_kb = rss(guardians[0]);
    shares = ::syscall(SYS_kcmp, r, guardians[0], KCMP_VM, 0, 0);
    environment = support::read_file("/proc/" + std::to_string(guardians[0]) + "/environ");
  };
  EXPECT_EQ(stopped_run(dir(), "4", End::Go, {}, of), 0);
  EXPECT_NE(shares, 0) << "the guardian shares the run's memory";
  EXPECT_EQ(environment, "") << "the guardian holds the run's environment";
  ASSERT_GT(run_kb, 0);
  ASSERT_GT(guardian_kb, 0);
#ifndef KV_ADDRESS_SANITIZER  // (the address checker's own pages are in each)
  EXPECT_LT(guardian_kb * 8, run_kb) << guardian_kb << " kB beside the run's " << run_kb;
#endif
}

// This test's program started as the filler of a memory group (its
// folder in MK_FILL_MEMORY_GROUP): it joins the group, then takes memory a
// megabyte at a time until the group's killer has ended a process (or a
// gigabyte is taken), and ends there, 0 where a process was killed. It
// runs before anything else of the test program.
long group_kills(const std::string& dir) {
  char b[4096] = {};
  const int fd = ::open((dir + "memory.oom_control").c_str(), O_RDONLY);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, b, sizeof b - 1);
  ::close(fd);
  const char* at = n > 0 ? std::strstr(b, "oom_kill ") : nullptr;
  return at != nullptr ? std::atol(at + 9) : 0;
}
__attribute__((constructor)) void fill_memory_group() {
  const char* dir = std::getenv("MK_FILL_MEMORY_GROUP");
  if (dir == nullptr) return;
  const std::string group = dir;
  const std::string me = std::to_string(getpid()) + "\n";
  const int procs = ::open((group + "cgroup.procs").c_str(), O_WRONLY);
  if (procs < 0 || ::write(procs, me.data(), me.size()) != static_cast<ssize_t>(me.size()))
    _exit(1);
  ::close(procs);
  for (int mb = 0; mb < 1024 && group_kills(group) == 0; ++mb) {
    char* p = static_cast<char*>(std::malloc(1 << 20));
    if (p == nullptr) _exit(1);
    for (size_t i = 0; i < (1 << 20); i += 4096) p[i] = 1;
  }
  _exit(group_kills(group) > 0 ? 0 : 1);
}

// A memory control group of the test's own (version 1's memory
// controller, as root), made inside the group the test runs in, so that
// every limit over the test holds in it too, and removed at the end;
// usable() false where none can be made here.
class MemoryGroup {
 public:
  MemoryGroup() {
    const std::string root = "/sys/fs/cgroup/memory";
    if (geteuid() != 0 || !fs::exists(root + "/memory.limit_in_bytes")) return;
    // The test's own group: the memory controller's line of
    // /proc/self/cgroup ("4:memory:/a/b").
    std::ifstream self("/proc/self/cgroup");
    for (std::string line; std::getline(self, line);) {
      const size_t at = line.find(":memory:");
      if (at != std::string::npos) parent_ = root + line.substr(at + 8);
    }
    if (parent_.empty() || !fs::exists(parent_ + "/cgroup.procs")) return;
    dir_ = parent_ + "/mk-oom-" + std::to_string(getpid());
    std::error_code ec;
    if (!fs::create_directory(dir_, ec)) dir_.clear();
  }
  ~MemoryGroup() {
    if (dir_.empty()) return;
    // Whatever is left goes back to the test's own group, then it goes.
    std::ifstream in(dir_ + "/cgroup.procs");
    for (std::string pid; std::getline(in, pid);)
      std::ofstream(parent_ + "/cgroup.procs") << pid << "\n";
    ::rmdir(dir_.c_str());
  }
  MemoryGroup(const MemoryGroup&) = delete;
  MemoryGroup& operator=(const MemoryGroup&) = delete;
  bool usable() const { return !dir_.empty(); }
  std::string file(const std::string& f) const { return dir_ + "/" + f; }
  long value(const std::string& f) const {
    long v = -1;
    std::ifstream(file(f)) >> v;
    return v;
  }
  bool set(const std::string& f, long v) const {
    std::ofstream out(file(f));
    out << v << "\n";
    out.flush();
    return out.good();
  }

 private:
  std::string parent_, dir_;
};

// The system's out-of-memory killer ends a run at a middle seam of its
// commit (its memory control group full, the run the one to go): its
// guardian, which holds none of the run's memory, is left and puts back
// every rename made, as after a SIGKILL: every output is the earlier one.
TEST_F(OutputsCommit, AnOutOfMemoryKillInsideTheCommitIsPutBack) {
  const MemoryGroup group;
  if (!group.usable())
    GTEST_SKIP() << "no memory control group can be made here (it takes root and the "
                    "memory controller of version 1 mounted at /sys/fs/cgroup/memory)";
  ASSERT_EQ(go().code, 0);  // the earlier outputs, of the small database
  std::vector<std::string> all = kData;
  all.push_back("tessarex.log");
  const auto kept = contents(all);
  fs::copy_file(runtest::database("medium", dir()), run.at("base.har"),
                fs::copy_options::overwrite_existing);
  group.set("memory.swappiness", 0);
  RunOf of;
  of.group = group.file("cgroup.procs");
  long run_kb = 0;
  of.look = [&](pid_t r, const std::vector<pid_t>&) {
    std::ifstream in("/proc/" + std::to_string(r) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("RssAnon:", 0) == 0) run_kb = std::atol(line.c_str() + 8);
  };
  // While the run is stopped: the group's limit a little above what it
  // holds, and a filler in the group takes memory a megabyte at a time
  // until the killer has ended one process (the run, the one to go, its
  // score raised), so that what the run's end frees leaves the guardian.
  const auto fill = [&] {
    ASSERT_GT(run_kb, 0);
    ASSERT_TRUE(
        group.set("memory.limit_in_bytes", group.value("memory.usage_in_bytes") + (1 << 20)));
    // The filler is this test's program started again (a copy of this
    // process would bring every page the test holds into the count the
    // killer weighs), made in the group as it starts.
    const pid_t hog = fork();
    if (hog == 0) {
      setenv("MK_FILL_MEMORY_GROUP", group.file("").c_str(), 1);
      execl("/proc/self/exe", "filler", static_cast<char*>(nullptr));
      _exit(127);
    }
    // It ends once the run is killed, or is killed itself where this root
    // may not lower its score (no CAP_SYS_RESOURCE) and the run's pages
    // are not yet freed; the run's end is what is checked.
    int status = 0;
    ASSERT_EQ(waitpid(hog, &status, 0), hog);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
  };
  EXPECT_EQ(stopped_run(dir(), "4", End::Go, fill, of), -1) << "the run was not killed";
  for (const std::string& f : all) EXPECT_EQ(read(f), kept.at(f)) << f;
}

// Under gdb with its default settings, a breakpoint set in the run before
// its commit fires at each rename of the commit's loop, made after its
// guardian is: the guardian is a process of its own, which gdb lets go
// without taking the breakpoints out of the run.
TEST_F(OutputsCommit, ABreakpointInTheRunFiresAfterItsGuardianIsMade) {
  if (hatest::shell("command -v gdb >/dev/null 2>&1").code != 0)
    GTEST_SKIP() << "no gdb on this machine";
  ASSERT_EQ(go().code, 0);  // the earlier outputs: the commit makes a guardian
  std::ofstream(run.at("gdb.cmd")) << "set pagination off\nset confirm off\nbreak renameat2\n"
                                      "commands\nsilent\nprintf \"a rename\\n\"\ncontinue\nend\n"
                                      "run\n";
  const hatest::Outcome o =
      hatest::shell("cd '" + dir() + "' && gdb -nx -batch -x gdb.cmd --args '" + MK_BIN_DIR +
                    "/tessarex' -cmf run.cmf </dev/null 2>&1");
  size_t renames = 0;
  for (size_t at = o.out.find("a rename\n"); at != std::string::npos;
       at = o.out.find("a rename\n", at + 1))
    ++renames;
  EXPECT_GE(renames, 7u) << o.out;
  EXPECT_TRUE(has(o.out, "exited normally")) << o.out;
  const std::string log = read("tessarex.log");
  EXPECT_TRUE(has(log, "(The program has completed without error.)")) << log;
  EXPECT_FALSE(has(log, "without their guardian")) << log;
}

// A stop signal that comes during the commit, once the outputs are
// complete (before their checks, before a rename, after the renames),
// stops nothing: every output takes its name, the run completes with the
// exit code of a completed run and says once that the signal came then.
TEST_F(OutputsCommit, AStopSignalInsideTheCommitIsSaidAndTheRunCompletes) {
  ASSERT_EQ(go().code, 0);
  for (const char* stop : {"check", "1", "4", "8"}) {
    SCOPED_TRACE(stop);
    for (const std::string& f : kData) fs::remove(run.at(f));
    EXPECT_EQ(stopped_run(dir(), stop, End::Signal), 0);
    for (const std::string& f : kData) EXPECT_TRUE(fs::exists(run.at(f))) << f;
    EXPECT_TRUE(starting("part-").empty()) << ::testing::PrintToString(starting("part-"));
    const std::string log = read("tessarex.log"),
                      line = " (Signal SIGTERM came once the outputs were complete.)\n";
    EXPECT_TRUE(has(log, line)) << log;
    EXPECT_EQ(log.find(line), log.rfind(line));
    EXPECT_TRUE(has(log, "(The program has completed without error.)")) << log;
  }
}

// The folder of the outputs moved while the commit stands before its
// first, a middle or its last rename: the renames reach it where it is,
// and the run completes with every output new there, named there, nothing
// of its own left beside them; killed there instead, its guardian puts
// back every rename made in the moved folder: every output is the earlier
// one, and no second name of an earlier file is left.
TEST_F(OutputsCommit, AFolderMovedInsideTheCommitLeavesTheSetWholeWhereItIs) {
  const fs::path other = second_database();
  std::map<std::string, std::string> fresh;
  fs::copy_file(other, run.at("base.har"), fs::copy_options::overwrite_existing);
  ASSERT_EQ(go().code, 0);
  for (const std::string& f : kData) fresh[f] = unstamped(read(f));
  const std::string moved = dir() + "-moved";
  auto in_moved = [&](const std::string& f) { return support::read_file(moved + "/" + f); };
  auto parts_in_moved = [&] {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(moved))
      if (e.path().filename().string().rfind("part-", 0) == 0) v.push_back(e.path().filename());
    return v;
  };
  for (const End end : {End::Go, End::Kill})
    for (const int k : {1, 4, 7}) {
      SCOPED_TRACE(::testing::Message() << "rename " << k << (end == End::Go ? "" : ", killed"));
      // The earlier outputs, from the first database; the run makes others.
      fs::copy_file(run.at("first.har"), run.at("base.har"), fs::copy_options::overwrite_existing);
      ASSERT_EQ(go().code, 0);
      const auto kept = contents(kData);
      fs::copy_file(other, run.at("base.har"), fs::copy_options::overwrite_existing);
      const int code =
          stopped_run(dir(), std::to_string(k), end, [&] { fs::rename(dir(), moved); });
      EXPECT_EQ(code, end == End::Go ? 0 : -1);
      for (const std::string& f : kData) {
        if (end == End::Go) {
          EXPECT_EQ(unstamped(in_moved(f)), fresh[f]) << f;
        } else {
          EXPECT_EQ(in_moved(f), kept.at(f)) << f;
        }
      }
      if (end == End::Go) {
        EXPECT_TRUE(parts_in_moved().empty()) << ::testing::PrintToString(parts_in_moved());
        const std::string log = joined(in_moved("tessarex.log"));
        EXPECT_TRUE(has(log, "(Output file '" + moved + "/nat.har' is complete.)")) << log;
        EXPECT_FALSE(has(log, "Retained")) << log;
      } else {
        for (const std::string& p : parts_in_moved())
          for (const std::string& f : kData)
            EXPECT_FALSE(p.ends_with("-" + f) && in_moved(p) == kept.at(f)) << p;
      }
      fs::rename(moved, dir());
      remove_parts();
    }
}

// A part file replaced between the commit's checks and its renames (the
// test swaps it at the stop before the first rename, for a link to a file
// the run's user alone may read) takes no name: the final name holds the
// file that was checked or the set is put back, over earlier outputs and
// into a fresh folder alike. The run fails naming the output, every
// earlier file is as it was, the file the link leads to too, and the
// other part files, which are complete, are not called possibly
// incomplete.
TEST_F(OutputsCommit, APartFileReplacedBeforeItsRenameTakesNoName) {
  std::ofstream(run.at("s.txt")) << "secret\n";
  ASSERT_EQ(chmod(run.at("s.txt").c_str(), 0600), 0);
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "over earlier outputs" : "into a fresh folder");
    ASSERT_EQ(go().code, 0);
    if (!earlier)
      for (const std::string& f : kData) fs::remove(run.at(f));
    const auto kept = earlier ? contents(kData) : std::map<std::string, std::string>{};
    // The Display file's part file: not the second name of its earlier
    // file, which is the same file as the name.
    auto swap = [&] {
      for (const std::string& p : starting("part-")) {
        if (!p.ends_with("-tessarex.dsp")) continue;
        if (earlier && fs::equivalent(run.at(p), run.at("tessarex.dsp"))) continue;
        ASSERT_EQ(symlink(run.at("s.txt").c_str(), run.at("n").c_str()), 0);
        ASSERT_EQ(rename(run.at("n").c_str(), run.at(p).c_str()), 0);
        return;
      }
      ADD_FAILURE() << "no part file of the Display file";
    };
    // Stopped before each commit's first rename (the set's, then the LOG's
    // alone): the swap comes at the first stop.
    const std::string stop = "1@" + std::to_string(getpid());
    const pid_t pid = support::start_program(dir(), std::string(MK_BIN_DIR) + "/tessarex",
                                             "run.cmf", "KV_COMMIT_STOP_BEFORE", stop.c_str());
    int status = 0;
    for (bool first = true; support::stops_in_time(pid, status); first = false) {
      if (first) swap();
      kill(pid, SIGCONT);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << read("out.txt");
    for (const std::string& f : kData) {
      if (earlier) {
        EXPECT_EQ(read(f), kept.at(f)) << f;
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(run.at(f)))) << f;
      }
    }
    EXPECT_EQ(read("s.txt"), "secret\n");
    const std::string log = flat(read("tessarex.log"));
    EXPECT_TRUE(has(log,
                    "tessarex.dsp' could not take its name: The file was replaced by another "
                    "during the run."))
        << log;
    EXPECT_TRUE(has(log, "Retained complete file")) << log;
    EXPECT_FALSE(has(log, "possibly incomplete")) << log;
    EXPECT_FALSE(has(log, "(The program has completed without error.)")) << log;
    remove_parts();
  }
}

// A new file that replaces an earlier output takes the earlier file's
// permission bits: outputs made under umask 077 stay 0600 when a run under
// umask 022 replaces them; an output under a new name takes the umask.
TEST_F(OutputsCommit, ARerunKeepsTheEarlierFilesPermissions) {
  std::vector<std::string> all = kData;
  all.push_back("tessarex.log");
  ASSERT_EQ(go(sample_commands(), "umask 077;").code, 0);
  for (const std::string& f : all)
    ASSERT_EQ(fs::status(run.at(f)).permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << f;
  fs::remove(run.at("nat.har"));
  ASSERT_EQ(go(sample_commands(), "umask 022;").code, 0);
  for (const std::string& f : all) {
    SCOPED_TRACE(f);
    const fs::perms p = fs::status(run.at(f)).permissions();
    if (f == "nat.har") {
      EXPECT_EQ(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                       fs::perms::others_read);
    } else {
      EXPECT_EQ(p, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
}

// A run of another user over the outputs of the owner of a shared sticky
// folder cannot replace them there: it is refused as it opens the first
// such output, naming it and why, before its work; the earlier outputs are
// as they were and the run leaves no part file. Needs root, to run as
// another user.
TEST_F(OutputsCommit, AnotherUsersFileInAStickyFolderIsRefusedAtOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const fs::path shared = run.at("shared");
  fs::create_directory(shared);
  ASSERT_EQ(chmod(dir().c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::copy_file(run.at("base.har"), shared / "base.har");
  std::ofstream(shared / "run.cmf") << sample_commands();
  const std::string bin = std::string(MK_BIN_DIR) + "/tessarex";
  ASSERT_EQ(
      hatest::shell("cd '" + shared.string() + "' && '" + bin + "' -cmf run.cmf </dev/null").code,
      0);
  std::map<std::string, std::string> kept;
  for (const std::string& f : kData) kept[f] = support::read_file(shared / f);
  // Its own LOG, a new name; the rest are the folder owner's.
  std::string cmf = sample_commands();
  cmf.replace(cmf.find("tessarex.log"), 12, "other.log");
  std::ofstream(shared / "other.cmf") << cmf;
  const hatest::Outcome o =
      hatest::shell("cd '" + shared.string() + "' && setpriv --reuid=65534 --regid=65534 " +
                    "--clear-groups '" + bin + "' -cmf other.cmf </dev/null");
  EXPECT_EQ(o.code, 1) << o.out;
  const std::string said = flat(o.out);
  EXPECT_TRUE(has(said,
                  "is refused: it is another user's file in a sticky folder, which this "
                  "user may not replace.)"))
      << o.out;
  EXPECT_FALSE(has(said, "could not take its name")) << o.out;
  EXPECT_FALSE(has(said, "Retained")) << o.out;
  for (const std::string& f : kData) EXPECT_EQ(support::read_file(shared / f), kept.at(f)) << f;
  for (const auto& e : fs::directory_iterator(shared))
    EXPECT_NE(e.path().filename().string().rfind("part-", 0), 0u) << e.path();
}

// A run that ends through its close-down leaves no process of its own:
// completed, failed, stopped by a signal it catches, or with a guardian
// stopped as it was made (the run never waits for it: it guards, and is
// ended and reaped at the run's end). A run with nothing to guard (PARVOSE8
// into a fresh folder, whose renames replace no earlier file) makes no
// guardian at all.
TEST_F(OutputsCommit, ARunLeavesNoProcessOfItsOwnBehind) {
  ASSERT_EQ(go().code, 0);
  const std::string parvose8 = dir() + "/p8";
  fs::create_directory(parvose8);
  fs::copy_file(run.at("base.har"), parvose8 + "/base.har");
  std::ofstream(parvose8 + "/run.cmf") << "log file = p.log;\nfile BASEDATA = base.har;\n"
                                          "file SAMFILE = sam.har;\nCVL file = p;\n";
  struct Case {
    const char* what;
    const char* stop;
    End end;
    const char* hold;
    bool fresh_parvose8;
    int code;
    size_t guardians;  // made by the time of the stop
  };
  const Case cases[] = {
      {"completed", "1", End::Go, "", false, 0, 1},
      {"stopped by a signal it catches", "4", End::Signal, "", false, 0, 1},
      {"failed", "check", End::Go, "", false, 1, 0},
      {"its guardian stopped as it was made", "1", End::Go, "stop", false, 0, 1},
      {"nothing to guard", "1", End::Go, "", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t guardians = 99;
    RunOf of;
    of.hold = c.hold;
    of.guardians = &guardians;
    if (c.fresh_parvose8) of.program = "parvose8";
    const int code = stopped_run(
        c.fresh_parvose8 ? parvose8 : dir(), c.stop, c.end,
        [&] {
          if (c.code == 0) return;
          fs::remove(run.at("trade.har"));
          fs::create_directory(run.at("trade.har"));
        },
        of);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(guardians, c.guardians);
    // Every child of this process's children, zombies too, would be
    // reparented here.
    EXPECT_TRUE(support::children_of(::getpid()).empty())
        << ::testing::PrintToString(support::children_of(::getpid()));
    if (*c.hold != 0) {
      const std::string log = joined(read("tessarex.log"));
      EXPECT_FALSE(has(log, "without their guardian")) << log;
      EXPECT_TRUE(has(log, "(The program has completed without error.)")) << log;
    }
    if (c.code != 0) fs::remove(run.at("trade.har"));
    remove_parts();
  }
}

// Where files take no mark, a run says so once in its LOG, naming the
// folder; the temporary files a killed run left there go at the next
// complete run's commit, told by their names, owner, time and lock.
TEST_F(OutputsCommit, WhereFilesTakeNoMarkTheRunSaysSoAndRemovesEndedRunsFiles) {
  const support::RamFolder ram;
  if (!ram.usable()) GTEST_SKIP() << "no folder without file marks can be mounted here";
  fs::copy_file(run.at("base.har"), ram.dir() + "/base.har");
  std::ofstream(ram.dir() + "/run.cmf") << sample_commands();
  auto parts = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(ram.dir()))
      n += e.path().filename().string().rfind("part-", 0) == 0;
    return n;
  };
  EXPECT_EQ(stopped_run(ram.dir(), "check", End::Kill), -1);  // killed before its commit
  ASSERT_GT(parts(), 0);
  const hatest::Outcome o = hatest::shell("cd '" + ram.dir() + "' && exec '" + MK_BIN_DIR +
                                          "/tessarex' -cmf run.cmf </dev/null");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(parts(), 0);
  const std::string log = support::read_file(ram.dir() + "/tessarex.log");
  // Said once, in lines no wider than the other notices.
  const std::string flat = std::regex_replace(log, std::regex("\n +"), " ");
  const std::string line = "(Folder '" + ram.dir() +
                           "' takes no marks: files left there by stopped runs are kept, but for "
                           "the temporary files of outputs of runs that have ended.)";
  EXPECT_TRUE(has(flat, line)) << log;
  EXPECT_EQ(flat.find(line), flat.rfind(line));
  std::istringstream lines(log.substr(log.find("(Folder")));
  for (std::string l; std::getline(lines, l);) {
    EXPECT_LE(l.size(), 78u) << l;
    if (has(l, "ended.)")) break;
  }
}

// A final name that fails its check before the commit (a directory put
// there during the run) renames nothing but the LOG, the record of the
// run, which says why.
TEST_F(OutputsCommit, ANameThatFailsItsCheckRenamesNothing) {
  ASSERT_EQ(go().code, 0);
  std::map<std::string, std::string> earlier;
  for (const std::string& f : kData) earlier[f] = read(f);
  const int code = stopped_run(dir(), "check", End::Go, [&] {
    fs::remove(run.at("trade.har"));
    fs::create_directory(run.at("trade.har"));
  });
  EXPECT_EQ(code, 1);
  for (const std::string& f : kData)
    if (f != "trade.har") {
      EXPECT_EQ(read(f), earlier[f]) << f;
    }
  EXPECT_TRUE(fs::is_directory(run.at("trade.har")));
  const std::string log = read("tessarex.log");
  EXPECT_TRUE(has(log, "trade.har' could not take its name:")) << log;
  EXPECT_TRUE(has(log, "(The program terminated with an error.)"));
  // The Display file is named as it is left on the disk, and no output as
  // complete.
  std::smatch m;
  const std::string flat = joined(log);
  ASSERT_TRUE(std::regex_search(flat, m, std::regex("\\(Display file is '([^']*)'\\.\\)"))) << log;
  EXPECT_TRUE(m[1].str().ends_with("-tessarex.dsp") && has(m[1].str(), "/part-")) << m[1];
  EXPECT_TRUE(fs::exists(m[1].str())) << m[1];
  // Named when it was opened and once at the end.
  const std::regex display("\\(Display file is");
  EXPECT_EQ(std::distance(std::sregex_iterator(flat.begin(), flat.end(), display),
                          std::sregex_iterator()),
            2)
      << log;
  EXPECT_FALSE(has(log, "is complete.)")) << log;
}

// Two runs at once sharing only the LOG name: the later refuses at once,
// keeps its record in its temporary log and makes nothing; never does a
// run end well with a LOG that is not its own.
TEST_F(OutputsCommit, TwoRunsSharingTheLogNeverBothEndWellWithAnother) {
  auto commands = [](const std::string& tag) {
    std::string c = sample_commands();
    for (const char* f : {"nat.har", "trade.har", "disp.har", "struct.har", "tessarex.dsp"})
      c.replace(c.find(f), std::string(f).size(), tag + f);
    c.replace(c.find("CVL file = tessarex"), 19, "CVL file = " + tag + "values");
    return c + "verbal description = run " + tag + ";\n";
  };
  std::ofstream(run.at("a.cmf")) << commands("a");
  std::ofstream(run.at("b.cmf")) << commands("b");
  const std::vector<std::string> keep = {"base.har", "a.cmf", "b.cmf"};
  auto clean = [&] {
    for (const auto& e : fs::directory_iterator(dir()))
      if (std::find(keep.begin(), keep.end(), e.path().filename()) == keep.end())
        fs::remove_all(e.path());
  };
  const std::string bin = std::string(MK_BIN_DIR) + "/tessarex";
  // One run held at its end while the other runs, with and without an
  // earlier LOG of the name.
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier);
    clean();
    if (earlier) std::ofstream(run.at("tessarex.log")) << "earlier\n";
    hatest::Outcome b;
    const int a = stopped_run(
        dir(), "check", End::Go,
        [&] { b = hatest::shell("cd '" + dir() + "' && '" + bin + "' -cmf b.cmf </dev/null"); },
        RunOf{"tessarex", "a.cmf", "", nullptr, {}, ""});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b.code, 1) << b.out;
    EXPECT_TRUE(
        has(std::regex_replace(b.out, std::regex("\n *"), " "), "another run is writing it"))
        << b.out;
    EXPECT_TRUE(has(read("tessarex.log"), "= run a;"));
    EXPECT_FALSE(fs::exists(run.at("bnat.har")));
    ASSERT_EQ(starting("kvxx").size(), 1u);
    EXPECT_TRUE(has(read(starting("kvxx")[0]), "= run b;"));
  }
  // Started together, again and again.
  for (int pair = 0; pair < 12; ++pair) {
    SCOPED_TRACE(pair);
    clean();
    ASSERT_EQ(std::system(("cd '" + dir() + "' && ('" + bin +
                           "' -cmf a.cmf >a.txt 2>&1; echo $? >a.rc) & (cd '" + dir() + "' && '" +
                           bin + "' -cmf b.cmf >b.txt 2>&1; echo $? >b.rc) & wait")
                              .c_str()),
              0);
    const bool a_ok = read("a.rc") == "0\n", b_ok = read("b.rc") == "0\n";
    const std::string log = read("tessarex.log");
    const bool a_log = has(log, "= run a;"), b_log = has(log, "= run b;");
    if (a_ok || b_ok) {
      EXPECT_NE(a_log, b_log);
    }
    if (a_ok && !b_ok) {
      EXPECT_TRUE(a_log);
    }
    if (b_ok && !a_ok) {
      EXPECT_TRUE(b_log);
    }
    for (const char* t : {"a", "b"})
      if (read(std::string(t) + ".rc") != "0\n") {
        EXPECT_FALSE(fs::exists(run.at(std::string(t) + "nat.har")));
      }
  }
}

}  // namespace
