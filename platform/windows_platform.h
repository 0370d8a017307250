// The Windows platform: the console through WriteConsoleW (or bytes where standard error is
// redirected), the closing pause only where the console's window closes with the program, and
// files through the Win32 calls with UTF-16 names. Outputs are written to a temporary file
// beside them and put in place on commit; Ctrl-C, Ctrl-Break and closing the console remove it.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tc {

// What redirected console text is written in: UTF-8, as on Linux, or the console's output code
// page (GetConsoleOutputCP), in which the Russian messages of a DOS-era log are read.
enum class RedirectedText { Utf8, ConsoleCodePage };

class WindowsPlatform : public Platform {
 public:
  explicit WindowsPlatform(RedirectedText redirected);
  ~WindowsPlatform() override;
  WindowsPlatform(const WindowsPlatform&) = delete;
  WindowsPlatform& operator=(const WindowsPlatform&) = delete;

  void writeConsole(std::span<const ConsolePiece> pieces) override;
  int writeStandardOutput(std::span<const ConsolePiece> pieces) override;
  bool consoleIsTerminal() const override { return consoleIsTerminal_; }
  bool standardInputIsTerminal() const override;
  bool standardOutputIsTerminal() const override;
  void pause(std::chrono::milliseconds duration) override;
  std::chrono::steady_clock::time_point now() override;

  FileFacts lookUp(const std::string& name) override;
  Opened<InputFile> openInput(const std::string& name) override;
  // Opening a file never waits here.
  Opened<InputFile> openInputNow(const std::string& name) override { return openInput(name); }
  Opened<OutputFile> createOutput(const std::string& name, const OutputRules& rules) override;
  Opened<InputFile> openStandardInput() override;
  // Standard input is read once; a table that must be read twice is copied.
  Opened<InputFile> openStandardInputAgain() override { return {nullptr, ESPIPE}; }
  Opened<OutputFile> openStandardOutput() override;
  FileFacts standardInputFacts() override;
  FileFacts standardOutputFacts() override;
  Opened<ScratchFile> createScratchFile() override;
  std::string scratchDirectory() const override;
  void syncOutputs() override { syncOutputs_ = true; }
  NameStyle nameStyle() const override { return NameStyle::Windows; }

 private:
  int writeText(void* handle, std::span<const ConsolePiece> pieces) const;

  RedirectedText redirected_;
  bool consoleIsTerminal_ = false;
  bool syncOutputs_ = false;
};

// The arguments of wmain in UTF-8, the program's name first.
std::vector<std::string> utf8Arguments(int argc, wchar_t** argv);

}  // namespace tc
