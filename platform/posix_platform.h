// The real platform: the terminal (or standard error without one), a pause, and files
// through POSIX calls. Outputs are written to a temporary file beside their name and renamed
// over it on commit; SIGINT, SIGTERM and SIGHUP remove that file before the process dies.
#pragma once

#include "platform/platform.h"

namespace tc {

class PosixPlatform : public Platform {
 public:
  PosixPlatform();
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  void writeConsole(std::string_view bytes, TextKind kind) override;
  int writeStandardOutput(std::string_view bytes, TextKind kind) override;
  bool consoleIsTerminal() const override { return consoleIsTerminal_; }
  bool standardInputIsTerminal() const override;
  void pause(std::chrono::milliseconds duration) override;
  std::chrono::steady_clock::time_point now() override;

  FileFacts lookUp(const std::string& name) override;
  Opened<InputFile> openInput(const std::string& name) override;
  Opened<OutputFile> createOutput(const std::string& name) override;
  Opened<InputFile> openStandardInput() override;
  Opened<OutputFile> openStandardOutput() override;

 private:
  int writeText(int fd, std::string_view bytes, TextKind kind) const;

  int consoleFd_ = 2;
  bool ownsConsoleFd_ = false;
  bool consoleIsTerminal_ = false;
  bool localeIsUtf8_ = false;  // catalog text is then shown as UTF-8
};

}  // namespace tc
