// Where a reader of text stands, for its messages: the lines are counted as their ends pass,
// one at a time or many at once (a fast path counts the line ends of a block it took), and a
// column is worked out from the offset at which the current line began.
#pragma once

#include <cstdint>

#include "convert/content_warning.h"
#include "formats/table_format.h"

namespace tc {

class LineCounter {
 public:
  // `offsetAfter` is the reader's offset just behind `byte`.
  void note(std::uint8_t byte, std::uint64_t offsetAfter) {
    if (endsLine(byte, offsetAfter - 1 == crEnd_)) ++line_;
    if (isLineEnd(byte)) lineStart_ = offsetAfter;
    if (byte == CarriageReturn) crEnd_ = offsetAfter;
  }
  // `count` line ends passed at once, the last of them just before `lineStart`.
  void pass(std::uint64_t count, std::uint64_t lineStart) {
    line_ += count;
    if (count > 0) lineStart_ = lineStart;
  }
  TextPlace at(std::uint64_t offset) const {
    return TextPlace{offset, line_, offset - lineStart_ + 1};
  }

 private:
  std::uint64_t line_ = 1;
  std::uint64_t lineStart_ = 0;
  std::uint64_t crEnd_ = UINT64_MAX;
};

}  // namespace tc
