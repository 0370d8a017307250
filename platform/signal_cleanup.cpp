// The signal handler only calls async-signal-safe functions (unlinkat, signal, raise).
#include "platform/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace tc {
namespace {

int gCleanupDirectory = -1;
char gCleanupName[NAME_MAX + 1];
volatile std::sig_atomic_t gCleanupArmed = 0;

// The signals whose default action ends the process and that come from outside it: a user,
// a terminal, a timer or a resource limit. SIGPIPE is not among them: it is ignored, so that
// a closed pipe is a write error with a report; nor is SIGXFSZ, for the file size limit.
sigset_t cleanupSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT})
    sigaddset(&signals, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    sigaddset(&signals, signalNumber);
  return signals;
}

const sigset_t& cleanupSet() {
  static const sigset_t signals = cleanupSignals();
  return signals;
}

extern "C" void removeAndDie(int signalNumber) {
  if (gCleanupArmed) unlinkat(gCleanupDirectory, gCleanupName, 0);
  std::signal(signalNumber, SIG_DFL);
  // Delivered as soon as the handler returns, with the default action.
  std::raise(signalNumber);
}

}  // namespace

void installCleanupHandlers() {
  // Whoever sends it, the file size limit is a write that fails, never the end of the run.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = removeAndDie;
  action.sa_mask = cleanupSet();
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (sigismember(&cleanupSet(), signalNumber) != 1) continue;
    // An ignored signal (nohup, a background job) stays ignored.
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      continue;
    sigaction(signalNumber, &action, nullptr);
  }
}

CleanupSignalsHeld::CleanupSignalsHeld() {
  pthread_sigmask(SIG_BLOCK, &cleanupSet(), &previous_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void setCleanupTarget(int directory, const char* name) {
  CleanupSignalsHeld held;
  gCleanupArmed = 0;
  std::size_t length = std::strlen(name);
  if (length > 0 && length <= NAME_MAX) {
    std::memcpy(gCleanupName, name, length + 1);
    gCleanupDirectory = directory;
    gCleanupArmed = 1;
  }
}

void clearCleanupTarget() {
  gCleanupArmed = 0;
}

bool CleanupSignalsHeld::signalWaiting() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    // One the process was started with held back stays held, and waits for nothing.
    if (sigismember(&pending, signalNumber) == 1 && sigismember(&cleanupSet(), signalNumber) == 1 &&
        sigismember(&previous_, signalNumber) != 1)
      return true;
  }
  return false;
}

}  // namespace tc
