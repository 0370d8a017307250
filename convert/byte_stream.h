// Buffered byte streams over the platform's files. The conversions read and write through
// these, a buffer refilled or drained by one call at a time; a failed call sets the run's
// FileErrorLatch, after which the reader reports the end of its input and the writer drops
// what it is given, so a conversion winds down without testing every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

inline constexpr std::size_t StreamBufferSize = 256 * 1024;

class ByteReader {
 public:
  // `name` is the file as the user named it, for the error report; empty for standard input.
  ByteReader(InputFile& file, FileErrorLatch& latch, std::string name,
             std::size_t bufferSize = StreamBufferSize);

  // Reads until at least `count` bytes are buffered (at most the buffer size) or the input
  // ends; true when they are there. Lets a pipe be tested for a minimum size.
  bool ensure(std::size_t count);
  // Called with offset() each time the buffer is refilled, for a progress display.
  void setRefillObserver(void (*observer)(void*, std::uint64_t), void* context) {
    observer_ = observer;
    observerContext_ = context;
  }

  // True at the end of the input, and after any file error of the run.
  bool atEnd() {
    if (next_ < end_) return latch_.isSet();
    return !refill();
  }
  // The next byte; only after atEnd() said false.
  std::uint8_t get() { return *next_++; }
  // The bytes buffered and not yet taken; empty only at the end. Take them with skip().
  std::span<const std::uint8_t> window() {
    if (atEnd()) return {};
    return {next_, static_cast<std::size_t>(end_ - next_)};
  }
  void skip(std::size_t count) { next_ += count; }
  // Bytes taken since the start of the file.
  std::uint64_t offset() const {
    return consumedBefore_ + static_cast<std::uint64_t>(next_ - buffer_.data());
  }

 private:
  bool refill();

  InputFile& file_;
  FileErrorLatch& latch_;
  std::string name_;
  std::vector<std::uint8_t> buffer_;
  const std::uint8_t* next_;
  const std::uint8_t* end_;
  std::uint64_t consumedBefore_ = 0;
  void (*observer_)(void*, std::uint64_t) = nullptr;
  void* observerContext_ = nullptr;
};

class ByteWriter {
 public:
  // `name` as for ByteReader; empty for standard output.
  ByteWriter(OutputFile& file, FileErrorLatch& latch, std::string name,
             std::size_t bufferSize = StreamBufferSize);

  void put(std::uint8_t byte) {
    if (used_ == buffer_.size()) drain();
    buffer_[used_++] = byte;
  }
  void write(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= buffer_.size() - used_) {
      std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      writeSlow(bytes);
    }
  }
  void fill(std::uint8_t byte, std::size_t count);
  // Hands everything buffered to the file; false after any file error of the run.
  bool flush();
  // Bytes given to the writer so far.
  std::uint64_t written() const { return drained_ + used_; }

 private:
  void drain();
  void writeSlow(std::span<const std::uint8_t> bytes);

  OutputFile& file_;
  FileErrorLatch& latch_;
  std::string name_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  std::uint64_t drained_ = 0;
};

}  // namespace tc
