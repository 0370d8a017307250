// Removal of a named temporary output when a signal arrives that would end the process
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGIO, SIGPWR, SIGSTKFLT and the real-time signals), after which the process dies by that
// signal so that its caller sees it. SIGXFSZ is ignored: a write beyond the file size limit
// fails with EFBIG and is reported like any other write error. Signals that report a fault of
// the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP) keep their
// default action. One temporary file at a time.
#pragma once

#include <csignal>

namespace tc {

void installCleanupHandlers();
// Names the temporary file to remove on a signal: `name` (one path component, copied) in the
// directory open as `directory`, so that the removal works after the directory was renamed.
void setCleanupTarget(int directory, const char* name);
void clearCleanupTarget();

// Holds the cleanup signals back while it lives, so that a temporary file can be created or
// named and marked for removal with no signal in between; a held signal arrives after.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

  // Whether one of them arrived while held that ends the process as soon as they are let go.
  bool signalWaiting() const;

 private:
  sigset_t previous_;
};

}  // namespace tc
