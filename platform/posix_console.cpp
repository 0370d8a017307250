// The console of the real platform, standard error, so that messages can be redirected and
// standard output holds the table alone. The closing pause.
#include <langinfo.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <string>

#include "messages/cp866.h"
#include "platform/posix_descriptors.h"
#include "platform/posix_platform.h"
#include "platform/signal_cleanup.h"

namespace tc {

namespace {

// Messages follow the encoding of the locale, whether or not they go to a terminal.
bool localeIsUtf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

}  // namespace

PosixPlatform::PosixPlatform(TemporaryFiles temporaries) : temporaries_(temporaries) {
  standardDescriptorsClosedAtStart();
  installCleanupHandlers();
  // A closed pipe must be a write error with a report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  consoleIsTerminal_ = isatty(consoleFd_) == 1;
  localeIsUtf8_ = localeIsUtf8();
}

PosixPlatform::~PosixPlatform() = default;

void PosixPlatform::appendText(std::string& to, std::string_view bytes, TextKind kind) const {
  if (kind == TextKind::Catalog && localeIsUtf8_)
    appendCp866AsUtf8(bytes, to);
  else
    to.append(bytes);
}

void PosixPlatform::writeConsole(std::span<const ConsolePiece> pieces) {
  std::string text;
  for (const ConsolePiece& piece : pieces) appendText(text, piece.text, piece.kind);
  // A console that cannot be written to is not the conversion's failure.
  writeAll(consoleFd_, text.data(), text.size());
}

int PosixPlatform::writeStandardOutput(std::string_view bytes, TextKind kind) {
  std::string text;
  appendText(text, bytes, kind);
  return writeAll(STDOUT_FILENO, text.data(), text.size());
}

bool PosixPlatform::standardInputIsTerminal() const {
  return isatty(STDIN_FILENO) == 1;
}

bool PosixPlatform::standardOutputIsTerminal() const {
  return isatty(STDOUT_FILENO) == 1;
}

// SIGINT is held back for the pause and taken by sigtimedwait, so that Ctrl-C ends the wait
// instead of the process: the run's work is finished and its status stands. A SIGINT that
// comes before the wait starts stays pending and ends it at once.
void PosixPlatform::pause(std::chrono::milliseconds duration) {
  sigset_t interrupt, previous;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
  const auto deadline = std::chrono::steady_clock::now() + duration;
  bool interrupted = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    timespec wait{static_cast<time_t>(left.count() / 1000000000),
                  static_cast<long>(left.count() % 1000000000)};
    int taken = sigtimedwait(&interrupt, nullptr, &wait);
    if (taken == SIGINT) {
      interrupted = true;
      break;
    }
    if (taken == -1 && errno != EINTR) break;  // EAGAIN: the time is up
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // The terminal echoed ^C; the shell's prompt belongs on a line of its own.
  if (interrupted && consoleIsTerminal_) writeAll(consoleFd_, "\n", 1);
}

std::chrono::steady_clock::time_point PosixPlatform::now() {
  return std::chrono::steady_clock::now();
}

}  // namespace tc
