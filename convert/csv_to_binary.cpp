// CSV to database and pattern files. Each row becomes the record that the text conversion
// makes of the row's values in their columns: a row of every field as a full line, whose
// record is closed by two FieldMarks, a shorter row as a line that ends early, its missing
// values spaces; the marks behind the last value are laid over by the file's end as there.
#include <algorithm>
#include <cstring>
#include <vector>

#include "convert/csv_conversions.h"
#include "convert/csv_reader.h"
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
      anyWidth_ = anyWidth_ || columns_.widths[field] > 0;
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
    const CsvPlace at = header.size() > count ? header[count].start : header.back().end;
    ContentError error = reader_.errorAt(ContentProblem::FieldCountDiffers, at);
    error.count = header.size();
    error.expected = columns_.names.size();
    return error;
  }

  ConversionResult convertRows() {
    bool doubled = false;  // the row before had every field
    std::size_t field = 0;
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
      if (anyWidth_) {
        if (field == 0) {
          if (doubled) mark(FieldMark);
          mark(RecordMark);
          mark(FieldMark);
        }
        putValue(value.value(), width);
        mark(FieldMark);
        if (value.lastInRow) {
          for (std::size_t missing = field + 1; missing < fields_; ++missing) {
            putValue({}, columns_.widths[missing]);
            mark(FieldMark);
          }
          doubled = field + 1 == fields_;
        }
      }
      field = value.lastInRow ? 0 : field + 1;
    }
    if (!wroteValue_) return std::nullopt;
    static constexpr std::uint8_t Ending[] = {FieldMark, EndMark, TrailerFill, TrailerFill,
                                              TrailerFill};
    mark(FieldMark);
    mark(EndMark);
    output_.write(Ending);
    if (pending_.size() > std::size(Ending))
      output_.write(std::span(pending_).subspan(std::size(Ending)));
    return std::nullopt;
  }

  void mark(std::uint8_t marker) { pending_.push_back(marker); }

  // The marks waiting, then the value padded to its column.
  void putValue(std::span<const std::uint8_t> bytes, std::size_t width) {
    if (width == 0) return;
    if (!pending_.empty()) output_.write(pending_);
    pending_.clear();
    if (!bytes.empty()) output_.write(bytes);
    output_.fill(Space, width - bytes.size());
    wroteValue_ = true;
  }

  ByteReader& input_;
  ByteWriter& output_;
  CsvReader reader_;
  const TableColumns& columns_;
  bool namesMustMatch_;
  ContentWarnings* warnings_;
  std::size_t fields_ = 0;
  bool anyWidth_ = false;
  bool wroteValue_ = false;
  std::vector<std::uint8_t> pending_;
};

}  // namespace

ConversionResult convertCsvToBinary(ByteReader& input, ByteWriter& output, TableKind kind,
                                    const TableColumns& columns, bool namesMustMatch,
                                    std::optional<CsvSeparator> separator,
                                    ContentWarnings* warnings) {
  return CsvToBinary(input, output, columns, namesMustMatch, separator, warnings).run(kind);
}

}  // namespace tc
