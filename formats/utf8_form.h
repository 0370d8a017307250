// The UTF-8 form of a character: what every text written in UTF-8 is made of, the tables'
// texts under --utf8 and the messages on a UTF-8 console alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tc {

inline constexpr std::size_t MaxUtf8Length = 4;

// Writes the UTF-8 form of `point` (below 0x110000) to `out`; returns its length.
constexpr std::size_t encodeUtf8(char32_t point, std::uint8_t* out) {
  if (point < 0x80) {
    out[0] = static_cast<std::uint8_t>(point);
    return 1;
  }
  if (point < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (point >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (point & 0x3F));
    return 2;
  }
  if (point < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | (point >> 12));
    out[1] = static_cast<std::uint8_t>(0x80 | ((point >> 6) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (point & 0x3F));
    return 3;
  }
  out[0] = static_cast<std::uint8_t>(0xF0 | (point >> 18));
  out[1] = static_cast<std::uint8_t>(0x80 | ((point >> 12) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | ((point >> 6) & 0x3F));
  out[3] = static_cast<std::uint8_t>(0x80 | (point & 0x3F));
  return 4;
}

}  // namespace tc
