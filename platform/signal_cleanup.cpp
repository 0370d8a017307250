// The signal handler only calls async-signal-safe functions: unlink, signal, raise.
#include "platform/signal_cleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

namespace tc {
namespace {

char gCleanupPath[PATH_MAX + 1];
volatile std::sig_atomic_t gCleanupArmed = 0;

extern "C" void removeAndDie(int signalNumber) {
  if (gCleanupArmed) unlink(gCleanupPath);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

}  // namespace

void installCleanupHandlers() {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = removeAndDie;
    sigemptyset(&action.sa_mask);
    // An ignored signal (nohup, a background job) stays ignored.
    struct sigaction previous {};
    sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(signalNumber, &action, nullptr);
  }
}

namespace {
sigset_t cleanupSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signalNumber);
  return signals;
}
}  // namespace

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t held = cleanupSignals();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void setCleanupPath(const std::string& path) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  gCleanupArmed = 0;
  if (!path.empty() && path.size() <= PATH_MAX) {
    std::memcpy(gCleanupPath, path.c_str(), path.size() + 1);
    gCleanupArmed = 1;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace tc
