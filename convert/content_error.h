// Input that the conversions refuse, as a value with the facts of where it was found. The
// driver turns it into the build's words.
#pragma once

#include <cstdint>
#include <optional>

#include "convert/content_warning.h"

namespace tc {

enum class ContentProblem {
  TooManyFields,       // binary header: a 250th field descriptor, at byteOffset
  UnstorableByte,      // text: a marker byte that would be stored, at line/column
  CellTooWide,         // text: a header cell of more than 248 bytes, starting at line/column
  TooManyCells,        // text: a 250th header cell, starting at line/column
  HeaderUnterminated,  // text: the input ended at line/column before the header's last "|"
};

struct ContentError {
  ContentProblem problem{};
  std::uint64_t byteOffset = 0;  // from 0, the first byte of the file
  std::uint64_t line = 0;        // from 1
  std::uint64_t column = 0;      // from 1, in bytes
  std::uint8_t byte = 0;         // the refused byte

  static ContentError at(ContentProblem problem, const TextPlace& place, std::uint8_t byte = 0) {
    return {problem, place.byteOffset, place.line, place.column, byte};
  }
};

// What a conversion gives back: nothing when the input was converted (file errors travel
// through the FileErrorLatch), or what it refused.
using ConversionResult = std::optional<ContentError>;

}  // namespace tc
