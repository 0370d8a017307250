// Database and pattern files to text tables: the field descriptors become one header line of
// "|"-ended cells, each record one line of values padded to their column widths. The steps
// here are the whole grammar of the records; the whole-record copy takes the runs of records
// as written that it can prove it converts alike, and declines the rest.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "convert/binary_header.h"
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
      // The name padded to its column and its bar; a name the input cut short as it stands.
      output_.write(header.name());
      if (!header.ended()) return Header::Truncated;
      writeSpaces(widths_[widths_.count() - 1] - header.name().size());
      output_.put(ColumnBar);
      if (header.last()) break;
    }
    output_.write(TextLineEnd);
    output_.write(TextLineEnd);
    return Header::Complete;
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
      const std::uint8_t* const end = window.data() + window.size();
      Step step;
      if (window.size() >= FieldReach && output_.capacity() >= FieldRoom) {
        // Fields while the window holds a whole one and the writer's buffer its text.
        const std::uint8_t* const last = end - FieldReach;
        const std::span<std::uint8_t> room = output_.room(FieldRoom);
        FieldText out{room.data(), OutsidePlaces(in, NotMarksFirst, NotMarksLast)};
        std::uint8_t* const lastOut = room.data() + (room.size() - FieldRoom);
        do {
          step = convertField(in, end, out, at);
          if (at.field == 0 && step == Step::Went && backoff_.tryNow()) tryCopy = true;
        } while (step == Step::Went && !tryCopy && in <= last && out.at <= lastOut);
        output_.advance(static_cast<std::size_t>(out.at - room.data()));
      } else {
        // The input's last bytes, or a writer too small for a field's text: one field, from a
        // copy with room behind it, into text that is written then. A mark behind the bytes
        // copied ends a value there.
        std::array<std::uint8_t, FieldReach> bytes;
        bytes.fill(RecordMark);
        std::array<std::uint8_t, FieldRoom> text;
        const std::size_t held = std::min(window.size(), bytes.size());
        std::copy_n(window.begin(), held, bytes.begin());
        const std::uint8_t* from = bytes.data();
        FieldText out{text.data(), OutsidePlaces(from, NotMarksFirst, NotMarksLast)};
        step = convertField(from, bytes.data() + held, out, at);
        output_.write(std::span(text).first(static_cast<std::size_t>(out.at - text.data())));
        in += from - bytes.data();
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

  // The most bytes a field takes, its first byte, the longest value a width byte gives and
  // the mark that may cut it short, with a block behind for the marks to be looked for in;
  // and the most text it gives, that value and its padding, with room for the pairs of
  // vectors they are copied in.
  static constexpr std::size_t FieldReach = 1 + UINT8_MAX + 1 + OutsidePlaces::Block;
  static constexpr std::size_t FieldRoom = Spaces.size() + 2 * Lanes::Width;
  static_assert(FieldReach <= ByteReader::CarriedBytes);

  // The text of fields, written in place: FieldRoom bytes from `at` may be written, and the
  // bytes of a field's whole column read.
  struct FieldText {
    std::uint8_t* at;
    OutsidePlaces marks;  // those that end a value
    void value(const std::uint8_t* bytes, std::size_t length, std::size_t width) {
      copyPairs(bytes, width);
      at += length;
    }
    void spaces(std::size_t count) {
      copyPairs(Spaces.data(), count);
      at += count;
    }
    void lineEnd() {
      std::memcpy(at, TextLineEnd, sizeof TextLineEnd);
      at += sizeof TextLineEnd;
    }
    void space() { *at++ = Space; }
    void copyPairs(const std::uint8_t* from, std::size_t count) const {
      for (std::size_t done = 0; done < count; done += 2 * Lanes::Width) {
        Lanes::store(at + done, Lanes::load(from + done));
        Lanes::store(at + done + Lanes::Width, Lanes::load(from + done + Lanes::Width));
      }
    }
  };

  // Where the records stand: kept in locals by the loops, so that the bytes they store need
  // not be taken for changes to them.
  struct Place {
    int field = 0;              // of the next field start
    std::uint64_t records = 0;  // ended, not yet counted in the stats
  };

  // One field from its first byte at `in`, which is dropped: a FieldMark as written, the
  // one that cut the value before short, or any other byte but two. A RecordMark there ends
  // the line and starts the next record, an EndMark ends the table. The value ends at its
  // width or at a mark: a FieldMark opens the next field, a RecordMark ends the line with the
  // value unpadded, an EndMark ends the table. The bytes up to `end` hold the whole field,
  // or else the rest of the input and a mark behind it, so a field cut by `end` ends with
  // the input.
  Step convertField(const std::uint8_t*& in, const std::uint8_t* end, FieldText& out, Place& at) {
    const std::uint8_t start = *in++;
    if (start == RecordMark) return endLine(out, at);
    if (start == EndMark) return endTable(out);
    const std::size_t width = widths_[at.field];
    const std::uint8_t* const valueEnd = out.marks.find(in, in + width);
    const auto length = static_cast<std::size_t>(valueEnd - in);
    out.value(in, length, width);
    in = valueEnd;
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

  static Step endLine(FieldText& out, Place& at) {
    out.lineEnd();
    at.field = 0;
    ++at.records;
    return Step::Went;
  }

  // An EndMark stands for one more separator.
  static Step endTable(FieldText& out) {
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
