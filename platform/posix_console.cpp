// The console of the real platform, standard error, so that messages can be redirected and
// standard output holds the table alone. The closing pause.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/posix_descriptors.h"
#include "platform/posix_platform.h"
#include "platform/signal_cleanup.h"

namespace tc {

PosixPlatform::PosixPlatform(TemporaryFiles temporaries) : temporaries_(temporaries) {
  standardDescriptorsClosedAtStart();
  installCleanupHandlers();
  // A closed pipe must be a write error with a report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  consoleIsTerminal_ = isatty(consoleFd_) == 1;
  // Messages follow the encoding of the locale, whether or not they go to a terminal.
  encoding_ = ConsoleEncoding::ofLocale();
}

PosixPlatform::~PosixPlatform() = default;

// Gathered in a buffer of its own: a message is one write, and a run out of memory can still
// say so. The help and the version reach standard output in one write too.
int PosixPlatform::writeText(int fd, std::span<const ConsolePiece> pieces) const {
  char text[8192];
  std::size_t used = 0;
  for (const ConsolePiece& piece : pieces) {
    const bool catalog = piece.kind == TextKind::Catalog;
    for (char byte : piece.text) {
      if (used + ConsoleEncoding::MaxForm > sizeof text) {
        if (int error = writeAll(fd, text, used); error != 0) return error;
        used = 0;
      }
      if (catalog)
        used += encoding_.put(byte, text + used);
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

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void noteInterrupt(int) {
  gInterrupted = 1;
}

// Standard input as a terminal that hands over each key at once, unechoed; restored, and the
// keys typed meanwhile discarded, when the object goes.
class KeyTerminal {
 public:
  KeyTerminal() {
    if (isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios keys = saved_;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    // What was typed during the conversion is discarded too: only a key of the pause ends it.
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &keys) == 0;
  }
  ~KeyTerminal() {
    if (!active_) return;
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  KeyTerminal(const KeyTerminal&) = delete;
  KeyTerminal& operator=(const KeyTerminal&) = delete;
  bool active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

// Any key ends the pause, and nothing typed reaches the shell after it. Ctrl-C ends it too:
// SIGINT is caught by a handler of the pause's own for its length, so that it ends the wait
// instead of the process, the run's work finished and its status standing. A SIGINT that
// came before the wait is delivered as the wait starts and ends it at once.
void PosixPlatform::pause(std::chrono::milliseconds duration) {
  sigset_t interrupt, previous;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
  struct sigaction caught {
  }, before{};
  caught.sa_handler = noteInterrupt;
  sigemptyset(&caught.sa_mask);
  const bool handled = sigaction(SIGINT, &caught, &before) == 0;
  gInterrupted = 0;
  sigset_t waiting = previous;
  sigdelset(&waiting, SIGINT);
  {
    KeyTerminal keys;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (handled && !gInterrupted) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      timespec wait{static_cast<time_t>(left.count() / 1000000000),
                    static_cast<long>(left.count() % 1000000000)};
      int ready = ppoll(keys.active() ? &input : nullptr, keys.active() ? 1 : 0, &wait, &waiting);
      if (ready > 0 || (ready < 0 && errno != EINTR)) break;  // a key, or nothing to wait on
    }
  }
  if (handled) sigaction(SIGINT, &before, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // The terminal echoed ^C; the shell's prompt belongs on a line of its own.
  if (gInterrupted && consoleIsTerminal_) writeAll(consoleFd_, "\n", 1);
}

std::chrono::steady_clock::time_point PosixPlatform::now() {
  return std::chrono::steady_clock::now();
}

}  // namespace tc
