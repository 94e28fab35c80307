// The note of a stop signal: one word the handler writes and the run reads;
// and the console's input, whose waits a stop signal ends.
#include "core/stop_signals.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

namespace kv {

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_closing = 0;
// Stop signals taken so far, also while the run closes down.
volatile std::sig_atomic_t g_count = 0;

// The loop a test holds the process in (empty: none), the look at which it
// does, and the looks so far.
std::string g_hold;
long g_hold_at = 0;
long g_looks = 0;

extern "C" void note_stop_signal(int sig) {
  if (g_signal == 0) g_signal = sig;
  g_count = g_count + 1;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t stop_set() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : kStopSignals) sigaddset(&s, sig);
  return s;
}

// Standard input, read straight from descriptor 0 after a wait that a stop
// signal ends; the end of the input, a read error and a stop all end the
// stream as its end.
class ConsoleInput : public std::streambuf {
 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
      if (!stop_wait(0, POLLIN, -1)) return traits_type::eof();
      const ssize_t n = ::read(0, buf_, sizeof buf_);
      if (n > 0) {
        setg(buf_, buf_, buf_ + n);
        return traits_type::to_int_type(*gptr());
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) return traits_type::eof();
    }
  }

 private:
  char buf_[4096];
};

}  // namespace

void install_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = note_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : kStopSignals) sigaction(sig, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // A test's hold at a look of a loop, given as LOOP@N@PID where PID is
  // the number of this process's parent, the test that started it: a
  // variable left in a user's shell carries no such number and holds
  // nothing.
  if (const char* h = std::getenv("KV_HOLD_IN_LOOP")) {
    const char* mine = std::strrchr(h, '@');
    if (mine != nullptr && std::atol(mine + 1) == static_cast<long>(getppid())) {
      const std::string loop(h, static_cast<size_t>(mine - h));
      const size_t at = loop.rfind('@');
      if (at != std::string::npos && at != 0) {
        g_hold = loop.substr(0, at);
        g_hold_at = std::atol(loop.c_str() + at + 1);
      }
    }
  }
}

void stop_hold(const char* loop) {
  if (g_hold.empty() || g_looks >= g_hold_at || g_hold != loop) return;
  if (++g_looks == g_hold_at) ::raise(SIGSTOP);
}

int stop_signal() { return g_closing ? 0 : static_cast<int>(g_signal); }

int stop_signal_noted() { return static_cast<int>(g_signal); }

bool stop_wait(int fd, short events, int ms) {
  const sigset_t stops = stop_set();
  sigset_t was;
  pthread_sigmask(SIG_BLOCK, &stops, &was);
  // Inside the wait the stop signals come in, also where the caller holds
  // them off.
  sigset_t during = was;
  for (int sig : kStopSignals) sigdelset(&during, sig);
  const std::sig_atomic_t before = g_count;
  bool ready = false;
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  for (;;) {
    if (stop_signal() != 0 || g_count != before) break;
    pollfd p{fd, events, 0};
    const int n = ppoll(&p, fd < 0 ? 0 : 1, ms < 0 ? nullptr : &left, &during);
    if (n > 0 || (n == 0 && ms >= 0) || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      ready = true;
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  return ready;
}

void stop_signals_closing() { g_closing = 1; }

const char* stop_signal_name(int sig) {
  return sig == SIGINT ? "SIGINT" : sig == SIGHUP ? "SIGHUP" : "SIGTERM";
}

const char* stop_signal_status(int sig) {
  return sig == SIGINT   ? "E-Stopped by signal SIGINT"
         : sig == SIGHUP ? "E-Stopped by signal SIGHUP"
                         : "E-Stopped by signal SIGTERM";
}

std::istream& console_input() {
  static ConsoleInput buf;
  static std::istream in(&buf);
  in.tie(&std::cout);
  return in;
}

}  // namespace kv
