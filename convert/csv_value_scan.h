// How a value is written as a CSV field: its length without trailing spaces, and whether it
// must be quoted. Found a vector at a time with Lanes, without a branch on the bytes of a
// value up to 64 bytes; those steps may read a vector behind the value. Wider values (rare)
// and names go byte by byte.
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

inline std::span<const std::uint8_t> withoutTrailingSpaces(std::span<const std::uint8_t> bytes) {
  std::size_t length = bytes.size();
  while (length > 0 && bytes[length - 1] == Space) --length;
  return bytes.first(length);
}

// A field is quoted when it holds the separator, a quote or a line end, or starts with a
// space (its end has none left), so that a reader that trims gets it whole.
inline bool needsQuotes(std::span<const std::uint8_t> field, std::uint8_t separator) {
  if (field.empty()) return false;
  if (field.front() == Space) return true;
  bool quoted = false;
  for (std::uint8_t byte : field)
    quoted |= byte == separator || byte == CsvQuote || isLineEnd(byte);
  return quoted;
}

// Values up to this wide are looked at in vectors, a bit for each byte.
inline constexpr std::size_t MaskedWidth = 64;

// The `count` low bits set, up to all 64.
inline constexpr std::uint64_t lowBits(std::size_t count) {
  return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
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
  std::size_t trimmed = 0;  // without trailing spaces
  bool quoted = false;
};

// The scan of values for one separator.
class FieldScan {
 public:
  explicit FieldScan(std::uint8_t separator)
      : separator_(separator),
        separators_(Lanes::repeat(separator)),
        quotes_(Lanes::repeat(CsvQuote)),
        returns_(Lanes::repeat(CarriageReturn)),
        feeds_(Lanes::repeat(LineFeed)),
        spaces_(Lanes::repeat(Space)) {}

  std::uint8_t separator() const { return separator_; }

  // The `length` bytes at `in`, which hold no mark; the vectors may read up to 64 bytes
  // behind them.
  ValueScan scan(const std::uint8_t* in, std::size_t length) const {
    if (length > MaskedWidth) [[unlikely]]
      return scanWide(in, length);
    return fromBits(bitsOf(in, length), length);
  }

  // The same, for a value that ends inside the block of 64 bytes at `block`, from the bits of
  // that block and of the one before, kept for the next values: narrow values share the
  // vectors of their blocks.
  ValueScan scan(const std::uint8_t* in, std::size_t length, const std::uint8_t* block) {
    if (block != bitsAt_) {
      // Blocks mostly follow each other; the one before is known then.
      previousKnown_ = bitsAt_ != nullptr && block - bitsAt_ == MaskedWidth;
      previous_ = current_;
      bitsAt_ = block;
      current_ = bitsOf(block, MaskedWidth);
    }
    const std::ptrdiff_t offset = in - block;
    if (offset >= 0) {
      // An empty value may start right behind the block.
      if (static_cast<std::size_t>(offset) < MaskedWidth &&
          static_cast<std::size_t>(offset) + length <= MaskedWidth)
        return fromBits({current_.text >> offset, current_.quoted >> offset}, length);
    } else if (previousKnown_ && offset >= -static_cast<std::ptrdiff_t>(MaskedWidth) &&
               length <= MaskedWidth) {
      // Across the two blocks: the bits of the one before from the value on, then this one's.
      const auto shift = static_cast<unsigned>(offset + static_cast<std::ptrdiff_t>(MaskedWidth));
      const auto joined = [shift](std::uint64_t before, std::uint64_t here) {
        return (before >> shift) | ((here << 1) << (63 - shift));
      };
      return fromBits(
          {joined(previous_.text, current_.text), joined(previous_.quoted, current_.quoted)},
          length);
    }
    return scan(in, length);
  }
  // The bytes of the blocks the bits were kept for may have changed.
  void forgetBlock() { bitsAt_ = nullptr; }

  struct Bits {
    std::uint64_t text = 0;    // no space
    std::uint64_t quoted = 0;  // a byte that makes the field quoted
  };

  static ValueScan fromBits(const Bits& bits, std::size_t length) {
    ValueScan scan;
    // Its text ends behind its last byte that is no space, counted without a branch: no such
    // byte counts as 64 zero bits. A first byte that is a space is no text.
    const std::uint64_t text = bits.text & lowBits(length);
    scan.trimmed = static_cast<std::size_t>(64 - std::countl_zero(text | 1)) - (text == 0);
    scan.quoted = (scan.trimmed != 0) & ((text & 1) == 0);
    // Most blocks hold none of the bytes that quote a field, up to their end.
    if (bits.quoted != 0) [[unlikely]]
      scan.quoted |= (bits.quoted & lowBits(scan.trimmed)) != 0;
    return scan;
  }

  // Bit i for the byte at `in` + i, up to `count` (at most 64) rounded up to whole vectors.
  Bits bitsOf(const std::uint8_t* in, std::size_t count) const {
    Bits bits;
    constexpr unsigned AllPlaces = (1u << Lanes::Width) - 1;
    for (std::size_t offset = 0; offset < count; offset += Lanes::Width) {
      const Lanes::Vector v = Lanes::load(in + offset);
      const Lanes::Vector quoting =
          Lanes::either(Lanes::either(Lanes::equal(v, separators_), Lanes::equal(v, quotes_)),
                        Lanes::either(Lanes::equal(v, returns_), Lanes::equal(v, feeds_)));
      bits.text |= std::uint64_t{~Lanes::flagged(Lanes::equal(v, spaces_)) & AllPlaces} << offset;
      bits.quoted |= std::uint64_t{Lanes::flagged(quoting)} << offset;
    }
    return bits;
  }

  // A value wider than one block: its end found from the last block back, then the bytes
  // that quote it from the first block on.
  ValueScan scanWide(const std::uint8_t* in, std::size_t length) const {
    ValueScan scan;
    for (std::size_t block = (length - 1) / MaskedWidth * MaskedWidth;; block -= MaskedWidth) {
      const std::size_t count = std::min(MaskedWidth, length - block);
      const std::uint64_t text = bitsOf(in + block, count).text & lowBits(count);
      if (text != 0) {
        scan.trimmed = block + static_cast<std::size_t>(64 - std::countl_zero(text));
        break;
      }
      if (block == 0) return scan;
    }
    scan.quoted = in[0] == Space;
    for (std::size_t block = 0; block < scan.trimmed && !scan.quoted; block += MaskedWidth) {
      const std::size_t count = std::min(MaskedWidth, scan.trimmed - block);
      scan.quoted = (bitsOf(in + block, count).quoted & lowBits(count)) != 0;
    }
    return scan;
  }

 private:
  std::uint8_t separator_;
  const std::uint8_t* bitsAt_ = nullptr;
  bool previousKnown_ = false;
  Bits current_;
  Bits previous_;
  Lanes::Vector separators_;
  Lanes::Vector quotes_;
  Lanes::Vector returns_;
  Lanes::Vector feeds_;
  Lanes::Vector spaces_;
};

}  // namespace csv
}  // namespace tc
