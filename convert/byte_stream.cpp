// Refilling and draining of the buffered byte streams, inline or through a worker thread.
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

// The second buffer is needed only by a stream that works in the background.
std::size_t secondSize(std::size_t size, StreamMode mode) {
  return mode == StreamMode::Background ? size : 0;
}

}  // namespace

PageBuffer::PageBuffer(std::size_t size)
    : bytes_(size == 0
                 ? nullptr
                 : static_cast<std::uint8_t*>(::operator new (size, std::align_val_t{PageSize}))),
      size_(size) {}

void PageBuffer::Free::operator()(std::uint8_t* bytes) const {
  ::operator delete (bytes, std::align_val_t{PageSize});
}

ByteReader::ByteReader(InputFile& file, FileErrorLatch& latch, std::string name,
                       std::size_t bufferSize)
    : file_(file),
      latch_(latch),
      name_(std::move(name)),
      buffers_{PageBuffer(bufferSize), PageBuffer(0)} {
  start_ = buffers_[0].data();
  next_ = end_ = start_;
}

void ByteReader::takeTurns(TurnTaking& turns, ByteWriter& writer) {
  buffers_[1] = PageBuffer(buffers_[0].size());
  turns_ = &turns;
  turnWriter_ = &writer;
  // A turn's output, written when the turn ends, mostly fits the writer's buffer; where it
  // does not, the buffer is written on the spot, in order with those behind.
  writer.takeTurns(turns, 2 * buffers_[0].size());
}

bool ByteReader::refill() {
  if (latch_.isSet() || ended_) return false;
  consumedBefore_ += static_cast<std::uint64_t>(end_ - start_);
  if (turns_ != nullptr) {
    // The next input is read, converted and written on the other thread, into its buffers.
    turnWriter_->passTurn();
    start_ = buffers_[turns_->host()].data();
    if (latch_.isSet()) return false;
  }
  if (observer_ != nullptr) observer_(observerContext_, consumedBefore_);
  ReadResult result = file_.read(start_, buffers_[0].size());
  next_ = end_ = start_;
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
  count = std::min(count, buffers_[0].size());
  auto held = static_cast<std::size_t>(end_ - next_);
  if (held >= count) return !latch_.isSet();
  std::uint8_t* start = start_;
  consumedBefore_ += static_cast<std::uint64_t>(next_ - start);
  std::memmove(start, next_, held);
  next_ = start;
  end_ = start + held;
  while (held < count && !latch_.isSet() && !ended_) {
    ReadResult result = file_.read(start + held, buffers_[0].size() - held);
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
                       std::size_t bufferSize, StreamMode mode)
    : file_(file),
      latch_(latch),
      name_(std::move(name)),
      buffers_{PageBuffer(bufferSize), PageBuffer(secondSize(bufferSize, mode))} {
  if (mode == StreamMode::Background) worker_ = std::make_unique<IoWorker>();
}

void ByteWriter::takeTurns(TurnTaking& turns, std::size_t bufferSize) {
  buffers_[0] = PageBuffer(bufferSize);
  buffers_[1] = PageBuffer(bufferSize);
  used_ = 0;
  turns_ = &turns;
}

// Waits for the buffers being written behind, and latches their failure.
void ByteWriter::settle() {
  if (turns_ != nullptr) {
    turns_->settle();
  } else {
    if (!worker_ || !worker_->pending()) return;
    worker_->wait();
  }
  latchBehind();
}

void ByteWriter::writeBehind(const std::uint8_t* data, std::size_t size) {
  if (behind_.load() == 0) behind_.store(file_.write(data, size));
}

void ByteWriter::latchBehind() {
  if (int error = behind_.load(); error != 0)
    latch_.set(errorOf(name_, error, FileRole::StandardOutput));
}

void ByteWriter::passTurn() {
  if (used_ > 0 && !latch_.isSet()) {
    const std::uint8_t* full = buffer();
    std::size_t size = used_;
    turns_->pass([this, full, size] { writeBehind(full, size); });
  } else {
    turns_->pass(nullptr);
  }
  current_ = turns_->host();
  drained_ += used_;
  used_ = 0;
  latchBehind();
}

void ByteWriter::drain() {
  settle();
  if (used_ > 0 && !latch_.isSet()) {
    if (worker_) {
      const std::uint8_t* full = buffer();
      std::size_t size = used_;
      worker_->post([this, full, size] { writeBehind(full, size); });
      current_ = 1 - current_;
    } else if (int error = file_.write(buffer(), used_); error != 0) {
      latch_.set(errorOf(name_, error, FileRole::StandardOutput));
    }
  }
  drained_ += used_;
  used_ = 0;
}

void ByteWriter::writeSlow(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (used_ == capacity()) drain();
    std::size_t count = std::min(bytes.size(), capacity() - used_);
    std::memcpy(buffer() + used_, bytes.data(), count);
    used_ += count;
    bytes = bytes.subspan(count);
  }
}

void ByteWriter::fill(std::uint8_t byte, std::size_t count) {
  while (count > 0) {
    if (used_ == capacity()) drain();
    std::size_t run = std::min(count, capacity() - used_);
    std::memset(buffer() + used_, byte, run);
    used_ += run;
    count -= run;
  }
}

bool ByteWriter::flush() {
  drain();
  settle();
  return !latch_.isSet();
}

}  // namespace tc
