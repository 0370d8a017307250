// Scratch files of the real platform: unnamed files (O_TMPFILE) in $TMPDIR, or a file
// removed right after it is made where the file system has no unnamed files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix_descriptors.h"
#include "platform/posix_platform.h"

namespace tc {
namespace {

class PosixScratchFile : public ScratchFile {
 public:
  explicit PosixScratchFile(int fd) : fd_(fd) {}
  ~PosixScratchFile() override { close(fd_); }
  PosixScratchFile(const PosixScratchFile&) = delete;
  PosixScratchFile& operator=(const PosixScratchFile&) = delete;
  int write(const std::uint8_t* data, std::size_t size) override {
    return writeAll(fd_, data, size);
  }
  std::unique_ptr<InputFile> readBack() override {
    return std::make_unique<PositionedInput>(fd_, 0);
  }

 private:
  int fd_;
};

}  // namespace

std::string PosixPlatform::scratchDirectory() const {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

Opened<ScratchFile> PosixPlatform::createScratchFile() {
  const std::string directory = scratchDirectory();
  int fd = -1;
#ifdef O_TMPFILE
  fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd != -1) return {std::make_unique<PosixScratchFile>(fd), 0};
  // Only a file system without unnamed files is worth the named way.
  if (errno != EOPNOTSUPP && errno != EISDIR) return {nullptr, errno};
#endif
  std::string pattern = directory + "/.scratch.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd == -1) return {nullptr, errno};
  unlink(name.data());
  return {std::make_unique<PosixScratchFile>(fd), 0};
}

}  // namespace tc
