// Writes the benchmark tables: six columns of a card index with code page 866 names, values
// of random length drawn from Cyrillic and Latin letters, digits and spaces, space padded.
#include "bench/table_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "formats/table_format.h"

namespace tc::bench {
namespace {

struct Column {
  std::uint8_t width;
  std::string_view name;
};

constexpr std::array<Column, 6> Columns = {{
    {8, "\x8D\xAE\xAC\xA5\xE0"},           // Номер
    {20, "\x94\xA0\xAC\xA8\xAB\xA8\xEF"},  // Фамилия
    {3, "\x8B\xA5\xE2"},                   // Лет
    {12, "\x92\xA5\xAB\xA5\xE4\xAE\xAD"},  // Телефон
    {30, "\x80\xA4\xE0\xA5\xE1"},          // Адрес
    {1, "\x8F"},                           // П
}};

constexpr std::size_t valueBytes() {
  std::size_t sum = 0;
  for (const Column& column : Columns) sum += column.width;
  return sum;
}
constexpr std::size_t ValueBytes = valueBytes();

// 128 value bytes, so that seven random bits pick one: none a control byte or a marker.
constexpr std::array<std::uint8_t, 128> makeAlphabet() {
  std::array<std::uint8_t, 128> alphabet{};
  std::size_t next = 0;
  for (int byte = '0'; byte <= '9'; ++byte) alphabet[next++] = static_cast<std::uint8_t>(byte);
  for (int byte = 'A'; byte <= 'Z'; ++byte) alphabet[next++] = static_cast<std::uint8_t>(byte);
  for (int byte = 'a'; byte <= 'z'; ++byte) alphabet[next++] = static_cast<std::uint8_t>(byte);
  for (int byte = 0x80; byte <= 0xAF; ++byte) alphabet[next++] = static_cast<std::uint8_t>(byte);
  for (int byte = 0xE0; byte <= 0xEF; ++byte) alphabet[next++] = static_cast<std::uint8_t>(byte);
  while (next < alphabet.size()) alphabet[next++] = Space;
  return alphabet;
}
constexpr std::array<std::uint8_t, 128> Alphabet = makeAlphabet();
static_assert([] {
  for (std::uint8_t byte : Alphabet)
    if (isControl(byte) || isMarker(byte)) return false;
  return true;
}());

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// The values of one record, column after column, each padded to its width.
void makeRecord(Random& random, std::uint8_t* values) {
  for (const Column& column : Columns) {
    std::uint64_t bits = random.next();
    std::size_t length = static_cast<std::size_t>(bits % (column.width + 1u));
    bits = random.next();
    for (std::size_t i = 0; i < length; ++i) {
      if (i % 9 == 8) bits = random.next();
      values[i] = Alphabet[bits & 127];
      bits >>= 7;
    }
    std::memset(values + length, Space, column.width - length);
    values += column.width;
  }
}

class FileSink {
 public:
  explicit FileSink(const std::string& path)
      : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (fd_ == -1) error_ = errno;
    buffer_.reserve(Capacity);
  }
  ~FileSink() {
    if (fd_ != -1) close(fd_);
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void put(std::uint8_t byte) {
    buffer_.push_back(byte);
    if (buffer_.size() >= Capacity) drain();
  }
  void write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    if (buffer_.size() >= Capacity) drain();
  }
  void fill(std::uint8_t byte, std::size_t count) {
    buffer_.insert(buffer_.end(), count, byte);
    if (buffer_.size() >= Capacity) drain();
  }
  bool failed() const { return error_ != 0; }
  // Writes what is buffered and closes the file; returns 0 or the first errno value.
  int finish() {
    drain();
    if (fd_ != -1 && close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    return error_;
  }
  std::uint64_t written() const { return written_ + buffer_.size(); }

 private:
  static constexpr std::size_t Capacity = 1 << 20;

  void drain() {
    const std::uint8_t* data = buffer_.data();
    std::size_t size = buffer_.size();
    while (size > 0 && error_ == 0) {
      ssize_t count = ::write(fd_, data, size);
      if (count < 0) {
        if (errno != EINTR) error_ = errno;
        continue;
      }
      data += count;
      size -= static_cast<std::size_t>(count);
    }
    written_ += buffer_.size();
    buffer_.clear();
  }

  int fd_;
  int error_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t written_ = 0;
};

std::uint64_t recordsFor(std::uint64_t minimumBytes, std::uint64_t fixedBytes,
                         std::uint64_t recordBytes) {
  if (minimumBytes <= fixedBytes + recordBytes) return 1;
  return (minimumBytes - fixedBytes + recordBytes - 1) / recordBytes;
}

}  // namespace

GeneratedTable writeDatabase(const std::string& path, std::uint64_t minimumBytes,
                             std::uint64_t seed) {
  FileSink sink(path);
  if (sink.failed()) return {sink.finish()};
  sink.put(DatabaseLetter);
  sink.put(SignatureSecond);
  sink.put(SignatureThird);
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    if (i > 0) sink.put(DescriptorSeparator);
    sink.put(Columns[i].width);
    sink.put(static_cast<std::uint8_t>(Columns[i].name.size()));
    sink.write(Columns[i].name.data(), Columns[i].name.size());
  }
  sink.put(HeaderEnd);

  // A record: its mark, each value behind a field mark, then two closing field marks, the
  // last column being full. The last record ends in the trailer instead of those two.
  static constexpr std::uint8_t Closing[] = {FieldMark, FieldMark};
  static constexpr std::uint8_t Trailer[] = {FieldMark, EndMark, TrailerFill, TrailerFill,
                                             TrailerFill};
  const std::uint64_t recordBytes = 1 + Columns.size() + ValueBytes + sizeof Closing;
  const std::uint64_t trailerExtra = sizeof Trailer - sizeof Closing;
  const std::uint64_t records =
      recordsFor(minimumBytes, sink.written() + trailerExtra, recordBytes);

  Random random(seed);
  std::uint8_t values[ValueBytes];
  for (std::uint64_t record = 0; record < records && !sink.failed(); ++record) {
    makeRecord(random, values);
    sink.put(RecordMark);
    const std::uint8_t* value = values;
    for (const Column& column : Columns) {
      sink.put(FieldMark);
      sink.write(value, column.width);
      value += column.width;
    }
    if (record + 1 < records)
      sink.write(Closing, sizeof Closing);
    else
      sink.write(Trailer, sizeof Trailer);
  }
  GeneratedTable table{0, records, sink.written()};
  table.error = sink.finish();
  return table;
}

GeneratedTable writeTextTable(const std::string& path, std::uint64_t records, std::uint64_t seed) {
  static constexpr std::uint8_t LineEnd[] = {CarriageReturn, LineFeed};
  FileSink sink(path);
  if (sink.failed()) return {sink.finish()};
  for (const Column& column : Columns) {
    sink.write(column.name.data(), column.name.size());
    sink.fill(Space, column.width - column.name.size());
    sink.put(ColumnBar);
  }
  sink.write(LineEnd, sizeof LineEnd);
  sink.write(LineEnd, sizeof LineEnd);

  // A line: each value and one space, then the line end.
  Random random(seed);
  std::uint8_t values[ValueBytes];
  for (std::uint64_t record = 0; record < records && !sink.failed(); ++record) {
    makeRecord(random, values);
    const std::uint8_t* value = values;
    for (const Column& column : Columns) {
      sink.write(value, column.width);
      sink.put(Space);
      value += column.width;
    }
    sink.write(LineEnd, sizeof LineEnd);
  }
  GeneratedTable table{0, records, sink.written()};
  table.error = sink.finish();
  return table;
}

}  // namespace tc::bench
