// Reading the field descriptors of a binary table.
#include "convert/binary_header.h"

namespace tc {

HeaderReader::Step HeaderReader::next() {
  if (input_.atEnd()) return Step::Truncated;
  if (widths_.count() == MaxFields) return Step::TooManyFields;
  widths_.add(input_.get());
  if (input_.atEnd()) return Step::Truncated;
  widths_.widen(input_.get());
  // The name runs to the column's width or to the byte that ends the descriptor; behind a
  // full name the next byte ends it, whatever it is.
  const auto width = static_cast<std::size_t>(widths_[widths_.count() - 1]);
  length_ = 0;
  ended_ = false;
  last_ = false;
  while (length_ < width) {
    if (input_.atEnd()) return Step::Field;
    const std::uint8_t byte = input_.get();
    if (byte == DescriptorSeparator || byte == HeaderEnd) {
      ended_ = true;
      last_ = byte == HeaderEnd;
      return Step::Field;
    }
    name_[length_++] = byte;
  }
  if (input_.atEnd()) return Step::Field;
  ended_ = true;
  last_ = input_.get() == HeaderEnd;
  return Step::Field;
}

}  // namespace tc
