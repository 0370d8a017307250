// Record fields converted to text inside a reader's buffer that holds them, a block of bytes
// at a time: the database-to-text steps for the records that the whole-record copy does not
// take, and the value scan the steps across buffer ends share with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/table_format.h"

namespace tc {

// The most padding a column takes: a value cut short at once in the widest column a width
// byte gives, and its separator.
inline constexpr std::size_t MostPadding = std::size_t{UINT8_MAX} + 1;
inline constexpr auto Spaces = [] {
  std::array<std::uint8_t, MostPadding> spaces{};
  spaces.fill(Space);
  return spaces;
}();

// How many of the first `limit` bytes of `window` a value copies as text: those before the
// first mark that ends it.
std::size_t textRun(std::span<const std::uint8_t> window, std::size_t limit);

// The line end of every line of a text table as written.
inline constexpr std::uint8_t TextLineEnd[] = {CarriageReturn, LineFeed};

// Fields are converted in the buffer while one starts at least FieldInput bytes before its
// end and FieldOutput bytes of room are left for its text. A field takes its first byte and
// at most 255 value bytes, and the marks are looked for in blocks of 64 bytes up to the end
// of its value; it gives a value and its padding, written in blocks of 32 bytes, or a line
// end.
inline constexpr std::size_t FieldInput = 1 + UINT8_MAX + 64;
inline constexpr std::size_t FieldOutput = MostPadding + 32;

// Widths behind the last field all read 0, so counting stops there and damaged records with
// any number of field marks cannot overflow the field number.
constexpr int nextField(int field) {
  return field < FieldWidths::Capacity ? field + 1 : field;
}

enum class FieldsStop { Ended, RecordStart, BufferEnd };

// Where the fields converted in a buffer start, and where they stopped.
struct FieldsInBuffer {
  const std::uint8_t* in;
  std::uint8_t* out;
  int field;              // of the next field start
  std::uint64_t records;  // ended
  std::uint64_t skip;     // record ends left before the whole-record copy is tried
};

// Converts fields while a whole one starts at or before `inLast` and its text fits before
// `outLast`, up to a record start where the whole-record copy is to be tried, or the end of
// the table. `columns` holds the width of every field number nextField() gives.
FieldsStop convertFields(FieldsInBuffer& at, const std::uint8_t* inLast, std::uint8_t* outLast,
                         const std::uint8_t* columns);

}  // namespace tc
