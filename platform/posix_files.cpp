// Files of the real platform. Outputs go to a temporary file in the output's directory,
// renamed over the output name on commit, so a failed or interrupted run leaves an older
// output exactly as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix_platform.h"
#include "platform/signal_cleanup.h"

namespace tc {
namespace {

FileFacts factsOf(const struct stat& status) {
  FileFacts facts;
  facts.exists = true;
  facts.isDirectory = S_ISDIR(status.st_mode);
  facts.size = facts.isDirectory ? 0 : static_cast<std::uint64_t>(status.st_size);
  facts.device = static_cast<std::uint64_t>(status.st_dev);
  facts.inode = static_cast<std::uint64_t>(status.st_ino);
  return facts;
}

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
  FileFacts facts() const override {
    struct stat status {};
    return fstat(fd_, &status) == 0 ? factsOf(status) : FileFacts{};
  }

 private:
  int fd_;
  bool owned_;
};

int writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

class StandardOutput : public OutputFile {
 public:
  int write(const std::uint8_t* data, std::size_t size) override {
    return writeAll(STDOUT_FILENO, data, size);
  }
  int commit() override { return 0; }
};

class TemporaryOutput : public OutputFile {
 public:
  TemporaryOutput(int fd, std::string temporaryPath, std::string finalPath)
      : fd_(fd), temporaryPath_(std::move(temporaryPath)), finalPath_(std::move(finalPath)) {
    setCleanupPath(temporaryPath_);
  }
  ~TemporaryOutput() override {
    if (fd_ != -1) close(fd_);
    if (!committed_) unlink(temporaryPath_.c_str());
    setCleanupPath({});
  }
  int write(const std::uint8_t* data, std::size_t size) override {
    return writeAll(fd_, data, size);
  }
  int commit() override {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return errno;
    if (rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) return errno;
    committed_ = true;
    return 0;
  }

 private:
  int fd_;
  std::string temporaryPath_;
  std::string finalPath_;
  bool committed_ = false;
};

mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

FileFacts PosixPlatform::lookUp(const std::string& name) {
  struct stat status {};
  if (name.empty() || stat(name.c_str(), &status) != 0) return {};
  return factsOf(status);
}

Opened<InputFile> PosixPlatform::openInput(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return {nullptr, errno};
  return {std::make_unique<DescriptorInput>(fd, true), 0};
}

Opened<InputFile> PosixPlatform::openStandardInput() {
  return {std::make_unique<DescriptorInput>(STDIN_FILENO, false), 0};
}

Opened<OutputFile> PosixPlatform::openStandardOutput() {
  return {std::make_unique<StandardOutput>(), 0};
}

Opened<OutputFile> PosixPlatform::createOutput(const std::string& name) {
  mode_t mode = 0666 & ~currentUmask();
  struct stat target {};
  if (stat(name.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return {nullptr, EISDIR};
  struct stat entry {};
  if (lstat(name.c_str(), &entry) == 0 && S_ISREG(entry.st_mode)) {
    // A file nobody may write stays as it is, also for root; a replaced file keeps its
    // permissions, as it would had it been emptied and rewritten.
    if ((entry.st_mode & 0222) == 0) return {nullptr, EACCES};
    if (access(name.c_str(), W_OK) != 0) return {nullptr, errno};
    mode = entry.st_mode & 0777;
  }

  std::size_t slash = name.rfind('/');
  std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.size() > 200) base.resize(200);
  std::string temporary = directory + "." + base + ".XXXXXX";
  CleanupSignalsHeld held;
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd == -1) return {nullptr, errno};
  auto output = std::make_unique<TemporaryOutput>(fd, temporary, name);
  if (fchmod(fd, mode) != 0) return {nullptr, errno};
  return {std::move(output), 0};
}

}  // namespace tc
