// How a value inside the reader's buffer is written as a CSV field: its length up to the
// first mark, its length without trailing spaces, and whether it must be quoted. Found a
// vector at a time with Lanes, without a branch on the bytes of a value up to 64 bytes; the
// steps may read a vector behind the value.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "convert/vector_lanes.h"
#include "formats/table_format.h"

namespace tc {

inline constexpr std::uint8_t CsvComma = ',';
inline constexpr std::uint8_t CsvQuote = '"';

namespace csv {

// The most padding a column takes, and so the most bytes of a name or value.
inline constexpr std::size_t MostPadding = Spaces.size();

// Widths behind the last field all read 0, so counting stops there and damaged records with
// any number of field marks cannot overflow the field number.
constexpr int nextField(int field) {
  return field < FieldWidths::Capacity ? field + 1 : field;
}

// How many of the first `limit` bytes of `window` a value copies: those before the first
// mark that ends it.
inline std::size_t textRun(std::span<const std::uint8_t> window, std::size_t limit) {
  std::size_t run = 0;
  while (run < limit && run < window.size() && window[run] != RecordMark &&
         window[run] != EndMark && window[run] != FieldMark)
    ++run;
  return run;
}

// The bytes that make a field quoted wherever they stand.
inline constexpr auto QuotedFor = [] {
  std::array<bool, 256> quoted{};
  for (std::uint8_t byte : {CsvComma, CsvQuote, CarriageReturn, LineFeed}) quoted[byte] = true;
  return quoted;
}();

inline std::span<const std::uint8_t> withoutTrailingSpaces(std::span<const std::uint8_t> bytes) {
  std::size_t length = bytes.size();
  while (length > 0 && bytes[length - 1] == Space) --length;
  return bytes.first(length);
}

inline bool needsQuotes(std::span<const std::uint8_t> field) {
  if (field.empty()) return false;
  if (field.front() == Space) return true;  // the end has no spaces left
  bool quoted = false;
  for (std::uint8_t byte : field) quoted |= QuotedFor[byte];
  return quoted;
}

// Values up to this wide are looked at in vectors, a bit for each byte.
inline constexpr std::size_t MaskedWidth = 64;

// The `count` low bits set, up to all 64.
inline constexpr std::uint64_t lowBits(std::size_t count) {
  return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

struct FieldBits {
  std::uint64_t marks = 0;   // RecordMark, EndMark, FieldMark
  std::uint64_t text = 0;    // no space
  std::uint64_t quotes = 0;  // a byte that makes the field quoted
};

template <std::uint8_t Byte>
inline constexpr std::array<std::uint8_t, 16> Splat = [] {
  std::array<std::uint8_t, 16> bytes{};
  bytes.fill(Byte);
  return bytes;
}();

// The bits of the bytes from `at` up to `width`, bit i for the byte at i; bits behind the
// width may be set too. Reads whole vectors.
inline FieldBits fieldBits(const std::uint8_t* at, std::size_t width) {
  FieldBits bits;
  const auto same = [](Lanes::Vector v, const std::array<std::uint8_t, 16>& splat) {
    return Lanes::placesBelow(Lanes::flip(v, Lanes::load(splat.data())), 1);
  };
  constexpr unsigned AllPlaces = (1u << Lanes::Width) - 1;
  for (std::size_t offset = 0; offset < width; offset += Lanes::Width) {
    const Lanes::Vector v = Lanes::load(at + offset);
    // A mark less RecordMark is 0 to 2; HeaderEnd, which is text in a value, 3.
    const Lanes::Vector fromMarks = Lanes::subtract(v, Lanes::load(Splat<RecordMark>.data()));
    const unsigned marks = Lanes::placesBelow(fromMarks, 4) & ~same(fromMarks, Splat<3>);
    const unsigned text = ~same(v, Splat<Space>) & AllPlaces;
    const unsigned quotes = same(v, Splat<CsvComma>) | same(v, Splat<CsvQuote>) |
                            same(v, Splat<CarriageReturn>) | same(v, Splat<LineFeed>);
    bits.marks |= std::uint64_t{marks} << offset;
    bits.text |= std::uint64_t{text} << offset;
    bits.quotes |= std::uint64_t{quotes} << offset;
  }
  return bits;
}

// Copies `length` bytes in blocks of 32, writing up to a block behind them.
inline constexpr std::size_t CopyBlock = 32;
inline void copyBlocks(std::uint8_t* out, const std::uint8_t* in, std::size_t length) {
  std::size_t at = 0;
  do {
    std::memcpy(out + at, in + at, CopyBlock);
    at += CopyBlock;
  } while (at < length);
}

struct ValueScan {
  std::size_t length = 0;   // up to the first mark, at most the width
  std::size_t trimmed = 0;  // without trailing spaces
  bool quoted = false;
};

// The value of a column of `width` bytes at `in`: up to 64 bytes without a branch on its
// bytes, wider ones (rare) a block of 64 at a time and then byte by byte.
inline ValueScan scanValue(const std::uint8_t* in, std::size_t width) {
  ValueScan scan;
  if (width <= MaskedWidth) {
    const FieldBits bits = fieldBits(in, width);
    const std::uint64_t marks = bits.marks & lowBits(width);
    scan.length = marks == 0 ? width : static_cast<std::size_t>(std::countr_zero(marks));
    // Its text ends behind its last byte that is no space, counted without a branch: no such
    // byte counts as 64 zero bits.
    const std::uint64_t text = bits.text & lowBits(scan.length);
    scan.trimmed = static_cast<std::size_t>(64 - std::countl_zero(text | 1)) - (text == 0);
    scan.quoted =
        ((bits.quotes & lowBits(scan.trimmed)) != 0) | ((scan.trimmed != 0) & (in[0] == Space));
    return scan;
  }
  scan.length = width;
  for (std::size_t at = 0; at < width; at += MaskedWidth) {
    const std::uint64_t marks =
        fieldBits(in + at, std::min(MaskedWidth, width - at)).marks & lowBits(width - at);
    if (marks != 0) {
      scan.length = at + static_cast<std::size_t>(std::countr_zero(marks));
      break;
    }
  }
  const std::span<const std::uint8_t> field = withoutTrailingSpaces(std::span(in, scan.length));
  scan.trimmed = field.size();
  scan.quoted = needsQuotes(field);
  return scan;
}

}  // namespace csv
}  // namespace tc
