// The benchmark's own file work: generated tables written to disk, files read into a sink,
// compared, and the plain read/write copy that the conversions are measured against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/table_generator.h"

namespace tc::bench {

// The block size of every read and write here, the copy's included.
inline constexpr std::size_t BlockSize = std::size_t{1} << 20;

// Page-aligned memory of its own mapping, given back when destroyed, so that the benchmark
// keeps no large heap that its children would start with.
class Block {
 public:
  explicit Block(std::size_t size = BlockSize);
  ~Block();
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  std::uint8_t* data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

// Writes what it is given to a new file in blocks; the first errno value sticks.
class FileSink : public ByteSink {
 public:
  explicit FileSink(const std::string& path);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  void write(const std::uint8_t* data, std::size_t size) override;
  // Writes what is buffered and closes the file; returns 0 or the first errno value.
  int finish();

 private:
  void drain();

  int fd_;
  int error_ = 0;
  Block block_;
  std::size_t used_ = 0;
};

// Passes everything on to two sinks.
class TeeSink : public ByteSink {
 public:
  TeeSink(ByteSink& first, ByteSink& second) : first_(first), second_(second) {}
  void write(const std::uint8_t* data, std::size_t size) override {
    first_.write(data, size);
    second_.write(data, size);
  }

 private:
  ByteSink& first_;
  ByteSink& second_;
};

// Compares what it is given with a file's bytes, without writing anything.
class CompareSink : public ByteSink {
 public:
  explicit CompareSink(const std::string& path);
  ~CompareSink() override;
  CompareSink(const CompareSink&) = delete;
  CompareSink& operator=(const CompareSink&) = delete;
  void write(const std::uint8_t* data, std::size_t size) override;
  // Empty when the file held exactly the bytes given, else where they part.
  std::string finish();

 private:
  int fd_;
  std::string difference_;
  std::uint64_t offset_ = 0;
  Block block_;
};

// Reads a whole file into `sink`; returns 0 or an errno value.
int readInto(const std::string& path, ByteSink& sink);
// Reads a whole file and drops it, so that the runs after it find it in the page cache.
int readThrough(const std::string& path);
// Empty when both files hold the same bytes, else where they part.
std::string compareFiles(const std::string& a, const std::string& b);
// Size of a file; -1 when it cannot be looked up.
std::int64_t fileSize(const std::string& path);
// The yardstick: read() and write() of BlockSize blocks into a new file; 0 or errno.
int copyFile(const std::string& from, const std::string& to);
// The one-thread ceiling of a conversion: read() of 2 MiB blocks, each line end found with
// memchr, each line copied into a 2 MiB output buffer, and the full buffer written after
// its room is reserved, as the converter does with a new output; 0 or errno.
int ceilingCopy(const std::string& from, const std::string& to);
// Writes a generated table of at least `minimumBytes` to a file, its facts counted on the way
// by `census` (may be null); returns 0 or an errno value, and the records in `records`.
int writeTable(const std::string& path, Shape shape, std::uint64_t minimumBytes, std::uint64_t seed,
               ByteSink* census, std::uint64_t& records);
// Removes a directory and everything in it; returns 0 or the first errno value.
int removeDirectory(const std::string& path);
// The name of the file system `path` lies on, for the report.
std::string fileSystemOf(const std::string& path);

}  // namespace tc::bench
