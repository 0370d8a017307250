// The fast path of the database-to-text direction: records as the text-to-database
// direction writes them, every value at its full width and the record closed by one or two
// FieldMarks, are tested and copied a vector at a time against a layout worked out once from
// the header. Any other record is declined and left to the byte steps.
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

class DatabaseRecordLayout {
 public:
  explicit DatabaseRecordLayout(const FieldWidths& widths);
  // The window and the room a run needs: the longest record behind its RecordMark, closed
  // twice, with the next RecordMark, and the slack.
  std::size_t runRoom() const { return fields_ + 3 + RecordCopySlack + 1; }

  // Converts such records from the start of `records`, each behind its RecordMark, into
  // lines of `text`: each value and a space for the mark behind it, a space for a second
  // closing mark, and CR LF. The RecordMark behind each record is taken with it. Stops before
  // a record that is not one, or that either span lacks room for with RecordCopySlack to
  // spare.
  CopiedRun copyToText(std::span<const std::uint8_t> records, std::span<std::uint8_t> text) const;

 private:
  std::size_t fields_ = 0;  // the bytes of the FieldMarks and values, before the closing marks
  // Over those and the first closing mark, in whole vectors: the bytes allowed at each place
  // (b allowed where (b - first) mod 256 <= span), and what is xor-ed into the record moved
  // on by one byte to make the line.
  std::vector<std::uint8_t> first_;
  std::vector<std::uint8_t> span_;
  std::vector<std::uint8_t> flip_;
};

}  // namespace tc
