// Database and pattern files to text tables: the field descriptors become one header line of
// "|"-ended cells, each record one line of values padded to their column widths. The steps
// here are the whole grammar of the records; the whole-record copy takes the runs of records
// as written that it can prove it converts alike, and declines the rest.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "convert/conversions.h"
#include "convert/fast_path_backoff.h"
#include "convert/record_copy.h"
#include "convert/vector_lanes.h"

namespace tc {
namespace {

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
    // A file that ends right behind its header holds no records, as this converter writes
    // a table without any; one that ends inside its records lost its end.
    if (kind == TableKind::Database && !convertRecords()) cutShort(ContentNotice::DataCutShort);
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

  // The first byte behind the header opens the records unless it is an EndMark. Then the
  // fields follow; at the start of each record the whole-record copy may take a run of them.
  // False when the input ended inside the records, before an EndMark.
  bool convertRecords() {
    if (input_.atEnd() || input_.get() == EndMark) return true;
    DatabaseRecordLayout layout(widths_);
    for (;;) {
      if (field_ == 0 && backoff_.tryNow()) copyRecords(layout);
      switch (convertField()) {
        case Step::Went:
          break;
        case Step::Ended:
          return true;
        case Step::InputEnded:
          return false;
      }
    }
  }

  // Converts the run of records as written that starts here, if there is one.
  void copyRecords(const DatabaseRecordLayout& layout) {
    std::span<const std::uint8_t> window = input_.window();
    const std::size_t room = layout.runRoom();
    if (window.size() < room || output_.capacity() < room) return;
    CopiedRun run = layout.copyToText(window, output_.room(room));
    output_.advance(run.written);
    input_.skip(run.read);
    stats_.records += run.records;
    stats_.fastPathRecords += run.records;
    if (run.records > 0)
      backoff_.taken();
    else
      backoff_.declined();
  }

  enum class Step { Went, Ended, InputEnded };

  // One field from its first byte, which is dropped: a FieldMark as written, the one that
  // cut the value before short, or any other byte but two. A RecordMark there ends the line
  // and starts the next record, an EndMark ends the table. The value ends at its width or at
  // a mark: a FieldMark opens the next field, a RecordMark ends the line with the value
  // unpadded, an EndMark ends the table.
  Step convertField() {
    if (input_.atEnd()) return Step::InputEnded;
    const std::uint8_t start = input_.get();
    if (start == RecordMark) return endLine();
    if (start == EndMark) return endTable();
    const std::size_t width = widths_[field_];
    std::size_t length = 0;
    while (length < width) {
      std::span<const std::uint8_t> window = input_.window();
      if (window.empty()) return Step::InputEnded;
      const std::size_t wanted = std::min(window.size(), width - length);
      // The marks that end a value; those above them are text.
      const std::size_t run = runWithin(window, wanted, FieldMark + 1, RecordMark - 1);
      output_.write(window.first(run));
      input_.skip(run);
      length += run;
      if (run < wanted) {
        const std::uint8_t mark = window[run];
        if (mark == FieldMark) break;  // left to open the next field
        input_.skip(1);
        return mark == RecordMark ? endLine() : endTable();
      }
    }
    writeSpaces(width + 1 - length);
    // Widths behind the last field all read 0: damaged records may carry any number of field
    // marks, and the count stops there.
    if (field_ < FieldWidths::Capacity) ++field_;
    return Step::Went;
  }

  Step endLine() {
    output_.write(TextLineEnd);
    field_ = 0;
    ++stats_.records;
    return Step::Went;
  }

  // An EndMark stands for one more separator.
  Step endTable() {
    output_.put(Space);
    return Step::Ended;
  }

  void writeSpaces(std::size_t count) { output_.write(std::span(Spaces).first(count)); }

  void cutShort(ContentNotice notice) {
    if (warnings_ != nullptr)
      warnings_->add(ContentWarning{.notice = notice, .byteOffset = input_.offset()});
  }

  ByteReader& input_;
  ByteWriter& output_;
  ContentWarnings* warnings_;
  ConversionStats& stats_;
  FieldWidths widths_;
  int field_ = 0;  // of the next field start
  FastPathBackoff backoff_;
  ContentError refusal_;
};

}  // namespace

ConversionResult convertBinaryToText(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ContentWarnings* warnings, ConversionStats* stats) {
  ConversionStats unused;
  return BinaryToText(input, output, warnings, stats != nullptr ? *stats : unused).run(kind);
}

}  // namespace tc
