// The note of a stop signal: one word the handler writes and the run reads.
#include "core/stop_signals.hpp"

#include <signal.h>

#include <csignal>

namespace kv {

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_closing = 0;

extern "C" void note_stop_signal(int sig) {
  if (g_signal == 0) g_signal = sig;
}

}  // namespace

void install_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = note_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int stop_signal() { return g_closing ? 0 : static_cast<int>(g_signal); }

void stop_signals_closing() { g_closing = 1; }

const char* stop_signal_name(int sig) { return sig == SIGINT ? "SIGINT" : "SIGTERM"; }

const char* stop_signal_status(int sig) {
  return sig == SIGINT ? "E-Stopped by signal SIGINT" : "E-Stopped by signal SIGTERM";
}

}  // namespace kv
