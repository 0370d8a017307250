// Ctrl-C, Ctrl-Break and the closing of the console window on Windows: during the pause a
// Ctrl-C or Ctrl-Break ends the wait alone; otherwise they end the process as usual, after the
// temporary output, if there is one, has been removed. One temporary file at a time.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

namespace tc {

void installControlHandler();
// Names the temporary file to remove when the process is ended from the console.
void setCleanupTarget(const std::wstring& name);
void clearCleanupTarget();

// Holds the console's endings back while it lives, so that a temporary file is either put in
// place or removed, never left half way; an ending that came meanwhile follows at once.
class CleanupHeld {
 public:
  CleanupHeld();
  ~CleanupHeld();
  CleanupHeld(const CleanupHeld&) = delete;
  CleanupHeld& operator=(const CleanupHeld&) = delete;
};

// Waits `duration`, or until Ctrl-C, Ctrl-Break or (when `input` is a console) a key.
void waitForControlOrKey(std::chrono::milliseconds duration, HANDLE input);

}  // namespace tc
