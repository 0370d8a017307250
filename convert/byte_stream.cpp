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

bool ByteReader::refill() {
  if (latch_.isSet()) return false;
  consumedBefore_ += static_cast<std::uint64_t>(end_ - buffer_.data());
  next_ = end_ = buffer_.data();
  ReadResult result = file_.read(buffer_.data(), buffer_.size());
  if (result.error != 0) {
    latch_.set(FileError{name_, result.error, name_.empty()});
    return false;
  }
  end_ = buffer_.data() + result.count;
  return result.count > 0;
}

ByteWriter::ByteWriter(OutputFile& file, FileErrorLatch& latch, std::string name,
                       std::size_t bufferSize)
    : file_(file), latch_(latch), name_(std::move(name)), buffer_(bufferSize) {}

void ByteWriter::drain() {
  if (used_ > 0 && !latch_.isSet()) {
    int error = file_.write(buffer_.data(), used_);
    if (error != 0) latch_.set(FileError{name_, error, name_.empty()});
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
