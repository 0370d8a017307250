// The fast path of the database-to-text direction: every value at its full width, nothing
// to pad, cut or refuse, and the record closed once or twice, as the text-to-database
// direction writes it.
// Runs of such records are tested and copied a vector at a time against a layout worked out
// once from the header; the first record that is not one is left to the byte-by-byte steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/table_format.h"

namespace tc {

// The copies read and write up to this many bytes beyond a record; callers leave room.
inline constexpr std::size_t RecordCopySlack = 64;

// What a run of fast copies did.
struct CopiedRun {
  std::size_t records = 0;
  std::size_t read = 0;
  std::size_t written = 0;
};

// The bytes allowed at each place of a record or line, for the loops to test a vector at a
// time: a byte b is allowed where (b - first) mod 256 <= span. One range covers all but the
// marks (0xFD .. 0xF9, wrapping around), a single mark, every plain byte, or anything at all.
struct ByteRanges {
  std::vector<std::uint8_t> first;
  std::vector<std::uint8_t> span;

  // `size` places, each allowing anything until it is set.
  explicit ByteRanges(std::size_t size) : first(size, 0), span(size, 0xFF) {}
  void allow(std::size_t at, std::uint8_t lowest, std::uint8_t highest) {
    first[at] = lowest;
    span[at] = static_cast<std::uint8_t>(highest - lowest);
  }
};

// A database record as written: after its RecordMark, a FieldMark and the full value for
// every field, one or two closing FieldMarks (two where the last value filled its text
// column), then the next record's RecordMark.
class DatabaseRecordLayout {
 public:
  explicit DatabaseRecordLayout(const FieldWidths& widths);
  // The plan points into the layout's own tables.
  DatabaseRecordLayout(const DatabaseRecordLayout&) = delete;
  DatabaseRecordLayout& operator=(const DatabaseRecordLayout&) = delete;
  // The most bytes a record takes behind its RecordMark, with its closing marks and the next
  // RecordMark.
  std::size_t longestRecord() const { return plan_.fields + 3; }

  // Converts such records from the start of `records` into lines of `text`: each value
  // followed by a space, a space for each closing mark, and CR LF. The RecordMark behind
  // each record is taken with it. Records closed once and twice may come in any order.
  // Stops before a record that is not one, or that either span lacks room for with
  // RecordCopySlack to spare.
  CopiedRun copyToText(std::span<const std::uint8_t> records, std::span<std::uint8_t> text) const;

  struct Plan {
    std::size_t fields;         // the bytes of the FieldMarks and values, before the closing marks
    std::size_t chunks;         // vectors over those and the first closing mark
    const std::uint8_t* first;  // the bytes allowed at each place of them (ByteRanges)
    const std::uint8_t* span;
    const std::uint8_t* flip;  // xor-ed into the record moved on by one byte, makes the line
  };

 private:
  ByteRanges allowed_;
  std::vector<std::uint8_t> flip_;
  Plan plan_;
};

}  // namespace tc
