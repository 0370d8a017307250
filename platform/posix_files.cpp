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
    if (!sync_ || fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return fsync(STDOUT_FILENO) == 0 ? 0 : errno;
  }

 private:
  bool sync_;
};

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

Opened<InputFile> PosixPlatform::openStandardInput() {
  if (closedAtStart(STDIN_FILENO)) return {nullptr, EBADF};
  return {std::make_unique<DescriptorInput>(STDIN_FILENO, false), 0};
}

Opened<OutputFile> PosixPlatform::openStandardOutput() {
  if (closedAtStart(STDOUT_FILENO)) return {nullptr, EBADF};
  return {std::make_unique<StandardOutput>(syncOutputs_), 0};
}

FileFacts PosixPlatform::standardInputFacts() {
  return descriptorFacts(STDIN_FILENO);
}

FileFacts PosixPlatform::standardOutputFacts() {
  return descriptorFacts(STDOUT_FILENO);
}

}  // namespace tc
