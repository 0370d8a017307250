// The signal handler only calls async-signal-safe functions (unlinkat, signal, raise) and
// reads a lock-free atomic.
#include "platform/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tc {
namespace {

int gCleanupDirectory = -1;
char gCleanupName[NAME_MAX + 1];
volatile std::sig_atomic_t gCleanupArmed = 0;
std::atomic<int> gWritesInProgress{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The signals whose default action ends the process and that come from outside it: a user,
// a terminal, a timer or a resource limit. SIGPIPE is not among them: it is ignored, so that
// a closed pipe is a write error with a report.
sigset_t cleanupSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT})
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
  if (signalNumber == SIGXFSZ && gWritesInProgress.load() > 0) return;
  if (gCleanupArmed) unlinkat(gCleanupDirectory, gCleanupName, 0);
  std::signal(signalNumber, SIG_DFL);
  // Delivered as soon as the handler returns, with the default action.
  std::raise(signalNumber);
}

}  // namespace

void installCleanupHandlers() {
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

FileSizeSignalIgnored::FileSizeSignalIgnored() {
  gWritesInProgress.fetch_add(1);
}

FileSizeSignalIgnored::~FileSizeSignalIgnored() {
  gWritesInProgress.fetch_sub(1);
}

}  // namespace tc
