// Start-up: the transcript on the terminal and in the LOG file, the
// temporary log's fate, the values left behind, and runs answered from a
// Stored-input file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/file_layer_calls.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "startup/basic_options.hpp"
#include "startup/end_of_run.hpp"
#include "startup/start_up.hpp"
#include "startup/temp_log.hpp"
#include "startup/typed_answers.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace {

using kv::Status;
using startuptest::kIdLine;
using startuptest::Startup;

void start(kv::Run& run, Status& st) {
  run.mod<kv::KVBAS1>().PGMAXOTHERWORDSCOMMANDLINE = 15;
  kv::KVSTRT(run, kIdLine, "2006-2007", true, false, "QGPROG", 34000, st);
}

// What start-up shows after "-log run.log", from the command line's note to
// the current directory (terminal lines carry one leading blank).
const char* const kStartTerminal[] = {
    "  ",
    "  (Processing command line options.)",
    "  ",
    "  ",
    "  (Opening log file 'run.log')",
    "  ",
    " (Opened new file '<dir>/run.log'.)",
    " Sending output to a log file (and the terminal)",
    "  ",
    "  ",
    " <TESTMODL 01-JAN-2007 (a QORDA-generated program)>",
    "   This program accesses some of the routines in the KELVARO software release",
    " <KELVARO  Release 9.0   April 2005>",
    "  ",
    "     <<Copyright 2006-2007  The authors of this program>>",
    "  ",
    "  Full path name of running EXE is: <path>",
    "  ",
    "  Current directory is: <dir>",
    "  ",
};

std::string joined(const char* const* lines, size_t n, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < n; ++i) s += std::string(lines[i]) + "\n";
  return s;
}

TEST_F(Startup, TranscriptWithLogFile) {
  args({"-log", "run.log"});
  Status st;
  start(run, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  const size_t n = sizeof kStartTerminal / sizeof *kStartTerminal;
  EXPECT_EQ(masked(take()), joined(kStartTerminal, n));

  // The LOG file: the temporary log's banner and the lines shown before the
  // LOG file was open (blank lines copied as one blank), then the rest.
  kv::fl_close(run, run.mod<kv::KVRCONM>().KVIRCON[3]);
  std::string want =
      " \n"
      " This KELVARO log file was created at 09:07:03 on 05-MAR-2024 by the program\n"
      "  <TESTMODL 01-JAN-2007 (a QORDA-generated program)>\n"
      " which accesses some of the routines in the KELVARO software release\n"
      "  <KELVARO  Release 9.0   April 2005>\n"
      " \n";
  for (size_t i = 0; i < 7; ++i)
    want += std::string(kStartTerminal[i]) == "  " ? " \n" : std::string(kStartTerminal[i]) + "\n";
  want += joined(kStartTerminal, n, 7);
  EXPECT_EQ(masked(read("run.log")), want);
  // The temporary log is gone.
  EXPECT_EQ(files(), std::vector<std::string>{"run.log"});
}

TEST_F(Startup, ValuesLeftBehind) {
  args({});
  Status st;
  start(run, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  const auto& rc = run.mod<kv::KVRCONM>();
  EXPECT_EQ(rc.KVIRCON[49], 65);
  EXPECT_EQ(rc.KVIRCON[50], 2024);
  EXPECT_EQ(rc.KVIRCON[15], 34000);
  EXPECT_EQ(rc.KVIRCON[14], 90000);
  EXPECT_EQ(rc.KVIRCON[6], -1000);
  EXPECT_EQ(rc.KVIRCON[7], -1000);
  EXPECT_EQ(rc.KVRCON.text().sub(31, 38).str(), "QGPROG  ");
  EXPECT_EQ(rc.pos(1), 'r');
  EXPECT_EQ(rc.pos(8), 'n');
  EXPECT_EQ(rc.pos(19), 'b');  // the temporary log is still the log
  kv::FixedStr<6> id;
  kv::KVCCMP(run, id, st);
  EXPECT_EQ(id.trim(), "GNUCC");
  const auto& b = run.mod<kv::KVBAS1>();
  EXPECT_TRUE(b.PROGRAMFULLPATHNAMEKNOWN);
  EXPECT_TRUE(b.CURRENTDIRECTORYKNOWN);
  EXPECT_EQ(b.CURRENTDIRECTORY.trim(), dir);
  // No menu and no command-line options: only the banner and the path.
  EXPECT_EQ(take().find("Processing command line options"), std::string::npos);
  EXPECT_EQ(files(), std::vector<std::string>{"kvxx1.log"});
  // Ending start-up without a LOG file deletes the temporary log.
  bool templog = true;
  kv::KVTLG(run, templog, false, st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(templog);
  EXPECT_EQ(rc.pos(19), 'n');
  EXPECT_TRUE(files().empty());
}

TEST_F(Startup, ProgramNameVersionAndUnknownPath) {
  Status st;
  kv::KVSPRN(run, "lowercaseword", st);
  kv::FixedStr<6> six;
  kv::KVPRN(run, six);
  EXPECT_EQ(six.str(), "LOWERC");
  int v = 0;
  kv::KVPVI(run, v);
  EXPECT_EQ(v, 1);
  run.mod<kv::KVPATHSRC>().fail_path = true;
  kv::KVPNCD(run, st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(run.mod<kv::KVBAS1>().PROGRAMFULLPATHNAMEKNOWN);
  EXPECT_NE(take().find("  \n  Cannot find full pathname of running EXE.\n"), std::string::npos);
}

TEST_F(Startup, TemporaryLogTakesTheNextFreeName) {
  put_text("kvxx1.log", "someone else's\n");
  args({});
  Status st;
  start(run, st);
  ASSERT_TRUE(st.blank());
  EXPECT_TRUE(exists("kvxx2.log"));
  EXPECT_EQ(read("kvxx1.log"), "someone else's\n");
}

// The names another run's temporary log may have, in their order.
std::vector<std::string> fixed_log_names() {
  std::vector<std::string> v;
  for (int n = 1; n <= 99; ++n) v.push_back((n < 10 ? "kvxx" : "kvx") + std::to_string(n) + ".log");
  v.push_back("kvxxx.log");
  return v;
}

// Every fixed name held by the temporary log of another process that is
// still running (its mark on, its lock held, last changed long before):
// the run takes a name of its own, says nothing of the names it passed
// over, and leaves the other's files as they are. The logs under names of
// their own that ended runs left go as the fixed ones do; a file named
// otherwise stays.
TEST_F(Startup, EveryFixedNameHeldLeavesTheRunANameOfItsOwn) {
  const std::vector<std::string> ended = {"kvxxx-1.log", "kvxxx-1-2.log", "kvxxx-1x.log"};
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t other = fork();
  if (other == 0) {
    close(ready[0]);
    close(release[1]);
    const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    std::vector<std::string> names = fixed_log_names();
    names.insert(names.end(), ended.begin(), ended.end());
    for (const std::string& n : names) {
      const int fd = open(n.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
      const char banner[] = "\n This KELVARO log file was created then\n";
      if (fd < 0 || write(fd, banner, sizeof banner - 1) < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      fsetxattr(fd, kv::fl_detail::kMadeMark, n.data(), n.size(), 0);
      futimens(fd, old);
      if (n.starts_with("kvxxx-")) close(fd);
    }
    char c = 'r';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    while (::read(release[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  ASSERT_GT(other, 0);
  close(ready[1]);
  close(release[0]);
  char c = 0;
  const bool held = ::read(ready[0], &c, 1) == 1;
  close(ready[0]);
  Status st;
  if (held) {
    args({});
    start(run, st);
  }
  close(release[1]);
  int status = 0;
  waitpid(other, &status, 0);
  ASSERT_TRUE(held);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  const std::string own = "kvxxx-" + std::to_string(getpid()) + ".log";
  EXPECT_TRUE(exists(own));
  const std::string o = take();
  for (const char* word : {"refused", "No file can be made", "kvxx1.log", "kvxxx.log"})
    EXPECT_EQ(o.find(word), std::string::npos) << word << "\n" << o;
  for (const std::string& n : fixed_log_names()) EXPECT_TRUE(exists(n)) << n;
  EXPECT_FALSE(exists(ended[0]));
  EXPECT_FALSE(exists(ended[1]));
  EXPECT_TRUE(exists(ended[2]));
  bool templog = true;
  kv::KVTLG(run, templog, false, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_FALSE(exists(own));
  EXPECT_EQ(files().size(), 101u);
}

// Every fixed name free when asked for and taken by another run as this
// one makes it: each is tried once, none is named on the screen, and the
// run takes a name of its own.
struct TakenAsMade {
  static inline kv::FlSys real;
  static inline std::map<std::string, int> tries;  // exclusive makes by name
  static bool fixed(const char* name) { return !std::string_view(name).starts_with("kvxxx-"); }
};

TEST_F(Startup, NamesTakenAsTheyAreMadeAreEachTriedOnce) {
  kv::FlSys& sys = run.mod<kv::KVFLAY>().sys;
  using T = TakenAsMade;
  T::real = sys;
  T::tries.clear();
  sys.link_fd = [](void* c, int fd, const char* to) {
    ++T::tries[to];
    if (!T::fixed(to)) return T::real.link_fd(c, fd, to);
    errno = EEXIST;
    return -1;
  };
  sys.open = [](void* c, const char* name, int flags, int mode) {
    if ((flags & O_EXCL) == 0) return T::real.open(c, name, flags, mode);
    ++T::tries[name];
    if (!T::fixed(name)) return T::real.open(c, name, flags, mode);
    errno = EEXIST;
    return -1;
  };
  args({});
  Status st;
  start(run, st);
  sys = T::real;
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  const std::string own = "kvxxx-" + std::to_string(getpid()) + ".log";
  EXPECT_TRUE(exists(own));
  for (const std::string& n : fixed_log_names()) EXPECT_EQ(T::tries[n], 1) << n;
  EXPECT_EQ(T::tries[own], 1);
  EXPECT_EQ(T::tries.size(), 101u);
  const std::string o = take();
  for (const char* word : {"refused", "No file can be made", "kvxx1.log", "kvxxx.log"})
    EXPECT_EQ(o.find(word), std::string::npos) << word << "\n" << o;
}

// Another run's start-up sweeps the folder for left files at the moment
// the temporary log has just taken its name (the file then older than that
// run): the log is held already and stays, and the run ends it without a
// fault.
struct NamedSweep {
  static inline kv::FlSys real;
  static inline int swept = -1;  // the files the sweep removed; -1 before it
  // The file named to is made an hour old, then a run begun now sweeps the
  // folder's .log files; once.
  static void sweep(const char* to) {
    if (!std::string_view(to).ends_with(".log") || swept >= 0) return;
    const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, to, old, 0);
    kv::Run later;
    swept =
        kv::fl_remove_stale(later, ".", [](const std::string& f) { return f.ends_with(".log"); });
  }
};

TEST_F(Startup, ASweepAsTheTemporaryLogTakesItsNamePassesItOver) {
  kv::FlSys& sys = run.mod<kv::KVFLAY>().sys;
  using S = NamedSweep;
  S::real = sys;
  S::swept = -1;
  sys.link_fd = [](void* c, int fd, const char* to) {
    const int r = S::real.link_fd(c, fd, to);
    if (r == 0) S::sweep(to);
    return r;
  };
  sys.open = [](void* c, const char* name, int flags, int mode) {
    const int fd = S::real.open(c, name, flags, mode);
    if (fd >= 0 && (flags & O_EXCL) != 0) S::sweep(name);
    return fd;
  };
  args({});
  Status st;
  start(run, st);
  sys = S::real;
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_EQ(S::swept, 0);
  EXPECT_TRUE(exists("kvxx1.log"));
  bool templog = true;
  kv::KVTLG(run, templog, false, st);
  EXPECT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_TRUE(files().empty());
}

TEST_F(Startup, KeptTemporaryLogIsTheRunsLog) {
  args({});
  Status st;
  start(run, st);
  bool templog = true;
  kv::KVTLG(run, templog, true, st);
  EXPECT_EQ(run.mod<kv::KVRCONM>().pos(19), 'b');
  kv::KVTO(run, " later line", st);
  kv::fl_close(run, run.mod<kv::KVRCONM>().KVIRCON[3]);
  EXPECT_NE(read("kvxx1.log").find("  later line\n"), std::string::npos);
}

TEST_F(Startup, BadCommandLineStopsStartUp) {
  args({"-sti"});
  Status st;
  start(run, st);
  EXPECT_EQ(st.trim(), "E-File name missing on command line");
  EXPECT_NE(take().find("(ERROR RETURN FROM ROUTINE: KVSTRT)"), std::string::npos);
}

// Start-up makes the end of the run the message engine's end: a message
// asked for in a fatal error situation closes the run down and logs it.
TEST_F(Startup, FatalMessageEndsTheRunThroughTheEndOfRun) {
  args({"-log", "run.log"});
  Status st;
  start(run, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  take();
  st = Status("E-Something failed before");
  try {
    kv::KVTO(run, "never shown", st);
    FAIL() << "KVTO returned";
  } catch (const kv::RunEnd& e) {
    EXPECT_EQ(e.code, 1);
  }
  const std::string o = take();
  EXPECT_EQ(o.find("never shown"), std::string::npos) << o;
  EXPECT_NE(o.find(" (Stopping because KVTOG called in a fatal error situation.)\n"),
            std::string::npos)
      << o;
  EXPECT_NE(o.find(" (The program terminated with an error.)\n"), std::string::npos) << o;
  const std::string log = read("run.log");
  EXPECT_NE(log.find(" (The program terminated with an error.)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("This run ended"), std::string::npos) << log;
}

TEST_F(Startup, LogFileThatCannotBeCreated) {
  args({"-log", "no/such/dir/run.log"});
  Status st;
  start(run, st);
  EXPECT_EQ(st.trim(), "E-Cannot create the LOG file named on the command line");
  EXPECT_NE(take().find("(Not sending output to a log file)"), std::string::npos);
}

TEST_F(Startup, MissingStoredInputFile) {
  args({"-sti", "absent.sti"});
  Status st;
  start(run, st);
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
  const std::string shown = take();
  EXPECT_NE(shown.find("(Opening Stored-input file 'absent.sti')"), std::string::npos) << shown;
  EXPECT_NE(shown.find("(Not taking inputs from a Stored-input file)"), std::string::npos) << shown;
}

// A run answered from a Stored-input file: no terminal input at all, LOG
// file only, comments skipped; the missing last answer ends the run.
TEST_F(Startup, RunDrivenByStoredInput) {
  put_text("run.sti", "! answers for the test run\nyes\n3\n");
  args({"-sti", "run.sti", "-lon", "%sti"});
  answers("");  // the terminal has nothing to give
  Status st;
  start(run, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_EQ(run.mod<kv::KVRCONM>().pos(1), 'n');  // batch
  EXPECT_EQ(run.mod<kv::KVRCONM>().pos(19), 'l');
  std::string a(3, ' ');
  kv::KVINCS(run, a, st);
  EXPECT_EQ(a, "yes");
  int v = 0;
  kv::KVBET(run, 1, 5, v, st);
  EXPECT_EQ(v, 3);
  ASSERT_TRUE(st.blank());
  kv::KVINCS(run, a, st);
  EXPECT_EQ(st.trim(), "E--END OF FILE DURING READ");
  try {
    kv::KVSTOP(run, st.text());
    FAIL() << "KVSTOP returned";
  } catch (const kv::RunEnd& e) {
    EXPECT_EQ(e.code, 1);
  }
  const std::string log = masked(read("run.log"));
  EXPECT_NE(log.find("(Opening Stored-input file 'run.sti')"), std::string::npos) << log;
  EXPECT_NE(log.find(" ! answers for the test run\n"), std::string::npos) << log;
  EXPECT_NE(log.find("the Stored-input file on unit number"), std::string::npos) << log;
  EXPECT_NE(log.find("This run ended"), std::string::npos) << log;
}

// The file storing inputs of one run answers the next one.
TEST_F(Startup, StoredInputsReplayed) {
  args({});
  Status st;
  start(run, st);
  answers("sif\nkept.sti\n\nmy answer\n");
  kv::KVCBOP(run, kIdLine, false, false, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  std::string a(9, ' ');
  kv::KVINCS(run, a, st);
  EXPECT_EQ(a, "my answer");
  kv::fl_close(run, run.mod<kv::KVRCONM>().KVIRCON[2]);
  EXPECT_EQ(read("kept.sti"), "bat  !  This runs the program in \"batch\" mode\n \nmy answer\n");

  kv::Run next;
  std::ostringstream o;
  std::istringstream none;
  next.out = &o;
  next.in = &none;
  next.mod<kv::KVCLOCK>() = run.mod<kv::KVCLOCK>();
  next.mod<kv::KVBAS1>().ARGV = {"prog", "-sti", "kept.sti"};
  Status st2;
  start(next, st2);
  ASSERT_TRUE(st2.blank()) << st2.trim() << o.str();
  // The menu answers stored are replayed by the menu again...
  kv::KVCBOP(next, kIdLine, false, false, st2);
  ASSERT_TRUE(st2.blank()) << st2.trim() << o.str();
  std::string b(9, ' ');
  kv::KVINCS(next, b, st2);
  EXPECT_EQ(b, "my answer");
  for (int u = 1; u <= 400; ++u) kv::fl_close(next, u);
}

// A LOG file named like the run's Stored-input or Command file is refused
// before anything is created, whatever the order of the keys.
TEST_F(Startup, LogFileNeverReplacesAnInput) {
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"-sti", "run.sti", "-log", "run.sti"},
        std::vector<std::string>{"-lon", "#sti.sti", "-sti", "run.sti"},
        std::vector<std::string>{"-cmf", "run.sti", "-log", "#cmf.sti"}}) {
    kv::Run r;
    std::ostringstream o;
    std::istringstream none;
    r.out = &o;
    r.in = &none;
    put_text("run.sti", "answer\n");
    r.mod<kv::KVBAS1>().ARGV.assign(1, "prog");
    r.mod<kv::KVBAS1>().ARGV.insert(r.mod<kv::KVBAS1>().ARGV.end(), a.begin(), a.end());
    Status st;
    kv::KVSTRT(r, startuptest::kIdLine, "2006-2007", true, false, "QGPROG", 34000, st);
    EXPECT_TRUE(st.error()) << a[0] << " " << a[1];
    EXPECT_EQ(read("run.sti"), "answer\n") << a[0] << " " << a[1];
    for (int u = 1; u <= 400; ++u) kv::fl_close(r, u);
  }
}

// Asked for, the basic options are offered as a menu on a bare command line.
TEST_F(Startup, BasicOptionsAskedFor) {
  args({});
  answers("bat\n\n");
  Status st;
  kv::KVSTRT(run, startuptest::kIdLine, "2006-2007", false, true, "QGPROG", 34000, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  std::string shown = take();
  EXPECT_NE(shown.find("KELVARO OPTIONS"), std::string::npos);
  EXPECT_NE(shown.find(" Running in batch"), std::string::npos);
  EXPECT_EQ(shown.find("<<Copyright"), std::string::npos);  // not asked to show it
  EXPECT_EQ(run.mod<kv::KVRCONM>().pos(1), 'n');
}

}  // namespace
