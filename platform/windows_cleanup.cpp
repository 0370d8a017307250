// The console control handler: the pause's early end, and the removal of a temporary output
// before the process ends. The handler runs on a thread of its own, so the target is guarded.
#include "platform/windows_cleanup.h"

#include <atomic>

namespace tc {
namespace {

CRITICAL_SECTION gLock;
std::wstring* gTarget = nullptr;
HANDLE gPauseEnd = nullptr;
std::atomic<bool> gPausing{false};

BOOL WINAPI onControl(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && gPausing.load()) {
    SetEvent(gPauseEnd);
    return TRUE;
  }
  // Taken for good: the process ends here, and no commit may follow.
  EnterCriticalSection(&gLock);
  if (gTarget != nullptr && !gTarget->empty()) DeleteFileW(gTarget->c_str());
  // The status Windows gives a program ended by Ctrl-C, never 0; the console's other endings
  // end the process when the handler returns.
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ExitProcess(STATUS_CONTROL_C_EXIT);
  return FALSE;
}

}  // namespace

void installControlHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  InitializeCriticalSection(&gLock);
  gTarget = new std::wstring;
  gPauseEnd = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
}

void setCleanupTarget(const std::wstring& name) {
  EnterCriticalSection(&gLock);
  *gTarget = name;
  LeaveCriticalSection(&gLock);
}

void clearCleanupTarget() {
  EnterCriticalSection(&gLock);
  gTarget->clear();
  LeaveCriticalSection(&gLock);
}

CleanupHeld::CleanupHeld() {
  EnterCriticalSection(&gLock);
}

CleanupHeld::~CleanupHeld() {
  LeaveCriticalSection(&gLock);
}

void waitForControlOrKey(std::chrono::milliseconds duration, HANDLE input) {
  ResetEvent(gPauseEnd);
  gPausing = true;
  DWORD mode = 0;
  const bool console = input != nullptr && GetConsoleMode(input, &mode) != 0;
  if (console) FlushConsoleInputBuffer(input);
  const auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    HANDLE handles[] = {gPauseEnd, input};
    DWORD woken =
        WaitForMultipleObjects(console ? 2 : 1, handles, FALSE, static_cast<DWORD>(left.count()));
    if (woken != WAIT_OBJECT_0 + 1) break;  // Ctrl-C, the time up, or a failed wait
    // A key pressed ends the wait; the mouse and the window's changes do not.
    INPUT_RECORD record{};
    DWORD read = 0;
    if (ReadConsoleInputW(input, &record, 1, &read) == 0) break;
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  gPausing = false;
  // What was typed meanwhile is no command for what runs after.
  if (console) FlushConsoleInputBuffer(input);
}

}  // namespace tc
