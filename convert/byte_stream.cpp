// Refilling and draining of the buffered byte streams.
#include "convert/byte_stream.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tc {
namespace {

inline constexpr std::size_t PageSize = 4096;

FileError errorOf(const std::string& name, int code, FileRole stream) {
  return FileError{name, code, name.empty() ? stream : FileRole::Named};
}

void release(std::uint8_t* bytes) {
  ::operator delete (bytes, std::align_val_t{PageSize});
}

// The stream buffers a thread's last reader and writer left: one file's pair.
struct SpareBuffers {
  std::uint8_t* buffers[2] = {};
  int count = 0;
  ~SpareBuffers() {
    while (count > 0) release(buffers[--count]);
  }
};
thread_local SpareBuffers spares;

std::uint8_t* allocate(std::size_t size) {
  if (size == StreamBufferSize && spares.count > 0) return spares.buffers[--spares.count];
  return static_cast<std::uint8_t*>(::operator new (size, std::align_val_t{PageSize}));
}

}  // namespace

PageBuffer::PageBuffer(std::size_t size) : bytes_(allocate(size)), size_(size) {}

PageBuffer::~PageBuffer() {
  if (size_ == StreamBufferSize && spares.count < 2) {
    spares.buffers[spares.count++] = bytes_;
  } else {
    release(bytes_);
  }
}

ByteReader::ByteReader(InputFile& file, FileErrorLatch& latch, std::string name,
                       std::size_t bufferSize)
    : file_(file), latch_(latch), name_(std::move(name)), buffer_(bufferSize) {
  next_ = end_ = buffer_.data();
}

bool ByteReader::refill() {
  if (latch_.isSet() || ended_) return false;
  consumedBefore_ += static_cast<std::uint64_t>(end_ - buffer_.data());
  if (observer_ != nullptr) observer_(observerContext_, consumedBefore_);
  ReadResult result = file_.read(buffer_.data(), buffer_.size());
  next_ = end_ = buffer_.data();
  if (result.error != 0) {
    latch_.set(errorOf(name_, result.error, FileRole::StandardInput));
    return false;
  }
  if (result.count == 0) {
    ended_ = true;
    return false;
  }
  end_ = next_ + result.count;
  return true;
}

bool ByteReader::ensure(std::size_t count) {
  count = std::min(count, buffer_.size());
  auto held = static_cast<std::size_t>(end_ - next_);
  if (held >= count) return !latch_.isSet();
  std::uint8_t* start = buffer_.data();
  consumedBefore_ += static_cast<std::uint64_t>(next_ - start);
  std::memmove(start, next_, held);
  next_ = start;
  end_ = start + held;
  while (held < count && !latch_.isSet() && !ended_) {
    ReadResult result = file_.read(start + held, buffer_.size() - held);
    if (result.error != 0) {
      latch_.set(errorOf(name_, result.error, FileRole::StandardInput));
    } else if (result.count == 0) {
      ended_ = true;
    }
    held += result.count;
    end_ = start + held;
  }
  return held >= count && !latch_.isSet();
}

ByteWriter::ByteWriter(OutputFile& file, FileErrorLatch& latch, std::string name,
                       std::size_t bufferSize)
    : file_(file), latch_(latch), name_(std::move(name)), buffer_(bufferSize) {}

void ByteWriter::drain() {
  if (used_ > 0 && !latch_.isSet()) {
    if (int error = file_.write(buffer_.data(), used_); error != 0)
      latch_.set(errorOf(name_, error, FileRole::StandardOutput));
  }
  drained_ += used_;
  used_ = 0;
}

void ByteWriter::writeSlow(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (used_ == capacity()) drain();
    std::size_t count = std::min(bytes.size(), capacity() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), count);
    used_ += count;
    bytes = bytes.subspan(count);
  }
}

void ByteWriter::fill(std::uint8_t byte, std::size_t count) {
  while (count > 0) {
    if (used_ == capacity()) drain();
    std::size_t run = std::min(count, capacity() - used_);
    std::memset(buffer_.data() + used_, byte, run);
    used_ += run;
    count -= run;
  }
}

bool ByteWriter::flush() {
  drain();
  return !latch_.isSet();
}

}  // namespace tc
