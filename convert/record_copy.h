// Fast paths for the common record: every value at its full width, nothing to pad, cut or
// refuse. A whole record is tested and copied sixteen bytes at a time against a layout
// worked out once from the header; any other record is left to the byte-by-byte steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/table_format.h"

namespace tc {

// Both copies read and write up to this many bytes beyond the record; callers leave room.
inline constexpr std::size_t RecordCopySlack = 16;

// A database record's values: a FieldMark, then the value, for every field.
class DatabaseRecordLayout {
 public:
  explicit DatabaseRecordLayout(const FieldWidths& widths);
  std::size_t length() const { return length_; }

  // If the `length()` bytes at `record` hold RecordMark, EndMark and FieldMark bytes only
  // where the FieldMarks before the values belong, writes the values to `text`, each
  // followed by a space (the FieldMarks between them become those spaces), and returns true.
  bool copyToText(const std::uint8_t* record, std::uint8_t* text) const;

 private:
  std::size_t length_ = 0;
  std::vector<std::uint16_t> markMasks_;  // per 16 bytes: where the FieldMarks stand
};

// A text line's columns: each value, then its separator byte, for every field.
class TextLineLayout {
 public:
  explicit TextLineLayout(const FieldWidths& widths);
  // The columns, the last separator included.
  std::size_t length() const { return length_; }
  // The bytes of the record written from a line: up to the end of the last value that is
  // not of width 0.
  std::size_t valueEnd() const { return valueEnd_; }
  // How many field marks follow the last value byte when the line is complete.
  std::size_t marksAfterValues() const { return marksAfterValues_; }

  // If the columns at `line`, all but the last separator, hold no control byte and no
  // marker, writes `valueEnd()` bytes to `record`: the values with a FieldMark in place of
  // each separator between them, and returns true.
  bool copyToRecord(const std::uint8_t* line, std::uint8_t* record) const;

 private:
  std::size_t length_ = 0;
  std::size_t valueEnd_ = 0;
  std::size_t marksAfterValues_ = 0;
  std::vector<std::uint8_t> separators_;  // 0xFF where a separator stands, per byte
};

}  // namespace tc
