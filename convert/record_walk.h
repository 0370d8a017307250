// The one walk over a database or pattern file for every form it is written in: the header's
// descriptors, then the records. Which byte starts a field, where a value ends, what a
// RecordMark and an EndMark do, the widths of field numbers behind the header, a cut input,
// and the split between fields inside the reader's buffer and the input's last bytes are
// stated here alone. A form is a sink, a template parameter whose steps are inlined into the
// loop, so that no call is made per byte or per field.
//
// A sink gives: fieldRoom() (the most bytes one field step writes, with the slack its stores
// take), CopiesWholeRecords (whether the text's whole-record copy may take runs of records)
// and HoldsEveryByte (whether it writes every byte so that it reads back);
// for the header name(), cutName(), headerEnd() and headerCut(), through its own writer; for
// the records rows(), a small value the walk keeps in its locals, that writes in place at `out`:
// value() (a value at its full width or ended by a FieldMark), cutValue() (one ended by a
// RecordMark, an EndMark or the input), lineEnd() (a RecordMark), tableEnd() (an EndMark) and
// inputEnd() (the input ended). The value steps are also given the block of 64 bytes in which
// the value's end was found, so that a sink may look at narrow values a block at a time;
// windowStart() and windowEnd() bound the steps over one window of the input, whose bytes
// and output are elsewhere for the next. For the byte the text cannot hold, the sink tells
// nameColumn(), and shows(), line() and column() of a value's byte.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "convert/binary_header.h"
#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "convert/conversions.h"
#include "convert/fast_path_backoff.h"
#include "convert/record_copy.h"
#include "convert/vector_lanes.h"
#include "formats/table_format.h"

namespace tc {

enum class HeaderWalk { Complete, Truncated, Refused };

// A byte the text form cannot hold: a control byte in a name or value, which the text reader
// takes for a line end or skips, or a bar in a name, which it takes for the end of a cell.
// The table is written as it is, and the first such byte is warned of at its place in the
// output: this table will not come back from its text.
inline constexpr bool unheldInValue(std::uint8_t byte) {
  return isControl(byte);
}
inline constexpr bool unheldInName(std::uint8_t byte) {
  return isControl(byte) || byte == ColumnBar;
}

struct UnheldBytes {
  ContentWarnings* warnings = nullptr;
  bool given = true;  // no warning is to be given, or it was

  explicit UnheldBytes(ContentWarnings* to) : warnings(to), given(to == nullptr) {}

  void tell(std::uint8_t byte, std::uint64_t line, std::uint64_t column) {
    warnings->add(ContentWarning{
        .notice = ContentNotice::TextCannotHoldByte, .line = line, .column = column, .byte = byte});
    given = true;
  }
  // The sink tells where the name's byte at `at` stands in its header line.
  template <class Sink>
  void name(std::span<const std::uint8_t> name, const Sink& sink) {
    for (std::size_t at = 0; at < name.size(); ++at) {
      if (unheldInName(name[at])) {
        tell(name[at], 1, sink.nameColumn(name, at));
        return;
      }
    }
  }
};

// The descriptors, each given to the sink with its column's width. A name the input cut short
// is given as far as it goes, and the header ends there.
template <class Sink>
HeaderWalk walkHeader(ByteReader& input, FieldWidths& widths, Sink& sink, ContentError& refusal,
                      UnheldBytes& told) {
  HeaderReader header(input, widths);
  for (;;) {
    switch (header.next()) {
      case HeaderReader::Step::Truncated:
        sink.headerCut();
        return HeaderWalk::Truncated;
      case HeaderReader::Step::TooManyFields:
        refusal =
            ContentError{.problem = ContentProblem::TooManyFields, .byteOffset = input.offset()};
        return HeaderWalk::Refused;
      case HeaderReader::Step::Field:
        break;
    }
    if (!header.ended()) {
      if (!Sink::HoldsEveryByte && !told.given) told.name(header.name(), sink);
      sink.cutName(header.name());
      sink.headerCut();
      return HeaderWalk::Truncated;
    }
    if (!Sink::HoldsEveryByte && !told.given) told.name(header.name(), sink);
    sink.name(header.name(), widths[widths.count() - 1]);
    if (header.last()) {
      sink.headerEnd();
      return HeaderWalk::Complete;
    }
  }
}

namespace walk {

// A value ends at one of three marks. Its plain bytes are found a block at a time; the
// others, control bytes and those behind the marks, stop the search too, and are looked at
// one by one (they are rare).
static_assert(RecordMark < EndMark && EndMark < FieldMark);
inline constexpr bool endsValue(std::uint8_t byte) {
  return byte == RecordMark || byte == EndMark || byte == FieldMark;
}

// The most bytes a field takes, its first byte, the longest value a width byte gives and the
// mark that may cut it short, with a block behind for the marks to be looked for in.
inline constexpr std::size_t FieldReach = 1 + UINT8_MAX + 1 + OutsidePlaces::Block;
static_assert(FieldReach <= ByteReader::CarriedBytes);

enum class Step { Went, Ended, InputEnded };

// Where the records stand: kept in locals by the loops, so that the bytes the sinks store
// need not be taken for changes to them.
struct Place {
  int field = 0;              // of the next field start
  std::uint64_t records = 0;  // whose line was ended, not yet counted in the stats
  std::uint64_t counted = 0;  // ended before, counted in the stats
};

// Widths by field number with one place behind the last number nextField gives, read
// without a test.
using Columns = std::array<std::uint8_t, FieldWidths::Capacity + 1>;

// Widths behind the last field all read 0: damaged records may carry any number of field
// marks, and the count stops there.
constexpr int nextField(int field) {
  return field < FieldWidths::Capacity ? field + 1 : field;
}

// One field from its first byte at `in`, which is dropped: a FieldMark as written, the one
// that cut the value before short, or any other byte but two. A RecordMark there ends the
// line and starts the next record, an EndMark ends the table. The value ends at its width or
// at a mark: a FieldMark opens the next field, a RecordMark ends the line with the value
// unpadded, an EndMark ends the table. The bytes up to `end` hold the whole field, or else
// the rest of the input and a mark behind it, so a value cut by `end` ends with the input.
template <class Rows>
inline Step field(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t*& out,
                  OutsidePlaces& marks, const Columns& columns, Place& at, Rows& sink,
                  UnheldBytes& told) {
  const std::uint8_t start = *in++;
  if (start == RecordMark) {
    sink.lineEnd(out);
    at.field = 0;
    ++at.records;
    return Step::Went;
  }
  if (start == EndMark) {
    sink.tableEnd(out);
    return Step::Ended;
  }
  const std::size_t width = columns[static_cast<std::size_t>(at.field)];
  // A value of width 0, as behind the last field, is full at once: the next byte starts the
  // next field.
  if (width == 0) {
    sink.value(out, at.field, in, 0, 0, marks.block());
    at.field = nextField(at.field);
    return Step::Went;
  }
  const std::uint8_t* valueEnd = marks.find(in, in + width);
  while (valueEnd != in + width && !endsValue(*valueEnd)) [[unlikely]] {
      if (!told.given && unheldInValue(*valueEnd) && sink.shows(at.field)) {
        const auto offset = static_cast<std::size_t>(valueEnd - in);
        told.tell(*valueEnd, sink.line(at.counted + at.records),
                  sink.column(out, at.field, in, width, offset));
      }
      valueEnd = marks.find(valueEnd + 1, in + width);
    }
  const auto length = static_cast<std::size_t>(valueEnd - in);
  if (length < width) {
    if (valueEnd == end) {
      sink.cutValue(out, at.field, in, length, width, marks.block());
      in = valueEnd;
      sink.inputEnd(out);
      return Step::InputEnded;
    }
    // A FieldMark behind a short value is left to open the next field.
    if (const std::uint8_t mark = *valueEnd; mark != FieldMark) {
      sink.cutValue(out, at.field, in, length, width, marks.block());
      in = valueEnd + 1;
      if (mark == EndMark) {
        sink.tableEnd(out);
        return Step::Ended;
      }
      sink.lineEnd(out);
      at.field = 0;
      ++at.records;
      return Step::Went;
    }
  }
  sink.value(out, at.field, in, length, width, marks.block());
  // A full value moves on by its width, which is known before the marks are looked at.
  if (length == width) [[likely]]
    in += width;
  else
    in = valueEnd;
  at.field = nextField(at.field);
  return Step::Went;
}

}  // namespace walk

// The records behind the header whose widths are `widths`. The first byte behind the header
// opens them unless it is an EndMark; then the fields follow, and at the start of each record
// the whole-record copy may take a run of them where the sink allows it. False when the input
// ended inside the records, before an EndMark. Everything the loops call is inlined into
// them, so that they keep the rows' state and the places in registers.
template <class Sink>
[[gnu::flatten]] bool walkRecords(ByteReader& input, ByteWriter& output, const FieldWidths& widths,
                                  Sink& sink, ConversionStats& stats, UnheldBytes& told) {
  using walk::FieldReach;
  using walk::Step;
  if (input.atEnd() || input.get() == EndMark) return true;
  walk::Columns columns{};
  for (int field = 0; field < widths.count(); ++field)
    columns[static_cast<std::size_t>(field)] = widths[field];
  const std::size_t fieldRoom = sink.fieldRoom();
  // A copy in locals: the bytes written through `out` could otherwise be taken for changes to
  // the state of the rows, to be loaded again after each.
  auto rows = sink.rows();
  // The input's last bytes, or a writer too small for a field's output: one field at a time,
  // from a copy with room behind it, into bytes written then. A mark behind the bytes copied
  // ends a value there.
  std::array<std::uint8_t, FieldReach> tailBytes;
  std::vector<std::uint8_t> tailOut;
  const DatabaseRecordLayout layout(widths);
  FastPathBackoff backoff;
  bool tryCopy = Sink::CopiesWholeRecords;
  walk::Place at;
  for (;;) {
    if constexpr (Sink::CopiesWholeRecords) {
      if (tryCopy) {
        const std::span<const std::uint8_t> window = input.window();
        const std::size_t room = layout.runRoom();
        if (window.size() >= room && output.capacity() >= room) {
          const CopiedRun run = layout.copyToText(window, output.room(room));
          output.advance(run.written);
          input.skip(run.read);
          stats.records += run.records;
          stats.fastPathRecords += run.records;
          at.counted = stats.records;
          if (run.records > 0)
            backoff.taken();
          else
            backoff.declined();
        }
        tryCopy = false;
      }
    }
    const std::span<const std::uint8_t> window = input.window(FieldReach);
    if (window.empty()) {
      tailOut.resize(fieldRoom);
      std::uint8_t* out = tailOut.data();
      rows.inputEnd(out);
      output.write(std::span(tailOut).first(static_cast<std::size_t>(out - tailOut.data())));
      return false;
    }
    const std::uint8_t* in = window.data();
    const std::uint8_t* const end = window.data() + window.size();
    Step step;
    if (window.size() >= FieldReach && output.capacity() >= fieldRoom) {
      // Fields while the window holds a whole one and the writer's buffer its output.
      const std::uint8_t* const last = end - FieldReach;
      const std::span<std::uint8_t> room = output.room(fieldRoom);
      std::uint8_t* out = room.data();
      std::uint8_t* const lastOut = room.data() + (room.size() - fieldRoom);
      OutsidePlaces marks(in, PlainFirst, PlainLast);
      rows.windowStart(out);
      do {
        step = walk::field(in, end, out, marks, columns, at, rows, told);
        if constexpr (Sink::CopiesWholeRecords)
          if (at.field == 0 && step == Step::Went && backoff.tryNow()) tryCopy = true;
      } while (step == Step::Went && !tryCopy && in <= last && out <= lastOut);
      rows.windowEnd(out);
      output.advance(static_cast<std::size_t>(out - room.data()));
    } else {
      tailBytes.fill(RecordMark);
      tailOut.resize(fieldRoom);
      const std::size_t held = std::min(window.size(), tailBytes.size());
      std::copy_n(window.begin(), held, tailBytes.begin());
      const std::uint8_t* from = tailBytes.data();
      std::uint8_t* out = tailOut.data();
      OutsidePlaces marks(from, PlainFirst, PlainLast);
      rows.windowStart(out);
      step = walk::field(from, tailBytes.data() + held, out, marks, columns, at, rows, told);
      rows.windowEnd(out);
      output.write(std::span(tailOut).first(static_cast<std::size_t>(out - tailOut.data())));
      in += from - tailBytes.data();
      if constexpr (Sink::CopiesWholeRecords)
        if (at.field == 0 && step == Step::Went) tryCopy = backoff.tryNow();
    }
    input.skip(static_cast<std::size_t>(in - window.data()));
    stats.records += at.records;
    at.records = 0;
    at.counted = stats.records;
    if (step == Step::Ended) return true;
    if (step == Step::InputEnded) return false;
  }
}

// The whole file behind its signature: the header, and for a database its records. A file
// cut short is written as far as it goes, and warned of.
template <class Sink>
ConversionResult walkTable(ByteReader& input, ByteWriter& output, TableKind kind, Sink& sink,
                           ContentWarnings* warnings, ConversionStats& stats) {
  const auto cutShort = [&](ContentNotice notice) {
    if (warnings != nullptr)
      warnings->add(ContentWarning{.notice = notice, .byteOffset = input.offset()});
  };
  FieldWidths widths;
  ContentError refusal;
  UnheldBytes told(warnings);
  switch (walkHeader(input, widths, sink, refusal, told)) {
    case HeaderWalk::Refused:
      return refusal;
    case HeaderWalk::Truncated:
      cutShort(ContentNotice::HeaderCutShort);
      return std::nullopt;
    case HeaderWalk::Complete:
      break;
  }
  // A file that ends right behind its header holds no records, as a table without any is
  // written; one that ends inside its records lost its end.
  if (kind == TableKind::Database && !walkRecords(input, output, widths, sink, stats, told))
    cutShort(ContentNotice::DataCutShort);
  return std::nullopt;
}

}  // namespace tc
