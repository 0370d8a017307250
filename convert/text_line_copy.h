// The fast path of the text-to-database direction: a record line of any length goes into its
// record a vector at a time. The byte at place i of a line becomes the record's byte at
// place i, a FieldMark standing in for each separator; from the line's first control byte
// on, the record is that of an empty line (spaces for the values, FieldMarks between them).
// Lines the byte steps would treat otherwise, or warn of, are declined and left to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/table_format.h"

namespace tc {

// What a run of line copies did.
struct CopiedLines {
  std::size_t records = 0;
  std::size_t read = 0;         // up to the first byte of the line behind the last one taken
  std::size_t written = 0;      // up to the last value byte of the last record
  std::size_t marksBehind = 0;  // the FieldMarks that close the last record, not written
  // The line ends passed; only line ends stand between a line taken and the next, so the
  // line behind the last of them begins at `read`.
  std::uint64_t lineEnds = 0;
};

class TextLineLayout {
 public:
  explicit TextLineLayout(const FieldWidths& widths);

  // The room a run of copies needs in front of it, besides the marks before its first record.
  std::size_t runRoom() const { return blank_.size(); }

  // Converts lines from the start of `lines`, which must be a line's first byte (no control
  // byte), into records in `records`: before every record but the first go the marks that
  // close the one before it and open it; those before the first, and those behind the last,
  // are the caller's. Each line is taken with the control bytes behind it. Stops before a
  // line the byte steps must take: one that holds a marker byte in its columns, a control
  // byte other than a line end in a separator place or between lines, a byte other than a
  // space behind its last column, or one that reaches the end of `lines` with the control
  // bytes behind it, or that either span lacks room for.
  CopiedLines copyToRecords(std::span<const std::uint8_t> lines,
                            std::span<std::uint8_t> records) const;

 private:
  std::size_t length_ = 0;    // the columns, the last separator included
  std::size_t valueEnd_ = 0;  // behind the last value of width > 0
  // Over a record and the marks behind it, in whole vectors. The record of an empty line:
  // spaces, a FieldMark in each separator place, then the doubled closing FieldMark, and the
  // next record's RecordMark and FieldMark.
  std::vector<std::uint8_t> blank_;
  // The highest byte a line may hold at each place: no marker in a value, and none above
  // FieldMark in a separator place, where the record's byte is the greater of the two.
  std::vector<std::uint8_t> highest_;
  // As many bytes of 0xFF as blank_, then as many of 0: the vectors from the middle less n
  // keep the first n places of a line.
  std::vector<std::uint8_t> keep_;
};

}  // namespace tc
