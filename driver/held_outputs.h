// Layers over the output of one file. A refused file writes no more: from the moment its
// refusal is known, nothing reaches the output, so that standard output takes neither the
// bytes still buffered nor the end of data of a table that is not to be. One rule for every
// route: text and CSV, with and without --like, both passes, UTF-8 both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "platform/platform.h"

namespace tc {

// Drops every write once `refused` says so; the conversion goes on, to find all it tells.
class RefusableOutput : public OutputFile {
 public:
  RefusableOutput(std::unique_ptr<OutputFile> file, std::function<bool()> refused)
      : file_(std::move(file)), refused_(std::move(refused)) {}
  int write(const std::uint8_t* data, std::size_t size) override {
    if (refused_()) return 0;
    return file_->write(data, size);
  }
  int commit() override { return file_->commit(); }

 private:
  std::unique_ptr<OutputFile> file_;
  std::function<bool()> refused_;
};

// Puts `mark` (a byte order mark) in front of the first write, or of the commit of an output
// never written: an output that nothing reaches has no mark either.
class MarkedOutput : public OutputFile {
 public:
  MarkedOutput(std::unique_ptr<OutputFile> file, std::span<const std::uint8_t> mark)
      : file_(std::move(file)), mark_(mark) {}
  int write(const std::uint8_t* data, std::size_t size) override {
    if (int error = putMark(); error != 0) return error;
    return file_->write(data, size);
  }
  int commit() override {
    if (int error = putMark(); error != 0) return error;
    return file_->commit();
  }

 private:
  int putMark() {
    if (mark_.empty()) return 0;
    const std::span<const std::uint8_t> mark = std::exchange(mark_, {});
    return file_->write(mark.data(), mark.size());
  }

  std::unique_ptr<OutputFile> file_;
  std::span<const std::uint8_t> mark_;
};

}  // namespace tc
