// Where the columns of a CSV's table come from: the widths pass over the CSV itself, or the
// header of a pattern file made of the table the user names.
#include <algorithm>

#include "convert/csv_conversions.h"
#include "convert/csv_reader.h"

namespace tc {

// Takes the columns from one pass over the input: the first row gives the names and starting
// widths, later rows can only widen a column. When a row is refused, `columns` keeps what was read
// so far and `separator` stays as the caller gave it.
ConversionResult measureCsvColumns(ByteReader& input, TableColumns& columns,
                                   std::optional<CsvSeparator>& separator) {
  CsvReader reader(input, separator);
  columns = TableColumns{};
  bool header = true;
  for (;;) {
    const CsvReader::Next next = reader.next();
    if (next == CsvReader::Next::Refused) return reader.error();
    if (next == CsvReader::Next::End) break;
    const CsvField& field = reader.field();
    // Checked before the cast to 8 bits, which would turn a length of 256 into 0.
    if (field.trimmed > static_cast<std::uint64_t>(MaxStoredWidth))
      return reader.errorAt(ContentProblem::ValueTooWide, field.start);
    const auto width = static_cast<std::uint8_t>(field.trimmed);
    if (header) {
      if (field.index == static_cast<std::size_t>(MaxFields))
        return reader.errorAt(ContentProblem::TooManyCells, field.start);
      if (field.bar) return reader.errorAt(ContentProblem::BarInName, *field.bar);
      const std::span<const std::uint8_t> name = field.value();
      columns.names.emplace_back(name.begin(), name.end());
      columns.widths.push_back(width);
    } else {
      // A shorter row passes and leaves the columns it lacks as they are.
      if (field.index >= columns.widths.size()) {
        ContentError error = reader.errorAt(ContentProblem::FieldBeyondHeader, field.start);
        error.count = columns.widths.size();
        return error;
      }
      std::uint8_t& column = columns.widths[field.index];
      column = std::max(column, width);
    }
    if (field.lastInRow) header = false;
  }
  if (header) return reader.errorAt(ContentProblem::NoHeaderRow, reader.place());
  separator = reader.separator();
  return std::nullopt;
}

// Walks the descriptors behind the signature: a width byte, a length byte, the name and a closing
// byte that tells whether another follows. On false, `columns` may hold the descriptors read until
// then.
bool columnsOfPattern(const std::string& pattern, TableColumns& columns) {
  columns = TableColumns{};
  std::size_t at = SignatureSize;
  for (;;) {
    if (at + 2 > pattern.size()) return false;
    const auto width = static_cast<std::uint8_t>(pattern[at]);
    const auto length = static_cast<std::uint8_t>(pattern[at + 1]);
    at += 2;
    // The closing byte must be there too, hence >=: with `at` 5 and a name of 3 bytes, index 8 is
    // still read below.
    if (at + length >= pattern.size()) return false;
    std::string name = pattern.substr(at, length);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    columns.names.push_back(std::move(name));
    // The length counts the name's trailing spaces, trimmed above: width 2 and a stored name of 5
    // bytes give a column of 5.
    columns.widths.push_back(std::max(width, length));
    at += length;
    const auto separator = static_cast<std::uint8_t>(pattern[at++]);
    if (separator == HeaderEnd) return true;
    if (separator != DescriptorSeparator) return false;
  }
}

}  // namespace tc
