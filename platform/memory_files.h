// Files held in memory: the fake platform's files, the header of the table of --like on its
// way to columns, and the inputs and outputs of the conversion tests and fuzz targets. A read
// may be cut into small pieces and a failure planted at a given offset, to show that no
// conversion depends on how its input arrives.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace tc {

class MemoryInputFile : public InputFile {
 public:
  explicit MemoryInputFile(std::string bytes, std::size_t pieceSize = 0,
                           std::size_t failAt = std::string::npos, FileFacts facts = {})
      : bytes_(std::move(bytes)), pieceSize_(pieceSize), failAt_(failAt), facts_(facts) {
    facts_.exists = true;
    facts_.size = bytes_.size();
  }

  ReadResult read(std::uint8_t* buffer, std::size_t capacity) override {
    if (position_ >= failAt_) return {0, EIO};
    std::size_t count = std::min(capacity, bytes_.size() - position_);
    if (pieceSize_ > 0) count = std::min(count, pieceSize_);
    if (failAt_ != std::string::npos) count = std::min(count, failAt_ - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return {count, 0};
  }
  FileFacts facts() const override { return facts_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::size_t pieceSize_;
  std::size_t failAt_;
  FileFacts facts_;
};

// Collects what is written; on commit hands the bytes to `onCommit`. A failure can be
// planted once `failAfter` bytes have been written.
class MemoryOutputFile : public OutputFile {
 public:
  explicit MemoryOutputFile(std::function<void(std::string)> onCommit = {},
                            std::size_t failAfter = std::string::npos, int failCode = ENOSPC)
      : onCommit_(std::move(onCommit)), failAfter_(failAfter), failCode_(failCode) {}

  int write(const std::uint8_t* data, std::size_t size) override {
    if (bytes_.size() + size > failAfter_) return failCode_;
    bytes_.append(reinterpret_cast<const char*>(data), size);
    return 0;
  }
  int commit() override {
    if (onCommit_) onCommit_(bytes_);
    return 0;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::function<void(std::string)> onCommit_;
  std::size_t failAfter_;
  int failCode_;
};

}  // namespace tc
