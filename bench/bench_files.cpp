// Block-wise file work for the benchmark, with plain POSIX calls.
#include "bench/bench_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "platform/posix_descriptors.h"

namespace tc::bench {
namespace {

// Reads up to `size` bytes, retrying after signals; returns the count or -1.
ssize_t readSome(int fd, std::uint8_t* data, std::size_t size) {
  while (true) {
    ssize_t count = read(fd, data, size);
    if (count >= 0 || errno != EINTR) return count;
  }
}

}  // namespace

// Anonymous pages arrive zeroed. The size must be above zero, as mmap refuses an empty mapping,
// and that ends in bad_alloc like any other refusal.
Block::Block(std::size_t size) : size_(size) {
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(memory);
}

Block::~Block() {
  munmap(data_, size_);
}

// A failed open does not throw: the errno value is kept, drain then skips its writes, and finish
// hands the value to the caller.
FileSink::FileSink(const std::string& path)
    : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
  if (fd_ == -1) error_ = errno;
}

// Closes only what finish has not closed. Bytes still buffered at this point are dropped, so a
// complete file needs finish.
FileSink::~FileSink() {
  if (fd_ != -1) close(fd_);
}

void FileSink::write(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // Takes only what fits. With 1048000 bytes in a block of 1048576, a write of 1000 bytes puts
    // 576 in, drains, and puts the other 424 at the start.
    std::size_t part = std::min(size, block_.size() - used_);
    std::memcpy(block_.data() + used_, data, part);
    used_ += part;
    data += part;
    size -= part;
    // Draining as soon as the block is full keeps room in it at the top of the loop; otherwise
    // `part` would be 0 and the loop would not end.
    if (used_ == block_.size()) drain();
  }
}

void FileSink::drain() {
  if (error_ == 0) error_ = writeAll(fd_, block_.data(), used_);
  // Emptied after an error too, so that write keeps moving through its input while the first error
  // stays in place.
  used_ = 0;
}

int FileSink::finish() {
  drain();
  // close can report a write error that came late, so its result counts, but only when no earlier
  // error is held. Marking the descriptor as -1 afterwards keeps the destructor from closing it
  // again.
  if (fd_ != -1 && close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_;
}

// An open failure is stored as a difference, which makes write do nothing and finish return the
// message.
CompareSink::CompareSink(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ == -1) difference_ = path + ": " + std::strerror(errno);
}

CompareSink::~CompareSink() {
  if (fd_ != -1) close(fd_);
}

void CompareSink::write(const std::uint8_t* data, std::size_t size) {
  while (size > 0 && difference_.empty()) {
    ssize_t count = readSome(fd_, block_.data(), std::min(size, block_.size()));
    if (count <= 0) {
      difference_ = count == 0 ? "the file is shorter, " + std::to_string(offset_) + " bytes"
                               : std::string("read failed: ") + std::strerror(errno);
      return;
    }
    // A read may return less than was asked for, so only the bytes received are compared and the
    // loop asks for the rest.
    const std::size_t got = static_cast<std::size_t>(count);
    if (std::memcmp(block_.data(), data, got) != 0) {
      // The search needs no bound, since memcmp has just shown that a differing byte lies within
      // `got`. Positions count from 0: with offset_ at 1048576 and `at` at 10, byte 1048586 is
      // named.
      std::size_t at = 0;
      while (block_.data()[at] == data[at]) ++at;
      difference_ = "first difference at byte " + std::to_string(offset_ + at);
      return;
    }
    offset_ += got;
    data += got;
    size -= got;
  }
}

std::string CompareSink::finish() {
  if (difference_.empty()) {
    // All given bytes matched, so one more byte is asked for; only a count of 0, the end of the
    // file, leaves the answer empty.
    ssize_t count = readSome(fd_, block_.data(), 1);
    if (count != 0) difference_ = "the file is longer, behind byte " + std::to_string(offset_);
  }
  return difference_;
}

int readInto(const std::string& path, ByteSink& sink) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return errno;
  Block block;
  int error = 0;
  while (true) {
    ssize_t count = readSome(fd, block.data(), block.size());
    if (count <= 0) {
      if (count < 0) error = errno;
      break;
    }
    sink.write(block.data(), static_cast<std::size_t>(count));
  }
  close(fd);
  return error;
}

int readThrough(const std::string& path) {
  class Drop : public ByteSink {
    void write(const std::uint8_t*, std::size_t) override {}
  } drop;
  return readInto(path, drop);
}

// File `a` is pushed through a sink that reads `b` in step. Once a difference is found the sink
// ignores the rest, though `a` is still read to its end. An error reading `a` takes precedence
// over what the sink found.
std::string compareFiles(const std::string& a, const std::string& b) {
  CompareSink compare(b);
  if (int error = readInto(a, compare); error != 0) return a + ": " + std::strerror(error);
  return compare.finish();
}

std::int64_t fileSize(const std::string& path) {
  struct stat facts;
  if (stat(path.c_str(), &facts) != 0) return -1;
  return static_cast<std::int64_t>(facts.st_size);
}

namespace {

// Opens `from` for reading and creates `to` for writing; 0 or an errno value, with neither
// left open on failure.
int openPair(const std::string& from, const std::string& to, int& in, int& out) {
  in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in == -1) return errno;
  out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out == -1) {
    int error = errno;
    close(in);
    return error;
  }
  return 0;
}

}  // namespace

int copyFile(const std::string& from, const std::string& to) {
  int in = -1, out = -1;
  if (int error = openPair(from, to, in, out); error != 0) return error;
  Block block;
  int error = 0;
  while (error == 0) {
    ssize_t count = readSome(in, block.data(), block.size());
    if (count <= 0) {
      if (count < 0) error = errno;
      break;
    }
    error = writeAll(out, block.data(), static_cast<std::size_t>(count));
  }
  close(in);
  // The output is closed whatever happened before, and its error counts only if the copy had none.
  if (close(out) != 0 && error == 0) error = errno;
  return error;
}

int ceilingCopy(const std::string& from, const std::string& to) {
  constexpr std::size_t Buffer = std::size_t{2} << 20;
  int in = -1, out = -1;
  if (int error = openPair(from, to, in, out); error != 0) return error;
  Block input(Buffer);
  Block output(Buffer);
  std::size_t used = 0;
  off_t written = 0;
  int error = 0;
  auto drain = [&] {
    // After a failed write `used` is already 0, and what remains of the input block is at most 2
    // MiB, so the line loop can finish that block without overrunning the output; the outer loop
    // then stops.
    if (used == 0 || error != 0) return;
    // Reserves room from the current end without changing the file's visible size. The result is
    // ignored, because the write that follows works without the reservation.
    fallocate(out, FALLOC_FL_KEEP_SIZE, written, static_cast<off_t>(used));
    error = writeAll(out, output.data(), used);
    written += static_cast<off_t>(used);
    used = 0;
  };
  while (error == 0) {
    ssize_t count = readSome(in, input.data(), input.size());
    if (count <= 0) {
      if (count < 0) error = errno;
      break;
    }
    const std::uint8_t* at = input.data();
    const std::uint8_t* const end = at + count;
    while (at < end) {
      const auto* lineEnd = static_cast<const std::uint8_t*>(
          std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      // A line cut by the end of the block is copied as a piece, and its remainder comes first in
      // the next block. No piece is longer than the input block, so it fits the equally large
      // output buffer once that is drained.
      const std::uint8_t* next = lineEnd != nullptr ? lineEnd + 1 : end;
      const auto length = static_cast<std::size_t>(next - at);
      if (output.size() - used < length) drain();
      std::memcpy(output.data() + used, at, length);
      used += length;
      at = next;
    }
  }
  drain();
  close(in);
  if (close(out) != 0 && error == 0) error = errno;
  return error;
}

int writeTable(const std::string& path, Shape shape, std::uint64_t minimumBytes, std::uint64_t seed,
               ByteSink* census, std::uint64_t& records) {
  FileSink file(path);
  if (census != nullptr) {
    TeeSink both(file, *census);
    records = generateSized(shape, minimumBytes, seed, both);
  } else {
    records = generateSized(shape, minimumBytes, seed, file);
  }
  // The sinks' write returns nothing, so errors of the whole generation surface here, and the last
  // partial block is written here. `records` is set even when this fails.
  return file.finish();
}

int removeDirectory(const std::string& path) {
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return errno;
  int error = 0;
  while (dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string inside = path + "/" + name;
    struct stat facts;
    // lstat looks at the entry itself, so a symbolic link to a directory is unlinked and what it
    // points to stays untouched.
    if (lstat(inside.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode)) {
      // A failure does not stop the sweep: the remaining entries are still removed and the first
      // error is what gets returned.
      if (int failed = removeDirectory(inside); failed != 0 && error == 0) error = failed;
    } else if (unlink(inside.c_str()) != 0 && error == 0) {
      error = errno;
    }
  }
  closedir(directory);
  if (rmdir(path.c_str()) != 0 && error == 0) error = errno;
  return error;
}

std::string fileSystemOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return "unknown";
  const std::string where = resolved;
  // The longest mount point that holds the path names its file system.
  std::ifstream mounts("/proc/self/mounts");
  std::string line, best = "unknown";
  std::size_t bestLength = 0;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    // The character behind the prefix must be a slash or the end, so "/tmp" holds "/tmp/x" but not
    // "/tmpfoo". The root is tested apart, as its slash is already part of the prefix.
    bool holds = where.compare(0, point.size(), point) == 0 &&
                 (point == "/" || where.size() == point.size() || where[point.size()] == '/');
    // Equal lengths also win, so of two mounts on the same point the later line, the one lying on
    // top, is used.
    if (holds && point.size() >= bestLength) {
      best = type;
      bestLength = point.size();
    }
  }
  return best;
}

}  // namespace tc::bench
