// Input that the conversions refuse, as a value with the facts of where it was found. The
// driver turns it into the build's words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "convert/content_warning.h"

namespace tc {

enum class ContentProblem {
  TooManyFields,       // binary header: a 250th field descriptor, at byteOffset
  UnstorableByte,      // text: a marker byte that would be stored, at line/column
  CellTooWide,         // text: a header cell of more than 248 bytes, starting at line/column
  TooManyCells,        // text: a 250th header cell, starting at line/column
  HeaderUnterminated,  // text: the input ended at line/column before the header's last "|"
  HeaderTooLong,       // text: a header longer than 250 cells of 248 bytes, at line/column
  LineTooLong,         // text: a record line more than 64 KiB past its last column, there
  // CSV. Lines and columns count the CSV's characters.
  ValueTooWide,       // a name or value of 249 characters or more, starting at line/column
  FieldBeyondHeader,  // a row's field beyond the `count` of the header, starting at line/column
  ControlInCsv,       // a control byte in a name or value, which no text table holds
  BarInName,          // a "|" in a name, which no text table's header holds
  UnclosedQuote,      // the input ended inside the quoted field that starts at line/column
  NoHeaderRow,        // the input ended at line/column before a header row
  // With the names and widths of a given table:
  ValueTooLong,       // a value of the field `name` longer than its column of `count`, at its
                      // first character beyond
  NameDiffers,        // field `field` is `name` at line/column, `expectedName` in the table
  FieldCountDiffers,  // the header row has `count` fields, the table `expected`
};

struct ContentError {
  ContentProblem problem{};
  std::uint64_t byteOffset = 0;  // from 0, the first byte of the file
  std::uint64_t line = 0;        // from 1
  std::uint64_t column = 0;      // from 1, in bytes
  std::uint8_t byte = 0;         // the refused byte
  std::uint64_t count = 0;
  std::uint64_t expected = 0;
  std::uint64_t field = 0;     // from 1
  std::string name{};          // bytes of the table's code page
  std::string expectedName{};  // the same

  static ContentError at(ContentProblem problem, const TextPlace& place, std::uint8_t byte = 0) {
    return {problem, place.byteOffset, place.line, place.column, byte};
  }
};

// What a conversion gives back: nothing when the input was converted (file errors travel
// through the FileErrorLatch), or what it refused.
using ConversionResult = std::optional<ContentError>;

}  // namespace tc
