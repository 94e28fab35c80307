// A test's waits for the state it checks (a process it started at a wait
// of its own, stopped, ended; a file there), each bounded by one patience;
// the signal dispositions it starts a program with, and the start of a
// program's run in a folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// How long a test waits for the state it looks for before it gives up and
// says what it saw: far longer than any such state takes to come on a
// machine loaded many times over, and shorter than the five minutes after
// which the test runner ends a test without a word.
inline constexpr std::chrono::seconds kPatience{180};

// The patience as the bound of a shell command that must not outlive it:
// "timeout 180 " to put before the command.
inline std::string timeout_prefix() { return "timeout " + std::to_string(kPatience.count()) + " "; }

// Waits until holds() is true, looking again every few milliseconds, for
// at most the patience; whether it held. The one wait of the tests: a test
// waits for the state it checks, never for a time.
template <class Holds>
bool eventually(Holds&& holds) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    ::usleep(2000);
  }
}

// Waits until the process is inside the poll call, as the file layer's
// waits for a FIFO's reader and the console's for an answer are; true when
// it is there, false when it ended first, or where the system does not
// say (no /proc/PID/syscall; while the process runs the file says
// "running").
inline bool waits_in_poll(pid_t pid) {
  const std::string at = "/proc/" + std::to_string(pid) + "/syscall";
  bool in_poll = false;
  eventually([&] {
    std::ifstream in(at);
    long nr = -1;
    in_poll = static_cast<bool>(in >> nr) && nr == SYS_ppoll;
    siginfo_t ended{};
    const bool gone =
        ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == pid;
    return in_poll || gone || !in.is_open();
  });
  return in_poll;
}

// Waits until the process, a child of the test's or not, is stopped (its
// state 'T' in /proc); false when it is not within the patience.
inline bool stopped_in_time(pid_t pid) {
  const std::string at = "/proc/" + std::to_string(pid) + "/stat";
  return eventually([&] {
    std::ifstream in(at);
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
  });
}

// Waits for the child to end and reaps it, its wait status in status;
// false when it had not ended within the patience: it is then killed and
// reaped, so that no test leaves it behind.
inline bool ends_in_time(pid_t pid, int& status) {
  if (eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return true;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

// Waits for the child to stop (a SIGSTOP of its own or a test's) or end:
// true when it stopped; its wait status in status, -1 when it did neither
// within the patience (it is then killed and reaped).
inline bool stops_in_time(pid_t pid, int& status) {
  if (!eventually([&] { return ::waitpid(pid, &status, WUNTRACED | WNOHANG) == pid; })) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    status = -1;
  }
  return WIFSTOPPED(status);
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
