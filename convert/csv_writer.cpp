// Database and pattern files to CSV. The header goes through the descriptor reader that the
// text conversion uses too; the records are read as that conversion reads them: every field
// starts with a byte that is dropped, a value ends at its width or at a mark, and field
// numbers behind the header have width zero. Only the way the fields are written differs.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "convert/binary_header.h"
#include "convert/csv_conversions.h"
#include "convert/csv_value_scan.h"

namespace tc {
namespace {

using csv::CopyBlock;
using csv::copyBlocks;
using csv::MostPadding;
using csv::needsQuotes;
using csv::nextField;
using csv::textRun;
using csv::withoutTrailingSpaces;

constexpr std::uint8_t CsvRowEnd[] = {CarriageReturn, LineFeed};
constexpr std::uint8_t EmptyQuoted[] = {CsvQuote, CsvQuote};

// A field inside the buffer starts at least this far before its end, and this much room is
// left for its CSV: a value, every byte of it a doubled quote, its quotes and comma, a row
// end, and the blocks written behind them.
constexpr std::size_t InBufferInput = 1 + UINT8_MAX + CopyBlock + 8;
constexpr std::size_t InBufferOutput = 2 * UINT8_MAX + 8 + CopyBlock;

class BinaryToCsv {
 public:
  BinaryToCsv(ByteReader& input, ByteWriter& output, ContentWarnings* warnings)
      : input_(input), output_(output), warnings_(warnings) {}

  ConversionResult run(TableKind kind) {
    switch (convertHeader()) {
      case Header::Refused:
        return refusal_;
      case Header::Truncated:
        endRow(true);
        if (fields_ > 0) output_.write(CsvRowEnd);
        cutShort(ContentNotice::HeaderCutShort);
        return std::nullopt;
      case Header::Complete:
        break;
    }
    output_.write(CsvRowEnd);
    for (int field = 0; field < widths_.count(); ++field)
      columns_[static_cast<std::size_t>(field)] = widths_[field];
    if (kind == TableKind::Database && !convertRecords()) cutShort(ContentNotice::DataCutShort);
    return std::nullopt;
  }

 private:
  enum class Header { Complete, Truncated, Refused };
  enum class ValueEnd { Full, FieldMark, RecordMark, EndMark, InputEnded };
  struct Value {
    std::span<const std::uint8_t> bytes;
    ValueEnd end;
  };

  Header convertHeader() {
    HeaderReader header(input_, widths_);
    for (;;) {
      switch (header.next()) {
        case HeaderReader::Step::Truncated:
          return Header::Truncated;
        case HeaderReader::Step::TooManyFields:
          refusal_ =
              ContentError{.problem = ContentProblem::TooManyFields, .byteOffset = input_.offset()};
          return Header::Refused;
        case HeaderReader::Step::Field:
          break;
      }
      putField(header.name());
      ++fields_;
      if (!header.ended()) return Header::Truncated;
      if (header.last()) {
        endRow(true);
        return Header::Complete;
      }
    }
  }

  // False when the input ended inside the records, before an EndMark.
  bool convertRecords() {
    if (input_.atEnd() || input_.get() == EndMark) return true;
    int field = 0;
    for (;;) {
      switch (convertFieldsInBuffer(field)) {
        case InBuffer::Ended:
          return true;
        case InBuffer::BufferEnd:
          break;
      }
      if (input_.atEnd()) {
        endRow(false);
        return false;
      }
      const std::uint8_t start = input_.get();
      if (start == RecordMark || start == EndMark) {
        endRow(false);
        if (start == EndMark) return true;
        field = 0;
        continue;
      }
      const Value value = takeValue(widths_[field]);
      if (field < widths_.count()) putField(value.bytes);
      if (!value.bytes.empty()) lineHasText_ = true;
      switch (value.end) {
        case ValueEnd::Full:
        case ValueEnd::FieldMark:
          lineHasText_ = true;  // the value was padded to its column
          field = nextField(field);
          continue;
        case ValueEnd::RecordMark:
          endRow(false);
          field = 0;
          continue;
        case ValueEnd::EndMark:
          endRow(false);
          return true;
        case ValueEnd::InputEnded:
          endRow(false);
          return false;
      }
    }
  }

  enum class InBuffer { Ended, BufferEnd };

  // The steps of convertRecords() on raw bytes, while the reader's buffer holds a whole field
  // and the writer's has room for its CSV.
  InBuffer convertFieldsInBuffer(int& fieldNumber) {
    std::span<const std::uint8_t> window = input_.window();
    if (window.size() < InBufferInput || output_.capacity() < InBufferOutput)
      return InBuffer::BufferEnd;
    std::span<std::uint8_t> room = output_.room(InBufferOutput);
    const std::uint8_t* in = window.data();
    const std::uint8_t* const inLast = window.data() + (window.size() - InBufferInput);
    std::uint8_t* out = room.data();
    std::uint8_t* const outLast = room.data() + (room.size() - InBufferOutput);
    const int fields = widths_.count();
    const std::uint8_t* const columns = columns_.data();
    int field = fieldNumber;
    int rowFields = rowFields_;
    bool firstEmpty = firstEmpty_;
    bool lineHasText = lineHasText_;
    InBuffer stop = InBuffer::BufferEnd;
    auto endRow = [&] {
      if (rowFields == 1 && firstEmpty) {
        if (lineHasText) {
          *out++ = CsvQuote;
          *out++ = CsvQuote;
        } else {
          rowFields = 0;
        }
      }
      if (rowFields > 0) {
        *out++ = CarriageReturn;
        *out++ = LineFeed;
      }
      rowFields = 0;
      lineHasText = false;
      field = 0;
    };
    while (in <= inLast && out <= outLast) {
      const std::uint8_t start = *in++;
      if (start == RecordMark || start == EndMark) {
        endRow();
        if (start == EndMark) {
          stop = InBuffer::Ended;
          break;
        }
        continue;
      }
      const std::size_t width = columns[field];
      const csv::ValueScan value = csv::scanValue(in, width);
      const std::size_t length = value.length;
      const std::size_t trimmed = value.trimmed;
      const bool quoted = value.quoted;
      if (field < fields) {
        *out = CsvComma;
        out += rowFields > 0 ? 1 : 0;
        ++rowFields;
        firstEmpty = rowFields == 1 && trimmed == 0;
        if (quoted) {
          out = putQuoted(out, std::span(in, trimmed));
        } else {
          copyBlocks(out, in, trimmed);
          out += trimmed;
        }
      }
      // A full value moves on by its width, which is known before its bits are.
      if (length == width) [[likely]] {
        in += width;
        lineHasText = true;
        field = nextField(field);
        continue;
      }
      lineHasText = lineHasText || length > 0;
      in += length;
      if (*in == FieldMark) {
        lineHasText = true;
        field = nextField(field);
        continue;
      }
      const std::uint8_t mark = *in++;
      endRow();
      if (mark == EndMark) {
        stop = InBuffer::Ended;
        break;
      }
    }
    input_.skip(static_cast<std::size_t>(in - window.data()));
    output_.advance(static_cast<std::size_t>(out - room.data()));
    fieldNumber = field;
    rowFields_ = rowFields;
    firstEmpty_ = firstEmpty;
    lineHasText_ = lineHasText;
    return stop;
  }

  static std::uint8_t* putQuoted(std::uint8_t* out, std::span<const std::uint8_t> field) {
    *out++ = CsvQuote;
    for (std::uint8_t byte : field) {
      *out++ = byte;
      if (byte == CsvQuote) *out++ = CsvQuote;
    }
    *out++ = CsvQuote;
    return out;
  }

  // Up to `width` value bytes, in place in the reader's buffer where it holds them, else
  // gathered across its ends. A FieldMark that ends the value is left to open the next field.
  Value takeValue(int width) {
    const auto wanted = static_cast<std::size_t>(width);
    std::size_t length = 0;
    bool gathered = false;
    for (;;) {
      std::span<const std::uint8_t> window = input_.window();
      if (window.empty()) return {std::span(value_).first(length), ValueEnd::InputEnded};
      const std::size_t limit = std::min(window.size(), wanted - length);
      const std::size_t run = textRun(window, limit);
      input_.skip(run);
      std::span<const std::uint8_t> bytes = window.first(run);
      if (gathered || (run == limit && run < wanted)) {
        std::memcpy(value_.data() + length, window.data(), run);
        gathered = true;
        bytes = std::span(value_).first(length + run);
      }
      length += run;
      if (length == wanted) return {bytes, ValueEnd::Full};
      if (run == limit) continue;  // the buffer ended inside the value
      const std::uint8_t mark = window[run];
      if (mark == FieldMark) return {bytes, ValueEnd::FieldMark};
      input_.skip(1);
      return {bytes, mark == RecordMark ? ValueEnd::RecordMark : ValueEnd::EndMark};
    }
  }

  void putField(std::span<const std::uint8_t> bytes) {
    if (rowFields_ > 0) output_.put(CsvComma);
    ++rowFields_;
    const std::span<const std::uint8_t> field = withoutTrailingSpaces(bytes);
    firstEmpty_ = rowFields_ == 1 && field.empty();
    if (!needsQuotes(field)) {
      output_.write(field);
      return;
    }
    output_.put(CsvQuote);
    for (std::span<const std::uint8_t> rest = field; !rest.empty();) {
      const auto quote = std::find(rest.begin(), rest.end(), CsvQuote);
      const auto run = static_cast<std::size_t>(quote - rest.begin());
      output_.write(rest.first(run));
      if (quote == rest.end()) break;
      output_.put(CsvQuote);
      output_.put(CsvQuote);
      rest = rest.subspan(run + 1);
    }
    output_.put(CsvQuote);
  }

  // A record whose text line would be empty is left out, as the text reader skips empty
  // lines; a row of one empty field is written "" so that it is no empty line either.
  void endRow(bool header) {
    if (rowFields_ == 1 && firstEmpty_) {
      if (header || lineHasText_)
        output_.write(EmptyQuoted);
      else
        rowFields_ = 0;
    }
    if (rowFields_ > 0 && !header) output_.write(CsvRowEnd);
    rowFields_ = 0;
    lineHasText_ = false;
  }

  void cutShort(ContentNotice notice) {
    if (warnings_ != nullptr)
      warnings_->add(ContentWarning{.notice = notice, .byteOffset = input_.offset()});
  }

  ByteReader& input_;
  ByteWriter& output_;
  ContentWarnings* warnings_;
  FieldWidths widths_;
  int fields_ = 0;
  std::array<std::uint8_t, MostPadding> value_{};
  // The widths again, with the one behind the last field number nextField gives, in an array
  // the steps read without a test.
  std::array<std::uint8_t, FieldWidths::Capacity + 1> columns_{};
  int rowFields_ = 0;
  bool firstEmpty_ = false;
  bool lineHasText_ = false;
  ContentError refusal_;
};

}  // namespace

ConversionResult convertBinaryToCsv(ByteReader& input, ByteWriter& output, TableKind kind,
                                    ContentWarnings* warnings) {
  return BinaryToCsv(input, output, warnings).run(kind);
}

}  // namespace tc
