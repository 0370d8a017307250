// The real platform: standard error as the console, a pause, and files
// through POSIX calls. Outputs are written to an unnamed temporary file in their directory
// (or a named one where the file system has no unnamed files) and named on commit; the
// signals that would end the process remove a named temporary file first.
#pragma once

#include "platform/console_encoding.h"
#include "platform/platform.h"

namespace tc {

// Whether outputs may start as unnamed files; Named is the fallback, forced for its tests.
enum class TemporaryFiles { UnnamedWhereSupported, Named };

class PosixPlatform : public Platform {
 public:
  explicit PosixPlatform(TemporaryFiles temporaries = TemporaryFiles::UnnamedWhereSupported);
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  void writeConsole(std::span<const ConsolePiece> pieces) override;
  int writeStandardOutput(std::span<const ConsolePiece> pieces) override;
  bool consoleIsTerminal() const override { return consoleIsTerminal_; }
  bool standardInputIsTerminal() const override;
  bool standardOutputIsTerminal() const override;
  void pause(std::chrono::milliseconds duration) override;
  std::chrono::steady_clock::time_point now() override;

  FileFacts lookUp(const std::string& name) override;
  Opened<InputFile> openInput(const std::string& name) override;
  Opened<InputFile> openInputNow(const std::string& name) override;
  Opened<OutputFile> createOutput(const std::string& name, const OutputRules& rules) override;
  Opened<InputFile> openStandardInput() override;
  Opened<InputFile> openStandardInputAgain() override;
  Opened<OutputFile> openStandardOutput() override;
  FileFacts standardInputFacts() override;
  FileFacts standardOutputFacts() override;
  Opened<ScratchFile> createScratchFile() override;
  std::string scratchDirectory() const override;
  void syncOutputs() override { syncOutputs_ = true; }

 private:
  int writeText(int fd, std::span<const ConsolePiece> pieces) const;

  TemporaryFiles temporaries_;
  int consoleFd_ = 2;
  bool consoleIsTerminal_ = false;
  ConsoleEncoding encoding_;  // how catalog text is shown
  bool syncOutputs_ = false;
  // Where standard input stood when it was first opened, if it could be told (a regular file).
  long long standardInputStart_ = -1;
};

}  // namespace tc
