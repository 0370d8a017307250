// Fast paths for the common record: every value at its full width, nothing to pad, cut or
// refuse, and the record or line closed as the two conversions write it. Runs of such
// records are tested and copied a vector at a time against a layout worked out once from
// the header; the first record that is not one is left to the byte-by-byte steps.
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
  // Text lines only: the line ends passed, and where the bytes after the last one begin.
  std::uint64_t lineEnds = 0;
  std::size_t lineStart = 0;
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

// The vector width the copies use: the widest this processor has, unless a test asks for a
// narrower one (the byte-wide one works everywhere).
enum class VectorWidth { Bytes1, Bytes16, Bytes32 };
VectorWidth widestVectorWidth();
// Applies to layouts made afterwards; a width above widestVectorWidth() is lowered to it.
void limitVectorWidth(VectorWidth width);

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
  VectorWidth width_;
};

// A text line as written: every column full of plain value bytes, its separator behind it,
// then a line end; what stands behind the last separator and before the line end is dropped,
// as a line longer than the header drops it.
class TextLineLayout {
 public:
  explicit TextLineLayout(const FieldWidths& widths);
  TextLineLayout(const TextLineLayout&) = delete;  // as DatabaseRecordLayout
  TextLineLayout& operator=(const TextLineLayout&) = delete;
  // How many field marks follow the last value byte when a full line has been converted.
  std::size_t marksAfterValues() const { return marksAfterValues_; }
  // The columns, the last separator included.
  std::size_t length() const { return plan_.length; }
  // The marks written between two records.
  std::size_t prefixLength() const { return plan_.prefixLength; }

  // Converts such lines from the start of `lines` into records in `records`: the values with
  // a FieldMark in place of each separator between them. Before every record but the first
  // go the marks that close the one before it and open it; those before the first, and those
  // behind the last, are the caller's. Each line is taken with the control bytes behind it.
  // Stops before a line that is not one, that is followed by control bytes up to the end of
  // `lines`, or that either span lacks room for with RecordCopySlack to spare.
  CopiedRun copyToRecords(std::span<const std::uint8_t> lines,
                          std::span<std::uint8_t> records) const;

  struct Plan {
    std::size_t length;         // the columns, the last separator included
    std::size_t valueEnd;       // the record's bytes: up to the end of the last value of width > 0
    std::size_t chunks;         // vectors over the columns but the last separator
    const std::uint8_t* first;  // the bytes allowed at each place of those (ByteRanges)
    const std::uint8_t* span;
    // A FieldMark where a separator stands before valueEnd, 0 elsewhere: the greater of it
    // and the line's byte (never above the highest plain byte) makes the record's byte.
    const std::uint8_t* marks;
    const std::uint8_t* prefix;  // the marks between two records, and room to spare
    std::size_t prefixLength;
  };

 private:
  std::size_t marksAfterValues_ = 0;
  ByteRanges allowed_;
  std::vector<std::uint8_t> marks_;
  std::vector<std::uint8_t> prefix_;
  Plan plan_;
  VectorWidth width_;
};

}  // namespace tc
