#include "platform/host/stop_signals.h"

#include <atomic>
#include <csignal>

namespace dunmarrow {
namespace {

// Set by the handler, read by the run's thread and the dump writer's.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  received.compare_exchange_strong(none, signal);
}

#if defined(SIGHUP)
constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
#else
constexpr int kSignals[3] = {SIGTERM, SIGINT, 0};  // Windows has no SIGHUP
#endif

}  // namespace

StopSignals::StopSignals() {
  received.store(0);
  for (int i = 0; i < 3; ++i) {
    if (kSignals[i] == 0) continue;
    previous_[i] = std::signal(kSignals[i], OnStopSignal);
    // A signal the tool was started ignoring (nohup's SIGHUP, SIGINT in a shell's
    // background job) stays ignored.
    if (previous_[i] == SIG_IGN) std::signal(kSignals[i], SIG_IGN);
  }
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) {
    if (kSignals[i] != 0 && previous_[i] != SIG_ERR) std::signal(kSignals[i], previous_[i]);
  }
}

int StopSignals::Received() { return received.load(); }

const char* StopSignals::Name(int signal) {
  if (signal == SIGTERM) return "SIGTERM";
  if (signal == SIGINT) return "SIGINT";
#if defined(SIGHUP)
  if (signal == SIGHUP) return "SIGHUP";
#endif
  return "a signal";
}

}  // namespace dunmarrow
