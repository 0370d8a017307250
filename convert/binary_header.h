// The header of a database or pattern file, read one field descriptor at a time: its width
// and name length, then the name up to the column's width or the byte that ends the
// descriptor. Each text form writes what it reads in its own way.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "convert/byte_stream.h"
#include "formats/table_format.h"

namespace tc {

class HeaderReader {
 public:
  enum class Step {
    Field,          // a descriptor was read, whole or up to the end of the input
    Truncated,      // the input ended before a descriptor's name
    TooManyFields,  // a descriptor behind the most fields a table may have
  };

  HeaderReader(ByteReader& input, FieldWidths& widths) : input_(input), widths_(widths) {}

  // Reads the next descriptor and adds its column's width to the widths.
  Step next();
  // Of the descriptor last read: its name's bytes as far as the input held them, whether a
  // byte ended it (false when the input ended first), and whether that byte was HeaderEnd.
  std::span<const std::uint8_t> name() const { return std::span(name_).first(length_); }
  bool ended() const { return ended_; }
  bool last() const { return last_; }

 private:
  ByteReader& input_;
  FieldWidths& widths_;
  // A name is at most as long as its column, and a column at most a byte's value wide.
  std::array<std::uint8_t, UINT8_MAX> name_{};
  std::size_t length_ = 0;
  bool ended_ = false;
  bool last_ = false;
};

}  // namespace tc
