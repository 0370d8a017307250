// Whole writes, stat facts, reads at a place and the standard descriptors closed at start.
#include "platform/posix_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tc {
namespace {

// Going up from 0 matters, as open gives the lowest free number: with the lower ones filled it
// normally returns fd itself, and nothing needs moving. Descriptors 0 and 2 missing give 1 | 4 =
// 5; a bit stays set even when /dev/null cannot be opened.
unsigned reopenClosedStandardDescriptors() {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      closed |= 1u << fd;
      int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != -1 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
  return closed;
}

}  // namespace

// A failure part way leaves the earlier bytes written, and the caller learns only the errno value.
int writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

FileFacts factsOf(const struct stat& status) {
  FileFacts facts;
  facts.exists = true;
  facts.isDirectory = S_ISDIR(status.st_mode);
  facts.isRegular = S_ISREG(status.st_mode);
  facts.size = facts.isDirectory ? 0 : static_cast<std::uint64_t>(status.st_size);
  facts.device = static_cast<std::uint64_t>(status.st_dev);
  facts.inode = static_cast<std::uint64_t>(status.st_ino);
  facts.permissions = static_cast<unsigned>(status.st_mode & 0777);
  // Nanoseconds, widened before the multiplication: 2 s and 5 ns give 2'000'000'005.
  facts.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                   static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  return facts;
}

FileFacts descriptorFileFacts(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 ? factsOf(status) : FileFacts{};
}

ReadResult PositionedInput::read(std::uint8_t* buffer, std::size_t capacity) {
  for (;;) {
    // The end of the file gives count 0 with error 0; a failure leaves position_ where it was.
    const ssize_t count = pread(fd_, buffer, capacity, static_cast<off_t>(position_));
    if (count >= 0) {
      position_ += static_cast<std::uint64_t>(count);
      return {static_cast<std::size_t>(count), 0};
    }
    if (errno != EINTR) return {0, errno};
  }
}

unsigned standardDescriptorsClosedAtStart() {
  // Looked at once and kept: after the reopening, a second look would find them open.
  static const unsigned closed = reopenClosedStandardDescriptors();
  return closed;
}

}  // namespace tc
