// Inputs and the standard streams of the real platform, and the look-up of names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix_descriptors.h"
#include "platform/posix_platform.h"

namespace tc {
namespace {

// With owned false the descriptor is borrowed, as standard input is, and stays open after this
// object. Reads move the descriptor's own position; count 0 with error 0 is the end of the input.
class DescriptorInput : public InputFile {
 public:
  DescriptorInput(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~DescriptorInput() override {
    if (owned_) close(fd_);
  }
  ReadResult read(std::uint8_t* buffer, std::size_t capacity) override {
    for (;;) {
      ssize_t count = ::read(fd_, buffer, capacity);
      if (count >= 0) return {static_cast<std::size_t>(count), 0};
      if (errno != EINTR) return {0, errno};
    }
  }
  FileFacts facts() const override { return descriptorFileFacts(fd_); }

 private:
  int fd_;
  bool owned_;
};

class StandardOutput : public OutputFile {
 public:
  explicit StandardOutput(bool sync) : sync_(sync) {}
  int write(const std::uint8_t* data, std::size_t size) override {
    return writeAll(STDOUT_FILENO, data, size);
  }
  // A pipe or a terminal has nothing to sync; a file does.
  int commit() override {
    struct stat status {};
    // A stream whose kind cannot be told counts as one with nothing to sync.
    if (!sync_ || fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return fsync(STDOUT_FILENO) == 0 ? 0 : errno;
  }

 private:
  bool sync_;
};

// Asks the saved mask, not the descriptor: one that was closed now stands on /dev/null, and fstat
// would describe that device.
bool closedAtStart(int fd) {
  return (standardDescriptorsClosedAtStart() & (1u << fd)) != 0;
}

FileFacts descriptorFacts(int fd) {
  return closedAtStart(fd) ? FileFacts{} : descriptorFileFacts(fd);
}

}  // namespace

FileFacts PosixPlatform::lookUp(const std::string& name) {
  struct stat status {};
  if (name.empty()) return {};
  if (stat(name.c_str(), &status) != 0) {
    FileFacts missing;
    // A missing name, or a path that leads through a non-directory, is plain absence; other
    // failures, such as EACCES, are passed on in error.
    if (errno != ENOENT && errno != ENOTDIR) missing.error = errno;
    return missing;
  }
  return factsOf(status);
}

Opened<InputFile> PosixPlatform::openInput(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return {nullptr, errno};
  return {std::make_unique<DescriptorInput>(fd, true), 0};
}

Opened<InputFile> PosixPlatform::openInputNow(const std::string& name) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one.
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) return {nullptr, errno};
  // A regular file is read as any other input; what else came is left for the caller to see.
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return {std::make_unique<DescriptorInput>(fd, true), 0};
}

Opened<InputFile> PosixPlatform::openStandardInput() {
  if (closedAtStart(STDIN_FILENO)) return {nullptr, EBADF};
  struct stat status {};
  // Recorded once, before this input is read: standard input handed over at offset 100 is later
  // read again from 100, not from 0. A second call keeps that value, though reads have moved the
  // position since; a pipe leaves it at -1.
  if (standardInputStart_ < 0 && fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode))
    standardInputStart_ = lseek(STDIN_FILENO, 0, SEEK_CUR);
  return {std::make_unique<DescriptorInput>(STDIN_FILENO, false), 0};
}

Opened<InputFile> PosixPlatform::openStandardInputAgain() {
  if (closedAtStart(STDIN_FILENO)) return {nullptr, EBADF};
  // Also the answer when openStandardInput has not run yet, as the start is recorded there.
  if (standardInputStart_ < 0) return {nullptr, ESPIPE};
  return {std::make_unique<PositionedInput>(STDIN_FILENO,
                                            static_cast<std::uint64_t>(standardInputStart_)),
          0};
}

Opened<OutputFile> PosixPlatform::openStandardOutput() {
  if (closedAtStart(STDOUT_FILENO)) return {nullptr, EBADF};
  // The sync setting is copied here, so syncOutputs() has to come before this call to count.
  return {std::make_unique<StandardOutput>(syncOutputs_), 0};
}

FileFacts PosixPlatform::standardInputFacts() {
  return descriptorFacts(STDIN_FILENO);
}

FileFacts PosixPlatform::standardOutputFacts() {
  return descriptorFacts(STDOUT_FILENO);
}

}  // namespace tc
