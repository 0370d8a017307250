// The records of a database as the text and the CSV readers make them, and the file's end.
// Both readers cut their input into lines of fields; a line gives a record of its values, each
// padded to its column, with a FieldMark before each value and behind the last. Marks wait
// until a value byte follows them, so that the end of the data can be laid over the marks
// behind the last value byte, as if the file had been written whole and then mended there.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "convert/byte_stream.h"
#include "formats/table_format.h"

namespace tc {

// The most marks that wait between two value bytes: a FieldMark for each field from the last
// one with a value of a record to the first one with a value of the next (at most one for
// each field, both having the same fields), the doubled closing FieldMark, the RecordMark
// and FieldMark that open a record, and the FieldMark and EndMark of the file's end.
inline constexpr std::size_t MaxPendingMarks = MaxFields + 5;

class RecordBuilder {
 public:
  // `widths` are those of the header, read before the first record begins.
  RecordBuilder(ByteWriter& output, const FieldWidths& widths) : output_(output), widths_(widths) {}

  // Once the header is read.
  void headerRead() {
    for (int field = 0; field < widths_.count(); ++field)
      anyWidth_ = anyWidth_ || widths_[field] > 0;
  }

  // Before every line: the RecordMark and the first FieldMark of the record it may give.
  void beginRecord() {
    mark(RecordMark);
    mark(FieldMark);
  }
  // A line begins. In a table whose columns all have width 0 no value byte is ever written:
  // there the record's opening marks count as its value, so that the end keeps it.
  void lineFound() {
    if (!anyWidth_) flushMarks();
  }
  // The FieldMark behind a field, in its separator place.
  void endField() { mark(FieldMark); }

  // The line ended inside field `field - 1` with `unfilled` bytes of it not given: they are
  // spaces, and so is every later field.
  void lineEndedInside(int field, std::size_t unfilled) {
    writeSpaces(unfilled);
    mark(FieldMark);
    fillFields(field);
  }
  // The line ended in the separator place of field `field - 1`, which was full. A line whose
  // last field is full closes its record with a second FieldMark.
  void lineEndedBehind(int field) {
    mark(FieldMark);
    if (field < widths_.count())
      fillFields(field);
    else
      mark(FieldMark);
  }
  // The line went on behind its last column: its record gets the second closing FieldMark.
  void lineWentOn() { mark(FieldMark); }

  void writeValue(std::span<const std::uint8_t> bytes) {
    if (std::uint8_t* at = roomBehindMarks(bytes.size())) {
      std::memcpy(at, bytes.data(), bytes.size());
    } else {
      flushMarks();
      output_.write(bytes);
    }
  }
  void writeSpaces(std::size_t count) {
    if (count == 0) return;
    if (std::uint8_t* at = roomBehindMarks(count)) {
      std::memset(at, Space, count);
    } else {
      flushMarks();
      output_.fill(Space, count);
    }
  }

  // For a fast path that writes records into the writer's buffer itself: the marks waiting,
  // which go in front of its first record.
  std::span<const std::uint8_t> pendingMarks() const { return std::span(marks_).first(markCount_); }
  // The fast path wrote the marks waiting and whole records; `marksBehind` FieldMarks that
  // close the last record wait now.
  void wroteRecords(std::size_t marksBehind) {
    assert(marksBehind <= marks_.size());
    std::fill_n(marks_.begin(), marksBehind, FieldMark);
    markCount_ = marksBehind;
    wroteValue_ = true;
  }

  // The file ends as if the first EndMark had been looked for, and from there, back over the
  // marks to the last value byte, FieldMark, EndMark and three TrailerFill bytes had been
  // written over the marks found behind it: marks beyond those five stay. With no value byte
  // at all the file ends at its HeaderEnd.
  void finish() {
    mark(FieldMark);
    mark(EndMark);
    if (!wroteValue_) return;
    static constexpr std::uint8_t Ending[] = {FieldMark, EndMark, TrailerFill, TrailerFill,
                                              TrailerFill};
    output_.write(Ending);
    if (markCount_ > std::size(Ending)) output_.write(pendingMarks().subspan(std::size(Ending)));
  }

 private:
  // Gives every field from `first` on its width in spaces: the line ended before them.
  void fillFields(int first) {
    for (int field = first; field < widths_.count(); ++field) {
      writeSpaces(widths_[field]);
      mark(FieldMark);
    }
  }
  void mark(std::uint8_t marker) {
    assert(markCount_ < marks_.size());
    marks_[markCount_++] = marker;
  }
  void flushMarks() {
    if (markCount_ > 0) {
      output_.write(pendingMarks());
      markCount_ = 0;
    }
    wroteValue_ = true;
  }
  // Writes the marks waiting, and leaves room for `count` value bytes behind them; null when
  // the writer's buffer cannot hold both.
  std::uint8_t* roomBehindMarks(std::size_t count) {
    const std::size_t marks = markCount_;
    if (marks + count > output_.capacity()) return nullptr;
    std::uint8_t* at = output_.room(marks + count).data();
    for (std::size_t i = 0; i < marks; ++i) *at++ = marks_[i];
    output_.advance(marks + count);
    markCount_ = 0;
    wroteValue_ = true;
    return at;
  }

  ByteWriter& output_;
  const FieldWidths& widths_;
  bool anyWidth_ = false;
  bool wroteValue_ = false;
  std::array<std::uint8_t, MaxPendingMarks> marks_;
  std::size_t markCount_ = 0;
};

}  // namespace tc
