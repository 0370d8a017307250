// Refilling and draining of the buffered byte streams.
#include "convert/byte_stream.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tc {
namespace {

// Moves bytes between the platform's files and page-aligned buffers, and passes freed buffers on
// to later streams through one shared pair of spares. The reader's inline calls come here when
// their bytes run short, the writer's when its room does. Both report a failure to the latch they
// were given and test it before touching the file again. Nothing is written on destruction, so a
// writer's last bytes reach the file only through flush().
inline constexpr std::size_t PageSize = 4096;

FileError errorOf(const std::string& name, int code, FileRole stream) {
  return FileError{name, code, name.empty() ? stream : FileRole::Named};
}

void release(std::uint8_t* bytes) {
  ::operator delete (bytes, std::align_val_t{PageSize});
}

// The buffers the last reader and writer left: one file's pair.
struct SpareBuffers {
  std::uint8_t* buffers[2] = {};
  std::size_t sizes[2] = {};
  int count = 0;
  ~SpareBuffers() {
    while (count > 0) release(buffers[--count]);
  }
};
SpareBuffers spares;

// Only an exact size match is reused: a reader's buffer is CarriedBytes larger than a writer's of
// the same bufferSize, so the two don't swap. The last spare fills the gap of the one taken.
std::uint8_t* allocate(std::size_t size) {
  for (int i = 0; i < spares.count; ++i) {
    if (spares.sizes[i] == size) {
      std::uint8_t* bytes = spares.buffers[i];
      --spares.count;
      spares.buffers[i] = spares.buffers[spares.count];
      spares.sizes[i] = spares.sizes[spares.count];
      return bytes;
    }
  }
  return static_cast<std::uint8_t*>(::operator new (size, std::align_val_t{PageSize}));
}

}  // namespace

PageBuffer::PageBuffer(std::size_t size) : bytes_(allocate(size)), size_(size) {}

PageBuffer::~PageBuffer() {
  if (spares.count < 2) {
    spares.buffers[spares.count] = bytes_;
    spares.sizes[spares.count++] = size_;
  } else {
    release(bytes_);
  }
}

ByteReader::ByteReader(InputFile& file, FileErrorLatch& latch, std::string name,
                       std::size_t bufferSize)
    : file_(file), latch_(latch), name_(std::move(name)), buffer_(CarriedBytes + bufferSize) {
  // Three equal pointers mean nothing is buffered, so the first request triggers the first read.
  base_ = next_ = end_ = readStart();
}

bool ByteReader::refill() {
  if (latch_.isSet() || ended_) return false;
  // Must come before base_ moves. atEnd() calls this only with next_ at end_, so the whole span
  // has been taken.
  consumedBefore_ += static_cast<std::uint64_t>(end_ - base_);
  if (observer_ != nullptr) observer_(observerContext_, consumedBefore_);
  base_ = readStart();
  ReadResult result = file_.read(readStart(), buffer_.size() - CarriedBytes);
  next_ = end_ = base_;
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

void ByteReader::readAhead(std::size_t least) {
  // A request beyond the buffer could never be met; ensure() then returns false.
  least = std::min(least, buffer_.size());
  const auto held = static_cast<std::size_t>(end_ - next_);
  if (latch_.isSet() || ended_) return;
  consumedBefore_ = offset();
  if (observer_ != nullptr) observer_(observerContext_, consumedBefore_);
  // The bytes not taken go right in front of the read, unless there are more than a page of
  // them or the reads would not have room for the rest; then they go to the buffer's start.
  const std::size_t readRoom = buffer_.size() - CarriedBytes;
  std::uint8_t* start =
      held <= CarriedBytes && held + readRoom >= least ? readStart() - held : buffer_.data();
  // The old and new places of the held bytes may overlap, hence memmove.
  std::memmove(start, next_, held);
  std::uint8_t* at = start + held;
  std::uint8_t* const limit = buffer_.data() + buffer_.size();
  // Repeats because a read may return fewer bytes than asked. The choice of start keeps start +
  // least within limit, so each read has room and a count of zero means the end of the input.
  while (static_cast<std::size_t>(at - start) < least && !latch_.isSet() && !ended_) {
    ReadResult result = file_.read(at, static_cast<std::size_t>(limit - at));
    if (result.error != 0) {
      latch_.set(errorOf(name_, result.error, FileRole::StandardInput));
    } else if (result.count == 0) {
      ended_ = true;
    }
    at += result.count;
  }
  base_ = next_ = start;
  end_ = at;
}

ByteWriter::ByteWriter(OutputFile& file, FileErrorLatch& latch, std::string name,
                       std::size_t bufferSize)
    : file_(file), latch_(latch), name_(std::move(name)), buffer_(bufferSize) {}

void ByteWriter::drain() {
  if (used_ > 0 && !latch_.isSet()) {
    if (int error = file_.write(buffer_.data(), used_); error != 0)
      latch_.set(errorOf(name_, error, FileRole::StandardOutput));
  }
  // Counted and emptied even after an error, so written() stays the total given and callers find
  // room again.
  drained_ += used_;
  used_ = 0;
}

// With a capacity of 10 and 7 used, 8 bytes go in as 3, a drain, then 5.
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
