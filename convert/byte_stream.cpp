// Refilling and draining of the buffered byte streams.
#include "convert/byte_stream.h"

#include <algorithm>
#include <utility>

namespace tc {

ByteReader::ByteReader(InputFile& file, FileErrorLatch& latch, std::string name,
                       std::size_t bufferSize)
    : file_(file), latch_(latch), name_(std::move(name)), buffer_(bufferSize) {
  next_ = end_ = buffer_.data();
}

namespace {
FileError errorOf(const std::string& name, int code, FileRole stream) {
  return FileError{name, code, name.empty() ? stream : FileRole::Named};
}
}  // namespace

bool ByteReader::refill() {
  if (latch_.isSet()) return false;
  consumedBefore_ += static_cast<std::uint64_t>(end_ - buffer_.data());
  next_ = end_ = buffer_.data();
  if (observer_ != nullptr) observer_(observerContext_, consumedBefore_);
  ReadResult result = file_.read(buffer_.data(), buffer_.size());
  if (result.error != 0) {
    latch_.set(errorOf(name_, result.error, FileRole::StandardInput));
    return false;
  }
  end_ = buffer_.data() + result.count;
  return result.count > 0;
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
  while (held < count && !latch_.isSet()) {
    ReadResult result = file_.read(start + held, buffer_.size() - held);
    if (result.error != 0) {
      latch_.set(errorOf(name_, result.error, FileRole::StandardInput));
    } else if (result.count == 0) {
      break;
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
    int error = file_.write(buffer_.data(), used_);
    if (error != 0) latch_.set(errorOf(name_, error, FileRole::StandardOutput));
  }
  drained_ += used_;
  used_ = 0;
}

void ByteWriter::writeSlow(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) drain();
    std::size_t count = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), count);
    used_ += count;
    bytes = bytes.subspan(count);
  }
}

void ByteWriter::fill(std::uint8_t byte, std::size_t count) {
  while (count > 0) {
    if (used_ == buffer_.size()) drain();
    std::size_t run = std::min(count, buffer_.size() - used_);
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
