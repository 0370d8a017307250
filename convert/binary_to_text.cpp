// Database and pattern files to text tables: the field descriptors become one header line of
// "|"-ended cells, each record one line of values padded to their column widths.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "convert/conversions.h"
#include "convert/record_copy.h"
#include "convert/record_lines.h"

namespace tc {
namespace {

// After a whole-record copy that took no record, the next ones are left to the steps, as
// many as the last time and twice as many, up to this many, until a copy takes a record.
constexpr std::uint64_t MostRecordsSkipped = 64;

class BinaryToText {
 public:
  BinaryToText(ByteReader& input, ByteWriter& output, ContentWarnings* warnings,
               ConversionStats& stats)
      : input_(input), output_(output), warnings_(warnings), stats_(stats) {}

  ConversionResult run(TableKind kind) {
    switch (convertHeader()) {
      case Header::Refused:
        return refusal_;
      case Header::Truncated:
        cutShort(ContentNotice::HeaderCutShort);
        return std::nullopt;
      case Header::Complete:
        break;
    }
    if (kind == TableKind::Database) {
      planRecordBody();
      // A file that ends right behind its header holds no records, as this converter writes
      // a table without any; one that ends inside its records lost its end.
      if (!convertRecords()) cutShort(ContentNotice::DataCutShort);
    }
    return std::nullopt;
  }

 private:
  enum class Header { Complete, Truncated, Refused };

  Header convertHeader() {
    for (int field = 0;; ++field) {
      if (input_.atEnd()) return Header::Truncated;
      if (field == MaxFields) {
        refusal_ =
            ContentError{.problem = ContentProblem::TooManyFields, .byteOffset = input_.offset()};
        return Header::Refused;
      }
      widths_.add(input_.get());
      if (input_.atEnd()) return Header::Truncated;
      widths_.widen(input_.get());
      std::optional<std::uint8_t> separator = convertHeaderCell(widths_[field]);
      if (!separator) return Header::Truncated;
      if (*separator == HeaderEnd) break;
    }
    output_.write(TextLineEnd);
    output_.write(TextLineEnd);
    return Header::Complete;
  }

  // Writes one field's name padded to `width` and its bar. The byte that ends the descriptor
  // is the one that cut the name short, or else the byte after the full name.
  std::optional<std::uint8_t> convertHeaderCell(int width) {
    std::optional<std::uint8_t> separator;
    int length = 0;
    while (length < width) {
      if (input_.atEnd()) return std::nullopt;
      std::uint8_t byte = input_.get();
      if (byte == DescriptorSeparator || byte == HeaderEnd) {
        separator = byte;
        break;
      }
      output_.put(byte);
      ++length;
    }
    if (!separator) {
      if (input_.atEnd()) return std::nullopt;
      separator = input_.get();
    }
    writeSpaces(width - length);
    output_.put(ColumnBar);
    return separator;
  }

  // Every field starts with a byte that is dropped: a FieldMark as written, the one that cut
  // the value before short, or any other byte but the two below. A RecordMark there ends the
  // line and starts the next record, an EndMark ends the table. A field's value ends at its
  // width or at a mark: a FieldMark opens the next field, a RecordMark ends the line with the
  // value unpadded, an EndMark ends the table.
  // False when the input ended inside the records, before an EndMark.
  bool convertRecords() {
    if (input_.atEnd() || input_.get() == EndMark) return true;
    for (;;) {
      if (field_ == 0 && skip_ == 0) copyRecords();
      switch (convertFieldsInBuffer()) {
        case FieldsStop::Ended:
          return true;
        case FieldsStop::RecordStart:
          break;
        case FieldsStop::BufferEnd:
          if (!convertField()) return endMarkSeen_;
          break;
      }
    }
  }

  void cutShort(ContentNotice notice) {
    if (warnings_ != nullptr)
      warnings_->add(ContentWarning{.notice = notice, .byteOffset = input_.offset()});
  }

  // Records as written take one step for a run of them.
  void planRecordBody() {
    for (int field = 0; field < widths_.count(); ++field)
      columns_[static_cast<std::size_t>(field)] = widths_[field];
    layout_.emplace(widths_);
    runRoom_ = layout_->longestRecord() + 1 + RecordCopySlack;
    if (runRoom_ > output_.capacity()) {
      layout_.reset();
      skip_ = UINT64_MAX;
    }
  }

  // Converts the run of records as written that starts here, if there is one.
  void copyRecords() {
    std::span<const std::uint8_t> window = input_.window();
    if (window.size() < runRoom_) return;
    CopiedRun run = layout_->copyToText(window, output_.room(runRoom_));
    output_.advance(run.written);
    input_.skip(run.read);
    stats_.records += run.records;
    stats_.fastPathRecords += run.records;
    if (run.records > 0) {
      backoff_ = 0;
    } else {
      backoff_ = std::min(std::max(backoff_ * 2, std::uint64_t{1}), MostRecordsSkipped);
      skip_ = backoff_;
    }
  }

  // At a record's end: true when the whole-record copy is to be tried on the next one, as in
  // convertFields().
  bool recordEnded() {
    ++stats_.records;
    if (skip_ == 0) return true;
    --skip_;
    return false;
  }

  // Converts fields in place while the reader's buffer holds a whole one, up to a record
  // start where the whole-record copy is to be tried, or the end of the table.
  FieldsStop convertFieldsInBuffer() {
    std::span<const std::uint8_t> window = input_.window();
    if (window.size() < FieldInput || output_.capacity() < FieldOutput)
      return FieldsStop::BufferEnd;
    std::span<std::uint8_t> room = output_.room(FieldOutput);
    FieldsInBuffer fields{window.data(), room.data(), field_, 0, skip_};
    const FieldsStop stop =
        convertFields(fields, window.data() + (window.size() - FieldInput),
                      room.data() + (room.size() - FieldOutput), columns_.data());
    field_ = fields.field;
    skip_ = fields.skip;
    stats_.records += fields.records;
    input_.skip(static_cast<std::size_t>(fields.in - window.data()));
    output_.advance(static_cast<std::size_t>(fields.out - room.data()));
    return stop;
  }

  // Converts one field through the reader, across the ends of its buffers; false when the
  // table ended.
  bool convertField() {
    ++stats_.steppedFields;
    if (input_.atEnd()) return false;
    const std::uint8_t start = input_.get();
    if (start == RecordMark) return endLine();
    if (start == EndMark) {
      output_.put(Space);
      endMarkSeen_ = true;
      return false;
    }
    const int width = columns_[static_cast<std::size_t>(field_)];
    int length = 0;
    while (length < width) {
      std::span<const std::uint8_t> window = input_.window();
      if (window.empty()) return false;
      std::size_t wanted = std::min(window.size(), static_cast<std::size_t>(width - length));
      std::size_t run = textRun(window, wanted);
      output_.write(window.first(run));
      input_.skip(run);
      length += static_cast<int>(run);
      if (run < wanted) {
        const std::uint8_t mark = window[run];
        if (mark == FieldMark) break;  // left to open the next field
        input_.skip(1);
        if (mark == RecordMark) return endLine();
        output_.put(Space);
        endMarkSeen_ = true;
        return false;
      }
    }
    writeSpaces(width + 1 - length);
    field_ = nextField(field_);
    return true;
  }

  bool endLine() {
    output_.write(TextLineEnd);
    field_ = 0;
    recordEnded();
    return true;
  }

  void writeSpaces(int count) {
    output_.write(std::span(Spaces).first(static_cast<std::size_t>(count)));
  }

  ByteReader& input_;
  ByteWriter& output_;
  ContentWarnings* warnings_;
  ConversionStats& stats_;
  FieldWidths widths_;
  // The widths again, with the one behind the last field number nextField gives.
  std::array<std::uint8_t, FieldWidths::Capacity + 1> columns_{};
  std::optional<DatabaseRecordLayout> layout_;
  std::size_t runRoom_ = 0;  // the window and room a run needs
  int field_ = 0;            // of the next field start
  std::uint64_t skip_ = 0;   // record starts left before the whole-record copy is tried again
  std::uint64_t backoff_ = 0;
  bool endMarkSeen_ = false;
  ContentError refusal_;
};

}  // namespace

ConversionResult convertBinaryToText(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ContentWarnings* warnings, ConversionStats* stats) {
  ConversionStats unused;
  return BinaryToText(input, output, warnings, stats != nullptr ? *stats : unused).run(kind);
}

}  // namespace tc
