// Reading a CSV field by field: RFC 4180 and the common variants. Fields are separated by a
// comma, a semicolon or a tab, named or found in the header row. A field is quoted when it
// starts with '"', and a doubled '"' inside stands for one; CR LF, a lone LF and a lone CR
// each end a row, also the last row without one; empty lines are skipped. Characters behind
// a closing quote, and quotes inside a field that does not start with one, are taken as
// they stand. Places count characters: one byte each, as the conversions see the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "convert/line_counter.h"
#include "formats/csv_format.h"
#include "formats/table_format.h"

namespace tc {

struct CsvField {
  // The characters a table can store of a field, and one more.
  static constexpr std::size_t Kept = MaxStoredWidth + 1;
  std::array<std::uint8_t, Kept> bytes{};
  std::uint64_t length = 0;      // all its characters, quotes taken off
  std::uint64_t trimmed = 0;     // without its trailing spaces
  TextPlace start;               // of its first character, the opening quote of a quoted field
  TextPlace beyond;              // of the character behind the limit, when it has one
  TextPlace end;                 // of the separator or line end behind it, or of the input's end
  std::optional<TextPlace> bar;  // of its first "|", which no name may hold
  std::size_t index = 0;         // in its row, from 0
  bool lastInRow = false;
  // Where kept bytes behind the trimmed length are spaces.
  std::span<const std::uint8_t> value() const {
    return std::span(bytes).first(static_cast<std::size_t>(trimmed));
  }
};

class CsvReader {
 public:
  // Without a separator, the first row's is taken: the first of FoundSeparators that stands
  // in it outside quotes; a row with none is one field.
  CsvReader(ByteReader& input, std::optional<CsvSeparator> separator)
      : input_(input), separator_(separator) {}

  enum class Next { Field, End, Refused };
  // Reads the next field; `limit` is the length behind which its `beyond` is noted. End
  // comes when no row is left; Refused with error() on a marker byte (which no table can
  // store) or a quote left open at the end.
  Next next(std::size_t limit = CsvField::Kept);
  const CsvField& field() const { return field_; }
  const ContentError& error() const { return error_; }
  // The separator named or found; a comma before the first row has been looked at.
  CsvSeparator separator() const { return separator_.value_or(CsvSeparator::Comma); }
  // Where the next character stands.
  TextPlace place() const { return lines_.at(input_.offset()); }
  ContentError errorAt(ContentProblem problem, const TextPlace& at) const {
    return ContentError::at(problem, at);
  }

 private:
  std::uint8_t take() {
    const std::uint8_t byte = input_.get();
    if (isLineEnd(byte)) lines_.note(byte, input_.offset());
    return byte;
  }
  // Takes the plain bytes in front into the field, up to `stop` or any byte or place the
  // steps must look at: a marker, a control byte, a bar, the limit, the most a column holds.
  // False when it took none.
  bool takePlain(std::uint8_t stop, std::size_t limit);
  bool append(std::uint8_t byte, std::size_t limit);
  bool appendUnusual(std::uint8_t byte, std::size_t limit);
  // Takes a line end, CR LF as one.
  void takeLineEnd();
  // The separator of the row that starts here, looked at without taking it.
  CsvSeparator findSeparator();

  ByteReader& input_;
  std::optional<CsvSeparator> separator_;
  std::uint8_t separatorByte_ = separatorByte(separator());
  CsvField field_;
  ContentError error_;
  LineCounter lines_;
  bool rowStart_ = true;
  std::size_t nextIndex_ = 0;
};

}  // namespace tc
