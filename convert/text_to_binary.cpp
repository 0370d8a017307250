// Text tables to database and pattern files: the header line's "|"-ended cells become field
// descriptors, each record line one record of values cut or padded to their column widths.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "convert/conversions.h"
#include "convert/fast_path_backoff.h"
#include "convert/line_counter.h"
#include "convert/record_builder.h"
#include "convert/text_line_copy.h"
#include "convert/utf8_sniff.h"

namespace tc {
namespace {

// Where an unterminated header went wrong. The header is meant to be one line ending in "|";
// when it is not, the cells run on over later lines to the end of the input, so the fault is
// looked for on the header's first line: spaces alone behind its last "|" are stray, anything
// else there lacks the "|" that should close the line.
class HeaderLine {
 public:
  void start() { open_ = true; }
  void take(std::uint8_t byte) {
    if (open_ && byte != Space) spacesOnly_ = false;
  }
  // `after` is the place of the byte behind the "|".
  void bar(const TextPlace& after) {
    if (!open_) return;
    afterBar_ = after;
    spacesOnly_ = true;
  }
  // `at` is the place of the line end.
  void ends(const TextPlace& at) {
    if (!open_) return;
    end_ = at;
    open_ = false;
  }
  // Whether the header's first line has ended: a cell beyond it is the run-on of a header
  // whose closing "|" is missing, and whatever goes wrong there is that "|".
  bool ended() const { return end_.has_value(); }
  // `inputEnd` is the place where the input ended.
  TextPlace fault(const TextPlace& inputEnd) const {
    const TextPlace& end = end_ ? *end_ : inputEnd;
    bool straySpaces = afterBar_ && spacesOnly_ &&
                       (afterBar_->line != end.line || afterBar_->column != end.column);
    return straySpaces ? *afterBar_ : end;
  }

 private:
  bool open_ = false;
  bool spacesOnly_ = false;
  std::optional<TextPlace> afterBar_;
  std::optional<TextPlace> end_;
};

// The longest header: 250 cells of 248 bytes and their bars, counting the control bytes that
// are skipped; and the most a record line may run on behind its last column.
constexpr std::uint64_t LongestHeader = std::uint64_t{MaxFields + 1} * (MaxStoredWidth + 1);
constexpr std::uint64_t LongestDropped = std::uint64_t{64} * 1024;

class TextToBinary {
 public:
  TextToBinary(ByteReader& input, ByteWriter& output, ContentWarnings* warnings,
               ConversionStats& stats)
      : input_(input), output_(output), warnings_(warnings), stats_(stats) {}

  ConversionResult run(TableKind kind) {
    output_.put(kindLetter(kind));
    output_.put(SignatureSecond);
    output_.put(SignatureThird);
    if (warnings_ != nullptr) warnOfTextStart(input_, *warnings_);
    if (ConversionResult refused = convertHeader()) return refused;
    if (kind == TableKind::Pattern) return std::nullopt;
    return convertRecords();
  }

 private:
  enum class FieldEnd { Full, LineEnded, InputEnded, Refused };
  struct Field {
    FieldEnd end;
    std::size_t unfilled = 0;  // column bytes left when the line ended inside the field
  };

  ConversionResult convertHeader() {
    // Endless input, such as a device of zeros, is refused once the header has run on for
    // longer than any header a table can have.
    const std::uint64_t headerEnd = input_.offset() + LongestHeader;
    for (;;) {
      if (input_.atEnd()) return headerUnterminated();
      const std::uint8_t first = input_.window()[0];
      if (!isControl(first)) break;
      if (input_.offset() >= headerEnd) return tooLong(ContentProblem::HeaderTooLong);
      input_.skip(1);
      lines_.note(first, input_.offset());
    }
    headerLine_.start();
    for (;;) {
      // The reader stands at the cell's first byte.
      ContentError cellStart =
          ContentError::at(ContentProblem::CellTooWide, lines_.at(input_.offset()));
      if (widths_.count() == MaxFields) {
        if (headerLine_.ended()) return headerUnterminated();
        cellStart.problem = ContentProblem::TooManyCells;
        return cellStart;
      }
      int width = 0;
      for (;;) {
        if (input_.atEnd()) return headerUnterminated();
        std::uint8_t byte = input_.get();
        if (isControl(byte)) {
          if (input_.offset() > headerEnd) return tooLong(ContentProblem::HeaderTooLong);
          if (isLineEnd(byte))
            headerLine_.ends(lines_.at(input_.offset() - 1));
          else
            // A tab an editor saved in the header line: skipped, so every column from here
            // on is narrower than the line shows it.
            warn(ContentNotice::ControlInHeader, input_.offset() - 1, byte);
          lines_.note(byte, input_.offset());
          continue;
        }
        if (byte == ColumnBar) break;
        headerLine_.take(byte);
        if (width == MaxStoredWidth) return headerLine_.ended() ? headerUnterminated() : cellStart;
        if (isMarker(byte))
          return ContentError::at(ContentProblem::UnstorableByte, lines_.at(input_.offset() - 1),
                                  byte);
        cell_[static_cast<std::size_t>(width++)] = byte;
      }
      int nameLength = width;
      while (nameLength > 0 && cell_[static_cast<std::size_t>(nameLength - 1)] == Space)
        --nameLength;
      output_.put(static_cast<std::uint8_t>(width));
      output_.put(static_cast<std::uint8_t>(nameLength));
      output_.write(std::span(cell_).first(static_cast<std::size_t>(nameLength)));
      widths_.add(static_cast<std::uint8_t>(width));

      headerLine_.bar(lines_.at(input_.offset()));
      // Right behind a "|", a control byte or the end of the input closes the header.
      if (input_.atEnd()) break;
      std::uint8_t next = input_.window()[0];
      if (isControl(next)) {
        // A tab after a "|" ends the header as a line end does: the cells behind it on the
        // line become text of the records.
        if (!isLineEnd(next) && textFollowsOnLine(input_.window(ByteReader::CarriedBytes)))
          warn(ContentNotice::ControlEndsHeader, input_.offset(), next);
        input_.skip(1);
        lines_.note(next, input_.offset());
        break;
      }
      output_.put(DescriptorSeparator);
    }
    output_.put(HeaderEnd);
    return std::nullopt;
  }

  // Whether the line that `bytes` start with, at the control byte that ended the header, goes
  // on with text; past the bytes looked at, it is taken to.
  static bool textFollowsOnLine(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes.subspan(1)) {
      if (isLineEnd(byte)) return false;
      if (!isControl(byte)) return true;
    }
    return bytes.size() == ByteReader::CarriedBytes;
  }

  ConversionResult tooLong(ContentProblem problem) const {
    return ContentError::at(problem, lines_.at(input_.offset()));
  }

  ConversionResult headerUnterminated() const {
    return ContentError::at(ContentProblem::HeaderUnterminated,
                            headerLine_.fault(lines_.at(input_.offset())));
  }

  ConversionResult convertRecords() {
    inRecords_ = true;
    const int fieldCount = widths_.count();
    TextLineLayout layout(widths_);
    records_.headerRead();
    for (;;) {
      records_.beginRecord();
      if (!skipControlBytes()) return finishData();
      if (backoff_.tryNow()) {
        if (copyLines(layout)) {
          backoff_.taken();
          continue;
        }
        backoff_.declined();
      }
      ++stats_.byteStepRecords;
      records_.lineFound();
      // The record's first byte stays unread: it is the first field's first value byte, or,
      // when that field has width 0, its separator.
      int field = 0;
      for (;;) {
        Field taken = takeValue(widths_[field]);
        if (taken.end == FieldEnd::Refused) return refusal_;
        if (taken.end == FieldEnd::InputEnded) return finishData();
        ++field;
        if (field > fieldCount) {
          // The line goes on behind the last column: the rest of it is dropped.
          const FieldEnd dropped = dropRestOfLine();
          if (dropped == FieldEnd::Refused) return refusal_;
          if (dropped == FieldEnd::InputEnded) return finishData();
          records_.lineWentOn();
          break;
        }
        if (taken.end == FieldEnd::LineEnded) {
          records_.lineEndedInside(field, taken.unfilled);
          break;
        }
        // The byte in the separator place is dropped unseen; only a line end there counts.
        if (input_.atEnd()) return finishData();
        std::uint8_t separator = input_.get();
        if (separator != Space && !isLineEnd(separator))
          warn(ContentNotice::SeparatorDropped, input_.offset() - 1, separator);
        if (isLineEnd(separator)) {
          noteLineEnd(separator, input_.offset());
          records_.lineEndedBehind(field);
          break;
        }
        records_.endField();
      }
    }
  }

  // A run of lines goes into its records in one step: the marks pending before the first,
  // then the records, with the marks behind the last record's values left pending. False
  // when not even the first line could be taken; else the reader stands behind the control
  // bytes that followed the last line taken.
  bool copyLines(const TextLineLayout& layout) {
    const std::span<const std::uint8_t> pending = records_.pendingMarks();
    const std::size_t marks = pending.size();
    if (marks + layout.runRoom() > output_.capacity()) return false;
    std::span<std::uint8_t> room = output_.room(marks + layout.runRoom());
    CopiedLines run = layout.copyToRecords(input_.window(), room.subspan(marks));
    if (run.records == 0) return false;
    std::ranges::copy(pending, room.begin());
    output_.advance(marks + run.written);
    records_.wroteRecords(run.marksBehind);
    lines_.pass(run.lineEnds, input_.offset() + run.read);
    input_.skip(run.read);
    stats_.fastPathRecords += run.records;
    return true;
  }

  // Takes up to `width` value bytes, in runs over the reader's buffer.
  Field takeValue(int width) {
    std::size_t wanted = static_cast<std::size_t>(width);
    while (wanted > 0) {
      std::span<const std::uint8_t> window = input_.window();
      if (window.empty()) return {FieldEnd::InputEnded};
      std::size_t limit = std::min(wanted, window.size());
      // A value runs on over plain bytes; a control byte ends the line, a marker is refused.
      std::size_t run = 0;
      while (run < limit && !isControl(window[run]) && !isMarker(window[run])) ++run;
      if (run > 0) records_.writeValue(window.first(run));
      input_.skip(run);
      wanted -= run;
      if (run < limit) {
        std::uint8_t byte = window[run];
        if (isMarker(byte)) {
          refusal_ =
              ContentError::at(ContentProblem::UnstorableByte, lines_.at(input_.offset()), byte);
          return {FieldEnd::Refused};
        }
        input_.skip(1);
        noteLineEnd(byte, input_.offset());
        return {FieldEnd::LineEnded, wanted};
      }
    }
    return {FieldEnd::Full};
  }

  // False at the end of the input.
  bool skipControlBytes() {
    for (;;) {
      std::span<const std::uint8_t> window = input_.window();
      if (window.empty()) return false;
      std::size_t count = 0;
      while (count < window.size() && isControl(window[count])) {
        noteLineEnd(window[count], input_.offset() + count + 1);
        ++count;
      }
      input_.skip(count);
      if (count < window.size()) {
        // Text follows on the line of a control byte that is no line end: the line was cut.
        if (cutAt_) {
          warnings_->add(*cutAt_);
          cutAt_.reset();
        }
        return true;
      }
    }
  }

  // Drops bytes up to and including the next control byte. A line that goes on for longer
  // than LongestDropped past its last column is refused there: the input may be endless.
  FieldEnd dropRestOfLine() {
    const std::uint64_t dropEnd = input_.offset() + LongestDropped + 1;
    for (;;) {
      std::span<const std::uint8_t> window = input_.window();
      if (window.empty()) return FieldEnd::InputEnded;
      const auto room = static_cast<std::size_t>(
          std::min<std::uint64_t>(window.size(), dropEnd - input_.offset()));
      std::size_t count = 0;
      while (count < room && !isControl(window[count])) {
        if (window[count] != Space && !droppedPastEnd_) {
          droppedPastEnd_ = true;
          warn(ContentNotice::TextPastLastField, input_.offset() + count, window[count]);
        }
        ++count;
      }
      if (count < room) {
        input_.skip(count + 1);
        noteLineEnd(window[count], input_.offset());
        droppedPastEnd_ = false;
        return FieldEnd::LineEnded;
      }
      input_.skip(count);
      if (input_.offset() == dropEnd) {
        refusal_ = *tooLong(ContentProblem::LineTooLong);
        return FieldEnd::Refused;
      }
    }
  }

  // Notes a control byte that ends a line or stands between lines, at `offsetAfter`. One that
  // is no line end cuts a record line when text follows it before the next line end.
  void noteLineEnd(std::uint8_t byte, std::uint64_t offsetAfter) {
    if (isLineEnd(byte)) {
      lines_.note(byte, offsetAfter);
      cutAt_.reset();
    } else if (warnings_ != nullptr && inRecords_ && !cutAt_) {
      cutAt_ = ContentWarning::at(ContentNotice::ControlInLine, lines_.at(offsetAfter - 1), byte);
    }
  }

  void warn(ContentNotice notice, std::uint64_t offset, std::uint8_t byte = 0) {
    if (warnings_ == nullptr) return;
    warnings_->add(ContentWarning::at(notice, lines_.at(offset), byte));
  }

  ConversionResult finishData() {
    records_.finish();
    return std::nullopt;
  }

  ByteReader& input_;
  ByteWriter& output_;
  ContentWarnings* warnings_;
  ConversionStats& stats_;
  LineCounter lines_;
  HeaderLine headerLine_;
  FieldWidths widths_;
  std::uint8_t cell_[MaxStoredWidth];
  RecordBuilder records_{output_, widths_};
  ContentError refusal_;
  FastPathBackoff backoff_;
  bool inRecords_ = false;
  bool droppedPastEnd_ = false;          // on the line being dropped
  std::optional<ContentWarning> cutAt_;  // a control byte that may cut a line
};

}  // namespace

ConversionResult convertTextToBinary(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ContentWarnings* warnings, ConversionStats* stats) {
  ConversionStats unused;
  return TextToBinary(input, output, warnings, stats != nullptr ? *stats : unused).run(kind);
}

}  // namespace tc
