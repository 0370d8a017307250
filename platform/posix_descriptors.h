// Small pieces the POSIX console and files share: whole writes, the facts of a stat, reads at
// a place, and which standard descriptors the program was started without.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace tc {

// Writes all `size` bytes, again after EINTR and short writes; 0 or an errno value. A write
// beyond the file size limit fails with EFBIG instead of ending the process.
int writeAll(int fd, const void* data, std::size_t size);

FileFacts factsOf(const struct stat& status);
// The facts of the file `fd` is open on; none when it cannot be looked at.
FileFacts descriptorFileFacts(int fd);

// Reads `fd` from `start` on, each read at its own place, so that the descriptor's own
// position never moves: a scratch file is written at it, standard input was read through it.
class PositionedInput : public InputFile {
 public:
  PositionedInput(int fd, std::uint64_t start) : fd_(fd), position_(start) {}
  ReadResult read(std::uint8_t* buffer, std::size_t capacity) override;
  FileFacts facts() const override { return descriptorFileFacts(fd_); }

 private:
  int fd_;
  std::uint64_t position_;
};

// The standard descriptors (bit 0 for 0, and so on) that were closed when the program
// started. The first call opens them on /dev/null, so that no file opened later takes their
// number and console text can never land in it.
unsigned standardDescriptorsClosedAtStart();

}  // namespace tc
