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

// The most padding a column takes: a value cut short at once in the widest column a width
// byte gives, and its separator.
constexpr std::size_t MostPadding = std::size_t{UINT8_MAX} + 1;
constexpr auto Spaces = [] {
  std::array<std::uint8_t, MostPadding> spaces{};
  spaces.fill(Space);
  return spaces;
}();

using Word = std::uint64_t;

// Bit 7 of each byte of `word` that is a mark ending a value, RecordMark to FieldMark; the
// marker values above them pass through as text. Such a byte has bit 7 set and its low seven
// bits plus 6 reach bit 7 while those plus 3 do not, from 0x7A to 0x7C; neither sum carries
// into the next byte.
constexpr Word valueEnds(Word word) {
  constexpr Word Low7 = 0x7F7F7F7F7F7F7F7F;
  constexpr Word High = 0x8080808080808080;
  constexpr Word Six = 0x0606060606060606;
  constexpr Word Three = 0x0303030303030303;
  static_assert(RecordMark == 0xFA && EndMark == 0xFB && FieldMark == 0xFC);
  const Word low = word & Low7;
  return word & (low + Six) & ~(low + Three) & High;
}

// The place in its word of the first byte whose bit 7 `marks` holds.
std::size_t firstMarked(Word marks) {
  return static_cast<std::size_t>(std::endian::native == std::endian::little
                                      ? std::countr_zero(marks)
                                      : std::countl_zero(marks)) /
         8;
}

// The bits that valueEnds() leaves, one for each byte in the order of the bytes in memory,
// from bit 0 on: each byte's bit is moved to its own place in the top byte, without carries.
std::uint32_t gatherMarks(Word marks) {
  constexpr Word Gather =
      std::endian::native == std::endian::little ? 0x0102040810204080 : 0x8040201008040201;
  return static_cast<std::uint32_t>(((marks >> 7) * Gather) >> 56);
}

Word loadWord(const std::uint8_t* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// How many of the first `limit` bytes of `window` a value copies as text: those before the
// first mark that ends it. The window is scanned a word at a time where it holds one.
std::size_t textRun(std::span<const std::uint8_t> window, std::size_t limit) {
  std::size_t run = 0;
  while (run < limit && window.size() - run >= sizeof(Word)) {
    Word marks = valueEnds(loadWord(window.data() + run));
    if (marks != 0) return std::min(run + firstMarked(marks), limit);
    run += sizeof(Word);
  }
  while (run < limit && window[run] != RecordMark && window[run] != EndMark &&
         window[run] != FieldMark)
    ++run;
  return std::min(run, limit);
}

// The fields converted inside a buffer are read and written in blocks, also past what they
// take and give. A field takes its first byte and at most 255 value bytes, and the marks
// are looked for in blocks of 64 bytes up to the end of the value; it gives a value and its
// padding, or a line end.
constexpr std::size_t Block = 4 * sizeof(Word);
constexpr std::size_t ScanBlock = 64;
constexpr std::size_t FieldInput = 1 + UINT8_MAX + ScanBlock;
constexpr std::size_t FieldOutput = MostPadding + Block;

// The marks that end values, found a block ahead of the fields that need them: where a value
// ends then waits on no load of its bytes, only on the bits of the block.
class MarkScan {
 public:
  explicit MarkScan(const std::uint8_t* from) : at_(from), marks_(marksIn(from)) {}

  // The first mark from `from` on, or `limit` where none comes before it. `from` never moves
  // back, and the block from each place scanned is buffered.
  const std::uint8_t* find(const std::uint8_t* from, const std::uint8_t* limit) {
    auto offset = static_cast<std::size_t>(from - at_);
    if (offset >= ScanBlock) [[unlikely]] {
      at_ = from;
      marks_ = marksIn(from);
      offset = 0;
    }
    for (;;) {
      const std::uint64_t ahead = marks_ >> offset;
      if (ahead != 0) [[likely]]
        return std::min(from + std::countr_zero(ahead), limit);
      if (at_ + ScanBlock >= limit) return limit;
      at_ += ScanBlock;
      marks_ = marksIn(at_);
      from = at_;
      offset = 0;
    }
  }

 private:
  // Bit i for the byte at i.
  static std::uint64_t marksIn(const std::uint8_t* at) {
    std::uint64_t marks = 0;
    for (std::size_t word = 0; word < ScanBlock / sizeof(Word); ++word) {
      const Word bytes = loadWord(at + word * sizeof(Word));
      marks |= std::uint64_t{gatherMarks(valueEnds(bytes))} << (word * sizeof(Word));
    }
    return marks;
  }

  const std::uint8_t* at_;
  std::uint64_t marks_;
};

// Copies the `width` bytes of a column in whole blocks, the mark behind a short value and
// whatever follows it included; the padding goes over those.
void copyColumn(const std::uint8_t* in, std::size_t width, std::uint8_t* out) {
  std::size_t at = 0;
  do {
    std::memcpy(out + at, in + at, Block);
    at += Block;
  } while (at < width);
}

std::uint8_t* putSpaces(std::uint8_t* out, std::size_t count) {
  std::size_t at = 0;
  do {
    std::memcpy(out + at, Spaces.data(), Block);
    at += Block;
  } while (at < count);
  return out + count;
}

std::uint8_t* putLineEnd(std::uint8_t* out) {
  std::memcpy(out, LineEnd, sizeof LineEnd);
  return out + sizeof LineEnd;
}

// Widths behind the last field all read 0, so counting stops there and damaged records with
// any number of field marks cannot overflow the field number.
constexpr int nextField(int field) {
  return field < FieldWidths::Capacity ? field + 1 : field;
}

enum class Fields { Ended, RecordStart, BufferEnd };

// Where the fields converted in a buffer start, and where they stopped.
struct FieldsInBuffer {
  const std::uint8_t* in;
  std::uint8_t* out;
  int field;              // of the next field start
  std::uint64_t records;  // ended
  std::uint64_t skip;     // record ends left before the whole-record copy is tried
};

// Converts fields while a whole one starts at or before `inLast` and its text fits before
// `outLast`, up to a record start where the whole-record copy is to be tried, or the end of
// the table. The fields live in locals for the loop: it is the one the other steps share the
// least with.
Fields convertFields(FieldsInBuffer& at, const std::uint8_t* inLast, std::uint8_t* outLast,
                     const std::uint8_t* columns) {
  const std::uint8_t* in = at.in;
  std::uint8_t* out = at.out;
  int field = at.field;
  std::uint64_t records = 0;
  std::uint64_t skip = at.skip;
  Fields stop = Fields::BufferEnd;
  MarkScan marks(in);
  while (in <= inLast && out <= outLast) {
    const std::uint8_t start = *in++;
    std::size_t width = columns[static_cast<std::size_t>(field)];
    if (start != RecordMark) [[likely]] {
      if (start == EndMark) [[unlikely]] {
        *out++ = Space;
        stop = Fields::Ended;
        break;
      }
      const std::uint8_t* valueEnd = marks.find(in, in + width);
      copyColumn(in, width, out);
      const auto length = static_cast<std::size_t>(valueEnd - in);
      in = valueEnd;
      out += length;
      if (length == width || *in == FieldMark) [[likely]] {
        out = putSpaces(out, width + 1 - length);
        field = nextField(field);
        continue;
      }
      if (*in++ == EndMark) {
        *out++ = Space;
        stop = Fields::Ended;
        break;
      }
    }
    // A RecordMark, in place of the field's first byte or behind its short value.
    out = putLineEnd(out);
    field = 0;
    ++records;
    if (skip == 0) {
      stop = Fields::RecordStart;
      break;
    }
    --skip;
  }
  at = FieldsInBuffer{in, out, field, records, skip};
  return stop;
}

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
        case Fields::Ended:
          return true;
        case Fields::RecordStart:
          break;
        case Fields::BufferEnd:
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
  Fields convertFieldsInBuffer() {
    std::span<const std::uint8_t> window = input_.window();
    if (window.size() < FieldInput || output_.capacity() < FieldOutput) return Fields::BufferEnd;
    std::span<std::uint8_t> room = output_.room(FieldOutput);
    FieldsInBuffer fields{window.data(), room.data(), field_, 0, skip_};
    const Fields stop = convertFields(fields, window.data() + (window.size() - FieldInput),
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
    output_.write(LineEnd);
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
