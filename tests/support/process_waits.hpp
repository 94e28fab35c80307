// A test's waits for a process it started: to reach a wait of its own,
// and to end; the signal dispositions it starts a program with, and the
// start of a program's run in a folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace support {

// In a child made by fork, before it execs a program the test sends a stop
// signal: SIGINT, SIGHUP and SIGTERM back to their default actions and
// unblocked, whatever the test's own process was given (a test run under
// nohup, or as a shell's background job, ignores SIGINT or SIGHUP, and a
// program keeps a signal its caller ignores), so that the program starts as
// from a user's terminal. Only calls that are safe after fork.
inline void default_stop_signals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigset_t stops;
  sigemptyset(&stops);
  for (const int s : {SIGINT, SIGHUP, SIGTERM}) {
    ::sigaction(s, &dfl, nullptr);
    sigaddset(&stops, s);
  }
  ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

// Starts program (a path) in folder dir with "-cmf cmf", the stop signals
// at their defaults (default_stop_signals), no input, its output and
// standard error to out.txt there, and the environment variable name set
// to value where name is given: its process.
inline pid_t start_program(const std::string& dir, const std::string& program,
                           const std::string& cmf, const char* name = nullptr,
                           const char* value = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    default_stop_signals();
    if (name != nullptr) setenv(name, value, 1);
    const int null = open("/dev/null", O_RDONLY);
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(program.c_str(), program.c_str(), "-cmf", cmf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits (up to a minute) until the process is inside the poll call, as the
// file layer's waits for a FIFO's reader are, or has ended; true when it
// is there. Where the system does not say, after a while.
inline bool waits_in_poll(pid_t pid) {
  auto in_poll = [&] {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long nr = -1;
    return static_cast<bool>(in >> nr) && nr == SYS_ppoll;
  };
  for (int i = 0; i < 6000; ++i) {
    if (in_poll()) return true;
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == pid)
      return false;
    ::usleep(10000);
  }
  ::sleep(2);
  return false;
}

// Waits (up to a minute) until the process, a child of the test's or not,
// is stopped (its state 'T' in /proc); false when it is not by then.
inline bool stopped_within_a_minute(pid_t pid) {
  for (int i = 0; i < 6000; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T')
      return true;
    ::usleep(10000);
  }
  return false;
}

// Waits (up to a minute) for the process to end and reaps it, its wait
// status in status; false when it had not ended by then: it is then killed
// and reaped, so that no test leaves it behind.
inline bool ends_within_a_minute(pid_t pid, int& status) {
  for (int i = 0; i < 6000; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

// The children of a process (of each of its threads).
inline std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> v;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(t.path() / "children");
    for (pid_t c = 0; in >> c;) v.push_back(c);
  }
  return v;
}

}  // namespace support
