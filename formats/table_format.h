// Byte values and limits of the database/pattern file format and of its text form.
// Every other file names these constants instead of spelling the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tc {

// Database files hold records after the header; pattern files hold the header alone.
enum class TableKind { Database, Pattern };

// Marker bytes. Text bytes of names and values are always below FirstMarker.
inline constexpr std::uint8_t RecordMark = 0xFA;
inline constexpr std::uint8_t EndMark = 0xFB;
inline constexpr std::uint8_t FieldMark = 0xFC;
inline constexpr std::uint8_t HeaderEnd = 0xFD;
inline constexpr std::uint8_t DescriptorSeparator = 0xFE;
inline constexpr std::uint8_t TrailerFill = 0xFF;
inline constexpr std::uint8_t FirstMarker = RecordMark;

// Signature: the kind letter, then "BF".
inline constexpr std::uint8_t DatabaseLetter = 'D';
inline constexpr std::uint8_t PatternLetter = 'P';
inline constexpr std::uint8_t SignatureSecond = 'B';
inline constexpr std::uint8_t SignatureThird = 'F';
inline constexpr std::size_t SignatureSize = 3;
// Files below this size are refused before they are opened.
inline constexpr std::uint64_t MinimumInputSize = 6;

// Text layout.
inline constexpr std::uint8_t ColumnBar = '|';
inline constexpr std::uint8_t Space = ' ';
inline constexpr std::uint8_t CarriageReturn = '\r';
inline constexpr std::uint8_t LineFeed = '\n';
inline constexpr std::uint8_t LastControlByte = 0x1F;
// The line end of every line of a text table as written.
inline constexpr std::uint8_t TextLineEnd[] = {CarriageReturn, LineFeed};
// Spaces enough to pad the widest column a width byte gives, and its separator.
inline constexpr auto Spaces = [] {
  std::array<std::uint8_t, std::size_t{UINT8_MAX} + 1> spaces{};
  spaces.fill(Space);
  return spaces;
}();

// Limits: a table has at most MaxFields fields, and a column (and thus a header cell)
// at most MaxStoredWidth bytes, so that no count ever equals a marker value.
inline constexpr int MaxFields = 249;
inline constexpr int MaxStoredWidth = 248;

// The bytes of a value that every text form holds as they stand: from a space to the byte
// before the marks. The fast paths take values of these alone; the byte steps look at the
// others one by one.
inline constexpr std::uint8_t PlainFirst = Space;
inline constexpr std::uint8_t PlainLast = RecordMark - 1;

inline constexpr bool isMarker(std::uint8_t byte) {
  return byte >= FirstMarker;
}
inline constexpr bool isControl(std::uint8_t byte) {
  return byte <= LastControlByte;
}
inline constexpr bool isLineEnd(std::uint8_t byte) {
  return byte == CarriageReturn || byte == LineFeed;
}
// A CR ends a line, and so does an LF but right behind a CR: CR LF is one line end.
inline constexpr bool endsLine(std::uint8_t byte, bool behindCarriageReturn) {
  return byte == CarriageReturn || (byte == LineFeed && !behindCarriageReturn);
}
// The line ends among `count` bytes: every CR, and every LF but one right behind a CR;
// `afterCarriageReturn` says whether the byte before them was a CR.
inline constexpr std::uint64_t countLineEnds(const std::uint8_t* bytes, std::size_t count,
                                             bool afterCarriageReturn = false) {
  std::uint64_t ends = 0;
  for (std::size_t at = 0; at < count; ++at) {
    if (endsLine(bytes[at], afterCarriageReturn)) ++ends;
    afterCarriageReturn = bytes[at] == CarriageReturn;
  }
  return ends;
}
inline constexpr std::uint8_t kindLetter(TableKind kind) {
  return kind == TableKind::Database ? DatabaseLetter : PatternLetter;
}

// Column widths by field number. Reading behind the header's last field gives zero, however
// far behind: damaged records may carry any number of field marks.
class FieldWidths {
 public:
  static constexpr int Capacity = 256;
  std::uint8_t operator[](int field) const {
    return static_cast<unsigned>(field) <= Capacity ? widths_[static_cast<std::size_t>(field)] : 0;
  }
  int count() const { return count_; }
  // Returns false once Capacity fields are held.
  bool add(std::uint8_t width) {
    if (count_ >= Capacity) return false;
    widths_[static_cast<std::size_t>(count_++)] = width;
    return true;
  }
  void widen(std::uint8_t width) {
    if (count_ > 0 && widths_[static_cast<std::size_t>(count_ - 1)] < width)
      widths_[static_cast<std::size_t>(count_ - 1)] = width;
  }

 private:
  // Zeros behind the last field, one place behind Capacity too.
  std::array<std::uint8_t, Capacity + 1> widths_{};
  int count_ = 0;
};

}  // namespace tc
