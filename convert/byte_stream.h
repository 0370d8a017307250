// Buffered byte streams over the platform's files. The conversions read and write through
// these: one buffer each, refilled or drained by one call at a time. A failed call sets the run's
// FileErrorLatch, after which the reader reports the end of its input and the writer drops what it
// is given, so a conversion winds down without testing every call. A buffer that cannot be
// allocated throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

// Reading or writing takes one call per buffer, a few per megabyte; the reader's and the
// writer's buffer are most of a conversion's memory.
inline constexpr std::size_t StreamBufferSize = std::size_t{2} * 1024 * 1024;

// A stream buffer that starts on a page boundary: the kernel copies to and from such a
// buffer about twice as fast as to one that malloc placed 16 bytes into a page. The last
// reader's and writer's buffers are kept for the next streams, so that a run over many small
// files does not map and unmap them for each file.
class PageBuffer {
 public:
  explicit PageBuffer(std::size_t size);
  ~PageBuffer();
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  std::uint8_t* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* bytes_;
  std::size_t size_;
};

class ByteReader {
 public:
  // `name` is the file as the user named it, for the error report; empty for standard input.
  ByteReader(InputFile& file, FileErrorLatch& latch, std::string name,
             std::size_t bufferSize = StreamBufferSize);
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // The bytes buffered ahead of a reader of records that must see each one whole: at least
  // `least` of them (at most CarriedBytes, whatever the buffer size) unless the input ends
  // first, when they are all that is left; empty only at the end. Bytes not taken are
  // carried in front of the next read, which still fills whole pages.
  static constexpr std::size_t CarriedBytes = 4096;
  std::span<const std::uint8_t> window(std::size_t least) {
    if (static_cast<std::size_t>(end_ - next_) < least) readAhead(least);
    return {next_, static_cast<std::size_t>(end_ - next_)};
  }
  // Reads until at least `count` bytes are buffered (at most the buffer size) or the input
  // ends; true when they are there. Lets a pipe be tested for a minimum size.
  bool ensure(std::size_t count) { return window(count).size() >= count && !latch_.isSet(); }
  // Called with offset() each time the buffer is refilled, for a progress display.
  void setRefillObserver(void (*observer)(void*, std::uint64_t), void* context) {
    observer_ = observer;
    observerContext_ = context;
  }

  // True at the end of the input, and from the next refill on after any file error of the
  // run (a failed write is noticed there, not on every byte).
  bool atEnd() {
    if (next_ < end_) return false;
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
    return consumedBefore_ + static_cast<std::uint64_t>(next_ - base_);
  }

 private:
  bool refill();
  void readAhead(std::size_t least);
  // Where reads start: a page behind the buffer's start, room for the carried bytes.
  std::uint8_t* readStart() const { return buffer_.data() + CarriedBytes; }

  InputFile& file_;
  FileErrorLatch& latch_;
  std::string name_;
  PageBuffer buffer_;
  const std::uint8_t* base_;  // the byte at consumedBefore_
  const std::uint8_t* next_;
  const std::uint8_t* end_;
  std::uint64_t consumedBefore_ = 0;
  bool ended_ = false;
  void (*observer_)(void*, std::uint64_t) = nullptr;
  void* observerContext_ = nullptr;
};

class ByteWriter {
 public:
  // `name` as for ByteReader; empty for standard output.
  ByteWriter(OutputFile& file, FileErrorLatch& latch, std::string name,
             std::size_t bufferSize = StreamBufferSize);
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  void put(std::uint8_t byte) {
    if (used_ == capacity()) drain();
    buffer_.data()[used_++] = byte;
  }
  void write(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= capacity() - used_) {
      std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      writeSlow(bytes);
    }
  }
  void fill(std::uint8_t byte, std::size_t count);
  std::size_t capacity() const { return buffer_.size(); }
  // All the room left in the buffer, at least `count` bytes (at most capacity()), for bytes
  // to be written in place and then taken with advance(). Saves a copy where the bytes are
  // put together in place.
  std::span<std::uint8_t> room(std::size_t count) {
    if (capacity() - used_ < count) drain();
    return {buffer_.data() + used_, capacity() - used_};
  }
  void advance(std::size_t count) { used_ += count; }
  // Writes everything buffered to the file; false after any file error of the run.
  bool flush();
  // Bytes given to the writer so far.
  std::uint64_t written() const { return drained_ + used_; }

 private:
  void drain();
  void writeSlow(std::span<const std::uint8_t> bytes);

  OutputFile& file_;
  FileErrorLatch& latch_;
  std::string name_;
  PageBuffer buffer_;
  std::size_t used_ = 0;
  std::uint64_t drained_ = 0;
};

}  // namespace tc
