// Database and pattern files to text tables: the field descriptors become one header line of
// "|"-ended cells, each record one line of values padded to their column widths. The steps
// here are the whole grammar of the records; the whole-record copy takes the runs of records
// as written that it can prove it converts alike, and declines the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "convert/conversions.h"
#include "convert/fast_path_backoff.h"
#include "convert/record_copy.h"
#include "convert/vector_lanes.h"

namespace tc {
namespace {

// The bytes that a value copies as text: all but the marks that end it.
constexpr std::uint8_t NotMarksFirst = FieldMark + 1;
constexpr std::uint8_t NotMarksLast = RecordMark - 1;
static_assert(RecordMark < EndMark && EndMark < FieldMark);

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
    bool tryCopy = true;
    Place at;
    for (;;) {
      if (tryCopy) copyRecords(layout);
      tryCopy = false;
      const std::span<const std::uint8_t> window = input_.window(FieldReach);
      if (window.empty()) return false;
      const std::uint8_t* in = window.data();
      Step step;
      if (window.size() >= InPlace::Reach && output_.capacity() >= FieldRoom) {
        // Fields while the window holds a whole one and the room its text, in place.
        const std::uint8_t* const last = window.data() + (window.size() - InPlace::Reach);
        const std::span<std::uint8_t> room = output_.room(FieldRoom);
        InPlace out{room.data(), OutsidePlaces(in, NotMarksFirst, NotMarksLast)};
        std::uint8_t* const lastOut = &room.back() + 1 - FieldRoom;
        do {
          step = convertField(in, window.data() + window.size(), out, at);
          if (at.field == 0 && step == Step::Went && backoff_.tryNow()) tryCopy = true;
        } while (step == Step::Went && !tryCopy && in <= last && out.at <= lastOut);
        output_.advance(static_cast<std::size_t>(out.at - room.data()));
      } else {
        Through out{output_};
        step = convertField(in, window.data() + window.size(), out, at);
        if (at.field == 0 && step == Step::Went) tryCopy = backoff_.tryNow();
      }
      input_.skip(static_cast<std::size_t>(in - window.data()));
      stats_.records += at.records;
      at.records = 0;
      if (step == Step::Ended) return true;
      if (step == Step::InputEnded) return false;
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

  // The most bytes a field takes: its first byte, the longest value a width byte gives, and
  // the mark that may cut it short; and the most it gives, that value and its padding, with
  // room for the whole vectors they are copied in.
  static constexpr std::size_t FieldReach = 1 + UINT8_MAX + 1;
  static constexpr std::size_t FieldRoom = Spaces.size() + 2 * Lanes::Width;
  static_assert(FieldReach <= ByteReader::CarriedBytes);

  // The text of a field, through the writer.
  struct Through {
    ByteWriter& output;
    std::size_t valueLength(std::span<const std::uint8_t> value, std::size_t width) {
      return runWithin(value, std::min(width, value.size()), NotMarksFirst, NotMarksLast);
    }
    void value(const std::uint8_t* bytes, std::size_t length, std::size_t) {
      output.write(std::span(bytes, length));
    }
    void spaces(std::size_t count) { output.write(std::span(Spaces).first(count)); }
    void lineEnd() { output.write(TextLineEnd); }
    void space() { output.put(Space); }
  };
  // The text of a field written in place in the writer's buffer, the value's whole column
  // and the padding in blocks of two vectors: the window holds the whole field and the marks
  // ahead of it, and the buffer FieldRoom bytes from `at`.
  struct InPlace {
    static constexpr std::size_t Reach = FieldReach + OutsidePlaces::Block;
    std::uint8_t* at;
    OutsidePlaces marks;
    std::size_t valueLength(std::span<const std::uint8_t> value, std::size_t width) {
      return static_cast<std::size_t>(marks.find(value.data(), value.data() + width) -
                                      value.data());
    }
    void value(const std::uint8_t* bytes, std::size_t length, std::size_t width) {
      copyBlocks(bytes, width);
      at += length;
    }
    void spaces(std::size_t count) {
      copyBlocks(Spaces.data(), count);
      at += count;
    }
    void lineEnd() {
      std::memcpy(at, TextLineEnd, sizeof TextLineEnd);
      at += sizeof TextLineEnd;
    }
    void space() { *at++ = Space; }
    void copyBlocks(const std::uint8_t* from, std::size_t count) const {
      for (std::size_t done = 0; done < count; done += 2 * Lanes::Width) {
        Lanes::store(at + done, Lanes::load(from + done));
        Lanes::store(at + done + Lanes::Width, Lanes::load(from + done + Lanes::Width));
      }
    }
  };

  // One field from its first byte at `in`, which is dropped: a FieldMark as written, the
  // one that cut the value before short, or any other byte but two. A RecordMark there ends
  // the line and starts the next record, an EndMark ends the table. The value ends at its
  // width or at a mark: a FieldMark opens the next field, a RecordMark ends the line with the
  // value unpadded, an EndMark ends the table. The bytes up to `end` hold the whole field,
  // or else the rest of the input, so a field cut by `end` ends with the input.
  // Where the records stand: kept in locals by the loops, so that the bytes they store need
  // not be taken for changes to them.
  struct Place {
    int field = 0;             // of the next field start
    std::uint64_t records = 0;  // ended, not yet counted in the stats
  };

  template <class Out>
  Step convertField(const std::uint8_t*& in, const std::uint8_t* end, Out& out, Place& at) {
    const std::uint8_t start = *in++;
    if (start == RecordMark) return endLine(out, at);
    if (start == EndMark) return endTable(out);
    const std::size_t width = widths_[at.field];
    const std::span<const std::uint8_t> value(in, end);
    const std::size_t length = out.valueLength(value, width);
    out.value(value.data(), length, width);
    in += length;
    if (length < width) {
      if (in == end) return Step::InputEnded;
      // A FieldMark behind a short value is left to open the next field.
      const std::uint8_t mark = *in;
      if (mark != FieldMark) {
        ++in;
        return mark == RecordMark ? endLine(out, at) : endTable(out);
      }
    }
    out.spaces(width + 1 - length);
    // Widths behind the last field all read 0: damaged records may carry any number of field
    // marks, and the count stops there.
    if (at.field < FieldWidths::Capacity) ++at.field;
    return Step::Went;
  }

  template <class Out>
  static Step endLine(Out& out, Place& at) {
    out.lineEnd();
    at.field = 0;
    ++at.records;
    return Step::Went;
  }

  // An EndMark stands for one more separator.
  template <class Out>
  static Step endTable(Out& out) {
    out.space();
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
