// Removal of the temporary output when SIGINT, SIGTERM or SIGHUP arrives, after which the
// process dies by that signal so that its caller sees it. One temporary file at a time.
#pragma once

#include <csignal>
#include <string>

namespace tc {

void installCleanupHandlers();
// Names the temporary file to remove on a signal; an empty name forgets it.
void setCleanupPath(const std::string& path);

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, so that a temporary file can be
// created and named for removal with no signal in between; a held signal arrives after.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tc
