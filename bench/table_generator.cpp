// Writes the benchmark's tables. A seeded generator draws each record's values (their length,
// then their bytes); the shape decides the columns and how a record is laid out as a text
// line or as a database record.
#include "bench/table_generator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "formats/table_format.h"

namespace tc::bench {
namespace {

constexpr std::array<ShapeInfo, 13> Shapes = {{
    {Shape::AsWritten, "as-written", true, "as /dt writes it: full columns, CR LF"},
    {Shape::Trimmed, "trimmed", true, "trailing spaces of each line removed"},
    {Shape::LfLineEnds, "lf", true, "as written, LF line ends"},
    {Shape::ShortLines, "short-lines", true, "lines missing their last columns"},
    {Shape::NarrowColumn, "narrow", true, "one column of width 2"},
    {Shape::ManyColumns, "many-columns", true, "240 columns of width 1"},
    {Shape::WideColumns, "wide-columns", true, "4 columns of width 200 to 248"},
    {Shape::MostlyEmpty, "mostly-empty", true, "40 columns, 96% of values empty, trimmed"},
    {Shape::Cyrillic, "cp866", true, "code page 866 names and values"},
    {Shape::SingleClose, "db-single", false, "records closed by one FieldMark"},
    {Shape::DoubledClose, "db-doubled", false, "records closed by two FieldMarks"},
    {Shape::MixedClose, "db-mixed", false, "one or two closing FieldMarks, mixed"},
    {Shape::CutShort, "db-cut-short", false, "every value cut short by a FieldMark"},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < Shapes.size(); ++i)
        if (static_cast<std::size_t>(Shapes[i].shape) != i) return false;
      return true;
    }(),
    "Shapes is indexed by Shape");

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
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

 private:
  std::uint64_t state_;
};

// 64 value bytes each, so that six random bits pick one; none is a space, a control byte or
// a marker, so a value's length is the length of its text.
constexpr std::array<std::uint8_t, 64> makeLatin() {
  std::array<std::uint8_t, 64> bytes{};
  std::size_t next = 0;
  for (int byte = '0'; byte <= '9'; ++byte) bytes[next++] = static_cast<std::uint8_t>(byte);
  for (int byte = 'A'; byte <= 'Z'; ++byte) bytes[next++] = static_cast<std::uint8_t>(byte);
  for (int byte = 'a'; byte <= 'z'; ++byte) bytes[next++] = static_cast<std::uint8_t>(byte);
  bytes[next++] = '-';
  bytes[next++] = '.';
  return bytes;
}
// The 64 Cyrillic letters of code page 866: 0x80 to 0xAF and 0xE0 to 0xEF.
constexpr std::array<std::uint8_t, 64> makeCyrillic() {
  std::array<std::uint8_t, 64> bytes{};
  std::size_t next = 0;
  for (int byte = 0x80; byte <= 0xAF; ++byte) bytes[next++] = static_cast<std::uint8_t>(byte);
  for (int byte = 0xE0; byte <= 0xEF; ++byte) bytes[next++] = static_cast<std::uint8_t>(byte);
  return bytes;
}
constexpr std::array<std::uint8_t, 64> Latin = makeLatin();
constexpr std::array<std::uint8_t, 64> Cyrillic = makeCyrillic();
static_assert(std::none_of(Latin.begin(), Latin.end(), [](std::uint8_t b) {
  return b == Space || isControl(b) || isMarker(b);
}));
static_assert(std::none_of(Cyrillic.begin(), Cyrillic.end(),
                           [](std::uint8_t b) { return b < 0x80 || isMarker(b); }));

// One in this many values of a mostly empty table holds text, the first column's always.
constexpr std::size_t MostlyEmptyOdds = 64;

// The values of one record, each padded with spaces to its column's width, and their lengths.
class RecordDraw {
 public:
  RecordDraw(Shape shape, const std::vector<Column>& columns, std::uint64_t seed)
      : shape_(shape), columns_(columns), random_(seed) {
    std::size_t row = 0;
    for (const Column& column : columns_) row += column.width;
    values_.resize(row);
    lengths_.resize(columns_.size());
  }

  void next() {
    const std::array<std::uint8_t, 64>& alphabet = shape_ == Shape::Cyrillic ? Cyrillic : Latin;
    std::uint8_t* value = values_.data();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const std::size_t width = columns_[i].width;
      std::size_t length = random_.below(width + 1);
      if (shape_ == Shape::Trimmed && i == 0) {
        // A record of empty values would trim to an empty line, which holds no record.
        length = 1 + random_.below(width);
      } else if (shape_ == Shape::CutShort) {
        length = width == 0 ? 0 : random_.below(width);
      } else if (shape_ == Shape::MostlyEmpty) {
        bool filled = i == 0 || random_.below(MostlyEmptyOdds) == 0;
        length = filled ? 1 + random_.below(width) : 0;
      }
      std::uint64_t bits = 0;
      for (std::size_t at = 0; at < length; ++at) {
        if (at % 10 == 0) bits = random_.next();
        value[at] = alphabet[bits & 63];
        bits >>= 6;
      }
      std::memset(value + length, Space, width - length);
      lengths_[i] = length;
      value += width;
    }
  }
  // Decides the closing of a mixed record; drawn after its values.
  bool coin() { return (random_.next() & 1) != 0; }
  std::size_t below(std::size_t bound) { return random_.below(bound); }

  const std::uint8_t* values() const { return values_.data(); }
  std::size_t length(std::size_t column) const { return lengths_[column]; }

 private:
  Shape shape_;
  const std::vector<Column>& columns_;
  Random random_;
  std::vector<std::uint8_t> values_;
  std::vector<std::size_t> lengths_;
};

std::string_view lineEndOf(Shape shape) {
  return shape == Shape::LfLineEnds ? std::string_view("\n") : std::string_view("\r\n");
}

void append(std::vector<std::uint8_t>& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// How much to write: this many records, or as many as make this many bytes.
struct Extent {
  std::uint64_t records;
  std::uint64_t bytes;
};

std::uint64_t writeText(Shape shape, const std::vector<Column>& columns, Extent extent,
                        std::uint64_t seed, ByteSink& sink) {
  const std::string_view lineEnd = lineEndOf(shape);
  std::vector<std::uint8_t> line;
  for (const Column& column : columns) {
    append(line, column.name);
    line.insert(line.end(), column.width - column.name.size(), Space);
    line.push_back(ColumnBar);
  }
  append(line, lineEnd);
  append(line, lineEnd);
  sink.write(line.data(), line.size());
  std::uint64_t written = line.size();

  const bool trimmed = shape == Shape::Trimmed || shape == Shape::MostlyEmpty;
  const bool asWritten = !trimmed && shape != Shape::ShortLines;
  RecordDraw draw(shape, columns, seed);
  std::uint64_t record = 0;
  while (record < extent.records) {
    draw.next();
    line.clear();
    std::size_t kept = columns.size();
    if (shape == Shape::ShortLines) kept = 1 + draw.below(columns.size() - 1);
    const std::uint8_t* value = draw.values();
    for (std::size_t i = 0; i < kept; ++i) {
      line.insert(line.end(), value, value + columns[i].width);
      line.push_back(Space);
      value += columns[i].width;
    }
    if (asWritten) append(line, "  ");  // a space for each of the two closing FieldMarks
    if (trimmed)
      while (!line.empty() && line.back() == Space) line.pop_back();
    ++record;
    const bool last =
        record == extent.records || written + line.size() + lineEnd.size() >= extent.bytes;
    // /dt writes no line end behind the last record, which the EndMark closes.
    if (!last || !asWritten) append(line, lineEnd);
    sink.write(line.data(), line.size());
    written += line.size();
    if (last) break;
  }
  return record;
}

std::uint64_t writeDatabase(Shape shape, const std::vector<Column>& columns, Extent extent,
                            std::uint64_t seed, ByteSink& sink) {
  std::vector<std::uint8_t> bytes = {DatabaseLetter, SignatureSecond, SignatureThird};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) bytes.push_back(DescriptorSeparator);
    bytes.push_back(columns[i].width);
    bytes.push_back(static_cast<std::uint8_t>(columns[i].name.size()));
    append(bytes, columns[i].name);
  }
  bytes.push_back(HeaderEnd);
  sink.write(bytes.data(), bytes.size());
  std::uint64_t written = bytes.size();

  static constexpr std::uint8_t Trailer[] = {EndMark, TrailerFill, TrailerFill, TrailerFill};
  RecordDraw draw(shape, columns, seed);
  std::uint64_t record = 0;
  while (record < extent.records) {
    draw.next();
    bytes.clear();
    bytes.push_back(RecordMark);
    const std::uint8_t* value = draw.values();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      bytes.push_back(FieldMark);
      const std::size_t stored = shape == Shape::CutShort ? draw.length(i) : columns[i].width;
      bytes.insert(bytes.end(), value, value + stored);
      value += columns[i].width;
    }
    bytes.push_back(FieldMark);
    ++record;
    const bool last =
        record == extent.records || written + bytes.size() + sizeof Trailer >= extent.bytes;
    if (last) {
      // The end of the data as /td writes it: the last record keeps one closing mark.
      bytes.insert(bytes.end(), std::begin(Trailer), std::end(Trailer));
    } else if (shape == Shape::DoubledClose || (shape == Shape::MixedClose && draw.coin())) {
      bytes.push_back(FieldMark);
    }
    sink.write(bytes.data(), bytes.size());
    written += bytes.size();
    if (last) break;
  }
  return record;
}

std::vector<Column> numberedColumns(std::size_t count, std::uint8_t width, char letter) {
  std::vector<Column> columns;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name(1, letter);
    if (width > 1) name += std::to_string(i + 1).substr(0, width - 1u);
    columns.push_back({width, name});
  }
  return columns;
}

}  // namespace

std::span<const ShapeInfo> allShapes() {
  return Shapes;
}

const ShapeInfo& shapeInfo(Shape shape) {
  return Shapes[static_cast<std::size_t>(shape)];
}

const ShapeInfo* findShape(std::string_view name) {
  for (const ShapeInfo& info : Shapes)
    if (info.name == name) return &info;
  return nullptr;
}

std::vector<Column> columnsOf(Shape shape) {
  switch (shape) {
    case Shape::NarrowColumn:
      return {{2, "No"}};
    case Shape::ManyColumns:
      return numberedColumns(240, 1, 'F');
    case Shape::WideColumns:
      return {{200, "Summary"}, {248, "Description"}, {224, "Notes"}, {236, "Address"}};
    case Shape::MostlyEmpty:
      return numberedColumns(40, 10, 'F');
    case Shape::Cyrillic:
      return {{8, "\x8D\xAE\xAC\xA5\xE0"},           // Номер
              {20, "\x94\xA0\xAC\xA8\xAB\xA8\xEF"},  // Фамилия
              {3, "\x8B\xA5\xE2"},                   // Лет
              {12, "\x92\xA5\xAB\xA5\xE4\xAE\xAD"},  // Телефон
              {30, "\x80\xA4\xE0\xA5\xE1"},          // Адрес
              {1, "\x8F"}};                          // П
    default:
      return {{8, "Number"}, {20, "Surname"}, {3, "Age"}, {12, "Phone"}, {30, "Address"}, {1, "F"}};
  }
}

namespace {

std::uint64_t write(Shape shape, Extent extent, std::uint64_t seed, ByteSink& sink) {
  const std::vector<Column> columns = columnsOf(shape);
  return shapeInfo(shape).text ? writeText(shape, columns, extent, seed, sink)
                               : writeDatabase(shape, columns, extent, seed, sink);
}

}  // namespace

void generate(Shape shape, std::uint64_t records, std::uint64_t seed, ByteSink& sink) {
  write(shape, {records, UINT64_MAX}, seed, sink);
}

std::uint64_t generateSized(Shape shape, std::uint64_t minimumBytes, std::uint64_t seed,
                            ByteSink& sink) {
  return write(shape, {UINT64_MAX, minimumBytes}, seed, sink);
}

}  // namespace tc::bench
