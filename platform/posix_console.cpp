// The console of the real platform: /dev/tty when there is a controlling terminal, so that
// redirected standard output stays clean, and standard error without one.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "messages/cp866.h"
#include "platform/posix_descriptors.h"
#include "platform/posix_platform.h"
#include "platform/signal_cleanup.h"

namespace tc {

PosixPlatform::PosixPlatform(TemporaryFiles temporaries) : temporaries_(temporaries) {
  standardDescriptorsClosedAtStart();
  installCleanupHandlers();
  // A closed pipe must be a write error with a report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);

  int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty != -1) {
    consoleFd_ = tty;
    ownsConsoleFd_ = true;
  }
  consoleIsTerminal_ = isatty(consoleFd_) == 1;
  if (consoleIsTerminal_ && std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    consoleIsUtf8_ = codeset != nullptr &&
                     (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
}

PosixPlatform::~PosixPlatform() {
  if (ownsConsoleFd_) close(consoleFd_);
}

// A console that cannot be written to is not the conversion's failure: errors are dropped.
void PosixPlatform::writeConsole(std::string_view bytes, TextKind kind) {
  if (kind == TextKind::Catalog && consoleIsUtf8_) {
    std::string utf8;
    appendCp866AsUtf8(bytes, utf8);
    writeAll(consoleFd_, utf8.data(), utf8.size());
  } else {
    writeAll(consoleFd_, bytes.data(), bytes.size());
  }
}

void PosixPlatform::pause(std::chrono::milliseconds duration) {
  timespec remaining{static_cast<time_t>(duration.count() / 1000),
                     static_cast<long>(duration.count() % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
  }
}

std::chrono::steady_clock::time_point PosixPlatform::now() {
  return std::chrono::steady_clock::now();
}

}  // namespace tc
