// An in-memory platform for tests: files, directories, hard and symbolic links, a console
// that records what was written, and a pause that only counts. It keeps the same rules as
// PosixPlatform (the contract tests run on both), so the driver can be tested without a disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tc {

class FakePlatform : public Platform {
 public:
  struct ConsoleWrite {
    std::string bytes;
    TextKind kind;
  };

  // Setting up the disk.
  void addFile(const std::string& name, std::string bytes, unsigned mode = 0644);
  void addDirectory(const std::string& name);
  void addHardLink(const std::string& existing, const std::string& name);
  void addSymlink(const std::string& name, const std::string& target);
  void setMode(const std::string& name, unsigned mode) { entries_.at(name).node->mode = mode; }
  // Files start with the modification time 0; an output takes the one it is given.
  void setModified(const std::string& name, std::int64_t time) {
    entries_.at(name).node->modified = time;
  }
  std::int64_t modified(const std::string& name) const;
  void remove(const std::string& name) { entries_.erase(name); }
  void setStandardInput(std::string bytes) { standardInput_ = std::move(bytes); }
  // The standard streams as the file `name` shows them (as after `< name` or `1<> name`);
  // the bytes read and written stay those of setStandardInput() and standardOutput().
  void setStandardInputFile(const std::string& name) { standardInputFile_ = name; }
  void setStandardOutputFile(const std::string& name) { standardOutputFile_ = name; }
  // As if the program had been started with standard input or output closed.
  void closeStandardInput() { standardInputClosed_ = true; }
  void closeStandardOutput() { standardOutputClosed_ = true; }
  void setUmask(unsigned mask) { umask_ = mask; }
  // Reads of `name` fail with EIO once `offset` bytes have been read.
  void failReadsAt(const std::string& name, std::size_t offset) { readFailures_[name] = offset; }
  // Writes to new outputs fail with ENOSPC once the output holds `size` bytes.
  void limitOutputSize(std::size_t size) { outputLimit_ = size; }
  void setConsoleIsTerminal(bool terminal) { terminal_ = terminal; }
  void setStandardInputIsTerminal(bool terminal) { standardInputIsTerminal_ = terminal; }
  void setStandardOutputIsTerminal(bool terminal) { standardOutputIsTerminal_ = terminal; }
  // Writes of text to standard output fail with this errno value.
  void failStandardOutputText(int error) { standardOutputTextError_ = error; }
  // Scratch files cannot be created: createScratchFile() fails with this errno value.
  void failScratchFiles(int error) { scratchError_ = error; }
  // Names split as on Windows ("\\" and "/", a drive's "C:"), or as on Linux.
  void setNameStyle(NameStyle style) { nameStyle_ = style; }
  NameStyle nameStyle() const override { return nameStyle_; }
  // Each call of now() moves the clock on by this step.
  void setClockStep(std::chrono::milliseconds step) { clockStep_ = step; }

  // Looking at the disk and the console afterwards.
  std::optional<std::string> file(const std::string& name) const;
  unsigned mode(const std::string& name) const;
  std::vector<std::string> names() const;
  // Outputs created and neither committed nor discarded yet.
  int liveTemporaries() const { return liveTemporaries_; }
  // The bytes written to standard output, text and tables alike.
  const std::string& standardOutput() const { return standardOutput_; }
  // Everything written to the console, bytes as the catalog holds them.
  std::string console() const;
  // Each piece of console text, and each message as the one write that carried it.
  const std::vector<ConsoleWrite>& consoleWrites() const { return consoleWrites_; }
  const std::vector<std::string>& consoleMessages() const { return consoleMessages_; }
  const std::vector<std::chrono::milliseconds>& pauses() const { return pauses_; }

  void writeConsole(std::span<const ConsolePiece> pieces) override;
  int writeStandardOutput(std::span<const ConsolePiece> pieces) override;
  bool consoleIsTerminal() const override { return terminal_; }
  bool standardInputIsTerminal() const override { return standardInputIsTerminal_; }
  bool standardOutputIsTerminal() const override { return standardOutputIsTerminal_; }
  void pause(std::chrono::milliseconds duration) override { pauses_.push_back(duration); }
  std::chrono::steady_clock::time_point now() override;

  FileFacts lookUp(const std::string& name) override;
  Opened<InputFile> openInput(const std::string& name) override;
  // Nothing here waits on opening.
  Opened<InputFile> openInputNow(const std::string& name) override { return openInput(name); }
  Opened<OutputFile> createOutput(const std::string& name, const OutputRules& rules) override;
  Opened<InputFile> openStandardInput() override;
  // Only standard input that is a file (setStandardInputFile) can be read again.
  Opened<InputFile> openStandardInputAgain() override;
  Opened<OutputFile> openStandardOutput() override;
  FileFacts standardInputFacts() override;
  FileFacts standardOutputFacts() override;
  Opened<ScratchFile> createScratchFile() override;
  std::string scratchDirectory() const override { return "/tmp"; }
  // Scratch files that exist now.
  int liveScratchFiles() const { return *liveScratchFiles_; }
  void syncOutputs() override { outputsSynced_ = true; }
  bool outputsSynced() const { return outputsSynced_; }

 private:
  struct Node {
    std::uint64_t inode = 0;
    bool isDirectory = false;
    std::string bytes;
    unsigned mode = 0644;
    std::int64_t modified = 0;
  };
  struct Entry {
    std::shared_ptr<Node> node;  // empty for a symbolic link
    std::string linkTarget;
  };

  // The entry a name leads to, following links; nullptr with `error` 0 (not there) or ELOOP,
  // ENAMETOOLONG.
  const Entry* resolve(const std::string& name, int* error = nullptr) const;
  FileFacts standardFacts(bool closed, const std::string& file, std::uint64_t pipeInode);
  std::shared_ptr<Node> newNode();

  std::map<std::string, Entry> entries_;
  std::uint64_t nextInode_ = 1;
  std::map<std::string, std::size_t> readFailures_;
  std::size_t outputLimit_ = static_cast<std::size_t>(-1);
  int liveTemporaries_ = 0;
  std::string standardInput_;
  std::string standardOutput_;
  std::string standardInputFile_;
  std::string standardOutputFile_;
  bool standardInputClosed_ = false;
  bool standardOutputClosed_ = false;
  unsigned umask_ = 022;
  bool terminal_ = false;
  bool standardInputIsTerminal_ = false;
  bool standardOutputIsTerminal_ = false;
  int standardOutputTextError_ = 0;
  int scratchError_ = 0;
  std::shared_ptr<int> liveScratchFiles_ = std::make_shared<int>(0);
  bool outputsSynced_ = false;
  NameStyle nameStyle_ = NameStyle::Posix;
  std::vector<ConsoleWrite> consoleWrites_;
  std::vector<std::string> consoleMessages_;
  std::vector<std::chrono::milliseconds> pauses_;
  std::chrono::steady_clock::time_point clock_{};
  std::chrono::milliseconds clockStep_{0};
};

}  // namespace tc
