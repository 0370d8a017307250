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

namespace tc {
namespace {

constexpr std::uint8_t LineEnd[] = {CarriageReturn, LineFeed};

// Padding is copied from here: a column takes at most 256 spaces, a value and its separator.
constexpr auto Spaces = [] {
  std::array<std::uint8_t, FieldWidths::Capacity> spaces{};
  spaces.fill(Space);
  return spaces;
}();

// The bytes that cut a value short; the marker values above them pass through as text.
constexpr bool endsValue(std::uint8_t byte) {
  return byte == RecordMark || byte == EndMark || byte == FieldMark;
}

// How many of the first `limit` bytes of `window` a value copies as text: those before the
// first mark that ends it. The window is scanned eight bytes at a time, also past `limit`,
// which is harmless as those bytes are buffered. A byte keeps its bit 7 in `high` exactly when
// it is FirstMarker or above: bit 7 set, and its low seven bits plus 6 reaching bit 7, which
// they do from 0x7A on without carrying into the next byte.
std::size_t textRun(std::span<const std::uint8_t> window, std::size_t limit) {
  using Word = std::uint64_t;
  constexpr Word Low7 = 0x7F7F7F7F7F7F7F7F;
  constexpr Word High = 0x8080808080808080;
  constexpr Word Six = 0x0606060606060606;
  std::size_t run = 0;
  while (run < limit && window.size() - run >= sizeof(Word)) {
    Word word;
    std::memcpy(&word, window.data() + run, sizeof word);
    Word high = word & ((word & Low7) + Six) & High;
    if (high == 0) {
      run += sizeof word;
      continue;
    }
    run += static_cast<std::size_t>(std::endian::native == std::endian::little
                                        ? std::countr_zero(high)
                                        : std::countl_zero(high)) /
           8;
    if (run >= limit || endsValue(window[run])) return std::min(run, limit);
    ++run;
  }
  while (run < limit && !endsValue(window[run])) ++run;
  return std::min(run, limit);
}

// Widths behind the last field all read 0, so counting stops there and damaged records with
// any number of field marks cannot overflow the field number.
constexpr int nextField(int field) {
  return field < FieldWidths::Capacity ? field + 1 : field;
}

class BinaryToText {
 public:
  BinaryToText(ByteReader& input, ByteWriter& output, ContentWarnings* warnings)
      : input_(input), output_(output), warnings_(warnings) {}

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
    output_.write(LineEnd);
    output_.write(LineEnd);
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

  // False when the input ended inside the records, before an EndMark.
  bool convertRecords() {
    if (input_.atEnd() || input_.get() == EndMark) return true;
    while (convertRecord()) {
    }
    return last_ == EndMark;
  }

  void cutShort(ContentNotice notice) {
    if (warnings_ != nullptr)
      warnings_->add(ContentWarning{.notice = notice, .byteOffset = input_.offset()});
  }

  // Records as written take one step for a run of them.
  void planRecordBody() {
    layout_.emplace(widths_);
    runRoom_ = layout_->stride() + 1 + RecordCopySlack;
    if (runRoom_ > output_.capacity()) layout_.reset();
  }

  // Converts the run of records as written that starts here, if there is one.
  void copyRecords() {
    if (!layout_) return;
    std::span<const std::uint8_t> window = input_.window();
    if (window.size() < runRoom_) return;
    CopiedRun run = layout_->copyToText(window, output_.room(runRoom_));
    output_.advance(run.written);
    input_.skip(run.read);
  }

  // Converts the record whose RecordMark was taken; false when nothing follows it.
  bool convertRecord() {
    copyRecords();
    int field = 0;
    for (;;) {
      if (input_.atEnd()) return false;
      last_ = input_.get();
      // A RecordMark or EndMark where the FieldMark belongs stands for an empty value, so the
      // bytes behind an EndMark are never taken for one.
      if (last_ != RecordMark && last_ != EndMark) {
        // A FieldMark that cuts a value short also opens the next field's value.
        for (;;) {
          int width = widths_[field];
          Value value = copyValue(width);
          if (value.end == ValueEnd::InputEnded) return false;
          if (value.end != ValueEnd::FieldMark) break;
          writeSpaces(width + 1 - value.length);
          field = nextField(field);
        }
      }
      if (last_ == RecordMark) {
        output_.write(LineEnd);
        return true;
      }
      field = nextField(field);
      output_.put(Space);
      if (last_ == EndMark) return false;
    }
  }

  enum class ValueEnd { Full, FieldMark, RecordOrEndMark, InputEnded };
  struct Value {
    ValueEnd end;
    int length;  // bytes written
  };

  // Copies up to `width` value bytes, in runs over the reader's buffer, and stops early at a
  // mark. The last byte taken, value byte or mark, is left in last_; with width 0 nothing is
  // taken and last_ stays the mark before the value.
  Value copyValue(int width) {
    int length = 0;
    while (length < width) {
      std::span<const std::uint8_t> window = input_.window();
      if (window.empty()) return {ValueEnd::InputEnded, length};
      std::size_t wanted = std::min(window.size(), static_cast<std::size_t>(width - length));
      std::size_t run = textRun(window, wanted);
      output_.write(window.first(run));
      length += static_cast<int>(run);
      if (run < wanted) {
        last_ = window[run];
        input_.skip(run + 1);
        return {last_ == FieldMark ? ValueEnd::FieldMark : ValueEnd::RecordOrEndMark, length};
      }
      last_ = window[run - 1];
      input_.skip(run);
    }
    return {ValueEnd::Full, length};
  }

  void writeSpaces(int count) {
    output_.write(std::span(Spaces).first(static_cast<std::size_t>(count)));
  }

  ByteReader& input_;
  ByteWriter& output_;
  ContentWarnings* warnings_;
  FieldWidths widths_;
  std::optional<DatabaseRecordLayout> layout_;
  std::size_t runRoom_ = 0;  // the window and room a run needs
  std::uint8_t last_ = 0;
  ContentError refusal_;
};

}  // namespace

ConversionResult convertBinaryToText(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ContentWarnings* warnings) {
  return BinaryToText(input, output, warnings).run(kind);
}

}  // namespace tc
