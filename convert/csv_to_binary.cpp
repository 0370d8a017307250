// CSV to database and pattern files. The rows are read as the text conversion reads the lines
// of the rows' values, each padded to its column, one line end between two lines and none
// behind the last: a row of every field is a full line, whose record is closed by two
// FieldMarks, a shorter row a line that ends early, its missing values spaces, and the last
// row a line that the input's end cuts behind its last value.
#include <algorithm>
#include <cstring>
#include <vector>

#include "convert/csv_conversions.h"
#include "convert/csv_reader.h"
#include "convert/record_builder.h"
#include "convert/utf8_sniff.h"

namespace tc {
namespace {

class CsvToBinary {
 public:
  CsvToBinary(ByteReader& input, ByteWriter& output, const TableColumns& columns,
              bool namesMustMatch, std::optional<CsvSeparator> separator, ContentWarnings* warnings)
      : input_(input),
        output_(output),
        reader_(input, separator),
        columns_(columns),
        namesMustMatch_(namesMustMatch),
        warnings_(warnings) {}

  ConversionResult run(TableKind kind) {
    if (warnings_ != nullptr) warnOfTextStart(input_, *warnings_);
    output_.put(kindLetter(kind));
    output_.put(SignatureSecond);
    output_.put(SignatureThird);
    if (ConversionResult refused = convertHeader()) return refused;
    if (kind == TableKind::Pattern) return std::nullopt;
    return convertRows();
  }

 private:
  ConversionResult convertHeader() {
    std::vector<CsvField> header;
    for (;;) {
      const CsvReader::Next next = reader_.next();
      if (next == CsvReader::Next::Refused) return reader_.error();
      if (next == CsvReader::Next::End) {
        if (header.empty()) return reader_.errorAt(ContentProblem::NoHeaderRow, reader_.place());
        break;
      }
      const CsvField& field = reader_.field();
      if (field.index == static_cast<std::size_t>(MaxFields))
        return reader_.errorAt(ContentProblem::TooManyCells, field.start);
      if (field.trimmed > static_cast<std::uint64_t>(MaxStoredWidth))
        return reader_.errorAt(ContentProblem::ValueTooWide, field.start);
      if (field.bar) return reader_.errorAt(ContentProblem::BarInName, *field.bar);
      header.push_back(field);
      if (field.lastInRow) break;
    }
    if (ConversionResult refused = compareNames(header)) return refused;
    const std::size_t count = std::min(header.size(), columns_.widths.size());
    for (std::size_t field = 0; field < header.size(); ++field) {
      const std::span<const std::uint8_t> name = header[field].value();
      // The widths pass saw this very row; a name wider than its column means the input
      // changed since.
      if (field >= count || name.size() > columns_.widths[field]) {
        ContentError error = reader_.errorAt(ContentProblem::ValueTooLong, header[field].start);
        error.count = field < count ? columns_.widths[field] : 0;
        error.name.assign(name.begin(), name.end());
        return error;
      }
      if (field > 0) output_.put(DescriptorSeparator);
      output_.put(columns_.widths[field]);
      output_.put(static_cast<std::uint8_t>(name.size()));
      output_.write(name);
    }
    output_.put(HeaderEnd);
    fields_ = header.size();
    return std::nullopt;
  }

  ConversionResult compareNames(const std::vector<CsvField>& header) const {
    if (!namesMustMatch_) return std::nullopt;
    const std::size_t count = std::min(header.size(), columns_.names.size());
    for (std::size_t field = 0; field < count; ++field) {
      const std::span<const std::uint8_t> bytes = header[field].value();
      const std::string name(bytes.begin(), bytes.end());
      const std::string& expected = columns_.names[field];
      if (name == expected) continue;
      ContentError error = reader_.errorAt(ContentProblem::NameDiffers, header[field].start);
      error.field = field + 1;
      error.name = name;
      error.expectedName = expected;
      return error;
    }
    if (header.size() == columns_.names.size()) return std::nullopt;
    const TextPlace at = header.size() > count ? header[count].start : header.back().end;
    ContentError error = reader_.errorAt(ContentProblem::FieldCountDiffers, at);
    error.count = header.size();
    error.expected = columns_.names.size();
    return error;
  }

  ConversionResult convertRows() {
    FieldWidths widths;
    for (std::size_t field = 0; field < fields_; ++field) widths.add(columns_.widths[field]);
    RecordBuilder records(output_, widths);
    records.headerRead();
    records.beginRecord();
    std::size_t field = 0;
    // The fields of the row before, whose line end counts only when another row follows.
    std::size_t rowBefore = 0;
    for (;;) {
      const std::size_t limit = field < fields_ ? columns_.widths[field] : CsvField::Kept;
      const CsvReader::Next next = reader_.next(limit);
      if (next == CsvReader::Next::Refused) return reader_.error();
      if (next == CsvReader::Next::End) break;
      const CsvField& value = reader_.field();
      field = value.index;
      if (field >= fields_) {
        ContentError error = reader_.errorAt(ContentProblem::FieldBeyondHeader, value.start);
        error.count = fields_;
        return error;
      }
      const std::uint8_t width = columns_.widths[field];
      if (value.trimmed > width) {
        ContentError error = reader_.errorAt(ContentProblem::ValueTooLong, value.beyond);
        error.count = width;
        if (field < columns_.names.size()) error.name = columns_.names[field];
        return error;
      }
      if (field == 0) {
        if (rowBefore > 0) endLine(records, widths, rowBefore);
        records.lineFound();
      }
      const std::span<const std::uint8_t> bytes = value.value();
      if (!bytes.empty()) records.writeValue(bytes);
      records.writeSpaces(width - bytes.size());
      if (value.lastInRow) {
        // A line holds a byte at least: that of a row of one value of width 0 is the value's
        // separator, and the line ends on in the next field.
        if (field == 0 && width == 0) records.endField();
        rowBefore = field + 1;
        field = 0;
      } else {
        records.endField();
        ++field;
      }
    }
    records.finish();
    return std::nullopt;
  }

  // The line end behind a row of `count` fields, when a row follows.
  static void endLine(RecordBuilder& records, const FieldWidths& widths, std::size_t count) {
    const int field = static_cast<int>(count);
    if (count > 1 || widths[0] > 0) {
      records.lineEndedBehind(field);
    } else if (field >= widths.count()) {
      records.lineWentOn();
    } else if (widths[field] > 0) {
      records.lineEndedInside(field + 1, widths[field]);
    } else {
      records.lineEndedBehind(field + 1);
    }
    records.beginRecord();
  }

  ByteReader& input_;
  ByteWriter& output_;
  CsvReader reader_;
  const TableColumns& columns_;
  bool namesMustMatch_;
  ContentWarnings* warnings_;
  std::size_t fields_ = 0;
};

}  // namespace

ConversionResult convertCsvToBinary(ByteReader& input, ByteWriter& output, TableKind kind,
                                    const TableColumns& columns, bool namesMustMatch,
                                    std::optional<CsvSeparator> separator,
                                    ContentWarnings* warnings) {
  return CsvToBinary(input, output, columns, namesMustMatch, separator, warnings).run(kind);
}

}  // namespace tc
