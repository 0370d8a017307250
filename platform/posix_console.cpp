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

#include "formats/code_pages.h"
#include "formats/utf8_form.h"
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

// Gathered in a buffer of its own: a message is one write, and a run out of memory can still
// say so. The help and the version reach standard output in one write too.
int PosixPlatform::writeText(int fd, std::span<const ConsolePiece> pieces) const {
  char text[8192];
  std::size_t used = 0;
  for (const ConsolePiece& piece : pieces) {
    const bool toUtf8 = piece.kind == TextKind::Catalog && localeIsUtf8_;
    for (char byte : piece.text) {
      if (used + 3 > sizeof text) {
        if (int error = writeAll(fd, text, used); error != 0) return error;
        used = 0;
      }
      if (toUtf8)
        used += encodeUtf8(toUnicode(CodePage::Cp866, static_cast<std::uint8_t>(byte)),
                           reinterpret_cast<std::uint8_t*>(text + used));
      else
        text[used++] = byte;
    }
  }
  return writeAll(fd, text, used);
}

void PosixPlatform::writeConsole(std::span<const ConsolePiece> pieces) {
  // A console that cannot be written to is not the conversion's failure.
  writeText(consoleFd_, pieces);
}

int PosixPlatform::writeStandardOutput(std::span<const ConsolePiece> pieces) {
  return writeText(STDOUT_FILENO, pieces);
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
